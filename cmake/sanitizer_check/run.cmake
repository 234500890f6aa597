# Runs the planted faults (see CMakeLists.txt beside this) and fails unless each is caught.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)

execute_process(COMMAND ${TEST} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0 OR NOT out MATCHES "heap-buffer-overflow")
  message(FATAL_ERROR "the planted heap overflow passed its unit test (status ${result}):\n${out}")
endif()

# The same options the test command fuzzes with; a fixed seed and a bound on the runs keep
# the check short and repeatable.
execute_process(COMMAND ${FUZZ} -seed=1 -runs=2000000 -rss_limit_mb=2048 -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB found ${WORK}/artifacts/crash-*)
if(result EQUAL 0 OR NOT found)
  message(FATAL_ERROR "fuzzing did not find the planted crash (status ${result}):\n${out}")
endif()
file(TOUCH ${STAMP})
