#pragma once
// The level's exit door. Every production counts towards the level's goal; the door shows the
// percentage reached. When the goal is met it unlocks: an arrow bobs over the entrance and a
// ground marker follows the player. The first time the player then walks into the door's
// trigger, the lock and the leaf turn open and the player walks through to the level's end.
//
// Settings (content): `lockOpenDuration`, `doorOpenDuration` (seconds), `arrowEndPosY` (local
// height the entrance arrow bobs to), `gradient` (colour of the progress display over the
// fraction reached), `col` (the entrance's box trigger), `doorLock`, `door` (the turning parts),
// `doorOpenArrow` (the entrance arrow object), `doorOpenAreaIndicator` (the ground marker),
// `doorOpenAreaArrow` (the bobbing part of the arrow), `playerTarget` (end of the final walk),
// `unlockingText`, `unlockingPercentText` (texts), `unlockingBorder` (sprite).
//
// Found through Door::Instance().
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/math/Gradient.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/Tween.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"

#include <string>
#include <string_view>

class Door final : public Singleton<Door> {
public:
    CF_COMPONENT_NAME("Door")

    /// Sound effect of the door swinging open.
    static constexpr std::string_view OpenSfxKey = "Door";

    float lockOpenDuration = 0.5f;
    float doorOpenDuration = 0.75f;
    float arrowEndPosY = 1.f;
    engine::Gradient gradient;
    engine::Handle<engine::BoxCollider> col;
    engine::Handle<engine::Transform> doorLock;
    engine::Handle<engine::Transform> door;
    engine::Handle<engine::GameObject> doorOpenArrow;
    engine::Handle<engine::Transform> doorOpenAreaIndicator;
    engine::Handle<engine::Transform> doorOpenAreaArrow;
    engine::Handle<engine::Transform> playerTarget;
    engine::Handle<engine::TextMesh> unlockingText;
    engine::Handle<engine::TextMesh> unlockingPercentText;
    engine::Handle<engine::SpriteRenderer> unlockingBorder;

    void Serialize(engine::Fields& f) override;
    /// Registers the door and plugs it into the area manager's progress calls.
    void Awake() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

    /// Level start: the progress so far and the goal.
    void Init(float collected, float collectable);
    /// Shows "%" and the percentage reached (at most 100) in the gradient's colour; nothing once
    /// the door is unlocked.
    void UpdateUnlockingPercent(float collected, float collectable);
    /// Unlocks the door.
    void Activate();
    /// Opens the unlocked door for the player who walked in.
    void OpenDoor();
    void SetDoorOpenAreaIndicatorTarget(engine::Transform* target);
    void DestroyDoorAreaOpenIndicator();

    bool IsOpen() const { return _isOpen; }
    bool IsDone() const { return _isDone; }
    /// Raised when the player has entered the unlocked door and it starts to open: the level is won.
    MyEventSystem::MyEvent<>& OnOpened() { return _onOpened; }
    const engine::Vector3& OpenDoorTriggerPos() const { return _openDoorTriggerPos; }
    /// The progress text as shown ("%45").
    static std::string PercentText(float collected, float collectable);
    /// The fraction reached, 1 for a goal of nothing.
    static float Fraction(float collected, float collectable);

private:
    bool _isOpen = false;
    engine::Vector3 _openDoorTriggerPos{0.f};
    bool _isDone = false;
    engine::Handle<engine::Transform> _t;
    engine::Handle<engine::Transform> _target;
    engine::Handle<engine::Transform> _player;
    engine::Tween _arrowTween;
    MyEventSystem::MyEvent<> _onOpened;
};
