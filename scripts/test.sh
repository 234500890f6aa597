#!/usr/bin/env bash
# Installs what the tests need, builds the normal and the sanitizer flavours and runs every
# test in both (with the layer check and, in the normal flavour, each benchmark once for a
# moment), the thread tests again under the thread sanitizer, and the fuzz targets of the
# sanitizer flavour side by side for a bounded time. Ends with the wall and CPU time of each
# stage, the compiler cache's hit rate, the name of every failed test and one summary line of all
# the tests run.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1
jobs=$(nproc)

passed=0
failed=0
status=0
# Mesa's software renderer, which draws for the display tests and for the program runs without a
# window, draws on the drawing thread itself: with its own rasterizer threads (one per core) the
# same pictures cost more CPU time in thread hand-offs and the kernel (up to a third more in the
# sanitizer flavour's drawn scenarios), and on a busy machine the display tests, which run one
# at a time, took longer, not shorter.
export LP_NUM_THREADS=0
# A command the next ctest_in runs ctest under (empty: none), and how many tests it runs at once.
ctest_wrap=()
ctest_jobs=$jobs

# --- The cost of each stage: wall time, the CPU time of everything the stage ran (the
# children this shell waited for, from the kernel's count), and for a build the compiler
# cache's hits and misses (from a statistics log of that build's compiles only: the cache
# itself is shared, so its own counters mix in every other build on the machine).
ticks=$(getconf CLK_TCK)
stage_lines=()
cpu_ticks() { awk '{ print $16 + $17 }' "/proc/$$/stat"; }
stage_begin() {
  stage_name=$1
  stage_wall=$(date +%s%N)
  stage_cpu=$(cpu_ticks)
  stage_stats=""
}
stage_end() {
  local wall cpu cache=""
  wall=$(( ($(date +%s%N) - stage_wall) / 1000000 ))
  cpu=$(( ($(cpu_ticks) - stage_cpu) * 1000 / ticks ))
  if [ -n "$stage_stats" ]; then
    # No log when the build compiled nothing (everything was up to date).
    local hit=0 miss=0
    if [ -f "$stage_stats" ]; then
      read -r hit miss < <(awk '
          /^direct_cache_hit$|^preprocessed_cache_hit$/ { hit++ }
          /^cache_miss$/ { miss++ }
          END { print hit + 0, miss + 0 }' "$stage_stats")
    fi
    if [ $((hit + miss)) -gt 0 ]; then
      cache=$(awk -v h="$hit" -v m="$miss" 'BEGIN { printf "cache %d/%d hits (%.1f%%)", h, h + m, 100 * h / (h + m) }')
    else
      cache="cache: no compiles"
    fi
    cache_hits=$((cache_hits + hit))
    cache_misses=$((cache_misses + miss))
  fi
  stage_lines+=("$(printf '%-22s %9.1f s wall %9.1f s CPU  %s' "$stage_name" "${wall}e-3" "${cpu}e-3" "$cache")")
}
cache_hits=0
cache_misses=0
total_wall=$(date +%s%N)
total_cpu=$(cpu_ticks)
# build_stage <flavour> [build.sh options]: builds one flavour as a stage of its own.
build_stage() {
  local flavour=$1
  stage_begin "build $flavour"
  stage_stats="build/ccache-$flavour.log"
  mkdir -p build
  rm -f "$stage_stats"
  CCACHE_STATSLOG=$PWD/$stage_stats ./scripts/build.sh "$@"
  local result=$?
  stage_end
  return $result
}

# ctest_in <build folder> [ctest options]: runs the tests and adds them to the summary: each
# test case of a test program (they run in a few shards per program) and each other test. Each
# failed test is named for the end of the output, with the failed cases of a test program's
# shard (or the case it stopped in, or its sanitizer's summary when its cases passed but the
# process failed at exit), so that a failure is found from the tail of the log.
failures=()
ctest_in() {
  local dir=$1
  shift
  local results line first=1 rc before=${#failures[@]}
  local tmp=$dir/Testing/Temporary
  # ctest leaves the list of failed tests of an earlier run in place when none fails.
  rm -f "$tmp/LastTestsFailed.log"
  ( cd "$dir" && "${ctest_wrap[@]}" ctest -j"$ctest_jobs" --output-on-failure --timeout 600 "$@" )
  rc=$?
  [ $rc -eq 0 ] || status=1
  if ! results=$(awk -f scripts/ctest_results.awk -v where="$dir" "$tmp/LastTest.log" 2>/dev/null); then
    status=1
    failures+=("$dir: ctest $* ran no test")
    return
  fi
  while IFS= read -r line; do
    if [ $first = 1 ]; then
      first=0
      passed=$((passed + ${line% *}))
      failed=$((failed + ${line#* }))
    else
      failures+=("$line")
    fi
  done <<<"$results"
  # A test ctest counts as failed whose section the log lacks (it names them in its own list).
  if [ -f "$tmp/LastTestsFailed.log" ]; then
    while IFS=: read -r _ line; do
      [ -n "$line" ] || continue
      if ! printf '%s\n' "${failures[@]}" | grep -qF -- "$dir $line:"; then
        failures+=("$dir $line: failed (see its output)")
        failed=$((failed + 1))
      fi
    done <"$tmp/LastTestsFailed.log"
  fi
  if [ $rc -ne 0 ] && [ ${#failures[@]} -eq "$before" ]; then
    failures+=("$dir: ctest $* ended with status $rc (see its output)")
  fi
}

for flavour in release asan; do
  echo "== building $flavour"
  if ! build_stage "$flavour"; then
    echo "build of $flavour failed"
    failures+=("build of $flavour")
    status=1
    continue
  fi
  echo "== testing $flavour"
  stage_begin "test $flavour"
  rm -rf "build/$flavour/traces"
  # The layer check reads the sources and the build's manifest, which are the same in every
  # flavour: it runs in the normal one only. So does packing the data again ("repacks"): the
  # sanitizer flavour takes the normal flavour's archives, and runs its own tools on a sample of
  # the inputs ("data.packs_a_sample").
  # So does the test of the script that reads ctest's log ("scripts").
  # Labels are matched whole: "layers" alone would also match the label "game_players".
  skip="^display$"
  [ "$flavour" = release ] || skip="^(display|layers|repacks|scripts)$"
  ctest_in "build/$flavour" -LE "$skip"
  # --- display: tests that open a real window run on a virtual X server with Mesa's llvmpipe.
  # Leak checking is off there: Mesa, its JIT and X keep process-long caches that the leak
  # checker cannot tell from ours; our own code is leak-checked by the tests above. They run one
  # at a time: they share the server, and some change its display mode or start the program.
  # The server must not reset when its last client leaves: a test that probes the display and
  # then opens its window would otherwise meet a server in the middle of its reset.
  ctest_jobs=1
  ctest_wrap=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
              xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
  # The sanitizer flavour runs only those labelled "asan_display" (tests/CMakeLists.txt says
  # which and why): together with its headless runs of the same scenarios they reach nearly
  # every block of our code that the whole display set reaches.
  display="^display$"
  [ "$flavour" = release ] || display="^asan_display$"
  ctest_in "build/$flavour" -L "$display"
  ctest_wrap=()
  ctest_jobs=$jobs
  # --- end display
  stage_end
done

# The determinism traces (declared with vr2_trace_fixture in tests/CMakeLists.txt) written by
# the tests of both flavours must agree bit for bit.
echo "== comparing determinism traces"
stage_begin "compare traces"
if traces=$(cmake -DFIRST=build/release -DSECOND=build/asan -P cmake/compare_traces.cmake 2>&1); then
  echo "$traces"
else
  echo "$traces"
  status=1
fi
while IFS= read -r line; do failures+=("trace $line"); done < <(grep -e ': differs' -e ': missing' <<<"$traces")
passed=$((passed + $(grep -c ': same$' <<<"$traces")))
failed=$((failed + $(grep -c -e ': differs' -e ': missing' <<<"$traces")))
stage_end

# The thread tests (declared in tests/CMakeLists.txt) again under the thread sanitizer.
echo "== building tsan (thread tests)"
if VR2_TARGETS=thread_tests build_stage tsan; then
  echo "== testing tsan"
  stage_begin "test tsan"
  ctest_in build/tsan -L threads
  stage_end
else
  echo "build of tsan failed"
  failures+=("build of tsan")
  status=1
fi

# The fuzz targets (declared in fuzz/CMakeLists.txt, built with the sanitizer flavour), as
# many at once as there are cores, each for a bounded time: VR2_FUZZ_SECONDS each, or else a
# share of three CPU minutes (between 10 and 60 seconds each), so that fuzzing costs the same on
# any machine and more targets do not lengthen the run without end. A run finds most of what it
# finds in its first seconds: from a fresh clone's corpora, 21-second runs of the 17 targets
# covered 21,219 edges after 10 s and 21,911 at their end (20,800 after 5 s), so the second
# half of the runs added about 3 % for half the stage's cost. Each target's corpus of
# earlier runs in this clone is kept, so the runs add up. A fault's log tail and its
# reproducing input go into this log. The folder is named absolutely: a target may change its
# working folder (the save-game target runs the game's own start-up), and libFuzzer writes new
# corpus entries by the name it was given. One input may run 20 seconds: an input that hangs is a
# fault, reported then (libFuzzer's own limit, 20 minutes, stalled the stage past its budget).
fuzz_dir=$PWD/build/asan/fuzz
fuzz_seconds_for() {
  local count=$1
  if [ -n "${VR2_FUZZ_SECONDS:-}" ]; then echo "$VR2_FUZZ_SECONDS"; return; fi
  local share=$(( 180 / (count > 0 ? count : 1) ))
  [ "$share" -gt 60 ] && share=60
  [ "$share" -lt 10 ] && share=10
  echo "$share"
}
fuzz_one() {
  local program=$1 corpus=$2 name work
  name=$(basename "$program")
  work="$fuzz_dir/work/$name"
  rm -rf "$fuzz_dir/artifacts/$name"
  mkdir -p "$work" "$fuzz_dir/artifacts/$name"
  local args=("$work")
  [ -d "$corpus" ] && args+=("$corpus")
  if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$program" -max_total_time="$fuzz_seconds" -timeout=20 -rss_limit_mb=2048 \
                -artifact_prefix="$fuzz_dir/artifacts/$name/" "${args[@]}" >"$fuzz_dir/$name.log" 2>&1; then
    echo "ok" >"$fuzz_dir/$name.result"
  else
    echo "fault" >"$fuzz_dir/$name.result"
  fi
}
if [ -f build/asan/fuzz_targets.txt ]; then
  stage_begin "fuzzing"
  fuzz_seconds=$(fuzz_seconds_for "$(grep -c . build/asan/fuzz_targets.txt)")
  echo "== fuzzing, ${fuzz_seconds}s per target, $jobs at a time"
  programs=()
  while IFS=$'\t' read -r program corpus; do
    [ -n "$program" ] || continue
    programs+=("$program")
    mkdir -p "$fuzz_dir"
    rm -f "$fuzz_dir/$(basename "$program").result"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    fuzz_one "$program" "$corpus" &
  done <build/asan/fuzz_targets.txt
  wait
  for program in "${programs[@]}"; do
    name=$(basename "$program")
    if [ "$(cat "$fuzz_dir/$name.result" 2>/dev/null)" = "ok" ]; then
      echo "fuzz target $name: no fault in ${fuzz_seconds}s"
      continue
    fi
    status=1
    failures+=("fuzz target $name: a fault (its log and reproducer are above)")
    echo "fuzz target $name found a fault:"
    tail -n 60 "$fuzz_dir/$name.log"
    for input in "$fuzz_dir/artifacts/$name"/*; do
      [ -f "$input" ] || continue
      echo "reproducer $input ($(stat -c %s "$input") bytes), base64 (decode with base64 -d and pass the file to $name):"
      base64 "$input"
    done
  done
  stage_end
else
  echo "no fuzz targets: the sanitizer flavour did not build"
  failures+=("fuzzing: no fuzz targets")
  status=1
fi

echo "== cost of each stage (CPU: user and system time of all the stage ran)"
printf '%s\n' "${stage_lines[@]}"
printf '%-22s %9.1f s wall %9.1f s CPU  ' "whole test command" \
  "$(( ($(date +%s%N) - total_wall) / 1000000 ))e-3" "$(( ($(cpu_ticks) - total_cpu) * 1000 / ticks ))e-3"
if [ $((cache_hits + cache_misses)) -gt 0 ]; then
  printf 'cache %d/%d hits (%.1f%%)\n' "$cache_hits" $((cache_hits + cache_misses)) \
    "$(( cache_hits * 1000 / (cache_hits + cache_misses) ))e-1"
else
  echo "cache: no compiles"
fi
if [ ${#failures[@]} -gt 0 ]; then
  echo "failed:"
  printf '  %s\n' "${failures[@]}"
fi
echo "total: $passed passed, $failed failed"
exit $status
