#!/usr/bin/env bash
# Installs clang's fuzzer runtime if missing, builds the fuzz preset and runs every fuzz target
# briefly (CF_FUZZ_SECONDS each, default 5) after replaying its regression cases.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --fuzz
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1  # compiles reused across checkouts
seconds=${CF_FUZZ_SECONDS:-5}
cmake --preset fuzz -DCF_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz -j "$(nproc)" "$@"
