/*
 * Turns the configuration service's texts into typed tuning values. Each named getter passes its
 * key and default to GetInt, GetFloat or GetSwitch, which ask RemoteConfigService on every call
 * and keep nothing between calls. A missing key gives the default silently; a text that does not
 * parse as the wanted number gives it with a warning. Three spacing getters also pass their result
 * through AtLeast, which raises small values.
 */
#include "game/Services/RemoteManager.h"

#include "game/Services/RemoteConfigService.h"

#include "engine/math/FloatText.h"

#include <charconv>
#include <cmath>
#include <limits>

using Kaldor::Services::RemoteConfigService;

namespace {

// Returns a view into the caller's text without copying, so that text must outlive the result. A
// text of blanks only becomes empty.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

void ReportUnparsed(std::string_view key, const std::string& text, std::string_view expected,
                    std::string_view def) {
    // The message holds both key and text, so a repeated bad value is reported once, while a
    // different bad value for the same key is reported anew.
    RemoteConfigService::WarnOnce("Remote value \"" + std::string(key) + "\" = \"" + text + "\" is not " +
                                  std::string(expected) + "; using the default " + std::string(def));
}

// A spacing between ads below `minimum` seconds would play them back to back.
int AtLeast(std::string_view key, int value, int minimum) {
    // With a minimum of 1, a value of 1 passes unchanged, while 0 or -5 is reported and becomes 1.
    if (value >= minimum) return value;
    RemoteConfigService::WarnOnce("Remote value \"" + std::string(key) + "\" = " + std::to_string(value) +
                                  " is below the least spacing of " + std::to_string(minimum) +
                                  " seconds; using " + std::to_string(minimum));
    return minimum;
}

std::string FloatText(float v) {
    return engine::ShortestFloatText(v);
}

} // namespace

std::optional<int> RemoteManager::ParseInt(std::string_view text) {
    text = Trim(text);
    // std::from_chars accepts a leading minus but no plus, so the plus is removed here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: "12.5" stops at the point and "30s" at the letter, so both
    // are refused.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    // Checked before narrowing: 3000000000 fits long long but not a 32-bit int, so it gives
    // nothing instead of a wrapped number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<float> RemoteManager::ParseFloat(std::string_view text) {
    text = Trim(text);
    // The sign is taken off here and put back at the end. For "-1.5" the parser sees "1.5" and the
    // result is -1.5; "+-5" is refused because a minus is left in front.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A tuning value has to be a plain real number: no "inf", "nan" or hexadecimal, and one sign.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    const std::optional<double> parsed = engine::ParseDecimal(text);
    if (!parsed) return std::nullopt;
    const double v = *parsed;
    // Checked as a double before narrowing: 1e39 is finite there but above the largest float,
    // about 3.4e38, so it is refused.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(negative ? -v : v);
}

std::string RemoteManager::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = RemoteConfigService::GetValue(key);
    // An empty string in the document still counts as a value and is returned; the default stands
    // in only when there is no value.
    return v ? *v : std::string(defaultValue);
}

int RemoteManager::GetInt(std::string_view key, int defaultValue) {
    const auto v = RemoteConfigService::GetValue(key);
    if (!v) return defaultValue;
    if (auto parsed = ParseInt(*v)) return *parsed;
    ReportUnparsed(key, *v, "a whole number", std::to_string(defaultValue));
    return defaultValue;
}

float RemoteManager::GetFloat(std::string_view key, float defaultValue) {
    const auto v = RemoteConfigService::GetValue(key);
    if (!v) return defaultValue;
    if (auto parsed = ParseFloat(*v)) return *parsed;
    ReportUnparsed(key, *v, "a number with a decimal point", FloatText(defaultValue));
    return defaultValue;
}

bool RemoteManager::GetSwitch(std::string_view key, std::string_view defaultValue) {
    // The default matters only when the service has no value. Any other text, such as "on" or "1",
    // reads as false without a warning, even where the default is "On".
    return GetString(key, defaultValue) == "On";
}

int RemoteManager::GetStartMoney() {
    return GetInt("StartMoney", 0);
}
int RemoteManager::GetRateUsTime() {
    // RateUs::Start reads this once and waits that many seconds of real time. No minimum is
    // applied.
    return GetInt("RateUsTime", 180);
}
int RemoteManager::GetOfferShowDuration() {
    return GetInt("InGameOfferShowDuration", 30);
}
int RemoteManager::GetOfferFirstTime() {
    return GetInt("InGameOfferFirstTime", 240);
}
int RemoteManager::GetOfferSpawnFrequency() {
    // The remote key says ratio where the method says frequency; the document has to use the key
    // as spelled here.
    return GetInt("InGameOfferSpawnRatio", 25);
}
int RemoteManager::GetBoosterDuration() {
    return GetInt("BoosterDuration", 30);
}
float RemoteManager::GetCollectSpeedRatio() {
    return GetFloat("CollectSpeed", 5.0f);
}
float RemoteManager::GetCharacterSpeedRatio() {
    // Read as a float because ParseInt would refuse "1.5" and leave the default in place.
    return GetFloat("CharacterSpeedRatio", 1.5f);
}
bool RemoteManager::GetInterstitialWithButtons() {
    return GetSwitch("InterstitialWithButtons", "Off");
}
int RemoteManager::GetInterstitialFirstTime() {
    // Unlike the spacings below, this first delay is not raised to a minimum, so a remote 0 is
    // passed on.
    return GetInt("InterstitialFirstTime", 150);
}
int RemoteManager::GetInterstitialNormalFrequency() {
    // Parsing comes before the minimum: a word falls back to 120, while "0" parses and is then
    // raised to MinInterstitialSpacing.
    return AtLeast("InterstitialNormalFrequency", GetInt("InterstitialNormalFrequency", 120),
                   MinInterstitialSpacing);
}
int RemoteManager::GetInterstitialRewardedFrequency() {
    return AtLeast("InterstitialRewardedFrequency", GetInt("InterstitialRewardedFrequency", 240),
                   MinInterstitialSpacing);
}
bool RemoteManager::GetResetInterstitialTimer() {
    return GetSwitch("ResetInterstitialTimer", "On");
}
int RemoteManager::GetRewardedFirstTime() {
    return GetInt("RewardedFirstTime", 240);
}
int RemoteManager::GetRewardedFrequency() {
    // The remote key differs from the method's name. A remote "-5" gives 1, and a missing key
    // gives 15.
    return AtLeast("UpgradeRewardedFrequency", GetInt("UpgradeRewardedFrequency", 15), MinRewardedSpacing);
}
int RemoteManager::GetQuickSellPopUpDuration() {
    return GetInt("QuickSellPopUpDuration", 10);
}
int RemoteManager::GetQuickSellFirstShowTime() {
    return GetInt("QuickSellFirstShowTime", 260);
}
int RemoteManager::GetQuickSellNeededStackCount() {
    return GetInt("QuickSellNeededStackCount", 15);
}

CF_REGISTER_COMPONENT(RemoteManager);
