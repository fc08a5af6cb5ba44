# One place that gives every target of the project the same standard, warnings
# and sanitizers.

set(EMBER_WARNINGS
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wimplicit-fallthrough)

if(EMBER_SANITIZE)
  set(EMBER_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  # Sanitized executables are linked at a fixed address: position-independent,
  # the program would carry a million relocations (the sanitizers' data of
  # every check), and the loader would spend 0.6 s of CPU on them at every
  # start, which the tests that start the program dozens of times would pay
  # each time.
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
  include(CheckPIESupported)
  check_pie_supported()
endif()

function(ember_configure_target target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  target_compile_options(${target} PRIVATE ${EMBER_WARNINGS})
  if(EMBER_SANITIZE)
    target_compile_options(${target} PUBLIC ${EMBER_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${EMBER_SANITIZER_FLAGS})
  endif()
endfunction()

# ember_link_after(TARGET DEP...): TARGET runs what the targets DEP make (a
# program, the generated bundle) in its tests, so they are made before it
# links. Recorded here, and applied by ember_apply_link_after once every
# target exists.
function(ember_link_after target)
  foreach(dep IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY EMBER_LINK_AFTER "${target}>${dep}")
  endforeach()
endfunction()

# Under Ninja, TARGET's link depends on the file DEP makes (its EMBER_OUTPUT,
# or the program or library itself), which lets TARGET's sources compile
# alongside DEP: add_dependencies would hold back every one of them until DEP
# is built. Other generators have no rule in TARGET's folder for a file made
# in another folder, so there TARGET waits for DEP whole.
function(ember_apply_link_after)
  get_property(pairs GLOBAL PROPERTY EMBER_LINK_AFTER)
  foreach(pair IN LISTS pairs)
    string(REPLACE ">" ";" pair "${pair}")
    list(GET pair 0 target)
    list(GET pair 1 dep)
    if(NOT CMAKE_GENERATOR MATCHES "Ninja")
      add_dependencies(${target} ${dep})
      continue()
    endif()
    get_target_property(file ${dep} EMBER_OUTPUT)
    if(NOT file)
      set(file $<TARGET_FILE:${dep}>)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
  endforeach()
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
  # A build folder made from an older tree may link a whole folder that is
  # linked folder by folder here: that link goes, or the new links would land
  # in the source tree.
  set(above ${parent})
  cmake_path(IS_PREFIX root ${above} inside)
  while(inside AND NOT above STREQUAL root)
    if(IS_SYMLINK ${above})
      file(REMOVE ${above})
    endif()
    get_filename_component(above ${above} DIRECTORY)
    cmake_path(IS_PREFIX root ${above} inside)
  endwhile()
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
endfunction()

# OpenAL Soft in every test process: the null driver and the project's own
# configuration. Test binaries that make sound also add
# EMBER_TEST_ISOLATED_HOME, which moves HOME and the XDG configuration folders
# to an empty folder so that no user or desktop configuration of OpenAL Soft
# (~/.alsoftrc and the like) is read.
# "tests/..." includes: the tests' folders and their shared fixtures
# (tests/support, whose CMakeLists.txt links the root).
set(EMBER_TESTS_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/layers/tests)

set(EMBER_TEST_HOME ${PROJECT_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${EMBER_TEST_HOME})
set(EMBER_TEST_ALSOFT_CONF ${PROJECT_SOURCE_DIR}/tests/support/alsoft-null.conf)
set(EMBER_TEST_AUDIO_ENVIRONMENT "ALSOFT_DRIVERS=null;ALSOFT_CONF=${EMBER_TEST_ALSOFT_CONF}")
set(EMBER_TEST_ISOLATED_HOME "HOME=${EMBER_TEST_HOME};XDG_CONFIG_HOME=${EMBER_TEST_HOME};XDG_CONFIG_DIRS=${EMBER_TEST_HOME}")

# ember_add_test(name SOURCES ... LIBRARIES ... [ENVIRONMENT ...] [COST seconds]
#                [TIMEOUT seconds]): a GoogleTest binary, run by ctest as one
# entry of the same name, all its cases in one process; ENVIRONMENT adds
# variables. COST is the seconds the entry takes in a whole run on 8 idle
# cores (ctest -j 8): the costliest start first, so no long entry is left
# running alone at the end. TIMEOUT replaces ctest's
# --timeout for the entry. Cases that take minutes get entries of their own
# (ember_test_part), which this entry then leaves out.
function(ember_add_test name)
  cmake_parse_arguments(ARG "" "COST;TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ember_configure_target(${name})
  # "tests/..." includes only: the engine's folders come with its layers.
  target_include_directories(${name} PRIVATE ${EMBER_TESTS_INCLUDE_ROOT})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  # Mesa's shader disk cache is off: tests write nothing to the home folder,
  # and the cache's writer thread, still busy at exit, crashes
  # LeakSanitizer's exit-time tracer. AddressSanitizer holds back 64 MB of
  # freed memory to catch its later use (its size on 32-bit targets; 256 MB
  # on 64-bit): the driver frees a few hundred KB a frame, so with 256 MB
  # a game test's first 700 or so frames would each write to fresh pages, and
  # the test run would spend about a sixth more CPU time, most of it on page
  # faults.
  # 64 MB still holds the last 3 seconds or so of a game's frees.
  # The thread-local blocks of libraries opened at run time (Mesa's LLVM
  # among them) are not followed (intercept_tls_get_addr=0): this runtime's
  # guess at such a block's bounds can be garbage with glibc 2.36 (gigabytes
  # from near address 0), and LeakSanitizer's exit-time tracer then fails on
  # it ("Tracer caught signal 11") in whichever binary the heap's layout puts
  # such a block where the guess goes wrong. Fewer roots can only report more
  # leaks, never hide one.
  set(environment
    "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64:intercept_tls_get_addr=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;MESA_SHADER_CACHE_DISABLE=true;${EMBER_TEST_AUDIO_ENVIRONMENT}")
  if(ARG_ENVIRONMENT)
    string(APPEND environment ";${ARG_ENVIRONMENT}")
  endif()
  # Every test process starts through env(1) with these variables. (Handed to
  # ctest as the ENVIRONMENT property, the list would be split at its
  # semicolons on the way, and only its first variable would reach the test.)
  set_target_properties(${name} PROPERTIES EMBER_TEST_ENVIRONMENT "${environment}")
  # The filter leaves out the cases that have entries of their own; it is
  # read when the build files are written, after every ember_test_part.
  set(parts "$<TARGET_PROPERTY:${name},EMBER_TEST_PARTS>")
  add_test(NAME ${name}
    COMMAND /usr/bin/env ${environment} $<TARGET_FILE:${name}>
      "$<$<BOOL:${parts}>:--gtest_filter=-$<JOIN:${parts},:>>"
    COMMAND_EXPAND_LISTS)
  ember_test_schedule(${name} "${ARG_COST}" "${ARG_TIMEOUT}" "")
endfunction()

# ember_test_part(binary PART name FILTER pattern [COST seconds]
#                 [TIMEOUT seconds] [SLOW]): the binary's cases matching the
# GoogleTest filter pattern (e.g. "Suite.*") run as a ctest entry of their own,
# <binary>.<name>, in parallel with the rest of the binary. SLOW labels the
# entry "slow" (ctest -LE slow leaves it out).
function(ember_test_part binary)
  cmake_parse_arguments(ARG "SLOW" "PART;FILTER;COST;TIMEOUT" "" ${ARGN})
  if(NOT ARG_PART OR NOT ARG_FILTER)
    message(FATAL_ERROR "ember_test_part(${binary}): PART and FILTER are needed")
  endif()
  get_target_property(environment ${binary} EMBER_TEST_ENVIRONMENT)
  add_test(NAME ${binary}.${ARG_PART}
    COMMAND /usr/bin/env ${environment} $<TARGET_FILE:${binary}> --gtest_filter=${ARG_FILTER})
  set_property(TARGET ${binary} APPEND PROPERTY EMBER_TEST_PARTS ${ARG_FILTER})
  set(label "")
  if(ARG_SLOW)
    set(label slow)
  endif()
  ember_test_schedule(${binary}.${ARG_PART} "${ARG_COST}" "${ARG_TIMEOUT}" "${label}")
endfunction()

# ember_test_schedule(test cost timeout label): the entry's COST, TIMEOUT and
# LABELS where given.
function(ember_test_schedule test cost timeout label)
  if(cost)
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
  if(timeout)
    set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
  endif()
  if(label)
    set_tests_properties(${test} PROPERTIES LABELS ${label})
  endif()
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
