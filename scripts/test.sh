#!/usr/bin/env bash
# Installs what the tests need, builds the normal and the sanitizer flavours and runs every
# test in both (with the layer check and, in the normal flavour, each benchmark once for a
# moment), the thread tests again under the thread sanitizer, and the fuzz targets side by
# side for a bounded time. Ends with one summary line of all the tests run.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1
jobs=$(nproc)

passed=0
failed=0
status=0
# A command the next ctest_in runs ctest under (empty: none), and how many tests it runs at once.
ctest_wrap=()
ctest_jobs=$jobs

# ctest_in <build folder> [ctest options]: runs the tests and adds them to the summary: each
# test case of a test program (they run in a few shards per program) and each other test.
ctest_in() {
  local dir=$1
  shift
  local counts
  ( cd "$dir" && "${ctest_wrap[@]}" ctest -j"$ctest_jobs" --output-on-failure --timeout 600 "$@" )
  [ $? -eq 0 ] || status=1
  if ! counts=$(awk '
      /^[0-9]+\/[0-9]+ Testing: / { gtest = 0; ok = 0; bad = 0 }
      /^\[==========\] [0-9]+ tests? from .* ran\./ { gtest = 1 }
      /^\[       OK \] / { ok++ }
      /^\[  FAILED  \] .* \([0-9]+ ms\)$/ { bad++ }
      /^Test Passed\.$/ { if (gtest) { p += ok; f += bad } else p++ }
      /^Test Failed\.$/ { if (gtest) { p += ok; f += (bad ? bad : 1) } else f++ }
      END { if (NR == 0) exit 1; print p + 0, f + 0 }' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null); then
    status=1
    return
  fi
  passed=$((passed + ${counts% *}))
  failed=$((failed + ${counts#* }))
}

for flavour in release asan; do
  echo "== building $flavour"
  if ! ./scripts/build.sh "$flavour"; then
    echo "build of $flavour failed"
    status=1
    continue
  fi
  echo "== testing $flavour"
  rm -rf "build/$flavour/traces"
  ctest_in "build/$flavour" -LE display
  # --- display: tests that open a real window run on a virtual X server with Mesa's llvmpipe.
  # Leak checking is off there: Mesa, its JIT and X keep process-long caches that the leak
  # checker cannot tell from ours; our own code is leak-checked by the tests above. They run one
  # at a time: they share the server, and some change its display mode or start the program.
  # The server must not reset when its last client leaves: a test that probes the display and
  # then opens its window would otherwise meet a server in the middle of its reset.
  ctest_jobs=1
  ctest_wrap=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
              xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
  ctest_in "build/$flavour" -L display
  ctest_wrap=()
  ctest_jobs=$jobs
  # --- end display
done

# The determinism traces (declared with vr2_trace_fixture in tests/CMakeLists.txt) written by
# the tests of both flavours must agree bit for bit.
echo "== comparing determinism traces"
if traces=$(cmake -DFIRST=build/release -DSECOND=build/asan -P cmake/compare_traces.cmake 2>&1); then
  echo "$traces"
else
  echo "$traces"
  status=1
fi
passed=$((passed + $(grep -c ': same$' <<<"$traces")))
failed=$((failed + $(grep -c -e ': differs' -e ': missing' <<<"$traces")))

# The thread tests (declared in tests/CMakeLists.txt) again under the thread sanitizer.
echo "== building tsan (thread tests)"
if VR2_TARGETS=thread_tests ./scripts/build.sh tsan; then
  echo "== testing tsan"
  ctest_in build/tsan -L threads
else
  echo "build of tsan failed"
  status=1
fi

# The fuzz targets (declared in fuzz/CMakeLists.txt), as many at once as there are cores,
# each for a bounded time: VR2_FUZZ_SECONDS each, or else a share of about three minutes of
# the whole machine (between 10 and 60 seconds each), so more targets do not lengthen the
# run without end. A fault's log tail and its reproducing input go into this log.
fuzz_seconds_for() {
  local count=$1
  if [ -n "${VR2_FUZZ_SECONDS:-}" ]; then echo "$VR2_FUZZ_SECONDS"; return; fi
  local share=$(( 180 * jobs / (count > 0 ? count : 1) ))
  [ "$share" -gt 60 ] && share=60
  [ "$share" -lt 10 ] && share=10
  echo "$share"
}
fuzz_one() {
  local program=$1 corpus=$2 name work
  name=$(basename "$program")
  work="build/fuzz/work/$name"
  rm -rf "build/fuzz/artifacts/$name"
  mkdir -p "$work" "build/fuzz/artifacts/$name"
  local args=("$work")
  [ -d "$corpus" ] && args+=("$corpus")
  if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$program" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
                -artifact_prefix="build/fuzz/artifacts/$name/" "${args[@]}" >"build/fuzz/$name.log" 2>&1; then
    echo "ok" >"build/fuzz/$name.result"
  else
    echo "fault" >"build/fuzz/$name.result"
  fi
}
echo "== building fuzz"
if VR2_TARGETS=fuzz_targets ./scripts/build.sh fuzz; then
  fuzz_seconds=$(fuzz_seconds_for "$(grep -c . build/fuzz/fuzz_targets.txt)")
  echo "== fuzzing, ${fuzz_seconds}s per target, $jobs at a time"
  programs=()
  while IFS=$'\t' read -r program corpus; do
    [ -n "$program" ] || continue
    programs+=("$program")
    rm -f "build/fuzz/$(basename "$program").result"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    fuzz_one "$program" "$corpus" &
  done <build/fuzz/fuzz_targets.txt
  wait
  for program in "${programs[@]}"; do
    name=$(basename "$program")
    if [ "$(cat "build/fuzz/$name.result" 2>/dev/null)" = "ok" ]; then
      echo "fuzz target $name: no fault in ${fuzz_seconds}s"
      continue
    fi
    status=1
    echo "fuzz target $name found a fault:"
    tail -n 60 "build/fuzz/$name.log"
    for input in "build/fuzz/artifacts/$name"/*; do
      [ -f "$input" ] || continue
      echo "reproducer $input ($(stat -c %s "$input") bytes), base64 (decode with base64 -d and pass the file to $name):"
      base64 "$input"
    done
  done
else
  echo "build of fuzz failed"
  status=1
fi

echo "total: $passed passed, $failed failed"
exit $status
