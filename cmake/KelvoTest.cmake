find_package(GTest REQUIRED)
include(GoogleTest)

# Labels: `unit` for the in-process suites, `e2e` for the suites that run the kelvo program, `realtime` for
# the tests that wait on the real clock against other threads (run alone, with no other test beside them: a
# loaded machine must not stretch their waits past their bounds). An application suite's real-clock entries
# (KELVO_REALTIME_TESTS, suites or Suite.Test names) carry the label beside their own and run with the others:
# their waits are seconds against bounds of tens of seconds; those in KELVO_SERIAL_TESTS share entries
# NAME_realtime_N of KELVO_TOGETHER_SIZE tests at most, which run alone, their tests side by side. The caller sets
# KELVO_TEST_LABEL (default unit) and, for a
# library suite, KELVO_REALTIME_FILTER (a gtest filter of its real-clock tests); KELVO_TEST_PROPERTIES adds
# test properties (name value ...) to an application suite's tests.

# Application suites: one process per test suite (gtest fixture class), named after the suite in ctest; the
# suites the caller names in KELVO_FRESH_SUITES (they leave process-wide application state behind) one
# process per test, named Suite.Test. The tests are listed when ctest starts, after each build. An entry of
# one language (KELVO_LANGUAGE_FIXTURES, kit language codes) requires that language's fixture "kit_CODE".
set(KELVO_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KelvoSuiteTests.cmake)

# The test framework and the standard headers every test source reads are parsed once: they were a third of a
# test source's compile time. The first test program builds them and the others read its result, their flags
# being the same.
function(kelvo_test_pch name)
  get_property(first GLOBAL PROPERTY KELVO_TEST_PCH_TARGET)
  if(first)
    target_precompile_headers(${name} REUSE_FROM ${first})
  else()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <functional> <map> <memory>
      <string> <vector>)
    set_property(GLOBAL PROPERTY KELVO_TEST_PCH_TARGET ${name})
  endif()
  kelvo_test_unoptimised(${name})
  # File-level helpers: see tests/CMakeLists.txt (unity batches).
  target_compile_definitions(${name} PRIVATE KELVO_FILE_NS=)
  set_target_properties(${name} PROPERTIES UNITY_BUILD_UNIQUE_ID KELVO_FILE_NS)
endfunction()

