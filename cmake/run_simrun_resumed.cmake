# Plays one simrun scenario twice, straight through and saved and loaded again after frame
# RESUME, and fails unless both print the same checksums up to RESUME and again from RESUME +
# SETTLE on. Shots in flight at the save come back through the loader, which lists them among
# the saved objects where the shots a weapon fires are not, so the checksums of the frames in
# between (while those shots live) may differ; nothing else may.
# cmake -DSIMRUN=<program> -DSCENARIO=<file.lua> -DDATA=<data folder> -DRESUME=<frame>
#       -DSETTLE=<frames> -DOUT=<folder> -P cmake/run_simrun_resumed.cmake
file(MAKE_DIRECTORY ${OUT})
get_filename_component(name ${SCENARIO} NAME_WE)
foreach(run straight resumed)
  set(extra)
  if(run STREQUAL "resumed")
    set(extra -resume ${RESUME})
  endif()
  execute_process(COMMAND ${SIMRUN} -datapath ${DATA} ${extra} ${SCENARIO} OUTPUT_FILE ${OUT}/${name}_${run}.txt
                  ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "simrun ${extra} ${SCENARIO} failed (${rc}):\n${err}")
  endif()
  file(STRINGS ${OUT}/${name}_${run}.txt ${run})
endforeach()
list(LENGTH straight count)
list(LENGTH resumed resumedCount)
if(NOT count EQUAL resumedCount)
  message(FATAL_ERROR "${name}: ${count} frames straight through, ${resumedCount} when resumed")
endif()
math(EXPR settled "${RESUME} + ${SETTLE}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  if(i GREATER_EQUAL RESUME AND i LESS settled)
    continue()
  endif()
  list(GET straight ${i} a)
  list(GET resumed ${i} b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${name}: resumed after frame ${RESUME}, the run differs at \"${b}\" (straight through \"${a}\")")
  endif()
endforeach()
message("${name}: resumed after frame ${RESUME}, the same from frame ${settled} on (${count} frames)")
