#!/usr/bin/env bash
# Installs what the game needs, builds it, and starts it on the bundled data.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh release
exec ./build/release/bin/vr2 "$@"
