find_package(GTest REQUIRED)
include(GoogleTest)

# Suites that touch process-wide application state: one process per test.
function(kelvo_app_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kelvo_testsupport GTest::gmock GTest::gtest_main)
  kelvo_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES LABELS unit)
endfunction()

# Library suites: one process per executable; fixtures reset module state.
function(kelvo_lib_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kelvo_testsupport GTest::gmock GTest::gtest_main)
  kelvo_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()
