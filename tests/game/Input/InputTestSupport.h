#pragma once
// A headless runner on this tree's content with an empty scene: no start-up hooks and
// no scene of the build list, so each test builds exactly the objects it needs.
#include "engine/core/GameObject.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace input_test {

inline engine::HeadlessOptions Options(float dpi = 440.f, float frameTime = 0.02f) {
    engine::HeadlessOptions o;
    o.contentRoot = engine::DefaultContentRoot();
    o.prefsBackend = std::make_shared<engine::MemoryPreferenceBackend>();
    o.runStartupHooks = false;
    o.frameTime = frameTime; // one physics step per frame
    o.dpi = dpi;
    return o;
}

/// Everything the channels under test raised, in order, as readable lines.
using Trace = std::vector<std::string>;

/// "(x,y)" with up to four significant digits.
inline std::string Text(engine::Vector2 v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.4g,%.4g)", v.x, v.y);
    return buf;
}

/// A screen canvas with one 200 x 100 image at the bottom left corner of the screen: a piece of
/// UI that presses must not reach through. Takes effect after the next frame.
inline engine::GameObject* MakeCornerButton() {
    auto* canvas = new engine::GameObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* button = new engine::GameObject("Button");
    button->transform()->SetParent(canvas->transform(), false);
    auto* rect = engine::EnsureRectTransform(button);
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({200, 100});
    button->AddComponent<engine::Image>();
    return button;
}

} // namespace input_test
