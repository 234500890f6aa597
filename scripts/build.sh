#!/usr/bin/env bash
# Configures and builds one flavour of the tree: "release" (the default), "asan" (address and
# undefined-behaviour sanitizers), "tsan" (thread sanitizer) or "fuzz" (libFuzzer targets, with
# clang). Output goes to build/<flavour>. VR2_TARGETS, when set, names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
shift || true
case "$flavour" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVR2_SANITIZE=ON -DVR2_BENCH=OFF) ;;
  tsan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVR2_TSAN=ON -DVR2_BENCH=OFF) ;;
  fuzz)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVR2_FUZZ=ON -DVR2_TESTS=OFF -DVR2_BENCH=OFF
                  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: $0 [release|asan|tsan|fuzz] [extra cmake options]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" -G Ninja "${flags[@]}" "$@" >/dev/null
if [ -n "${VR2_TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "build/$flavour" --target $VR2_TARGETS
else
  cmake --build "build/$flavour"
fi
