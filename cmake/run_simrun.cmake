# Plays one simrun scenario and keeps its per-frame checksums as a determinism trace:
# cmake -DSIMRUN=<program> -DSCENARIO=<file.lua> -DDATA=<data folder> -DOUT=<file.trace>
# [-DOPTIONS=<simrun options>] [-DPIN=<key>] -P cmake/run_simrun.cmake. Fails when simrun does, and when the trace is not the one the
# scenario pins: its line `Pinned = { digest = "<MD5 of the whole trace>", last = "<last
# line>" }` holds the game's result, so that a change of it is made on purpose (the commit
# that repins says why; scripts/repin.py rewrites the line from a build's traces).
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${SIMRUN} -datapath ${DATA} ${OPTIONS} ${SCENARIO} OUTPUT_FILE ${OUT} ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "simrun ${SCENARIO} failed (${rc}):\n${err}")
endif()
file(STRINGS ${OUT} lines)
list(LENGTH lines count)
list(GET lines -1 last)
file(MD5 ${OUT} digest)
message("simrun ${SCENARIO}: ${count} frames, digest ${digest}, last \"${last}\"")
# A run with other options than the scenario's plain one (a match that a load changes) keeps its
# own pin under the key PIN (default "Pinned").
if(NOT DEFINED PIN)
  set(PIN Pinned)
endif()
file(STRINGS ${SCENARIO} pinned REGEX "^${PIN} = ")
if(NOT pinned MATCHES "^${PIN} = { digest = \"([0-9a-f]+)\", last = \"([^\"]*)\" }$")
  message(FATAL_ERROR "${SCENARIO} pins no result: it needs the line\n"
                      "${PIN} = { digest = \"${digest}\", last = \"${last}\" }")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL digest OR NOT CMAKE_MATCH_2 STREQUAL last)
  message(FATAL_ERROR "${SCENARIO}: the game's results changed: the trace has the digest ${digest} "
                      "and ends \"${last}\", the scenario pins ${CMAKE_MATCH_1} and \"${CMAKE_MATCH_2}\". "
                      "When the change is meant, repin with scripts/repin.py and say why in the commit.")
endif()
