#pragma once
// Vibration in the browser through navigator.vibrate, where the browser has it
// (phones' Chrome and Firefox; not Safari, not desktops without a motor). Browsers
// ignore vibration before the first touch, like sound.
namespace engine {

class WebHaptics {
public:
    /// Whether the browser offers vibration at all.
    static bool Supported();
    /// One pulse of `milliseconds` (clamped to 1..1000); false when it was not played.
    static bool Vibrate(int milliseconds);
    /// Stops a pulse in progress.
    static void Cancel();
};

} // namespace engine
