#!/usr/bin/env bash
# Installs what is missing, builds the optimised preset and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1  # compiles reused across checkouts
cmake --preset release
# Only the programs: the preset also builds the tests and benchmarks, which CI needs and a player does not.
cmake --build --preset release -j "$(nproc)" --target carry-factory carry-autoplay
exec ./build/release/apps/carry-factory/carry-factory "$@"
