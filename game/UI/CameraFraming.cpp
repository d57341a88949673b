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

const std::vector<engine::Handle<Ground>>& CameraFraming::TilesUnder(engine::GameObject* root,
                                                                      std::size_t index) {
    if (_rootTiles.size() <= index) _rootTiles.resize(index + 1);
    RootTiles& memo = _rootTiles[index];
    // A root has nothing above it, so its tree version grows with every change of which active
    // objects and components lie under it (its own activation included).
    if (memo.root.Get() == root && memo.treeVersion == root->TreeVersion()) return memo.tiles;
    memo.root = engine::Handle<engine::GameObject>(root);
    memo.treeVersion = root->TreeVersion();
    memo.tiles.clear();
    for (Ground* g : root->GetComponentsInChildren<Ground>())
        memo.tiles.emplace_back(g);
    return memo.tiles;
}

bool CameraFraming::Frame() {
    auto* camera = CameraManager::Instance();
    if (!camera) return false;
    constexpr float inf = std::numeric_limits<float>::infinity();
    engine::Vector2 lo(inf), hi(-inf);
    const std::vector<engine::GameObject*> roots = engine::Engine::Get().AllRoots();
    _rootTiles.resize(std::min(_rootTiles.size(), roots.size()));
    for (std::size_t r = 0; r < roots.size(); ++r)
        for (const engine::Handle<Ground>& tile : TilesUnder(roots[r], r)) {
            // Same test as the walk: a tile asked to go is no longer counted.
            const Ground* g = tile.Get();
            if (!g || g->IsDestroyRequested()) continue;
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
    camera->SetBounds({lo.x + sideInset, lo.y + backInset}, {hi.x - sideInset, hi.y - frontInset});
    return true;
}
