# Plays one simrun scenario for its game statistics' file lines (simrun -stats): twice
# straight through, which must give the same bytes, and once saved and loaded again after its
# middle frame, which must give them too but for the line "first combat", a time the save does
# not keep. The first run's lines are kept as the trace TRACE, which the builds compare.
# cmake -DSIMRUN=<program> -DSCENARIO=<file.lua> -DDATA=<data folder> -DOUT=<folder>
#       -DTRACE=<trace file> -P cmake/run_simrun_stats.cmake
file(MAKE_DIRECTORY ${OUT})
get_filename_component(name ${SCENARIO} NAME_WE)
file(STRINGS ${SCENARIO} stepsLine REGEX "^Steps = [0-9]+")
if(NOT stepsLine MATCHES "^Steps = ([0-9]+)")
  message(FATAL_ERROR "${SCENARIO} has no line \"Steps = <frames>\"")
endif()
math(EXPR middle "${CMAKE_MATCH_1} / 2")

# Runs simrun with the options in ARGN, its statistics written to the file stats.
function(play stats)
  execute_process(COMMAND ${SIMRUN} -datapath ${DATA} -stats ${stats} ${ARGN} ${SCENARIO} OUTPUT_QUIET
                  ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "simrun -stats ${stats} ${ARGN} ${SCENARIO} failed (${rc}):\n${err}")
  endif()
endfunction()

# The file's lines but the first combat time's.
function(lines_without_first_combat file out)
  file(STRINGS ${file} lines)
  list(FILTER lines EXCLUDE REGEX "^first combat,")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

get_filename_component(traceDir ${TRACE} DIRECTORY)
file(MAKE_DIRECTORY ${traceDir})
play(${TRACE})
play(${OUT}/${name}_again.csv)
file(MD5 ${TRACE} first)
file(MD5 ${OUT}/${name}_again.csv again)
if(NOT first STREQUAL again)
  message(FATAL_ERROR "${name}: two runs wrote different statistics (${TRACE}, ${OUT}/${name}_again.csv)")
endif()
play(${OUT}/${name}_resumed.csv -resume ${middle})
lines_without_first_combat(${TRACE} straight)
lines_without_first_combat(${OUT}/${name}_resumed.csv resumed)
if(NOT straight STREQUAL resumed)
  message(FATAL_ERROR "${name}: saved and loaded after frame ${middle}, the statistics differ from the unbroken "
                      "run's (${TRACE}, ${OUT}/${name}_resumed.csv)")
endif()
file(STRINGS ${TRACE} all)
list(LENGTH all count)
message("${name}: the statistics (${count} lines) are the same in two runs and after a save and load at frame ${middle}")
