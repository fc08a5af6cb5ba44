# One place that gives every target of the project the same standard, warnings
# and sanitizers.

set(EMBER_WARNINGS
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough)

if(EMBER_SANITIZE)
  set(EMBER_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
endif()

function(ember_configure_target target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  target_compile_options(${target} PRIVATE ${EMBER_WARNINGS})
  if(EMBER_SANITIZE)
    target_compile_options(${target} PUBLIC ${EMBER_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${EMBER_SANITIZER_FLAGS})
  endif()
endfunction()

# ember_add_library(name SOURCES ...): a static library rooted at the source tree,
# so that includes read "ember/foundation/base/Ref.h".
function(ember_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  ember_configure_target(${name})
endfunction()

# ember_add_test(name SOURCES ... LIBRARIES ...): a GoogleTest binary whose tests
# ctest discovers one by one.
function(ember_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ember_configure_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  # Mesa's shader disk cache is off: tests write nothing to the home folder,
  # and the cache's writer thread, still busy at exit, crashes
  # LeakSanitizer's exit-time tracer.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;MESA_SHADER_CACHE_DISABLE=true")
endfunction()
