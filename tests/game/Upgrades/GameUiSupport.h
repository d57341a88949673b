#pragma once
// The shipped game on a headless runner, for tests of its screen UI through pointer input: boot to
// a running level 1, put the character somewhere, tap a screen object, restart on the same store.
#include "engine/core/GameObject.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "engine/ui/RectTransform.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/GameFlow/LevelManager.h"
#include "game/Production/Player.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace game_ui_testing {

struct GameUiTest : game_testing::GameStaticsTest {
    std::shared_ptr<engine::MemoryPreferenceBackend> store =
        std::make_shared<engine::MemoryPreferenceBackend>();
    std::unique_ptr<engine::Headless> h;

    /// Boots the shipped game (on the kept store) and steps until level 1's player stands.
    void Launch(const std::string& remote = "{}") {
        if (h) h->Quit();
        h.reset();
        game_testing::ResetGameStatics();
        game_testing::UseRemoteValues(remote);
        h = game_testing::MakeGame(engine::DefaultContentRoot(), store);
        h->Boot();
        ASSERT_TRUE(h->RunUntil([] { return Player::Instance() != nullptr; }, 600));
        h->Step(3);
    }
    void TearDown() override {
        if (h) h->Quit();
        h.reset();
        game_testing::GameStaticsTest::TearDown();
    }
    engine::GameObject* Level() const { return LevelManager::Instance()->CurrentLevel(); }
    /// Puts the character at a point of the floor and lets the physics see it.
    void Stand(engine::Vector3 at, int frames = 3) {
        Player::Instance()->transform()->SetPosition(at);
        h->Step(frames);
    }
    engine::Vector3 PositionOf(const std::string& levelChild) const {
        return Level()->transform()->Find(levelChild)->Position();
    }
    /// A press and release over the middle of a screen object.
    void Tap(engine::GameObject* go, int pointer = 3) {
        ASSERT_NE(go, nullptr);
        const auto* rect = go->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr) << go->Name();
        const engine::Vector2 at = rect->ScreenRect().Center();
        h->TouchDown(pointer, at);
        h->Step();
        h->TouchUp(pointer, at);
        h->Step();
    }
    bool Shown(const std::string& path) const {
        auto* go = h->Find(path);
        return go && go->ActiveInHierarchy();
    }
};

} // namespace game_ui_testing
