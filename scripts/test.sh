#!/usr/bin/env bash
# Installs what the tests need, builds the normal and the sanitizer flavours, and runs
# every test in both. Ends with one summary line of all the tests run.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1
jobs=$(nproc)

passed=0
failed=0
status=0
for flavour in release asan; do
  echo "== building $flavour"
  if ! ./scripts/build.sh "$flavour"; then
    echo "build of $flavour failed"
    status=1
    continue
  fi
  echo "== testing $flavour"
  log="build/$flavour/ctest.log"
  ( cd "build/$flavour" && ctest -j"$jobs" -LE display --output-on-failure --timeout 600 ) | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  # --- display: tests that open a real window run on a virtual X server with Mesa's llvmpipe.
  # Leak checking is off there: Mesa, its JIT and X keep process-long caches that the leak
  # checker cannot tell from ours; our own code is leak-checked by the tests above.
  ( cd "build/$flavour" && ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j"$jobs" -L display --output-on-failure --timeout 600 ) | tee -a "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  # --- end display
  summaries=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log")
  if [ -n "$summaries" ]; then
    while read -r summary; do
      total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
      bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
      passed=$((passed + total - bad))
      failed=$((failed + bad))
    done <<<"$summaries"
  else
    status=1
  fi
done

# Thread tests also run under the thread sanitizer; only their programs are built there.
thread_targets=""
for f in $(find tests -name '*thread*_test.cpp' | sort); do
  folder=$(dirname "${f#tests/}")
  thread_targets+=" test_${folder//\//_}_$(basename "$f" _test.cpp)"
done
if [ -n "$thread_targets" ]; then
  echo "== building tsan (thread tests)"
  if VR2_TARGETS="$thread_targets" ./scripts/build.sh tsan; then
    ( cd build/tsan && ctest -j"$jobs" -L threads --output-on-failure --timeout 600 ) || status=1
  else
    status=1
  fi
fi

# Fuzz targets run for a bounded time each.
if ls fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzzing"
  fuzz_targets=""
  for f in fuzz/*.cpp; do fuzz_targets+=" fuzz_$(basename "$f" .cpp)"; done
  if VR2_TARGETS="$fuzz_targets" ./scripts/build.sh fuzz; then
    for f in build/fuzz/bin/fuzz_*; do
      name=$(basename "$f")
      corpus="fuzz/corpus/${name#fuzz_}"
      mkdir -p "build/fuzz/work/$name"
      args=("build/fuzz/work/$name")
      [ -d "$corpus" ] && args+=("$corpus")
      if ! "$f" -max_total_time="${VR2_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 "${args[@]}" \
           >"build/fuzz/$name.log" 2>&1; then
        echo "fuzz target $name found a fault:"; tail -n 40 "build/fuzz/$name.log"; status=1
      else
        echo "fuzz target $name: no fault in ${VR2_FUZZ_SECONDS:-60}s"
      fi
    done
  else
    status=1
  fi
fi

echo "total: $passed passed, $failed failed"
exit $status
