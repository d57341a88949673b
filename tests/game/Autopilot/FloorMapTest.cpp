// The probe's map of a level's floor: a cell is blocked exactly when a collider that stops the
// character touches one of the two spheres the character's capsule stands on (at the centres of
// its caps, grown by a little clearance), whatever the probe keeps to answer that faster.
#include "tests/game/Upgrades/GameUiSupport.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/Autopilot/SceneProbe.h"
#include "game/Production/ItemObject.h"

#include <algorithm>
#include <string>

namespace {

using engine::Vector3;
using game_ui_testing::GameUiTest;

struct FloorMapTest : GameUiTest {
    /// Whether the character would be stopped by `c` (as the game's physics has it).
    static bool StopsCharacter(const engine::Collider& c, int playerLayer) {
        if (c.IsTrigger() || !c.IsActiveAndEnabled()) return false;
        if (const auto* body = c.attachedRigidbody(); body && !body->IsKinematic()) return false;
        if (c.gameObject()->GetComponentInParent<ItemObject>()) return false;
        return !engine::Physics::GetIgnoreLayerCollision(playerLayer, c.gameObject()->Layer());
    }

    /// Every cell of `grid` asked of the physics world one sphere at a time; the cells that
    /// differ, as text.
    static std::string CellsThatDiffer(const Autoplay::NavGrid& grid, int* blocked) {
        const auto* player = Player::Instance();
        const auto* capsule = player->GetComponent<engine::CapsuleCollider>();
        const float r = capsule->Radius();
        const float radius = r + 0.1f;
        const float low = r, high = std::max(low, std::max(capsule->Height(), 2.f * r) - r);
        const int layer = player->gameObject()->Layer();
        std::string differ;
        *blocked = 0;
        for (int y = 0; y < grid.Height(); ++y)
            for (int x = 0; x < grid.Width(); ++x) {
                const Autoplay::Vector2 c = grid.CenterOf({x, y});
                bool stopped = false;
                for (const float at : {low, high})
                    for (const engine::Collider* hit :
                         engine::Physics::OverlapSphere({c.x, at, c.y}, radius, engine::Physics::AllLayers,
                                                        engine::QueryTriggerInteraction::Ignore))
                        stopped = stopped || StopsCharacter(*hit, layer);
                *blocked += stopped ? 1 : 0;
                if (stopped != grid.Blocked(Autoplay::NavGrid::Cell{x, y}))
                    differ += "(" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                              (stopped ? ") blocked\n" : ") free\n");
            }
        return differ;
    }

    engine::GameObject* Shape(const char* name, Vector3 at, float turn = 0.f) {
        auto* go = new engine::GameObject(name);
        go->transform()->SetParent(Level()->transform());
        go->transform()->SetPosition(at);
        go->transform()->SetLocalEulerAngles({0.f, turn, 0.f});
        return go;
    }
};

TEST_F(FloorMapTest, ACellIsBlockedExactlyWhereTheCharactersSpheresTouchWhatStopsIt) {
    Launch();
    // Beside level 1's own machines and walls: shapes of every kind and turn, ones that only the
    // upper or neither sphere reaches, and ones that do not stop the character.
    Shape("Turned box", {6.f, 0.f, 20.f}, 30.f)
        ->AddComponent<engine::BoxCollider>()
        ->SetSize({3.f, 1.f, 0.6f});
    Shape("Thin post", {10.3f, 0.f, 20.2f}, 45.f)
        ->AddComponent<engine::BoxCollider>()
        ->SetSize({0.2f, 3.f, 0.2f});
    auto* lying = Shape("Lying capsule", {8.f, 0.3f, 24.f}, 20.f)->AddComponent<engine::CapsuleCollider>();
    lying->SetDirection(0);
    lying->SetRadius(0.3f);
    lying->SetHeight(3.f);
    Shape("Ball", {11.f, 0.5f, 23.f})->AddComponent<engine::SphereCollider>()->SetRadius(0.7f);
    Shape("Shelf", {4.f, 1.6f, 24.f})->AddComponent<engine::BoxCollider>()->SetSize({2.f, 0.2f, 1.f});
    Shape("Sky", {4.f, 4.f, 21.f})->AddComponent<engine::BoxCollider>()->SetSize({2.f, 0.2f, 2.f});
    auto* trigger = Shape("Trigger", {7.f, 0.f, 26.f})->AddComponent<engine::BoxCollider>();
    trigger->SetSize({2.f, 1.f, 2.f});
    trigger->SetIsTrigger(true);
    auto* pushed = Shape("Pushed crate", {10.f, 0.5f, 26.f});
    pushed->AddComponent<engine::BoxCollider>();
    pushed->AddComponent<engine::Rigidbody>()->SetUseGravity(false);
    h->Step(2);

    Autoplay::SceneProbe probe;
    probe.Observe();
    const Autoplay::NavGrid grid = probe.BuildNavGrid();
    ASSERT_FALSE(grid.Empty());
    int blocked = 0;
    EXPECT_EQ(CellsThatDiffer(grid, &blocked), "");
    EXPECT_GT(blocked, 50) << "the level's machines and the shapes block cells";
    for (const Autoplay::Vector2 p :
         {Autoplay::Vector2(6.f, 20.f), Autoplay::Vector2(10.3f, 20.2f), Autoplay::Vector2(8.f, 24.f),
          Autoplay::Vector2(11.f, 23.f), Autoplay::Vector2(4.f, 24.f)})
        EXPECT_TRUE(grid.Blocked(p)) << p.x << ", " << p.y;
    for (const Autoplay::Vector2 p :
         {Autoplay::Vector2(4.f, 21.f), Autoplay::Vector2(7.f, 26.f), Autoplay::Vector2(10.f, 26.f)})
        EXPECT_FALSE(grid.Blocked(p)) << p.x << ", " << p.y;

    // Moved and taken away, the same holds for the next map.
    Level()->transform()->Find("Ball")->SetPosition({5.f, 0.5f, 27.f});
    engine::Object::Destroy(Level()->transform()->Find("Turned box")->gameObject());
    h->Step(2);
    const Autoplay::NavGrid again = probe.BuildNavGrid();
    EXPECT_EQ(CellsThatDiffer(again, &blocked), "");
    EXPECT_TRUE(again.Blocked(Autoplay::Vector2(5.f, 27.f)));
    EXPECT_FALSE(again.Blocked(Autoplay::Vector2(6.f, 20.f)));
}

} // namespace
