#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need.
# Idempotent: packages already present are skipped, so a second run is quick.
#   install-deps.sh [--fuzz] [--web]
#     --fuzz: also clang and its libFuzzer runtime, for the fuzz preset
#     --web:  also what the browser build and its page test need
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git ccache
  libsdl2-dev libgl-dev libegl-dev libglm-dev nlohmann-json3-dev libboost-dev
  libsqlite3-dev libstb-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri python3
)

# --web: also what the browser build and its tests need (Debian's emscripten with
# the node modules its tools use, GoogleTest's sources to build for wasm, node and
# npm for the page test, Chromium to run it in).
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --web)
      packages+=(emscripten node-acorn googletest nodejs chromium)
      # A Node.js from elsewhere (nodesource) brings its own npm and conflicts with Debian's.
      command -v npm > /dev/null || packages+=(npm)
      ;;
    *) echo "install-deps: unknown option $arg (known: --fuzz, --web)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
