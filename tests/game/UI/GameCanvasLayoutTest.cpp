// Where the shipped game canvas sits on screens with a safe area and the banner strip: inside the
// safe area, lifted onto the strip while a banner shows and back down when it goes.
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/GameFlow/GameTestSupport.h"
#include "game/Production/Player.h"
#include "game/Services/AdManager.h"
#include "game/Services/BannerCanvas.h"

#include <gtest/gtest.h>

namespace {

struct GameCanvasLayoutTest : game_testing::GameStaticsTest {
    std::unique_ptr<engine::Headless> h;

    /// Boots the game on a `width` x `height` screen whose safe area is `safe`, until level 1
    /// runs with its banner loaded.
    void Launch(int width, int height, engine::Rect safe) {
        engine::HeadlessOptions o;
        o.contentRoot = engine::DefaultContentRoot();
        o.prefsBackend = std::make_shared<engine::MemoryPreferenceBackend>();
        o.screenWidth = width;
        o.screenHeight = height;
        h = std::make_unique<engine::Headless>(o);
        h->GetEngine().App().safeArea = safe; // as the device reports it before the first scene
        h->Boot();
        ASSERT_TRUE(h->RunUntil(
            [] {
                return Player::Instance() && AdManager::Instance() && AdManager::Instance()->IsBannerLoaded();
            },
            1200));
        h->Step(2);
    }
    void TearDown() override {
        if (h) h->Quit();
        h.reset();
        game_testing::GameStaticsTest::TearDown();
    }
    engine::Rect ScreenRectOf(const std::string& path) const {
        const auto* go = h->Find(path);
        const auto* rect = go ? go->GetComponent<engine::RectTransform>() : nullptr;
        EXPECT_NE(rect, nullptr) << path;
        return rect ? rect->ScreenRect() : engine::Rect{};
    }
    bool Shown(const std::string& path) const {
        const auto* go = h->Find(path);
        return go && go->ActiveInHierarchy();
    }
};

constexpr float Pixel = 1.f;

void ExpectInside(const engine::Rect& inner, const engine::Rect& outer, const char* what) {
    EXPECT_GE(inner.x, outer.x - Pixel) << what;
    EXPECT_GE(inner.y, outer.y - Pixel) << what;
    EXPECT_LE(inner.x + inner.width, outer.x + outer.width + Pixel) << what;
    EXPECT_LE(inner.y + inner.height, outer.y + outer.height + Pixel) << what;
}

TEST_F(GameCanvasLayoutTest, TheCanvasKeepsInsideTheSafeAreaAndAboveTheBannerStrip) {
    struct Case {
        const char* name;
        int width, height;
        engine::Rect safe;
    };
    const Case cases[] = {
        {"a phone with a 100-pixel notch and a 60-pixel home bar", 1080, 2340, {0, 60, 1080, 2180}},
        {"a tablet without insets", 1536, 2048, {0, 0, 1536, 2048}},
        {"a landscape phone with side notches and a home bar", 2340, 1080, {100, 40, 2140, 1040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch(c.width, c.height, c.safe);
        if (HasFatalFailure()) return;

        // The strip shows while the banner does, from the bottom edge over the bottom inset.
        const auto* strip = BannerCanvas::Instance()->whiteAreaImage.Get();
        ASSERT_NE(strip, nullptr);
        EXPECT_TRUE(strip->Enabled());
        const engine::Rect stripRect = ScreenRectOf("BannerCanvas/WhiteArea");
        EXPECT_NEAR(stripRect.y, 0.f, Pixel);
        const float stripTop = stripRect.y + stripRect.height;
        EXPECT_GT(stripTop, c.safe.y) << "the strip covers the area below the safe area";

        // The canvas fills the safe area, its bottom edge lifted onto the strip's top.
        const engine::Rect area = ScreenRectOf("GameCanvas/SafeArea");
        EXPECT_NEAR(area.x, c.safe.x, Pixel);
        EXPECT_NEAR(area.x + area.width, c.safe.x + c.safe.width, Pixel);
        EXPECT_NEAR(area.y + area.height, c.safe.y + c.safe.height, Pixel);
        EXPECT_NEAR(area.y, stripTop, Pixel);
        ASSERT_TRUE(Shown("GlobalCanvas/Banner"));
        const engine::Rect banner = ScreenRectOf("GlobalCanvas/Banner");
        EXPECT_LE(banner.y + banner.height, area.y + Pixel) << "the banner ad is below the canvas";
        for (const char* child : {"GameCanvas/SafeArea/Money", "GameCanvas/SafeArea/SettingsButton"}) {
            ASSERT_TRUE(Shown(child)) << child;
            ExpectInside(ScreenRectOf(child), area, child);
        }

        // The banner goes: the strip hides and the canvas comes down to the safe area's edge.
        AdManager::OnBannerChanged().Invoke(false);
        h->Step(2);
        EXPECT_FALSE(strip->Enabled());
        const engine::Rect down = ScreenRectOf("GameCanvas/SafeArea");
        EXPECT_NEAR(down.y, c.safe.y, Pixel);
        EXPECT_NEAR(down.y + down.height, c.safe.y + c.safe.height, Pixel);
        ExpectInside(ScreenRectOf("GameCanvas/SafeArea/Money"), down, "the money counter");

        h->Quit();
        h.reset();
        game_testing::ResetGameStatics();
        game_testing::UseRemoteValues("{}");
    }
}

} // namespace
