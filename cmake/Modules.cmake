# Every library and test suite is made of all the sources under its folder,
# so adding a file never needs a CMake edit.
function(cf_glob_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# The libraries are object libraries: static registration (components,
# assets, start-up hooks) lives in object files nothing else references, and
# an object library puts every one of them into each executable. Object files
# reach only the targets that link the library directly, so executables name
# every library they use. `game` stands for all the game's folder libraries
# (game/CMakeLists.txt).
function(cf_use_libraries target)
  get_property(_game GLOBAL PROPERTY CF_GAME_LIBRARIES)
  set(_libs)
  foreach(_lib ${ARGN})
    if(_lib STREQUAL "game")
      list(APPEND _libs ${_game})
    else()
      list(APPEND _libs ${_lib})
    endif()
  endforeach()
  foreach(_lib ${_libs})
    if(TARGET ${_lib})
      target_link_libraries(${target} PRIVATE ${_lib})
    endif()
  endforeach()
endfunction()
