# Read by ctest when it starts (a TEST_INCLUDE_FILES script): lists the suites of one GoogleTest
# executable and registers one test per suite that runs all its cases. Set before inclusion:
# TRX_EXECUTABLE, TRX_WORKING_DIRECTORY, TRX_PREFIX, TRX_LABELS, TRX_SKIP_PATTERN,
# TRX_RESOURCE_LOCK and TRX_ENVIRONMENT (may be empty).
if(NOT EXISTS "${TRX_EXECUTABLE}")
  add_test("${TRX_PREFIX}NOT_BUILT" "${TRX_EXECUTABLE}")
  return()
endif()
# The listing runs no test: the leak checker's scan of the whole process at its exit (a third of
# the listing's CPU in a sanitizer build, paid once per executable before any test starts) is left
# out of it alone; ctest's own environment, which the tests get, stays as it was.
set(trx_had_asan_options FALSE)
if(DEFINED ENV{ASAN_OPTIONS})
  set(trx_had_asan_options TRUE)
  set(trx_asan_options "$ENV{ASAN_OPTIONS}")
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
endif()
execute_process(
  COMMAND "${TRX_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TRX_WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_result)
if(trx_had_asan_options)
  set(ENV{ASAN_OPTIONS} "${trx_asan_options}")
else()
  unset(ENV{ASAN_OPTIONS})
endif()
if(NOT listing_result EQUAL 0)
  # A test that fails with the executable's own output says why.
  add_test("${TRX_PREFIX}LISTING_FAILED" "${TRX_EXECUTABLE}" --gtest_list_tests)
  return()
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."); case
  # lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    add_test("${TRX_PREFIX}${suite}" "${TRX_EXECUTABLE}" "--gtest_filter=${suite}.*")
    set_tests_properties("${TRX_PREFIX}${suite}" PROPERTIES
      WORKING_DIRECTORY "${TRX_WORKING_DIRECTORY}" LABELS "${TRX_LABELS}")
    if(TRX_SKIP_PATTERN)
      set_tests_properties("${TRX_PREFIX}${suite}" PROPERTIES
        SKIP_REGULAR_EXPRESSION "${TRX_SKIP_PATTERN}")
    endif()
    if(TRX_RESOURCE_LOCK)
      set_tests_properties("${TRX_PREFIX}${suite}" PROPERTIES RESOURCE_LOCK "${TRX_RESOURCE_LOCK}")
    endif()
    if(TRX_ENVIRONMENT)
      set_tests_properties("${TRX_PREFIX}${suite}" PROPERTIES ENVIRONMENT "${TRX_ENVIRONMENT}")
    endif()
  endif()
endforeach()
