#!/usr/bin/env bash
# Configures and builds one flavour of the tree: "release" (the default; warnings are errors,
# benchmarks built), "asan" (address and undefined-behaviour sanitizers, with clang: the unit
# tests and the libFuzzer targets over one build of the libraries) or "tsan" (thread
# sanitizer, the thread tests only). Output goes to build/<flavour>. VR2_TARGETS, when set,
# names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift || true
case "$flavour" in
  # Debug information as much as backtraces, sanitizer reports and profiles need (functions
  # and lines, no variables): a quarter less compile time than full information in release, a
  # tenth in asan, and a third of the object size, which the links read.
  # The targets opted in to unity compiles (vr2_unity) compile a batch of files at a time in
  # every flavour, release's and asan's batches each in an order of its own (cmake/vr2.cmake).
  # The test programs' own sources are compiled at -O1 (VR2_TEST_CXX_FLAGS), the libraries
  # they test and the benchmarks at -O2.
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVR2_WERROR=ON -DVR2_UNITY=ON -DVR2_TEST_CXX_FLAGS=-O1
                  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
  # The sanitizer flavour is optimised a little (-O1, assertions kept): its tests spend most of
  # the test command's CPU time, and -O1 cuts the core tests' time by about a quarter while
  # keeping every check the sanitizers insert and the frame pointers their reports walk (the
  # build's own check of a planted heap overflow and a planted crash holds at -O1).
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVR2_SANITIZE=ON -DVR2_BENCH=OFF -DVR2_UNITY=ON
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                  "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1") ;;
  # The thread-sanitizer flavour builds only the thread tests and their libraries, optimised a
  # little and in unity batches like the others: its reports name functions and lines, which
  # -g1 keeps, and it still reports a data race planted in a library. Cold, this compiles in
  # under half the CPU time of a batch-less -O0 build with full debug information.
  tsan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVR2_TSAN=ON -DVR2_BENCH=OFF -DVR2_UNITY=ON
                  "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1") ;;
  *) echo "usage: $0 [release|asan|tsan] [extra cmake options]" >&2; exit 2 ;;
esac

# The compiler cache's settings (shared by every flavour and clone) come with the compiler
# launcher CMakeLists.txt sets, so every way of building uses them.
cmake -S . -B "build/$flavour" -G Ninja "${flags[@]}" "$@" >/dev/null
if [ -n "${VR2_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "build/$flavour" --target $VR2_TARGETS
else
  cmake --build "build/$flavour"
fi
