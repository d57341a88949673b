#pragma once
// Plays the running level through pointer events alone, as a finger would: every frame it looks at
// the level, decides what to do next (collect, unload, take the money, buy upgrades, wait for the
// machines, leave through the door), finds the way there round the machines and walls, and sends
// the press, drags and release that steer the character along it, and the taps on the upgrade
// panel's buttons. Nothing of the game is called or changed.
//
//   engine::Headless h(options);
//   h.Boot();
//   Autoplay::Autopilot pilot(Autoplay::PointerOf(h));
//   for (;;) { pilot.Tick(h.FrameTime()); h.Step(); }
//
// The finger presses at an anchor point clear of other screen UI: a point where the joystick's
// touch area is the topmost thing the UI event system hits, as is the whole circle the drags
// cover, and where the press does not land on the quick-sell pop-up in the world. The preferred
// anchor is tried first; when something covers it, the screen is searched.
#include "game/Autopilot/AutopilotBrain.h"
#include "game/Autopilot/JoystickDriver.h"
#include "game/Autopilot/Navigator.h"
#include "game/Autopilot/SceneProbe.h"
#include "game/Autopilot/Steering.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Headless;
class InputState;
} // namespace engine

namespace Autoplay {

/// Pointer events into a headless runner.
PointerSink PointerOf(engine::Headless& headless);
/// Pointer events as touches into an engine's frame input, where they join the window's own.
PointerSink PointerOf(engine::InputState& input);

class Autopilot {
public:
    struct Options {
        /// Where the finger goes down when nothing covers that point (screen pixels).
        Vector2 anchor{540.f, 640.f};
        AutopilotBrain::Settings brain;
        /// What to buy in upgrade zones; null buys nothing.
        std::shared_ptr<UpgradePolicy> upgradePolicy = std::make_shared<CheapestAffordableUpgrade>();
        /// The pointer id of taps on screen buttons (the joystick finger is the driver's).
        int tapPointerId = 1;
        Steering::Settings steering;
        JoystickDriver::Settings driver;
        /// Takes the in-world boost offers and quick sell as a player would: walks onto a live
        /// offer, taps the pop-up's accept button, watches the rewarded ad to its end and closes
        /// it, and taps the quick-sell pop-up over the character.
        bool takeOffers = false;
    };

    explicit Autopilot(PointerSink pointer);
    Autopilot(PointerSink pointer, Options options);

    /// Looks at the level and sends this frame's pointer events; `dt` is the time since the last
    /// call. Call once before every frame.
    void Tick(float dt);
    /// Lifts the finger (before handing the game to someone else).
    void Release() { _driver.Release(); }

    const WorldView& View() const { return _view; }
    Task CurrentTask() const { return _brain.CurrentTask(); }
    const Intent& CurrentIntent() const { return _intent; }
    /// The shown number of the level being played (0 while none runs).
    int Level() const { return _level; }
    const JoystickDriver& Driver() const { return _driver; }
    const Navigator& Nav() const { return _navigator; }
    const Steering& Steer() const { return _steering; }
    /// Screen points tried for the anchor found nothing clear of other UI.
    bool AnchorBlocked() const { return _anchorBlocked; }
    /// Taps sent on upgrade buttons since the start.
    int UpgradeTaps() const { return _upgradeTaps; }
    /// The upgrade zone the policy would buy in now (index into the view's zones), or -1.
    int UpgradeZone() const { return _upgradeZone; }
    /// Taps sent on offer accept buttons and on the quick-sell pop-up since the start.
    int OfferTaps() const { return _offerTaps; }

    /// The zone, nearest first, where `policy` buys something now; -1 for none (or no policy).
    static int ChooseUpgradeZone(const WorldView& view, UpgradePolicy* policy);

    /// The screen points a search for a press point tries after the preferred one, nearest first.
    /// They depend on the screen's size and the preferred point alone, so a caller may keep them
    /// between searches.
    struct AnchorCandidates {
        float width = -1.f, height = -1.f;
        Vector2 preferred{0.f};
        std::vector<Vector2> points;
    };

    /// A press point near `preferred` where the joystick's touch area is the topmost target of the
    /// UI event system at the point and all round it at `radius`, and where a press does not take
    /// the quick-sell pop-up's button; nothing when no such point is on the screen (or no
    /// joystick runs). `kept`, when given, holds the candidates from the last search.
    static std::optional<Vector2> FindClearAnchor(Vector2 preferred, float radius,
                                                  AnchorCandidates* kept = nullptr);

private:
    void NewLevel();
    void RefreshTemporaryObstacles();
    /// Taps the policy's choice on the open panel; true while buying keeps the character still.
    bool BuyUpgrades();
    /// Sends the press or the release of a tap at `point` (one per frame); true while a tap runs.
    void PressAt(Vector2 point);
    /// Watches a rewarded ad, accepts an open offer or taps quick sell; true while the character
    /// should stand still for it. May replace the intent with a walk onto a live offer.
    bool TakeOffers();

    Options _options;
    SceneProbe _probe;
    AutopilotBrain _brain;
    Steering _steering;
    Navigator _navigator;
    JoystickDriver _driver;
    WorldView _view;
    Intent _intent;
    int _level = 0;
    engine::Handle<engine::GameObject> _levelObject;
    bool _anchorBlocked = false;
    float _sinceObstacles = 0.f;
    std::size_t _itemsAtRefresh = 0;
    PointerSink _pointer;
    int _upgradeZone = -1;
    bool _tapDown = false;
    Vector2 _tapPoint{0.f};
    int _tapCooldown = 0;
    int _upgradeTaps = 0;
    int _offerTaps = 0;
    AnchorCandidates _anchorCandidates;
    bool _offerTapDown = false;
    int _offerCooldown = 0;
};

} // namespace Autoplay
