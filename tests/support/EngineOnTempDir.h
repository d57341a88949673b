#pragma once
// A fixture for engine tests that need a booted engine but no content of their own: a runner on
// an empty throw-away folder (the test may write files into `dir` before loading them).
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

struct EngineOnTempDir : ::testing::Test {
    TempDir dir;
    std::unique_ptr<engine::Headless> h;
    void SetUp() override {
        engine::HeadlessOptions o;
        o.contentRoot = dir.Path();
        h = std::make_unique<engine::Headless>(o);
        h->Boot();
    }
};

} // namespace testing_support
