# Read by ctest when it lists the tests. An entry that waits on the real clock against another process (a
# hold on the database for seconds of a ride) must not share the machine with a full load, which stretches
# its waits past their bounds. By default it runs alone. scripts/test sets KELVO_ALONE_PROCESSORS to the
# slots of its parallel level such an entry takes, leaving half the cores' worth to other entries beside it:
# alone, those entries left all but one core idle for minutes. Either way they go first (COST), one at a
# time, while the machine is at its quietest.
function(kelvo_alone name)
  if("$ENV{KELVO_ALONE_PROCESSORS}" MATCHES "^[1-9][0-9]*$")
    set_tests_properties("${name}" PROPERTIES PROCESSORS $ENV{KELVO_ALONE_PROCESSORS}
      RESOURCE_LOCK kelvo_alone COST 1000000)
  else()
    set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE COST 1000000)
  endif()
endfunction()
