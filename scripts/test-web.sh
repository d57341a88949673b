#!/usr/bin/env bash
# The browser build's tests: installs what is missing, builds the web preset, runs
# the page test in the system's Chromium (playwright-core, no browser download) and,
# unless --no-unit, the engine and game tests compiled to wasm under node.
#   ./scripts/test-web.sh [--no-unit] [--figures FILE]   (CF_JOBS=N: build and test jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
unit=1
figures=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-unit) unit=0; shift ;;
    --figures) figures=(--figures "${2:?--figures needs a file}"); shift 2 ;;
    *) echo "test-web.sh: unknown option $1 (known: --no-unit, --figures FILE)" >&2; exit 2 ;;
  esac
done
./scripts/install-deps.sh --web
export CCACHE_BASEDIR="$PWD" NODE_PATH=/usr/share/nodejs
jobs=${CF_JOBS:-$(nproc)} # CF_JOBS: fewer build jobs on a shared machine
cmake --preset web
targets=(carry-web)
[ "$unit" = 1 ] && targets+=(engine_tests game_tests)
cmake --build --preset web -j "$jobs" --target "${targets[@]}"
(cd tests/web && npm ci --no-audit --no-fund --silent)
node tests/web/browser-test.mjs --dir build/web/apps/carry-web "${figures[@]}"
if [ "$unit" = 1 ]; then
  ctest --preset web -j "$jobs"
fi
