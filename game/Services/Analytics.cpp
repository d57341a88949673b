#include "game/Services/Analytics.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/ColorUtil.h"
#include "game/Services/AnalyticsServices.h"

using Kaldor::Services::PublisherAnalyticsService;
using Kaldor::Services::SocialService;

std::string Analytics::ColorMarkup(std::string_view text, const engine::Color& color) {
    return "<color=#" + engine::ColorUtil::ToHexRGBA(color) + ">" + std::string(text) + "</color>";
}

// UseDebug silences only the log line; the service event has already been sent by the caller.
void Analytics::WriteLog(const std::string& line) {
    if (UseDebug) engine::Log::Info(ColorMarkup(line, _debugColor));
}

namespace {
// The base class itself, whose defaults answer level 0 and "0", so reports need no null checks.
const AnalyticsContext noGame;
}

// The pointer is kept, not owned: the context must outlive its use here or be replaced with null
// first.
void Analytics::SetContext(const AnalyticsContext* context) {
    _context = context;
}

int Analytics::FakeLevel() {
    return (_context ? _context : &noGame)->FakeLevel();
}

void Analytics::Initialize() {
    if (SocialService::IsInitialized())
        SocialService::ActivateApp();
    else
        SocialService::Initialize(&Analytics::InitCallback, &Analytics::OnHideGame);
}

void Analytics::ResetForTests() {
    _debugColor = engine::Color(1.f, 1.f, 1.f, 1.f);
}

// Completion does not mean success, so the state is asked again before an activation is reported.
void Analytics::InitCallback() {
    if (SocialService::IsInitialized())
        SocialService::ActivateApp();
    else
        engine::Log::Info("Failed to initialize the social SDK");
}

void Analytics::OnHideGame(bool isGameShown) {
    // A time scale of 0 freezes scaled game time while the game is covered.
    engine::Time::SetTimeScale(isGameShown ? 1.f : 0.f);
}

void Analytics::LevelStarted() {
    // Read once, so the event and the log line carry the same amount.
    const std::string totalEarnings = (_context ? _context : &noGame)->TotalEarnings();
    PublisherAnalyticsService::LevelStarted(FakeLevel(), {{"totalEarnings", totalEarnings}});
    WriteLog("LevelStarted - level: " + std::to_string(FakeLevel()) + ", (totalEarnings: " + totalEarnings + ")");
}

void Analytics::LevelCompleted() {
    PublisherAnalyticsService::LevelCompleted(FakeLevel());
    WriteLog("LevelCompleted - level: " + std::to_string(FakeLevel()));
}

void Analytics::Report(std::string_view fullName) {
    PublisherAnalyticsService::CustomEvent(fullName, FakeLevel());
    WriteLog(std::string(fullName) + " - level: " + std::to_string(FakeLevel()));
}

void Analytics::Upgrade(std::string_view eventName) {
    Report("Upgrade_" + std::string(eventName));
}

void Analytics::Offer(std::string_view eventName) {
    // No underscore follows the prefix here: "Coins" becomes "spawn_OfferCoins", while Upgrade
    // gives "Upgrade_Coins".
    Report("spawn_Offer" + std::string(eventName));
}

void Analytics::Rewarded(std::string_view eventName) {
    Report("rw_" + std::string(eventName));
}
