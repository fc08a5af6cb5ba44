# The system libraries the project links against (installed by scripts/bootstrap).

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
if(EMBER_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
