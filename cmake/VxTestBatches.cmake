# Registers the tests of a GoogleTest binary with ctest, run in batches (see
# vx-test-batch.sh): one process runs up to VX_TEST_BATCH_SIZE tests, and ctest still lists,
# runs by name or label, and reports every test on its own. The list is made from the binary
# when ctest starts and the binary is newer than the list, as gtest_discover_tests does.
#
#   vx_add_test_batches(<target> LABEL <label> [ENVIRONMENT <name=value>...] [TIMEOUT <seconds>]
#                       [ALONE <regex>])
#
# TIMEOUT bounds each test (the test main's watchdog, see TestSupport's TestMain.cpp). Tests
# whose "Suite.Test" name matches ALONE run in a process of their own, as every test does
# with VX_TEST_BATCH_SIZE=1: tests about what a process does the first time.

set(VX_TEST_BATCH_SIZE 24 CACHE STRING "Tests run by one test process (1: each test in a process of its own); VX_TEST_BATCH_SIZE in ctest's environment overrides it")
set(VX_TEST_BATCH_DRIVER ${CMAKE_CURRENT_LIST_DIR}/vx-test-batch.sh)
set(VX_TEST_BATCH_DISCOVER ${CMAKE_CURRENT_LIST_DIR}/VxTestBatchesDiscover.cmake)

function(vx_add_test_batches target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;ALONE" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
  set(include_file "${base}_include.cmake")
  # The batch size may also come from the environment of ctest, which reads this file when it
  # starts; each size has a list of its own.
  string(CONCAT content
    "set(size ${VX_TEST_BATCH_SIZE})\n"
    "if(DEFINED ENV{VX_TEST_BATCH_SIZE})\n"
    "  if(\"\$ENV{VX_TEST_BATCH_SIZE}\" MATCHES \"^[1-9][0-9]*\$\")\n"
    "    set(size \$ENV{VX_TEST_BATCH_SIZE})\n"
    "  else()\n"
    "    message(WARNING \"VX_TEST_BATCH_SIZE=\$ENV{VX_TEST_BATCH_SIZE} is no number of tests; batches of \${size} are run\")\n"
    "  endif()\n"
    "endif()\n"
    "set(tests_file \"${base}_tests_\${size}.cmake\")\n"
    "if(EXISTS \"$<TARGET_FILE:${target}>\")\n"
    "  if(NOT EXISTS \"\${tests_file}\" OR\n"
    "     NOT \"\${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR\n"
    "     NOT \"\${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"\${tests_file}\" IS_NEWER_THAN \"${VX_TEST_BATCH_DISCOVER}\")\n"
    "    set(BINARY [==[$<TARGET_FILE:${target}>]==])\n"
    "    set(LABEL [==[${ARG_LABEL}]==])\n"
    "    set(KEY [==[${target}]==])\n"
    "    set(BATCH_SIZE \${size})\n"
    "    set(ALONE [==[${ARG_ALONE}]==])\n"
    "    set(DRIVER [==[${VX_TEST_BATCH_DRIVER}]==])\n"
    "    set(RESULTS [==[${base}]==])\n"
    "    set(ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
    "    set(TIMEOUT ${ARG_TIMEOUT})\n"
    "    set(OUTPUT \"\${tests_file}\")\n"
    "    include([==[${VX_TEST_BATCH_DISCOVER}]==])\n"
    "  endif()\n"
    "  include(\"\${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
