#!/usr/bin/env bash
# Installs what is missing, builds the browser version (WebAssembly) and serves it
# on this machine only:  ./scripts/web.sh [--port N]   (default 8080; 0 picks a free one)
# Open the printed address in a browser; on a phone, use the desktop browser's device mode
# or forward the port. Ctrl+C stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="${2:?--port needs a number}"; shift 2 ;;
    --port=*) port="${1#--port=}"; shift ;;
    -h|--help) sed -n '2,5p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown option $1 (known: --port N)" >&2; exit 2 ;;
  esac
done
./scripts/install-deps.sh --web
export CCACHE_BASEDIR="$PWD" NODE_PATH=/usr/share/nodejs
cmake --preset web
cmake --build --preset web -j "${CF_JOBS:-$(nproc)}" --target carry-web
exec node tests/web/serve.mjs build/web/apps/carry-web --port "$port"
