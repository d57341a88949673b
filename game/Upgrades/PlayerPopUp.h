#pragma once
// The quick-sell pop-up above the player: offered when the player walks into an unload zone with
// a big stack (the player calls Activate), shown for remote "QuickSellPopUpDuration" seconds with
// a radial fill of the time left, always turned to the camera. Tapping its button in the world
// (a ray from the camera through the press hits a collider tagged "OfferButton") asks for the
// rewarded ad; the payout starts quick sell through PlayerRewards::OnQuickSellAccepted. Only the
// press itself counts, at the point where the primary pointer went down: a finger already down
// (the joystick's) that drags across the pop-up, a press beside it whose first drag reaches it
// within the same frame, or a press in the very frame the pop-up comes up, does not buy it.
//
// A new install waits remote "QuickSellFirstShowTime" seconds of play before the first offer
// ("PlayerPopUpFirstTime" stored 1 afterwards).
//
// Settings (content): `holder` (the pop-up; taken out of the player at creation so its tap
// collider is not part of the player's body, and kept at `holderOffset` from the player),
// `timer` (the fill image), `playerRewardedControl`, `layerMask` (layers the tap ray tests).
#include "engine/content/Registry.h"
#include "engine/physics/LayerMask.h"
#include "engine/ui/Graphic.h"

#include <optional>
#include <string_view>

class PlayerRewardedControl;

class PlayerPopUp final : public engine::Component {
public:
    CF_COMPONENT_NAME("PlayerPopUp")

    static constexpr std::string_view FirstTimeKey = "PlayerPopUpFirstTime";
    static constexpr float TapDistance = 1000.f;

    engine::Handle<engine::GameObject> holder;
    engine::Handle<engine::Image> timer;
    engine::Handle<PlayerRewardedControl> playerRewardedControl;
    engine::LayerMask layerMask{~0};
    /// Where the pop-up floats, from the player's position.
    engine::Vector3 holderOffset{0.f, 3.6f, 0.f};

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;

    /// Whether a press at `screenPoint` (pixels) lands on the pop-up's button: the ray from the
    /// main camera through it first hits a collider tagged "OfferButton" within `layerMask`.
    bool PressTakesButton(engine::Vector2 screenPoint) const;
    /// Where the primary pointer (mouse button 0, else the first touch) went down in this frame;
    /// nothing when it did not.
    static std::optional<engine::Vector2> PrimaryPressThisFrame();

    void Activate();
    void Deactivate();
    void RewardedSuccessful();
    void RewardedFailed() {}

    bool IsActive() const { return _isActive; }
    bool FirstTimerIsUp() const { return _firstTimerIsUp; }
    float FirstTimer() const { return _firstTimer; }
    float ShowDuration() const { return _showDuration; }

private:
    void FaceCamera();

    float _firstTimer = 0.f;
    float _showDuration = 0.f;
    bool _firstTimerIsUp = false;
    bool _isActive = false;
    float _maxTimerValue = 1.f;
    bool _started = false;
    long long _shownFrame = -1;
};
