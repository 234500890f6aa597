#!/usr/bin/env bash
# Installs what the game needs, builds it, and starts it on the bundled data (the skirmish level
# "TwinRocks" unless arguments are given). Only what playing
# needs is built (the program, its data archives and the tools that make them), in the normal
# flavour the test command builds in full, so the two share their objects.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
VR2_TARGETS=vr2 ./scripts/build.sh release
# Without arguments the bundled skirmish starts; the menus that would choose it are not built.
if [ "$#" -eq 0 ]; then set -- -load TwinRocks; fi
exec ./build/release/bin/vr2 "$@"
