cmake_minimum_required(VERSION 3.25)

# Run by ctest before the tests (see kelvo_app_test): lists the tests of one application test program and
# writes one ctest entry per test suite (`Suite`, run as --gtest_filter=Suite.*), or one per test
# (`Suite.Test`) for the suites named in FRESH_SUITES ("*" for all), whose tests each need a process of their
# own. The suites named in REALTIME_SUITES wait on the real clock against other processes: their entries
# carry the `realtime` label beside LABEL and run with no other test beside them.

function(kelvo_suite_tests_impl)
  cmake_parse_arguments("" "" "EXECUTABLE;WORKING_DIR;CTEST_FILE;TIMEOUT;LABEL"
    "PROPERTIES;FRESH_SUITES;REALTIME_SUITES" ${ARGN})
  execute_process(COMMAND "${_EXECUTABLE}" --gtest_list_tests WORKING_DIRECTORY "${_WORKING_DIR}"
    TIMEOUT ${_TIMEOUT} OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${_EXECUTABLE} (${result}):\n${output}")
  endif()
  # Parameter values after "#" may hold any character; only names are kept.
  string(REGEX REPLACE "[ ]+#[^\n]*" "" output "${output}")
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")

  set(script "")
  set(suite "")
  set(suites "")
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
        string(APPEND script "add_test([==[${suite}]==] [==[${_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
      endif()
    elseif(fresh)
      # A parameterised test's line ends with its parameter, as a comment.
      string(REGEX REPLACE "  +#.*$" "" test "${line}")
      string(STRIP "${test}" test)
      list(APPEND suites "${suite}.${test}")
      string(APPEND script "add_test([==[${suite}.${test}]==] [==[${_EXECUTABLE}]==] "
                           "[==[--gtest_filter=${suite}.${test}]==])\n")
    endif()
  endforeach()
  foreach(name IN LISTS suites)
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
                         "[==[${_WORKING_DIR}]==] ${_PROPERTIES})\n")
    string(REGEX REPLACE "\\..*$" "" suite "${name}")
    if(suite IN_LIST _REALTIME_SUITES)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${_LABEL};realtime]==] "
                           "RUN_SERIAL TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${_CTEST_FILE}" "${script}")
endfunction()
