# The system libraries the project links against (installed by scripts/bootstrap).

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
if(EMBER_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
# XML property lists and the legacy key-value file.
if(NOT TARGET PkgConfig::TINYXML2)
  pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
endif()
# Entries of zip archives (the file service's archive reader).
if(NOT TARGET PkgConfig::MINIZIP)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
endif()
