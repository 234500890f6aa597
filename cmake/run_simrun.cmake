# Plays one simrun scenario and keeps its per-frame checksums as a determinism trace:
# cmake -DSIMRUN=<program> -DSCENARIO=<file.lua> -DDATA=<data folder> -DOUT=<file.trace>
# -P cmake/run_simrun.cmake. Fails when simrun does.
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${SIMRUN} -datapath ${DATA} ${SCENARIO} OUTPUT_FILE ${OUT} ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "simrun ${SCENARIO} failed (${rc}):\n${err}")
endif()
file(STRINGS ${OUT} lines)
list(LENGTH lines count)
message("simrun ${SCENARIO}: ${count} frames")
