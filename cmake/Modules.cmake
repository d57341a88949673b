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
# every library they use.
function(cf_use_libraries target)
  foreach(_lib ${ARGN})
    if(TARGET ${_lib})
      target_link_libraries(${target} PRIVATE ${_lib})
    endif()
  endforeach()
endfunction()
