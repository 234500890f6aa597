# Reads ctest's log of one run (Testing/Temporary/LastTest.log) and prints, first, the number
# of passed and failed tests ("<passed> <failed>"): each case of a GoogleTest program counts
# once, each other test once (not one skipped by its skip pattern). Then one line per failure, "<where> <test>: <what>", where
# <where> is the awk variable of that name (the build folder):
#   - each failed case of a GoogleTest program ("[  FAILED  ] Suite.Case (n ms)");
#   - the case a program stopped in, when it ended inside one (a crash, a sanitizer's report,
#     a timeout);
#   - a program whose cases all passed but which failed anyway (the leak check at exit): its
#     sanitizer's summary line when there is one;
#   - any other failed test, with the reason ctest gives when it gives one (a required
#     pattern not found, a fail pattern found).
# Exits with 1 when the log holds no test at all.

function note(line) { notes[++nnotes] = line }

function finish(   i) {
  if (name == "") return
  if (result == "pass") {
    passed += gtest ? ok : 1
  } else if (result == "fail") {
    if (gtest || ok || bad || running != "") {
      passed += ok
      for (i = 1; i <= bad; i++) note(where " " name ": " cases[i])
      if (running != "") {
        note(where " " name ": " running " (stopped in it" (summary != "" ? ": " summary : "") ")")
        bad++
      } else if (bad == 0) {
        note(where " " name ": its cases passed, the process failed" (summary != "" ? ": " summary : " (see its output)"))
        bad = 1
      }
      failed += bad
    } else {
      note(where " " name ": " (reason != "" ? reason : (summary != "" ? summary : "failed (see its output)")))
      failed++
    }
  }
  name = ""
}

/^[0-9]+\/[0-9]+ Testing: / {
  finish()
  tests++
  name = $0
  sub(/^[0-9]+\/[0-9]+ Testing: /, "", name)
  gtest = 0; ok = 0; bad = 0; running = ""; summary = ""; reason = ""; result = ""; in_reason = 0
  in_output = 0
  next
}
name == "" { next }
/^Output:$/ { in_output = 1; next }
/^<end of output>$/ { in_output = 0; next }
in_output {
  # A case's own output may end without a new line, before the framework's mark.
  if ($0 ~ /^\[==========\] [0-9]+ tests? from .* ran\./) gtest = 1
  else if ($0 ~ /\[ RUN      \] /) running = substr($0, index($0, "[ RUN      ] ") + 13)
  else if ($0 ~ /\[       OK \] /) { ok++; running = "" }
  else if ($0 ~ /\[  FAILED  \] .* \([0-9]+ ms\)$/) {
    c = substr($0, index($0, "[  FAILED  ] ") + 13)
    sub(/ \([0-9]+ ms\)$/, "", c)
    cases[++bad] = c
    running = ""
  } else if ($0 ~ /^SUMMARY: [A-Za-z]+Sanitizer: / && summary == "") summary = $0
  next
}
/^Test Passed\.$/ { result = "pass" }
/^Test Failed\.$/ { result = "fail" }
/^Test Fail Reason:$/ { result = "fail"; in_reason = 1; next }
/^Test Pass Reason:$/ { result = "pass"; in_reason = 1; next }
in_reason {
  if ($0 ~ /^"[^"]*" end time: /) { in_reason = 0 }
  else if (reason == "") {
    reason = $0
    if (result == "pass" && reason ~ /^Skip/) result = "skip"
  }
}
/^"[^"]*" end time: / { finish() }

END {
  finish()
  if (tests == 0) exit 1
  print passed + 0, failed + 0
  for (i = 1; i <= nnotes; i++) print notes[i]
}
