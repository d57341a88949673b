#pragma once
// Tuning values from the remote-configuration service, each with a fixed remote key and a
// built-in default. Every call asks the service, so consumers see whatever the service holds at
// the moment of the call (the service parses its document only when it changes).
#include "engine/content/Registry.h"

#include <optional>
#include <string>
#include <string_view>

class RemoteManager final : public engine::Component {
public:
    CF_COMPONENT_NAME("RemoteManager")

    /// Least seconds between interstitials (and from a rewarded payout to the next one), and
    /// between appearances of a rewarded upgrade button: a smaller remote value (zero or negative
    /// would show them back to back) is raised to it. Short positive spacings stay the tuner's
    /// choice (tests and trials use a few seconds).
    static constexpr int MinInterstitialSpacing = 1;
    static constexpr int MinRewardedSpacing = 1;

    static int GetStartMoney();
    static int GetRateUsTime();
    static int GetOfferShowDuration();
    static int GetOfferFirstTime();
    static int GetOfferSpawnFrequency();
    static int GetBoosterDuration();
    static float GetCollectSpeedRatio();
    static float GetCharacterSpeedRatio();
    static bool GetInterstitialWithButtons();
    static int GetInterstitialFirstTime();
    static int GetInterstitialNormalFrequency();
    static int GetInterstitialRewardedFrequency();
    static bool GetResetInterstitialTimer();
    static int GetRewardedFirstTime();
    static int GetRewardedFrequency();
    static int GetQuickSellPopUpDuration();
    static int GetQuickSellFirstShowTime();
    static int GetQuickSellNeededStackCount();

    /// The service's text for `key`, or `defaultValue` when it has none.
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    /// The value read as a decimal integer (surrounding blanks and a leading sign allowed), or
    /// `defaultValue` when there is none or it does not parse (a fraction, a word, out of range).
    static int GetInt(std::string_view key, int defaultValue);
    /// The value read as a number with a point as decimal separator whatever the device's locale
    /// (sign, fraction and exponent allowed), or `defaultValue` when there is none or it does not
    /// parse (a decimal comma, a word, infinity).
    static float GetFloat(std::string_view key, float defaultValue);
    /// True exactly for the text "On" (case-sensitive).
    static bool GetSwitch(std::string_view key, std::string_view defaultValue);

    static std::optional<int> ParseInt(std::string_view text);
    static std::optional<float> ParseFloat(std::string_view text);
};
