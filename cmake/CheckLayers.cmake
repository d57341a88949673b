# Fails when a file under game/ includes a game folder that comes after its own in the order
# (LAYERS, comma-separated, from game/CMakeLists.txt). Run by the build before any game source
# compiles: cmake -DGAME_DIR=... -DLAYERS=A,B,C -DSTAMP=... -P CheckLayers.cmake
string(REPLACE "," ";" _layers "${LAYERS}")

# The layer a path under game/ belongs to: the longest layer that is a prefix of it; -1 for none.
function(_layer_of path out_index out_name)
  set(_best -1)
  set(_best_name "")
  set(_best_len 0)
  set(_i 0)
  foreach(_layer ${_layers})
    string(LENGTH "${_layer}/" _len)
    string(SUBSTRING "${path}" 0 ${_len} _head)
    if(_head STREQUAL "${_layer}/" AND _len GREATER _best_len)
      set(_best ${_i})
      set(_best_name ${_layer})
      set(_best_len ${_len})
    endif()
    math(EXPR _i "${_i} + 1")
  endforeach()
  set(${out_index} ${_best} PARENT_SCOPE)
  set(${out_name} "${_best_name}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE ${GAME_DIR} ${GAME_DIR}/*.h ${GAME_DIR}/*.hpp ${GAME_DIR}/*.cpp)
list(SORT _files)
set(_errors "")
foreach(_file ${_files})
  _layer_of("${_file}" _own _own_name)
  if(_own LESS 0)
    continue() # game/CMakeLists.txt refuses folders outside the order
  endif()
  file(STRINGS ${GAME_DIR}/${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]game/")
  foreach(_line ${_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]game/([^\">]*)[\">].*$" "\\1" _target "${_line}")
    _layer_of("${_target}" _to _to_name)
    if(_to LESS 0)
      string(APPEND _errors "  game/${_file} (${_own_name}) includes game/${_target}, which is in no folder of the order\n")
    elseif(_to GREATER _own)
      string(APPEND _errors "  game/${_file} (${_own_name}) includes game/${_target} (${_to_name}), which comes after it\n")
    endif()
  endforeach()
endforeach()

if(_errors)
  string(REPLACE ";" " -> " _order "${_layers}")
  message(FATAL_ERROR "Game folders include only the folders before them (${_order}):\n${_errors}"
                      "Reach a later folder through an event channel or an interface owned by the earlier one "
                      "(docs/game.md, \"Dependency order\").")
endif()
file(WRITE ${STAMP} "ok\n")
