// Cost of the screen UI per frame: the layout pass over every canvas, raycasts
// through a full screen of widgets, and whole frames with a finger held still,
// with a finger dragging, and with no finger at all (the layout checks alone).
#include "engine/runtime/Headless.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace engine;

/// A canvas with `panels` panels of 10 buttons (an image, a label and a button each).
std::unique_ptr<Headless> MakeUi(int panels) {
    HeadlessOptions o;
    o.contentRoot = "/nonexistent-content";
    o.runStartupHooks = false;
    auto h = std::make_unique<Headless>(o);
    h->Boot();
    auto* canvas = new GameObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    for (int p = 0; p < panels; ++p) {
        auto* panel = new GameObject("Panel" + std::to_string(p));
        panel->transform()->SetParent(canvas->transform(), false);
        auto* prt = panel->AddComponent<RectTransform>();
        prt->SetAnchors({0, 0}, {1, 1});
        prt->SetSizeDelta({-40, -40});
        panel->AddComponent<Image>();
        for (int b = 0; b < 10; ++b) {
            auto* button = new GameObject("Button");
            button->transform()->SetParent(panel->transform(), false);
            auto* rt = button->AddComponent<RectTransform>();
            rt->SetAnchors({0.5f, 1}, {0.5f, 1});
            rt->SetSizeDelta({600, 150});
            rt->SetAnchoredPosition({0, -100.f - 170.f * b});
            button->AddComponent<Image>();
            button->AddComponent<Button>();
            auto* label = new GameObject("Label");
            label->transform()->SetParent(button->transform(), false);
            label->AddComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
            label->AddComponent<Text>()->raycastTarget = false;
        }
    }
    h->Step();
    return h;
}

void BM_UiLayoutPass(benchmark::State& state) {
    auto h = MakeUi(static_cast<int>(state.range(0)));
    auto* es = EventSystem::Current();
    for (auto _ : state)
        es->UpdateLayout();
    state.SetItemsProcessed(state.iterations() * state.range(0) * 21);
}
BENCHMARK(BM_UiLayoutPass)->Arg(1)->Arg(10);

void BM_UiRaycast(benchmark::State& state) {
    auto h = MakeUi(static_cast<int>(state.range(0)));
    auto* es = EventSystem::Current();
    for (auto _ : state)
        benchmark::DoNotOptimize(es->Raycast({540, 1500}));
    state.SetItemsProcessed(state.iterations() * state.range(0) * 21);
}
BENCHMARK(BM_UiRaycast)->Arg(1)->Arg(10);

// A point that moves every time: the canvas's targets are kept, the answer is not.
void BM_UiRaycastMovingPoint(benchmark::State& state) {
    auto h = MakeUi(static_cast<int>(state.range(0)));
    auto* es = EventSystem::Current();
    float y = 1500;
    for (auto _ : state) {
        y = y > 300 ? y - 1 : 1500;
        benchmark::DoNotOptimize(es->Raycast({540, y}));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 21);
}
BENCHMARK(BM_UiRaycastMovingPoint)->Arg(1)->Arg(10);

// A finger held still on a button: every frame asks what is under it again.
void BM_UiFrameWithHeldFinger(benchmark::State& state) {
    auto h = MakeUi(static_cast<int>(state.range(0)));
    h->TouchDown(0, {540, 1500});
    h->Step();
    for (auto _ : state)
        h->Step();
}
BENCHMARK(BM_UiFrameWithHeldFinger)->Arg(1)->Arg(10);

// No finger and nothing changing: what is left is the layout's check that nothing changed.
void BM_UiFrameUnchanged(benchmark::State& state) {
    auto h = MakeUi(static_cast<int>(state.range(0)));
    for (auto _ : state)
        h->Step();
}
BENCHMARK(BM_UiFrameUnchanged)->Arg(1)->Arg(10);

void BM_UiFrameWithDrag(benchmark::State& state) {
    auto h = MakeUi(static_cast<int>(state.range(0)));
    h->TouchDown(0, {540, 1500});
    h->Step();
    float y = 1500;
    for (auto _ : state) {
        y = y > 300 ? y - 1 : 1500;
        h->TouchMove(0, {540, y});
        h->Step();
    }
}
BENCHMARK(BM_UiFrameWithDrag)->Arg(1)->Arg(10);

} // namespace