# In the sanitizer builds the test sources compile without optimisation: the tests' own code runs little
# (the application libraries keep their level), and optimising the framework's macro expansions under
# AddressSanitizer and UndefinedBehaviorSanitizer was near half of a test source's compile time. The
# undefined-behaviour checks stay in the application's code and leave the tests' own: the test framework's
# expansions made them a quarter of what remained.
function(kelvo_test_unoptimised name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0> $<$<BOOL:${KELVO_SANITIZE}>:-fno-sanitize=undefined>)
endfunction()
function(kelvo_app_test name)
  if(NOT KELVO_TEST_LABEL)
    set(KELVO_TEST_LABEL unit)
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kelvo_testsupport GTest::gmock GTest::gtest_main)
  kelvo_warnings(${name})
  kelvo_test_pch(${name})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  if(NOT EXISTS [==[${tests_file}]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${name}>]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN \${CMAKE_CURRENT_LIST_FILE})
    include([==[${KELVO_SUITE_TESTS_SCRIPT}]==])
    kelvo_suite_tests_impl(EXECUTABLE [==[$<TARGET_FILE:${name}>]==] WORKING_DIR [==[${CMAKE_BINARY_DIR}]==]
      CTEST_FILE [==[${tests_file}]==] TIMEOUT 60
      CPU_TIME [==[$<TARGET_FILE:entry-cpu-time>]==] CPU_LOG [==[${KELVO_CPU_LOG}]==]
      RUN_TOGETHER [==[$<TARGET_FILE:run-together>]==] TOGETHER_NAME ${name}_realtime
      TOGETHER_SIZE ${KELVO_TOGETHER_SIZE}
      PROPERTIES LABELS ${KELVO_TEST_LABEL} ${KELVO_TEST_PROPERTIES}
      FRESH_SUITES ${KELVO_FRESH_SUITES} LANGUAGE_FIXTURES ${KELVO_LANGUAGE_FIXTURES}
      REALTIME_TESTS ${KELVO_REALTIME_TESTS} SERIAL_TESTS ${KELVO_SERIAL_TESTS})
  endif()
  include([==[${tests_file}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Library suites: one process per executable (or per shard, KELVO_TEST_SHARDS); fixtures reset module state.
# The real-clock tests (KELVO_REALTIME_FILTER, a gtest filter) run apart, alone on the machine; the tests
# named in KELVO_APART_TESTS (a list) run each as an entry of its own. KELVO_TEST_PROPERTIES adds test
# properties (name value ...) to every entry but the real-clock one.
function(kelvo_lib_test name)
  if(NOT KELVO_TEST_LABEL)
    set(KELVO_TEST_LABEL unit)
  endif()
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kelvo_testsupport GTest::gmock GTest::gtest_main)
  kelvo_warnings(${name})
  kelvo_test_pch(${name})
  set(excluded)
  if(KELVO_REALTIME_FILTER)
    list(APPEND excluded ${KELVO_REALTIME_FILTER})
    # Real-clock tests that add up to more than a few processor seconds run as shards, each alone in turn
    # (KELVO_REALTIME_SHARDS).
    set(realtime_shards 1)
    if(KELVO_REALTIME_SHARDS GREATER 1)
      set(realtime_shards ${KELVO_REALTIME_SHARDS})
    endif()
    math(EXPR last "${realtime_shards} - 1")
    foreach(shard RANGE ${last})
      set(entry ${name}_realtime)
      if(realtime_shards GREATER 1)
        set(entry ${name}_realtime_${shard})
      endif()
      add_test(NAME ${entry} COMMAND ${KELVO_CPU_TIME} ${entry} -- $<TARGET_FILE:${name}>
               --gtest_filter=${KELVO_REALTIME_FILTER} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${entry} PROPERTIES LABELS realtime RUN_SERIAL TRUE
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${realtime_shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
  # The suite's heaviest tests (KELVO_APART_TESTS) run as entries of their own: in a shard they made it
  # several times longer than the others, and ctest spreads them over the cores.
  # An item ENTRY=FILTER runs the tests of a gtest filter as one entry: tests that make the same costly thing
  # make it once in their process, and gtest still names each one that fails.
  foreach(test ${KELVO_APART_TESTS})
    set(entry ${test})
    if(test MATCHES "^([^=]+)=(.+)$")
      set(entry ${CMAKE_MATCH_1})
      set(test ${CMAKE_MATCH_2})
    endif()
    list(APPEND excluded ${test})
    add_test(NAME ${name}_${entry} COMMAND ${KELVO_CPU_TIME} ${name}_${entry} -- $<TARGET_FILE:${name}> --gtest_filter=${test} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}_${entry} PROPERTIES LABELS ${KELVO_TEST_LABEL} ${KELVO_TEST_PROPERTIES})
  endforeach()
  set(filter)
  if(excluded)
    list(JOIN excluded ":" excluded)
    set(filter --gtest_filter=-${excluded})
  endif()
  if(KELVO_TEST_SHARDS GREATER 1)
    # A suite whose one process would come near the time limit on two cores runs as shards side by side.
    math(EXPR last "${KELVO_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_${shard} COMMAND ${KELVO_CPU_TIME} ${name}_${shard} -- $<TARGET_FILE:${name}> ${filter} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${name}_${shard} PROPERTIES LABELS ${KELVO_TEST_LABEL}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${KELVO_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}" ${KELVO_TEST_PROPERTIES})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${KELVO_CPU_TIME} ${name} -- $<TARGET_FILE:${name}> ${filter} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS ${KELVO_TEST_LABEL} ${KELVO_TEST_PROPERTIES})
  endif()
endfunction()
