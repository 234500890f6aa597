# simrun_check_pin(<scenario.lua> <trace> <key>): fails unless the trace simrun printed for the
# scenario is the one its line `<key> = { digest = "<MD5 of the whole trace>", last = "<last
# line>" }` pins. The line holds the game's result, so that a change of it is made on purpose
# (the commit that repins says why; scripts/repin.py rewrites the line from a build's traces).
function(simrun_check_pin scenario trace key)
  file(STRINGS ${trace} lines)
  list(LENGTH lines count)
  list(GET lines -1 last)
  file(MD5 ${trace} digest)
  message("simrun ${scenario}: ${count} frames, digest ${digest}, last \"${last}\"")
  file(STRINGS ${scenario} pinned REGEX "^${key} = ")
  if(NOT pinned MATCHES "^${key} = { digest = \"([0-9a-f]+)\", last = \"([^\"]*)\" }$")
    message(FATAL_ERROR "${scenario} pins no result: it needs the line\n"
                        "${key} = { digest = \"${digest}\", last = \"${last}\" }")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL digest OR NOT CMAKE_MATCH_2 STREQUAL last)
    message(FATAL_ERROR "${scenario}: the game's results changed: the trace has the digest ${digest} "
                        "and ends \"${last}\", the scenario pins ${CMAKE_MATCH_1} and \"${CMAKE_MATCH_2}\". "
                        "When the change is meant, repin with scripts/repin.py and say why in the commit.")
  endif()
endfunction()
