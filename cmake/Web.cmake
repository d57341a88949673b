# The WebAssembly build (emscripten). Included by the top level instead of the
# desktop package look-ups.
#
# find_package searches emscripten's sysroot only, so it cannot see Debian's
# header-only libraries. Each gets an imported target whose include folder holds
# a link to just that library's headers: putting the system include folder
# itself on the path would hide emscripten's own C library headers behind the
# host's.
set(CF_HOST_INCLUDE /usr/include CACHE PATH "Where the host's header-only libraries are installed")
set(_cf_links ${CMAKE_BINARY_DIR}/host-headers)

function(cf_host_header_target target header_dir)
  set(_dir ${_cf_links}/${target})
  string(REPLACE "::" "_" _dir ${_dir})
  if(NOT EXISTS ${CF_HOST_INCLUDE}/${header_dir})
    message(FATAL_ERROR "${CF_HOST_INCLUDE}/${header_dir} is missing: run scripts/install-deps.sh")
  endif()
  file(MAKE_DIRECTORY ${_dir})
  file(CREATE_LINK ${CF_HOST_INCLUDE}/${header_dir} ${_dir}/${header_dir} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  # SYSTEM: their warnings are not ours.
  set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_dir}
                                             INTERFACE_INCLUDE_DIRECTORIES ${_dir})
endfunction()

cf_host_header_target(nlohmann_json::nlohmann_json nlohmann)
cf_host_header_target(glm::glm glm)
cf_host_header_target(Boost::headers boost)
cf_host_header_target(cf::stb stb)

# No threads in the browser build: everything runs on the page's main thread and
# the sound is pulled by the browser's audio callback on that thread too.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# Content loading reports bad files by throwing, so exceptions stay on (both
# when compiling and when linking, or the runtime aborts at the first throw).
add_compile_options(-fexceptions)
# Its standard library offers coroutines only as <experimental/coroutine> (engine/core/Coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# GoogleTest from Debian's source package, built for wasm without threads.
function(cf_web_gtest)
  if(TARGET GTest::gtest)
    return()
  endif()
  set(_src /usr/src/googletest)
  if(NOT EXISTS ${_src}/CMakeLists.txt)
    message(FATAL_ERROR "${_src} is missing (package googletest): run scripts/install-deps.sh")
  endif()
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${_src} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # It names its own GTest:: aliases.
  foreach(_t gtest gtest_main gmock gmock_main)
    target_compile_options(${_t} PRIVATE -w)
  endforeach()
endfunction()

# Test programs under node: the host's files are reachable as they are (content,
# temporary folders), memory may grow, and main's return code is the exit code.
set(CF_WEB_NODE_LINK_OPTIONS -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
