#pragma once
// Calls from the production loop into the boost timer badge and the quick-sell pop-up. Each of those systems
// plugs itself in here when it starts; until one has, its calls are dropped. Tests set the hooks to watch the
// calls.
#include <functional>
#include <string_view>

/// Kinds of timed boost an in-game offer grants.
enum class OfferType { None = 0, CharacterSpeed = 1, CollectSpeed = 2, StackCapacity = 3 };

class ProductionHooks {
public:
    ProductionHooks() = delete;

    /// The running boost's timer badge: shown for a kind, fed the seconds left, closed.
    static inline std::function<void(OfferType)> openOfferTimerPopUp;
    static inline std::function<void(float)> setOfferTimerText;
    static inline std::function<void()> closeOfferTimerPopUp;
    /// Offers quick sell above the player; the pop-up decides whether it shows.
    static inline std::function<void()> activatePlayerPopUp;

    static void OpenOfferTimerPopUp(OfferType type) {
        if (openOfferTimerPopUp) openOfferTimerPopUp(type);
    }
    static void SetOfferTimerText(float seconds) {
        if (setOfferTimerText) setOfferTimerText(seconds);
    }
    static void CloseOfferTimerPopUp() {
        if (closeOfferTimerPopUp) closeOfferTimerPopUp();
    }
    static void ActivatePlayerPopUp() {
        if (activatePlayerPopUp) activatePlayerPopUp();
    }

    /// Unplugs every hook.
    static void Reset() {
        openOfferTimerPopUp = nullptr;
        setOfferTimerText = nullptr;
        closeOfferTimerPopUp = nullptr;
        activatePlayerPopUp = nullptr;
    }
};
