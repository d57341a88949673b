#!/usr/bin/env bash
# Installs what is missing, builds the optimised preset and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD"
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec ./build/release/apps/carry-factory/carry-factory "$@"
