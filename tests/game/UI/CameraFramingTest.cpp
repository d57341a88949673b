// The camera's framing measures the level's floor tiles and keeps the rig inside them.
#include "game/UI/CameraFraming.h"

#include "engine/core/GameObject.h"
#include "game/Input/CameraManager.h"
#include "game/Production/Ground.h"
#include "tests/game/Input/InputTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
