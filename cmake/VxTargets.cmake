# Helpers shared by every library folder.
#
#   vx_add_library(<name> SOURCES ... [DEPENDS ...])
#       A static library named after its folder; its include/ folder (or the folder itself)
#       is public, and it links JUCE.
#   vx_add_tests(<library> SOURCES ... [DEPENDS ...] [NEEDS_DISPLAY] [SUFFIX <name>] [LABEL <label>]
#                [ALONE <regex>] [TIMEOUT <seconds>])
#       A GoogleTest binary <library>_tests (<library>_<name>_tests with a suffix, for a second
#       binary of one library), registered with ctest under the label <library>. A label
#       given stands for <library> in the binary's name and the ctest label (the program's
#       shell library carries the program's name).
#       The test main comes from TestSupport (headless JUCE message manager). The tests run in
#       batches, many to a process (VxTestBatches.cmake), and ctest reports each one; tests
#       whose "Suite.Test" name matches ALONE run in a process of their own. With
#       NEEDS_DISPLAY each test process runs on an X server of its own (testsupport::TestDisplay),
#       so tests that inject input or take the keyboard focus can run side by side; without it,
#       on none. TIMEOUT
#       bounds each test (vx_add_test_batches' bound when not given): a binary whose tests wait on programs they start gives a
#       bound above the sum of its tests' own bounded waits, so that on a slow machine a test
#       fails at the wait that did not end, with what it waited for, rather than at the bound.

set(VX_WARNINGS -Wall -Wextra -Wno-unused-parameter)

include(${CMAKE_CURRENT_LIST_DIR}/VxTestBatches.cmake)

function(vx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_link_libraries(${name} PUBLIC juce_lib ${ARG_DEPENDS})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
endfunction()

function(vx_add_tests library)
  if(NOT VX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "NEEDS_DISPLAY" "SUFFIX;LABEL;ALONE;TIMEOUT" "SOURCES;DEPENDS" ${ARGN})
  if(ARG_LABEL)
    set(label ${ARG_LABEL})
  else()
    set(label ${library})
  endif()
  if(ARG_SUFFIX)
    set(target ${label}_${ARG_SUFFIX}_tests)
  else()
    set(target ${label}_tests)
  endif()
  string(REPLACE "/" "_" target ${target})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${library} TestSupportMain ${ARG_DEPENDS}
                        GTest::gtest GTest::gmock)
  target_compile_options(${target} PRIVATE ${VX_WARNINGS})
  set(environment "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" "UBSAN_OPTIONS=print_stacktrace=1"
                  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/LeakSanitizer.supp")
  # The others get no display: the one ctest runs under is shared, and may go at any moment.
  if(ARG_NEEDS_DISPLAY)
    list(APPEND environment "VX_TEST_DISPLAY=private")
  else()
    list(APPEND environment "VX_TEST_DISPLAY=none")
  endif()
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  vx_add_test_batches(${target} LABEL ${label} ${timeout} ALONE "${ARG_ALONE}" ENVIRONMENT ${environment})
endfunction()
