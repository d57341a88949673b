/*
 * Gives each tween test its own engine, started on a minimal project in a temporary directory and
 * destroyed afterwards, so that tweens and objects do not carry over. Tests build objects with
 * Make, attach tweens and then call Step, which advances time by whole fixed frames and makes
 * values predictable frame by frame. SetUp and TearDown can also be called by hand in mid-test to
 * replace the engine.
 */
#pragma once
// A headless engine stepped in frames of 0.1 s, with helpers to make objects and compare values.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Headless.h"
#include "engine/tween/Tween.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tween_test {

using namespace engine;

// Expected values in the tests are worked out for this step, so changing it shifts them.
inline constexpr float kFrame = 0.1f;

class TweenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        _dir.Write("Project.json", R"({"productName": "Tween Test", "scenes": []})");
        HeadlessOptions o;
        o.contentRoot = _dir.Path();
        o.frameTime = kFrame;
        _headless = std::make_unique<Headless>(o);
    }
    void TearDown() override { _headless.reset(); }

    Headless& H() { return *_headless; }
    void Step(int frames = 1) { _headless->Step(frames); }

    static Transform* Make(const std::string& name, const Vector3& position = Vector3(0.f)) {
        auto* go = new GameObject(name);
        go->transform()->SetPosition(position);
        return go->transform();
    }

private:
    testing_support::TempDir _dir;
    std::unique_ptr<Headless> _headless;
};

inline ::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float eps = 1e-4f) {
    // The limit is on straight-line distance, so errors add up across axes: 0.00008 on two of them
    // gives about 0.00011 and fails the default.
    if (Mathf::Distance(actual, expected) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not near (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

/// Same rotation (quaternions q and -q are the same rotation).
inline ::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected,
                                               float eps = 1e-4f) {
    // The dot product is the cosine of half the angle between the rotations, so the default eps
    // accepts a difference of about 1.6 degrees.
    const float d = std::abs(glm::dot(Mathf::Normalize(actual), Mathf::Normalize(expected)));
    if (d >= 1.f - eps) return ::testing::AssertionSuccess();
    const Vector3 a = Mathf::EulerAngles(actual), e = Mathf::EulerAngles(expected);
    return ::testing::AssertionFailure() << "rotation (" << a.x << ", " << a.y << ", " << a.z
                                         << ") differs from (" << e.x << ", " << e.y << ", " << e.z << ")";
}

} // namespace tween_test
