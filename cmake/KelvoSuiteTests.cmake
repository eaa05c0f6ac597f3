cmake_minimum_required(VERSION 3.25)

# Run by ctest before the tests (see kelvo_app_test): lists the tests of one application test program and
# writes one ctest entry per test suite (`Suite`, run as --gtest_filter=Suite.*), or one per test
# (`Suite.Test`) for the suites named in FRESH_SUITES ("*" for all), whose tests each need a process of their
# own. An entry of one language's parameter (a name ending in "/CODE" or "/CODE_..." for a CODE of
# LANGUAGE_FIXTURES) also requires the fixture "kit_CODE", which makes that language's kit voice dictionary.
# The entries named in REALTIME_TESTS (a suite, or Suite.Test) also carry the label `realtime`: they wait on
# the real clock. Those named in SERIAL_TESTS as well (another process's hold on a file for seconds of a ride,
# which a loaded machine stretches past the ride's bounds) make entries of their own (TOGETHER_NAME_0, _1, ...,
# TOGETHER_SIZE tests at most each) that run with no other entry beside them: the tests mostly sleep, so an
# entry runs its tests side by side.

function(kelvo_suite_tests_impl)
  cmake_parse_arguments("" "" "EXECUTABLE;WORKING_DIR;CTEST_FILE;TIMEOUT;CPU_TIME;CPU_LOG;RUN_TOGETHER;TOGETHER_NAME;TOGETHER_SIZE"
    "PROPERTIES;FRESH_SUITES;LANGUAGE_FIXTURES;REALTIME_TESTS;SERIAL_TESTS"
    ${ARGN})
  execute_process(COMMAND "${_EXECUTABLE}" --gtest_list_tests WORKING_DIRECTORY "${_WORKING_DIR}"
    TIMEOUT ${_TIMEOUT} OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${_EXECUTABLE} (${result}):\n${output}")
  endif()
  # Parameter values after "#" may hold any character; only names are kept.
  string(REGEX REPLACE "[ ]+#[^\n]*" "" output "${output}")
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")

  # Each entry runs under the processor-time recorder (tests/tools/entry-cpu-time.cpp).
  set(run "[==[${_CPU_TIME}]==] [==[${_CPU_LOG}]==]")
  set(script "")
  set(suite "")
  set(suites "")
  set(filters "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^Running main")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      string(REGEX REPLACE "\\.$" "" suite "${line}")
      set(fresh OFF)
      if(suite IN_LIST _FRESH_SUITES OR "*" IN_LIST _FRESH_SUITES)
        set(fresh ON)
      endif()
      if(NOT fresh)
        list(APPEND suites "${suite}")
        list(APPEND filters "${suite}.*")
      endif()
    elseif(fresh)
      # A parameterised test's line ends with its parameter, as a comment.
      string(REGEX REPLACE "  +#.*$" "" test "${line}")
      string(STRIP "${test}" test)
      list(APPEND suites "${suite}.${test}")
      list(APPEND filters "${suite}.${test}")
    endif()
  endforeach()
  # A language entry's fixtures: those of PROPERTIES (one fixture there at most) and the language's.
  set(required "")
  list(FIND _PROPERTIES FIXTURES_REQUIRED at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET _PROPERTIES ${at} required)
    string(APPEND required ";")
  endif()
  # The suite's own labels, which a real-clock entry keeps beside `realtime`.
  set(labels "")
  list(FIND _PROPERTIES LABELS at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET _PROPERTIES ${at} labels)
  endif()
  set(together "")
  foreach(name filter IN ZIP_LISTS suites filters)
    # A parameterised test's entry (Prefix/Suite.Test/Param) is named by its suite and test.
    string(REGEX REPLACE "^[^/.]+/" "" plain "${name}")
    string(REGEX REPLACE "/[^/]*$" "" plain "${plain}")
    string(REGEX REPLACE "\\..*$" "" suiteOnly "${plain}")
    if(plain IN_LIST _SERIAL_TESTS OR suiteOnly IN_LIST _SERIAL_TESTS)
      list(APPEND together "${filter}")
      continue()
    endif()
    string(APPEND script "add_test([==[${name}]==] ${run} [==[${name}]==] -- [==[${_EXECUTABLE}]==] "
                         "[==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
                         "[==[${_WORKING_DIR}]==] ${_PROPERTIES})\n")
    if(name MATCHES "/([a-z]+)(_[A-Za-z0-9]+)?$" AND CMAKE_MATCH_1 IN_LIST _LANGUAGE_FIXTURES)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES FIXTURES_REQUIRED "
                           "[==[${required}kit_${CMAKE_MATCH_1}]==])\n")
    endif()
    if(plain IN_LIST _REALTIME_TESTS OR suiteOnly IN_LIST _REALTIME_TESTS)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${labels};realtime]==])\n")
    endif()
  endforeach()
  # The tests that run alone share a few entries, each running its tests side by side (tests/tools/run-together.cpp):
  # TOGETHER_SIZE at most an entry, dealt out in turn so that a suite's heavier tests go to different entries.
  list(LENGTH together count)
  if(count GREATER 0)
    math(EXPR entries "(${count} + ${_TOGETHER_SIZE} - 1) / ${_TOGETHER_SIZE}")
    math(EXPR last "${entries} - 1")
    foreach(entry RANGE ${last})
      set(chunk "")
      foreach(at RANGE ${entry} ${count} ${entries})
        if(at LESS count)
          list(GET together ${at} member)
          list(APPEND chunk "${member}")
        endif()
      endforeach()
      list(LENGTH chunk atOnce)
      set(name "${_TOGETHER_NAME}_${entry}")
      list(JOIN chunk "]==] [==[" members)
      string(APPEND script "add_test([==[${name}]==] ${run} [==[${name}]==] -- [==[${_RUN_TOGETHER}]==] "
                           "${atOnce} [==[${_EXECUTABLE}]==] [==[${members}]==])\n")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
                           "[==[${_WORKING_DIR}]==] ${_PROPERTIES})\n")
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${labels};realtime]==] "
                           "RUN_SERIAL TRUE)\n")
    endforeach()
  endif()
  file(WRITE "${_CTEST_FILE}" "${script}")
endfunction()
