# Plays one simrun scenario saved and loaded again after an early, a middle and a late frame
# of its Steps, and once saved after all three without loading, and fails unless each run
# prints exactly the lines of the unbroken run: the digest the scenario pins
# (cmake/run_simrun.cmake checks that the unbroken run gives it). The three loads are made in
# one run: every frame's line is compared, so a load that changes the match shows from the
# frame after it (the first line that differs names it), and each later save is of the state
# the unbroken run has at that frame, as a run loading only there would save.
# When the unbroken run's trace TRACE exists, a failure names the first line that differs.
# With KEEP, the run that loads is also the scenario's pinned run: its lines, which are then
# the pinned ones, are kept there as the scenario's determinism trace.
# cmake -DSIMRUN=<program> -DSCENARIO=<file.lua> -DDATA=<data folder> -DOUT=<folder>
#       [-DTRACE=<unbroken trace>] [-DKEEP=<trace>] [-DOPTIONS=<simrun options>] [-DSAVE_ONLY=OFF]
#       -P cmake/run_simrun_resumed.cmake
file(MAKE_DIRECTORY ${OUT})
get_filename_component(name ${SCENARIO} NAME_WE)
file(STRINGS ${SCENARIO} pinned REGEX "^Pinned = ")
if(NOT pinned MATCHES "^Pinned = { digest = \"([0-9a-f]+)\", last = \"([^\"]*)\" }$")
  message(FATAL_ERROR "${SCENARIO} pins no result")
endif()
set(digest ${CMAKE_MATCH_1})
file(STRINGS ${SCENARIO} stepsLine REGEX "^Steps = [0-9]+")
if(NOT stepsLine MATCHES "^Steps = ([0-9]+)")
  message(FATAL_ERROR "${SCENARIO} has no line \"Steps = <frames>\"")
endif()
set(steps ${CMAKE_MATCH_1})
math(EXPR early "${steps} / 10 + 1")
math(EXPR middle "${steps} / 2")
math(EXPR late "${steps} - ${steps} / 10")
# Runs simrun with the options in ARGN into the file out and fails, saying what the run did
# (what), unless it prints exactly the unbroken run's lines.
function(expect_unbroken out what)
  execute_process(COMMAND ${SIMRUN} -datapath ${DATA} ${OPTIONS} ${ARGN} ${SCENARIO} OUTPUT_FILE ${out}
                  ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "simrun ${ARGN} ${SCENARIO} failed (${rc}):\n${err}")
  endif()
  file(MD5 ${out} resumed)
  if(NOT resumed STREQUAL digest)
    set(where "")
    if(DEFINED TRACE AND EXISTS ${TRACE})
      file(STRINGS ${TRACE} straight)
      file(STRINGS ${out} lines)
      list(LENGTH straight count)
      list(LENGTH lines resumedCount)
      set(where " (${count} lines straight through, ${resumedCount} in this run)")
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        if(i GREATER_EQUAL resumedCount)
          break()
        endif()
        list(GET straight ${i} a)
        list(GET lines ${i} b)
        if(NOT a STREQUAL b)
          set(where ": the first difference is \"${b}\" (straight through \"${a}\")")
          break()
        endif()
      endforeach()
    endif()
    message(FATAL_ERROR "${name}: ${what}, the run is not the unbroken one${where}")
  endif()
endfunction()
expect_unbroken(${OUT}/${name}_resumed.txt "saved and loaded after frames ${early}, ${middle} and ${late}"
                -resume ${early},${middle},${late})
if(DEFINED KEEP)
  get_filename_component(dir ${KEEP} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${OUT}/${name}_resumed.txt ${KEEP})
endif()
# Saving alone changes nothing for the game that saved and plays on. (The sanitizer flavour
# leaves this run out with -DSAVE_ONLY=OFF: the run above already saves at the same frames.)
if(DEFINED SAVE_ONLY AND NOT SAVE_ONLY)
  message("${name}: saved and loaded after frames ${early}, ${middle} and ${late}, the run is the unbroken one")
  return()
endif()
expect_unbroken(${OUT}/${name}_saved.txt "saved after frames ${early}, ${middle} and ${late} without loading"
                -save ${early},${middle},${late})
message("${name}: saved and loaded after frames ${early}, ${middle} and ${late}, each run is the unbroken one, "
        "and so is the run that saved after all three and played on")
