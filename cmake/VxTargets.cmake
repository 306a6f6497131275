# Helpers shared by every library folder.
#
#   vx_add_library(<name> SOURCES ... [DEPENDS ...])
#       A static library named after its folder; its include/ folder (or the folder itself)
#       is public, and it links JUCE.
#   vx_add_tests(<library> SOURCES ... [DEPENDS ...] [NEEDS_DISPLAY])
#       A GoogleTest binary <library>_tests, registered with ctest under the label <library>.
#       The test main comes from TestSupport (headless JUCE message manager).

set(VX_WARNINGS -Wall -Wextra -Wno-unused-parameter)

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
  cmake_parse_arguments(ARG "NEEDS_DISPLAY" "" "SOURCES;DEPENDS" ${ARGN})
  set(target ${library}_tests)
  string(REPLACE "/" "_" target ${target})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${library} TestSupportMain ${ARG_DEPENDS}
                        GTest::gtest GTest::gmock)
  target_compile_options(${target} PRIVATE ${VX_WARNINGS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${library}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${library} TIMEOUT 120
               ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()
