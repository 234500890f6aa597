# Plays one simrun scenario twice with its computer players on one seed, recording each run:
# the two recordings must hold the same records (the same orders at the same frames, every one
# the computer players sent), and the printed checksums must be the same. The runs are separate processes,
# so their objects lie at other addresses: a pass that orders anything by address shows here.
# The first run's checksums are also kept as the determinism trace TRACE, which the test command
# compares with the other flavour's. With -DTWICE=0 the scenario is played once (the sanitizer
# flavour: its objects lie at other addresses than the normal flavour's, whose run the trace
# comparison holds it to, and a second play there only repeats the first's code paths).
# cmake -DSIMRUN=<program> -DSCENARIO=<file.lua> -DDATA=<data folder> -DOUT=<folder> -DSEED=<n>
#       -DTRACE=<file> [-DTWICE=0] -P cmake/run_simrun_same_orders.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(runs first second)
set(twice ON)
if(DEFINED TWICE AND NOT TWICE)
  set(runs first)
  set(twice OFF)
endif()
foreach(run IN LISTS runs)
  execute_process(COMMAND ${SIMRUN} -datapath ${DATA} -cpu ${SEED} -record ${OUT}/${run}.rec ${SCENARIO}
                  OUTPUT_FILE ${OUT}/${run}.trace ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "simrun -cpu ${SEED} ${SCENARIO} (${run} run) failed (${rc}):\n${err}")
  endif()
endforeach()
# The header and the set-up image take 2,576 bytes; a recording no longer holds no order.
file(SIZE ${OUT}/first.rec size)
if(size LESS_EQUAL 2576)
  message(FATAL_ERROR "the computer players sent no order in ${SCENARIO}")
endif()
get_filename_component(trace_dir ${TRACE} DIRECTORY)
file(MAKE_DIRECTORY ${trace_dir})
file(COPY_FILE ${OUT}/first.trace ${TRACE})
if(NOT twice)
  message("${SCENARIO}: one run with seed ${SEED} recorded ${size} bytes")
  return()
endif()
# The header (its lengths and frames) and the records must agree byte for byte; the set-up
# image between them holds the match's random seed, which simrun takes from the clock and the
# simulation does not read.
foreach(run first second)
  file(READ ${OUT}/${run}.rec ${run}_header LIMIT 20 HEX)
  file(READ ${OUT}/${run}.rec ${run}_records OFFSET 2576 HEX)
endforeach()
if(NOT first_header STREQUAL second_header OR NOT first_records STREQUAL second_records)
  message(FATAL_ERROR "two runs of ${SCENARIO} with seed ${SEED} recorded different orders "
                      "(${OUT}/first.rec and ${OUT}/second.rec)")
endif()
file(SHA256 ${OUT}/first.trace first)
file(SHA256 ${OUT}/second.trace second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs of ${SCENARIO} with seed ${SEED} printed different checksums")
endif()
message("${SCENARIO}: two runs with seed ${SEED} recorded the same ${size} bytes")
