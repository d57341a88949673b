#pragma once
// Game time. The frame delta is clamped to MaximumDeltaTime so a resume after a
// long pause does not run a burst of catch-up physics steps. Inside FixedUpdate
// DeltaTime() reads the fixed step, as everywhere else it reads the frame delta.
namespace engine {

struct TimeState {
    float deltaTime = 0.f;
    float unscaledDeltaTime = 0.f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.f / 3.f;
    float timeScale = 1.f;
    double time = 0.0;          // scaled seconds since start
    double unscaledTime = 0.0;  // unscaled seconds since start
    double fixedTime = 0.0;
    double realtimeSinceStartup = 0.0;
    long long frameCount = 0;
    bool inFixedStep = false;
};

class Time {
public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static float TimeScale();
    static void SetTimeScale(float scale);
    /// Scaled seconds since the start (the fixed-step clock inside FixedUpdate).
    static float TimeSinceStart();
    static double TimeSinceStartAsDouble();
    static float UnscaledTime();
    static float FixedTime();
    /// Seconds of real time since start-up. In the headless runner this is the
    /// simulated frame clock, so tests never see the wall clock.
    static float RealtimeSinceStartup();
    static long long FrameCount();
    static bool InFixedStep();
};

} // namespace engine
