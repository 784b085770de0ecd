# Fails when a parameterised case of the test program TESTS lists as raw
# bytes: a failure of that case would not say which case it is.
execute_process(COMMAND ${TESTS} --gtest_list_tests OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TESTS} --gtest_list_tests failed: ${status}")
endif()
string(REGEX MATCHALL "[^\n]*-byte object[^\n]*" unnamed "${listing}")
if(unnamed)
  string(REPLACE ";" "\n" unnamed "${unnamed}")
  message(FATAL_ERROR "cases that print as raw bytes:\n${unnamed}")
endif()
