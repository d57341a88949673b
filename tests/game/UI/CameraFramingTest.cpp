// The camera's framing measures the level's floor tiles and keeps the rig inside them.
#include "game/UI/CameraFraming.h"

#include "engine/core/GameObject.h"
#include "game/Input/CameraManager.h"
#include "game/Production/Ground.h"
#include "tests/game/Input/InputTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace engine;

namespace {

TEST(CameraFraming, BoundsAreTheFloorTilesShrunkByTheInsets) {
    Headless h{input_test::Options()};
    auto* rigObject = new GameObject("CameraRig");
    auto* rig = rigObject->AddComponent<CameraManager>();
    auto* framing = rigObject->AddComponent<CameraFraming>();
    framing->sideInset = 5.f;
    framing->backInset = 6.f;
    framing->frontInset = 12.f;
    EXPECT_FALSE(framing->Frame()) << "no floor: no bounds";
    EXPECT_FALSE(rig->HasBounds());

    // Two tiles: x -11..11 from z -6 to 28, and a side room x 11..19 from z 10 to 20.
    auto tile = [](Vector3 at, Vector3 scale) {
        auto* go = new GameObject("Ground");
        go->transform()->SetPosition(at);
        go->AddComponent<Ground>()->scale = scale;
    };
    tile({0, 0, -6}, {22, 1, 34});
    tile({15, 0, 10}, {8, 1, 10});
    ASSERT_TRUE(framing->Frame());
    EXPECT_EQ(rig->Clamp({-100, 3, -100}), Vector3(-6, 3, 0));
    EXPECT_EQ(rig->Clamp({100, 3, 100}), Vector3(14, 3, 16));
    EXPECT_EQ(rig->Clamp({1, 2, 3}), Vector3(1, 2, 3));
}

// Framing remembers each root's tiles while the root's tree is unchanged. After every change of a
// table (placements, activation at several depths, tiles added, destroyed, moved between roots,
// roots added and destroyed) its bounds must be those of a framing that has never looked before.
TEST(CameraFraming, RememberedTilesGiveTheBoundsOfAFreshLook) {
    Headless h{input_test::Options()};
    auto* rigObject = new GameObject("CameraRig");
    auto* rig = rigObject->AddComponent<CameraManager>();
    auto* framing = rigObject->AddComponent<CameraFraming>();
    auto tile = [](GameObject* go, Vector3 at, Vector3 scale) {
        go->transform()->SetPosition(at);
        go->AddComponent<Ground>()->scale = scale;
        return go;
    };
    GameObject* a = tile(new GameObject("A"), {0, 0, -6}, {22, 1, 34});
    GameObject* b = tile(new GameObject("B"), {15, 0, 10}, {8, 1, 10});
    Handle<GameObject> room;
    Handle<GameObject> inner;

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"first look", [] {}},
        {"again, nothing changed", [] {}},
        {"a tile moves", [&] { a->transform()->SetPosition({-4, 0, -9}); }},
        {"a tile's object goes inactive", [&] { b->SetActive(false); }},
        {"and comes back", [&] { b->SetActive(true); }},
        {"a room with a tile two levels down",
         [&] {
             room = Handle<GameObject>(new GameObject("Room"));
             auto* mid = new GameObject("Mid");
             mid->transform()->SetParent(room->transform(), false);
             inner = Handle<GameObject>(new GameObject("Inner"));
             inner->transform()->SetParent(mid->transform(), false);
             tile(inner.Get(), {30, 0, 40}, {6, 1, 6});
         }},
        {"the room moves", [&] { room->transform()->SetPosition({-60, 0, 0}); }},
        {"the room goes inactive", [&] { room->SetActive(false); }},
        {"and comes back", [&] { room->SetActive(true); }},
        {"the middle object goes inactive", [&] { inner->transform()->Parent()->gameObject()->SetActive(false); }},
        {"and comes back", [&] { inner->transform()->Parent()->gameObject()->SetActive(true); }},
        {"a tile is asked to go", [&] { Object::Destroy(a->GetComponent<Ground>()); }},
        {"and is gone", [&] { h.Step(); }},
        {"the inner tile moves to the top level", [&] { inner->transform()->SetParent(nullptr, true); }},
        {"the room is destroyed", [&] {
             Object::Destroy(room.Get());
             h.Step();
         }},
        {"the rig gets a tile of its own", [&] { tile(rigObject, {0, 0, 0}, {100, 1, 100}); }},
        {"every tile goes", [&] {
             Object::Destroy(b);
             Object::Destroy(inner.Get());
             Object::Destroy(rigObject->GetComponent<Ground>());
             h.Step();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const bool framed = framing->Frame();
        const bool bounded = rig->HasBounds();
        const Vector3 low = rig->Clamp({-1e6f, 1, -1e6f}), high = rig->Clamp({1e6f, 1, 1e6f});
        CameraFraming fresh; // never looked: walks every object
        fresh.sideInset = framing->sideInset;
        fresh.backInset = framing->backInset;
        fresh.frontInset = framing->frontInset;
        EXPECT_EQ(fresh.Frame(), framed);
        EXPECT_EQ(rig->HasBounds(), bounded);
        EXPECT_EQ(rig->Clamp({-1e6f, 1, -1e6f}), low);
        EXPECT_EQ(rig->Clamp({1e6f, 1, 1e6f}), high);
    }
}

} // namespace
