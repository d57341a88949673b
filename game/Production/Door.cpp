/*
 * Shows progress towards the level's goal, then unlocks the door and plays its opening. Awake
 * plugs Init, UpdateUnlockingPercent and Activate into the area manager's progress hooks. Init has
 * to come before Activate, since it sets the marker handle and the trigger position that Activate
 * uses. While _isOpen is set, FixedUpdate keeps the marker at the player and a trigger entry can
 * start OpenDoor, which sets _isDone so that further Activate calls do nothing.
 */
#include "game/Production/Door.h"

#include "engine/core/Object.h"
#include "engine/math/Mathf.h"
#include "game/Audio/AudioManager.h"
#include "game/Input/JoystickController.h"
#include "game/Production/AreaManager.h"
#include "game/Production/Player.h"

#include <algorithm>

void Door::Serialize(engine::Fields& f) {
    f("lockOpenDuration", lockOpenDuration)("doorOpenDuration", doorOpenDuration)(
        "arrowEndPosY", arrowEndPosY)("gradient", gradient)("col", col)("doorLock", doorLock)("door", door)(
        "doorOpenArrow", doorOpenArrow)("doorOpenAreaIndicator", doorOpenAreaIndicator)(
        "doorOpenAreaArrow", doorOpenAreaArrow)("playerTarget", playerTarget)("unlockingText", unlockingText)(
        "unlockingPercentText", unlockingPercentText)("unlockingBorder", unlockingBorder);
}

void Door::Awake() {
    Singleton<Door>::Awake();
    // A door that is not the registered instance leaves the hooks untouched.
    if (!IsRegisteredInstance()) return;
    // The hooks reach whichever door is registered when they are called.
    auto& progress = AreaManager::Progress();
    progress.doorInit = [](float collected, float collectable) {
        if (auto* door = Instance()) door->Init(collected, collectable);
    };
    progress.doorUpdateUnlockingPercent = [](float collected, float collectable) {
        if (auto* door = Instance()) door->UpdateUnlockingPercent(collected, collectable);
    };
    progress.doorActivate = [] {
        if (auto* door = Instance()) door->Activate();
    };
}

float Door::Fraction(float collected, float collectable) {
    // A goal of nothing is reached from the start.
    if (!(collectable > 0.f)) return 1.f;
    // Not capped: 12 of 10 gives 1.2. The text and the colour each limit it themselves.
    return collected / collectable;
}

std::string Door::PercentText(float collected, float collectable) {
    // Rounds half to even, then caps: 1 of 8 is 12.5 and shows as %12, while 12 of 10 shows as
    // %100.
    const double percent = std::min(
        100.0, engine::Mathf::RoundHalfToEven(static_cast<double>(Fraction(collected, collectable)) * 100.0));
    // Appended rather than concatenated: GCC 12 warns falsely on "literal" + to_string in release builds.
    std::string text(1, '%');
    text.append(std::to_string(static_cast<long long>(percent)));
    return text;
}

void Door::Init(float collected, float collectable) {
    const engine::Vector3 p = transform()->Position();
    // Only the z of the collider's centre is used, added to the door's world z; without a collider
    // the door's own position serves.
    const float offset = col ? col->Center().z : 0.f;
    _openDoorTriggerPos = {p.x, 0.11f, p.z + offset};
    if (auto* arrow = doorOpenArrow.Get()) arrow->SetActive(false);
    if (auto* marker = doorOpenAreaIndicator.Get()) marker->gameObject()->SetActive(false);
    _t = doorOpenAreaIndicator;
    if (auto* player = Player::Instance()) _player = engine::Handle<engine::Transform>(player->transform());
    UpdateUnlockingPercent(collected, collectable);
}

void Door::UpdateUnlockingPercent(float collected, float collectable) {
    if (_isOpen) return;
    const float f = Fraction(collected, collectable);
    const std::string text = PercentText(collected, collectable);
    const engine::Color color = gradient.Evaluate(engine::Mathf::Clamp01(f));
    if (auto* t = unlockingPercentText.Get()) {
        t->SetText(text);
        t->color = color;
    }
    if (auto* t = unlockingText.Get()) t->color = color;
    if (auto* border = unlockingBorder.Get()) border->color = color;
}

