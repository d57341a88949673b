# Cross-compiles for the browser with Debian's emscripten (package "emscripten").
# Its tools run JavaScript helpers that need the Debian node modules (node-acorn).
set(ENV{NODE_PATH} /usr/share/nodejs)

# Test programs run under node. Node's own fetch() cannot load a local .wasm file
# by path, so it is turned off and the loader falls back to reading the file.
find_program(CF_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CF_NODE};--no-experimental-fetch" CACHE STRING "Runs wasm test programs")

if(EXISTS /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
  include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
else()
  message(FATAL_ERROR "emscripten is not installed: run scripts/install-deps.sh --web")
endif()
