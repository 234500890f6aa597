#!/usr/bin/env bash
# Installs what the game needs, builds it, and starts it on the bundled data. Only what playing
# needs is built (the program, its data archives and the tools that make them), in the normal
# flavour the test command builds in full, so the two share their objects.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
VR2_TARGETS=vr2 ./scripts/build.sh release
exec ./build/release/bin/vr2 "$@"
