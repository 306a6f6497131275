# Run by ctest before it runs the tests (see VxTestBatches.cmake) whenever the test binary is
# newer than the list made from it: asks the binary for its tests and writes, for each batch of
# them, one ctest fixture that runs the batch and one ctest test per test that reports it.
#
# Input variables: BINARY, LABEL, KEY (unique per binary), BATCH_SIZE (1: every test runs in a
# process of its own, the binary started for it by ctest as it always could be), ALONE (a
# regular expression; tests whose "Suite.Test" name matches run so too; empty for none),
# DRIVER, RESULTS, ENVIRONMENT (a list), TIMEOUT (seconds per test), OUTPUT (the ctest file to
# write).

execute_process(
  COMMAND "${BINARY}" --gtest_list_tests
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Cannot list the tests of ${BINARY} (${result}):\n${listing}")
endif()

# Brackets and semicolons only come in the comments of parameterised tests, which go; they
# would upset the list below.
string(REGEX REPLACE "[][;]" "_" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(tests "")
set(alone "")
set(disabled "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^  ")
    string(STRIP "${line}" name)
    if(suite MATCHES "^DISABLED_" OR name MATCHES "^DISABLED_")
      list(APPEND disabled "${suite}.${name}")
    elseif(BATCH_SIZE EQUAL 1 OR (NOT ALONE STREQUAL "" AND "${suite}.${name}" MATCHES "${ALONE}"))
      list(APPEND alone "${suite}.${name}")
    else()
      list(APPEND tests "${suite}.${name}")
    endif()
  else()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
  endif()
endforeach()

# The test main's watchdog ends a test at the limit; ctest's own limit, a little later, is
# only the net under it (a test run alone has its process start and exit on top).
list(APPEND ENVIRONMENT "VX_TEST_TIMEOUT=${TIMEOUT}")
list(JOIN ENVIRONMENT ";" environment)
math(EXPR report_limit "${TIMEOUT} + 60")
set(script "")
function(emit text)
  set(script "${script}${text}\n" PARENT_SCOPE)
endfunction()

# gtest prints this line for a skipped test, in a batch or alone.
function(skip_pattern test out)
  string(REPLACE "." "\\." escaped "${test}")
  set(${out} "\\[  SKIPPED \\] ${escaped} \\(" PARENT_SCOPE)
endfunction()

list(LENGTH tests count)
set(batch 0)
set(index 0)
set(members "")
set(size 0)
foreach(test IN LISTS tests)
  math(EXPR batch "${index} / ${BATCH_SIZE}")
  set(fixture "${KEY}#${batch}")
  skip_pattern("${test}" skip)
  emit("add_test([==[${LABEL}.${test}]==] /bin/bash [==[${DRIVER}]==] report [==[${RESULTS}/${batch}]==] [==[${BINARY}]==] [==[${test}]==] [==[${LABEL}.${test}]==])")
  emit("set_tests_properties([==[${LABEL}.${test}]==] PROPERTIES LABELS [==[${LABEL}]==] TIMEOUT ${report_limit} FIXTURES_REQUIRED [==[${fixture}]==] SKIP_REGULAR_EXPRESSION [==[${skip}]==] ENVIRONMENT [==[${environment}]==])")
  string(APPEND members " [==[${test}]==]")
  math(EXPR index "${index} + 1")
  math(EXPR size "${size} + 1")
  math(EXPR end "${index} % ${BATCH_SIZE}")
  if(end EQUAL 0 OR index EQUAL count)
    # A batch may take as long as all its tests together, and the stretches between them.
    math(EXPR limit "${TIMEOUT} * (${size} + 2)")
    emit("add_test([==[${LABEL}.batch.${fixture}]==] /bin/bash [==[${DRIVER}]==] run [==[${RESULTS}/${batch}]==] [==[${BINARY}]==]${members})")
    emit("set_tests_properties([==[${LABEL}.batch.${fixture}]==] PROPERTIES LABELS [==[${LABEL}]==] TIMEOUT ${limit} FIXTURES_SETUP [==[${fixture}]==] ENVIRONMENT [==[${environment}]==])")
    set(members "")
    set(size 0)
  endif()
endforeach()

foreach(test IN LISTS alone)
  skip_pattern("${test}" skip)
  emit("add_test([==[${LABEL}.${test}]==] /bin/bash [==[${DRIVER}]==] alone [==[${BINARY}]==] [==[--gtest_filter=${test}]==])")
  emit("set_tests_properties([==[${LABEL}.${test}]==] PROPERTIES LABELS [==[${LABEL}]==] TIMEOUT ${report_limit} SKIP_REGULAR_EXPRESSION [==[${skip}]==] ENVIRONMENT [==[${environment}]==])")
endforeach()

foreach(test IN LISTS disabled)
  emit("add_test([==[${LABEL}.${test}]==] [==[${BINARY}]==] [==[--gtest_filter=${test}]==] --gtest_also_run_disabled_tests)")
  emit("set_tests_properties([==[${LABEL}.${test}]==] PROPERTIES LABELS [==[${LABEL}]==] DISABLED TRUE)")
endforeach()

file(WRITE "${OUTPUT}" "${script}")