void Door::Activate() {
    if (_isDone) return;
    _isOpen = true;
    if (auto* arrow = doorOpenArrow.Get()) arrow->SetActive(true);
    if (auto* bob = doorOpenAreaArrow.Get()) {
        // Activate can run again while the door is open, so the earlier tween is stopped before a
        // new one moves the same part.
        _arrowTween.Kill();
        // Loops without end between the current height and arrowEndPosY, half a second each way,
        // until it is killed.
        _arrowTween = engine::Tweens::LocalMoveY(bob, arrowEndPosY, 0.5f)
                          .SetEase(engine::Ease::Linear)
                          .SetLoops(-1, engine::LoopType::Yoyo);
    }
    // With no arrow the target is null: the marker still follows the player but is not turned.
    SetDoorOpenAreaIndicatorTarget(doorOpenArrow ? doorOpenArrow->transform() : nullptr);
}

void Door::SetDoorOpenAreaIndicatorTarget(engine::Transform* target) {
    _target = engine::Handle<engine::Transform>(target);
    if (auto* marker = _t.Get()) {
        marker->SetPosition(_openDoorTriggerPos);
        marker->gameObject()->SetActive(true);
    }
}

void Door::FixedUpdate() {
    if (!_isOpen || _isDone) return;
    auto* marker = _t.Get();
    auto* player = _player.Get();
    if (!marker || !player) return;
    const engine::Vector3 p = player->Position();
    marker->SetPosition({p.x, 0.1f, p.z});
    if (auto* target = _target.Get()) {
        // The marker lies flat and points along the floor towards the entrance.
        engine::Vector3 direction = target->Position() - marker->Position();
        direction.y = 0.f;
        // When the player stands at the arrow the direction has almost no length and cannot be
        // normalized, so the marker keeps its last heading. The limit is a squared length, equal
        // to a distance of 0.0001.
        if (engine::Mathf::SqrMagnitude(direction) > 1e-8f)
            marker->SetForward(engine::Mathf::Normalized(direction));
    }
}

void Door::OnTriggerEnter(engine::Collider& other) {
    if (_isOpen && other.CompareTag("Player")) OpenDoor();
}

void Door::DestroyDoorAreaOpenIndicator() {
    _target.Reset();
    _isDone = true;
    _isOpen = false;
    // The tween never finishes by itself, so it is stopped before the arrow it belongs to is
    // destroyed.
    _arrowTween.Kill();
    if (auto* marker = _t.Get()) engine::Object::Destroy(marker->gameObject());
    if (auto* arrow = doorOpenArrow.Get()) engine::Object::Destroy(arrow);
}

void Door::OpenDoor() {
    auto* player = Player::Instance();
    if (player)
        if (auto* joy = player->Joy()) joy->StopController();
    // Sets _isDone and clears _isOpen before the animation starts, so another trigger entry cannot
    // open the door twice.
    DestroyDoorAreaOpenIndicator();
    Kaldor::Audio::AudioManager::PlaySFX(OpenSfxKey);

    // Appended tweens run one after the other: the lock, then the leaf. With the default durations
    // the final walk starts after 0.5 + 0.75 = 1.25 seconds; a part that is not set is left out
    // and shortens the wait.
    auto sequence = engine::Tweens::Sequence();
    if (auto* lock = doorLock.Get())
        sequence.Append(engine::Tweens::LocalRotate(lock, {0.f, 0.f, 180.f}, lockOpenDuration)
                            .SetEase(engine::Ease::Linear));
    if (auto* leaf = door.Get())
        sequence.Append(engine::Tweens::LocalRotate(leaf, {0.f, -90.f, 0.f}, doorOpenDuration)
                            .SetEase(engine::Ease::Linear));
    // The callback captures a copy of the handle instead of this, and looks the player up only
    // when it runs, as either may have changed by then.
    engine::Handle<engine::Transform> end = playerTarget;
    sequence
        .OnComplete([end] {
            if (auto* p = Player::Instance()) p->FinalWalk(end.Get());
        })
        .SetTarget(this);
    if (auto* trigger = col.Get()) trigger->SetEnabled(false);
    // Listeners run right away, while the opening animation is still ahead.
    _onOpened.Invoke();
}

CF_REGISTER_COMPONENT(Door);
