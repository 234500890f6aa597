# Plays one simrun scenario and keeps its per-frame checksums as a determinism trace:
# cmake -DSIMRUN=<program> -DSCENARIO=<file.lua> -DDATA=<data folder> -DOUT=<file.trace>
# [-DOPTIONS=<simrun options>] [-DPIN=<key>] -P cmake/run_simrun.cmake. Fails when simrun does, and when the trace is not the one the
# scenario pins (cmake/simrun_pin.cmake).
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${SIMRUN} -datapath ${DATA} ${OPTIONS} ${SCENARIO} OUTPUT_FILE ${OUT} ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "simrun ${SCENARIO} failed (${rc}):\n${err}")
endif()
# A run with other options than the scenario's plain one (a match that a load changes) keeps its
# own pin under the key PIN (default "Pinned").
if(NOT DEFINED PIN)
  set(PIN Pinned)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/simrun_pin.cmake)
simrun_check_pin(${SCENARIO} ${OUT} ${PIN})
