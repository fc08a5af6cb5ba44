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
