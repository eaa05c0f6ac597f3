find_package(GTest REQUIRED)
include(GoogleTest)

# Labels: `unit` for the in-process suites, `e2e` for the suites that run the kelvo program, `realtime` for
# the tests that wait on the real clock against other threads (run one at a time: a loaded machine must not
# stretch their waits past their bounds). The caller sets KELVO_TEST_LABEL (default unit) and, for a
# library suite, KELVO_REALTIME_FILTER (a gtest filter of its real-clock tests); KELVO_TEST_PROPERTIES adds
# test properties (name value ...) to an application suite's tests.

# Suites that touch process-wide application state: one process per test.
function(kelvo_app_test name)
  if(NOT KELVO_TEST_LABEL)
    set(KELVO_TEST_LABEL unit)
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kelvo_testsupport GTest::gmock GTest::gtest_main)
  kelvo_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES LABELS ${KELVO_TEST_LABEL} ${KELVO_TEST_PROPERTIES})
endfunction()

# Library suites: one process per executable; fixtures reset module state.
function(kelvo_lib_test name)
  if(NOT KELVO_TEST_LABEL)
    set(KELVO_TEST_LABEL unit)
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kelvo_testsupport GTest::gmock GTest::gtest_main)
  kelvo_warnings(${name})
  if(KELVO_REALTIME_FILTER)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${KELVO_REALTIME_FILTER}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    add_test(NAME ${name}_realtime COMMAND ${name} --gtest_filter=${KELVO_REALTIME_FILTER}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}_realtime PROPERTIES LABELS realtime RESOURCE_LOCK realtime)
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${KELVO_TEST_LABEL})
endfunction()
