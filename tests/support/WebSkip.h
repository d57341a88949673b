#pragma once
// The few tests the WebAssembly build cannot run: it has no threads and no SQLite
// store. A test that needs either starts with CF_SKIP_ON_WEB("reason"); under
// node it is reported as skipped with that reason, everywhere else it runs.
#include <gtest/gtest.h>

#ifdef __EMSCRIPTEN__
#define CF_SKIP_ON_WEB(reason) GTEST_SKIP() << "not in the web build: " << (reason)
#else
#define CF_SKIP_ON_WEB(reason) static_cast<void>(0)
#endif
