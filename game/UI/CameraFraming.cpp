/*
 * Measures the rectangle covered by the Ground tiles of all root objects and gives it, shrunk by
 * the insets, to the camera manager as bounds. The component listens for the scene-start event
 * while enabled, and Start passes on to Frame.
 */
#include "game/UI/CameraFraming.h"

#include "engine/content/Fields.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/GameFlow/EventManager.h"
#include "game/Input/CameraManager.h"
#include "game/Production/Ground.h"

#include <algorithm>
#include <limits>

CF_REGISTER_COMPONENT(CameraFraming);

void CameraFraming::Serialize(engine::Fields& f) {
    f("sideInset", sideInset)("backInset", backInset)("frontInset", frontInset);
    for (auto [name, v] :
         {std::pair{"sideInset", sideInset}, {"backInset", backInset}, {"frontInset", frontInset}})
        if (!(v >= -100.f && v <= 100.f)) f.Fail(f.Child(name), "must be -100 to 100");
}

void CameraFraming::OnEnable() {
    EventManager::OnSceneMonoStart().AddListener(this, &CameraFraming::Start);
}

void CameraFraming::OnDisable() {
    EventManager::OnSceneMonoStart().RemoveListener(this, &CameraFraming::Start);
}

void CameraFraming::Start() {
    Frame();
}

bool CameraFraming::Frame() {
    auto* camera = CameraManager::Instance();
    if (!camera) return false;
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Inverted at first, so the first tile sets both corners; with no tile lo.x stays above hi.x,
    // which is the empty test below.
    engine::Vector2 lo(inf), hi(-inf);
    for (engine::GameObject* root : engine::Engine::Get().AllRoots())
        for (const Ground* g : root->GetComponentsInChildren<Ground>()) {
            // A tile spans x around its anchor and z forward from it (scaled with its object).
            const engine::Vector3 a = g->transform()->TransformPoint({-0.5f * g->scale.x, 0.f, 0.f});
            const engine::Vector3 b = g->transform()->TransformPoint({0.5f * g->scale.x, 0.f, g->scale.z});
            lo = glm::min(lo, engine::Vector2(std::min(a.x, b.x), std::min(a.z, b.z)));
            hi = glm::max(hi, engine::Vector2(std::max(a.x, b.x), std::max(a.z, b.z)));
        }
    if (lo.x > hi.x) {
        camera->ClearBounds();
        return false;
    }
    // A floor from x -10 to 10 and z 0 to 40 with the default insets gives bounds of -5 to 5 and 6
    // to 26.
    camera->SetBounds({lo.x + sideInset, lo.y + backInset}, {hi.x - sideInset, hi.y - frontInset});
    return true;
}
