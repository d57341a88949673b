#!/usr/bin/env bash
# Installs what is missing, then builds and tests two configurations, each built once:
#   debug   - AddressSanitizer + UBSan: each test program whole and shuffled, the tool tests;
#   release - optimised: each test program whole and shuffled, the tool tests, the picture
#             checks (label "pictures", slow under the sanitizers), the kill soak, the content's
#             balance targets on the simulator's output (label "balance").
# One stage per line, so stages can be added or reordered without touching the others.
# Extra arguments go to every ctest call (for example -R game_tests).
#   CF_TEST_CONFIGS="debug" scripts/test.sh    # one configuration only
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1  # compiles reused across checkouts
configs=${CF_TEST_CONFIGS:-"debug release"}

stage() { echo "== test.sh: $*"; }
for config in $configs; do
  stage "configure $config";         cmake --preset "$config" >/dev/null
  stage "build $config";             cmake --build --preset "$config" -j "$jobs"
  stage "test $config (programs whole and shuffled, tools)"
  ctest --preset "$config" -j "$jobs" -L "suite|tool" "$@"
  if [ "$config" = release ]; then
    stage "pictures ($config)";      ctest --preset "$config" -j "$jobs" -L pictures "$@"
    stage "kill soak ($config)";     ctest --preset "$config" -L soak "$@"
    stage "balance ($config)";       ctest --preset "$config" -L balance "$@"
  fi
done
