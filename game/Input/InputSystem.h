#pragma once
// Screen input of the first touch (or the primary mouse button when no finger is
// down) as game-wide channels: began, moved, ended, and two swerve inputs for
// sideways steering. Presses that land on a UI element are not reported.
#include "engine/math/Types.h"
#include "game/Framework/MyEvent.h"
#include "game/Framework/Singleton.h"

#include "engine/content/Fields.h"

class InputSystem : public PersistentSingleton<InputSystem> {
public:
    CF_COMPONENT_NAME("InputSystem")

    /// Used when the screen reports no usable density (0, negative or not finite):
    /// the baseline phone density, so a swerve keeps its feel instead of dividing by zero.
    static constexpr float FallbackDpi = 160.f;

    /// Multiplier of the swerve delta.
    float sensitivity = 1.f;

    void Serialize(engine::Fields& f) override { f("sensitivity", sensitivity); }
    void Start() override;
    void Update() override;

    /// Screen position of an accepted press (pixels).
    static MyEventSystem::MyEvent<engine::Vector2>& OnTouchBegan() { return _onTouchBegan; }
    /// Current screen position, every frame while the accepted touch is down.
    static MyEventSystem::MyEvent<engine::Vector2>& OnTouchMove() { return _onTouchMove; }
    static MyEventSystem::MyEvent<>& OnTouchEnded() { return _onTouchEnded; }
    /// Movement since the last report, in inches, times sensitivity and 20.
    static MyEventSystem::MyEvent<engine::Vector2>& SwerveDeltaInput() { return _swerveDeltaInput; }
    /// Offset from where the touch began (pixels).
    static MyEventSystem::MyEvent<engine::Vector2>& SwerveLinearInput() { return _swerveLinearInput; }

    bool IsTouch() const { return _isTouch; }
    /// The density the swerve delta divides by (after the fallback).
    float Dpi() const { return _dpi; }

private:
    void Begin(engine::Vector2 p);
    void Move(engine::Vector2 p);
    void End();

    float _dpi = FallbackDpi;
    bool _isActive = false;
    bool _isTouch = false;
    engine::Vector2 _firstVec{0.f};
    engine::Vector2 _lastVec{0.f};

    static constinit inline MyEventSystem::MyEvent<engine::Vector2> _onTouchBegan;
    static constinit inline MyEventSystem::MyEvent<engine::Vector2> _onTouchMove;
    static constinit inline MyEventSystem::MyEvent<> _onTouchEnded;
    static constinit inline MyEventSystem::MyEvent<engine::Vector2> _swerveDeltaInput;
    static constinit inline MyEventSystem::MyEvent<engine::Vector2> _swerveLinearInput;
};
