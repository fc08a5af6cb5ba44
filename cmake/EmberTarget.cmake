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

# ember_add_layer(name DIRS <folder>... [DEPENDS <layer or library>...] [SOURCES ...])
# One layer: a static library whose include root (build/layers/<name>) holds
# only its own folders, linked to each folder of the source tree. Includes
# read "ember/graphics/nodes/Node.h"; a layer sees its own folders and those
# of the layers it DEPENDS on (they arrive through linking), so an include of
# a layer above is a compile error. Each folder with a CMakeLists.txt (other
# than the caller's own) is added; its sources go to target_sources(<name>).
function(ember_add_layer name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPENDS;SOURCES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  ember_configure_target(${name})
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  foreach(dir IN LISTS ARG_DIRS)
    ember_link_include_root(${root} ${dir})
    set(source ${PROJECT_SOURCE_DIR}/${dir})
    if(EXISTS ${source}/CMakeLists.txt AND NOT source STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      add_subdirectory(${source})
    endif()
  endforeach()
endfunction()

# ember_link_include_root(root folder): root/<folder> becomes a link to the
# source tree's folder.
function(ember_link_include_root root dir)
  get_filename_component(parent ${root}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
endfunction()

# OpenAL Soft in every test process: the null driver and the project's own
# configuration. Test binaries that make sound also add
# EMBER_TEST_ISOLATED_HOME, which moves HOME and the XDG configuration folders
# to an empty folder so that no user or desktop configuration of OpenAL Soft
# (~/.alsoftrc and the like) is read.
set(EMBER_TEST_HOME ${PROJECT_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${EMBER_TEST_HOME})
set(EMBER_TEST_ALSOFT_CONF ${PROJECT_SOURCE_DIR}/tests/support/alsoft-null.conf)
set(EMBER_TEST_AUDIO_ENVIRONMENT "ALSOFT_DRIVERS=null;ALSOFT_CONF=${EMBER_TEST_ALSOFT_CONF}")
set(EMBER_TEST_ISOLATED_HOME "HOME=${EMBER_TEST_HOME};XDG_CONFIG_HOME=${EMBER_TEST_HOME};XDG_CONFIG_DIRS=${EMBER_TEST_HOME}")

# ember_add_test(name SOURCES ... LIBRARIES ... [ENVIRONMENT ...]): a GoogleTest
# binary whose tests ctest discovers one by one; ENVIRONMENT adds variables.
function(ember_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ember_configure_target(${name})
  # "tests/..." includes only: the engine's folders come with its layers.
  target_include_directories(${name} PRIVATE ${EMBER_TESTS_INCLUDE_ROOT})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  # Mesa's shader disk cache is off: tests write nothing to the home folder,
  # and the cache's writer thread, still busy at exit, crashes
  # LeakSanitizer's exit-time tracer.
  set(environment
    "ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;MESA_SHADER_CACHE_DISABLE=true;${EMBER_TEST_AUDIO_ENVIRONMENT}")
  if(ARG_ENVIRONMENT)
    string(APPEND environment ";${ARG_ENVIRONMENT}")
  endif()
  # Every test process starts through env(1) with these variables, for
  # discovery too. (Handed to the discovered tests as their ENVIRONMENT
  # property, the list would be split at its semicolons on the way, and only
  # its first variable would reach them.)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${environment}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# ember_slow_tests(NAME SECONDS [NAME SECONDS ...]): discovered tests of this
# folder that take minutes. Each is labelled "slow" (ctest -LE slow leaves them
# out) and gets a time-out of its own, set once ctest has read the discovered
# list; ctest's --timeout stays the default for the others.
function(ember_slow_tests)
  set(content "")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name seconds)
    string(APPEND content "set_tests_properties([=[${name}]=] PROPERTIES LABELS slow TIMEOUT ${seconds})\n")
  endwhile()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/slow_tests.cmake")
  file(WRITE "${file}" "${content}")
  # After gtest_discover_tests' own include, which adds the tests.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# ember_check_includes(FOLDER...): a build step, run before every target of
# the project, that refuses a quoted include climbing out of its folder
# ("../x.h") in any C++ source under the folders (cmake/CheckIncludes.cmake
# names each file and line). It runs again whenever a source changes; a new
# or removed file makes the next build configure again.
function(ember_check_includes)
  set(sources "")
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.hpp
      ${PROJECT_SOURCE_DIR}/${dir}/*.inl ${PROJECT_SOURCE_DIR}/${dir}/*.c
      ${PROJECT_SOURCE_DIR}/${dir}/*.cc ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(SORT sources)
  string(REPLACE ";" "\n" listed "${sources}")
  set(list_file ${PROJECT_BINARY_DIR}/include-check/sources.txt)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${listed}\n" @ONLY)
  set(stamp ${PROJECT_BINARY_DIR}/include-check/passed.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DFILES=${list_file} -DSTAMP=${stamp}
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${sources} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking that no include climbs out of its folder"
    VERBATIM)
  add_custom_target(include_check ALL DEPENDS ${stamp})
endfunction()

# ember_depend_on_include_check(DIR): every target made under DIR (and its
# subfolders) builds after include_check, so building any one target fails
# on a refused include too.
function(ember_depend_on_include_check dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT target STREQUAL "include_check" AND NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} include_check)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    ember_depend_on_include_check(${subdir})
  endforeach()
endfunction()
