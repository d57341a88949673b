/*
 * Turns a run of played levels into two CSV tables, one row per finished level and one row per
 * timeline sample. Game events only raise running counters that are not reset between levels,
 * while each frame adds its time to the task being done. BeginLevel notes the counters and money,
 * Frame gathers time and distance, and EndLevel stores the differences, so the three must be
 * called in that order for each level. PlayLevels drives that cycle and passes each result on to
 * the balance policy.
 */
#include "game/Autopilot/PlayRecorder.h"

#include "game/Money/MoneySystem.h"
#include "game/Production/Player.h"
#include "game/Services/AdManager.h"
#include "game/Stacking/StackSystem.h"
#include "game/Upgrades/UpgradeChannels.h"
#include "game/Upgrades/UpgradeSystem.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace Autoplay {

namespace {

/// A step longer than this in one frame is the character put somewhere, not walking.
constexpr float TeleportMetres = 1.f;

std::string Fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

} // namespace

// The sampling interval is raised to at least one frame, because Frame adds at most one scheduled
// sample per call and would otherwise fall behind.
PlayRecorder::PlayRecorder(double frameTime, double sampleSeconds)
    : _frameTime(frameTime), _sampleSeconds(std::max(sampleSeconds, frameTime)) {
    // The order taken here fixes the order of the upgrade columns: headers and level values are
    // both written by walking this list.
    for (const auto& entry : UpgradeSystem::UpgradeMap())
        _keys.push_back(entry.first);
    _totalAtStart = MoneySystem::TotalMoney();
    _currentAtStart = MoneySystem::CurrentMoney();
    // The listeners capture this object, so it must stay at the same address until the destructor
    // removes them.
    Kaldor::Stacking::StackSystem::OnStacked().AddListener(this, [this](const std::string&) { ++_stacked; });
    UpgradeSystem::OnUpgraded().AddListener(this, [this](const std::string&, double) { ++_upgraded; });
    AdManager::OnInterstitialOpened().AddListener(this, [this] { ++_interstitials; });
    AdManager::OnAnyRewardedBegin().AddListener(this, [this] { ++_rewarded; });
    // A boost from an offer and a quick sell both count as a boost taken.
    PlayerRewards::OnBoostAccepted().AddListener(this, [this](OfferType) { ++_boosts; });
    PlayerRewards::OnQuickSellAccepted().AddListener(this, [this] { ++_boosts; });
    // Comes last because a sample reads the keys and starting sums set above. This row belongs to
    // level 0, before play, with nothing earned or spent.
    Sample(0);
}

PlayRecorder::~PlayRecorder() {
    Kaldor::Stacking::StackSystem::OnStacked().RemoveListener(this);
    UpgradeSystem::OnUpgraded().RemoveListener(this);
    AdManager::OnInterstitialOpened().RemoveListener(this);
    AdManager::OnAnyRewardedBegin().RemoveListener(this);
    PlayerRewards::OnBoostAccepted().RemoveListener(this);
    PlayerRewards::OnQuickSellAccepted().RemoveListener(this);
}

std::vector<int> PlayRecorder::UpgradeLevels() const {
    std::vector<int> levels;
    levels.reserve(_keys.size());
    for (const auto& key : _keys)
        levels.push_back(UpgradeSystem::GetLevel(key));
    return levels;
}

void PlayRecorder::Sample(int level) {
    TimelineSample s;
    s.seconds = _clock;
    s.level = level;
    s.money = MoneySystem::CurrentMoney();
    s.earned = MoneySystem::TotalMoney() - _totalAtStart;
    // Spending isn't counted directly: it is what was earned minus the change in the balance. With
    // 60 earned and a balance going from 50 to 30, that is 60 - (-20) = 80 spent.
    s.spent = s.earned - (s.money - _currentAtStart);
    s.upgradeLevels = UpgradeLevels();
    s.placements = _interstitials + _rewarded;
    s.boosts = _boosts;
    _timeline.push_back(std::move(s));
}

void PlayRecorder::BeginLevel() {
    _current = {};
    _current.level = SceneProbe::CurrentLevelNumber();
    _current.startSeconds = _clock;
    _current.moneyOnArrival = MoneySystem::CurrentMoney();
    // A negative price means none has been seen yet, so the first option is taken whatever it
    // costs; with no options the field keeps its initial value.
    for (const auto& option : ShoppingList::FromGame().options)
        if (_current.cheapestOnArrival < 0 || option.cost < _current.cheapestOnArrival)
            _current.cheapestOnArrival = option.cost;
    _current.split.level = _current.level;
    _earnedBefore = MoneySystem::TotalMoney();
    // Holds the balance at the start, not an amount spent; EndLevel needs it to work out the
    // spending.
    _spentBefore = MoneySystem::CurrentMoney();
    _at = {_stacked, _upgraded, _interstitials, _rewarded, _boosts};
    _atDoor = false;
    // Keeps the jump from the last level's final position out of this level's distance.
    _hasPosition = false;
}

// Time advances by the fixed frame time given at construction, not by a real clock.
void PlayRecorder::Frame(const Autopilot& pilot) {
    _clock += _frameTime;
    const WorldView& view = pilot.View();
    if (view.levelRunning) {
        if (_hasPosition) {
            const float step = glm::distance(view.playerPosition, _lastPosition);
            if (step < TeleportMetres) _current.distance += step;
        }
        // Updated even after a step too long to count, so walking is measured from the new place
        // on.
        _lastPosition = view.playerPosition;
        _hasPosition = true;
    } else {
        _hasPosition = false;
    }
    LevelSummary& split = _current.split;
    switch (pilot.CurrentTask()) {
    case Task::Collect:
        split.collecting += _frameTime;
        break;
    case Task::Unload:
        split.unloading += _frameTime;
        break;
    case Task::CollectMoney:
        split.takingMoney += _frameTime;
        break;
    case Task::WaitForProduction:
        split.waiting += _frameTime;
        break;
    case Task::BuyUpgrade:
        split.buying += _frameTime;
        break;
    case Task::Finished:
        // Only the first finished frame of a level sets the money at the door; later ones just add
        // time.
        if (!_atDoor) {
            _atDoor = true;
            _current.moneyAtDoor = MoneySystem::CurrentMoney();
        }
        split.other += _frameTime;
        break;
    case Task::Idle:
    case Task::ExitDoor:
        split.other += _frameTime;
        break;
    }
    // The small allowance absorbs rounding in the summed clock: ten frames of 0.1 add up to just
    // under 1. _nextSample holds the time the last scheduled sample was due, and moves by whole
    // intervals so that samples don't drift.
    if (_clock + 1e-9 >= _nextSample + _sampleSeconds) {
        _nextSample += _sampleSeconds;
        Sample(_current.level);
    }
}

const LevelRecord& PlayRecorder::EndLevel(const AutoplaySession::Outcome& outcome) {
    LevelRecord& r = _current;
    r.seconds = _clock - r.startSeconds;
    r.itemsCarried = _stacked - _at.stacked;
    r.productions = outcome.report.produced;
    r.goal = outcome.report.goal;
    r.earned = MoneySystem::TotalMoney() - _earnedBefore;
    r.spent = r.earned - (MoneySystem::CurrentMoney() - _spentBefore);
    // A level that ended without a finished frame takes its closing balance instead.
    if (!_atDoor) r.moneyAtDoor = MoneySystem::CurrentMoney();
    r.purchases = _upgraded - _at.upgraded;
    r.upgradeLevels = UpgradeLevels();
    r.interstitials = _interstitials - _at.interstitials;
    r.rewarded = _rewarded - _at.rewarded;
    r.boosts = _boosts - _at.boosts;
    r.split.seconds = r.seconds;
    r.split.itemsCarried = r.itemsCarried;
    // The key is looked up first, so a game without this upgrade reports an interval of 0.
    r.split.collectInterval = UpgradeSystem::UpgradeMap().count(Player::StackSpeedUpgradeKey)
                                  ? UpgradeSystem::GetValue(Player::StackSpeedUpgradeKey)
                                  : 0.0;
    // An extra row outside the regular schedule, so the timeline shows the state at each level's
    // end.
    Sample(r.level);
    _levels.push_back(r);
    return _levels.back();
}

// Values must be written in exactly the header's order, with the upgrade levels in the middle,
// since nothing else ties a value to its column.
std::string PlayRecorder::LevelCsv() const {
    std::ostringstream out;
    out << "level,start_seconds,seconds,distance_m,items_carried,productions,goal,money_earned,money_spent,"
           "money_on_arrival,money_at_door,cheapest_upgrade_on_arrival,purchases";
    for (const auto& key : _keys)
        out << ",upgrade_" << key;
    out << ",interstitials,rewarded,placements,boosts,seconds_collecting,seconds_unloading,"
           "seconds_taking_money,seconds_waiting,seconds_buying,seconds_other\n";
    for (const auto& r : _levels) {
        out << r.level << ',' << Fixed(r.startSeconds, 3) << ',' << Fixed(r.seconds, 3) << ','
            << Fixed(r.distance, 2) << ',' << r.itemsCarried << ',' << r.productions << ',' << r.goal << ','
            << r.earned.str() << ',' << r.spent.str() << ',' << r.moneyOnArrival.str() << ','
            << r.moneyAtDoor.str() << ',' << r.cheapestOnArrival << ',' << r.purchases;
        for (const int level : r.upgradeLevels)
            out << ',' << level;
        out << ',' << r.interstitials << ',' << r.rewarded << ',' << r.Placements() << ',' << r.boosts << ','
            << Fixed(r.split.collecting, 3) << ',' << Fixed(r.split.unloading, 3) << ','
            << Fixed(r.split.takingMoney, 3) << ',' << Fixed(r.split.waiting, 3) << ','
            << Fixed(r.split.buying, 3) << ',' << Fixed(r.split.other, 3) << '\n';
    }
    return out.str();
}

std::string PlayRecorder::TimelineCsv() const {
    std::ostringstream out;
    out << "seconds,level,money,money_earned,money_spent";
    for (const auto& key : _keys)
        out << ",upgrade_" << key;
    out << ",placements,boosts\n";
    for (const auto& s : _timeline) {
        out << Fixed(s.seconds, 3) << ',' << s.level << ',' << s.money.str() << ',' << s.earned.str() << ','
            << s.spent.str();
        for (const int level : s.upgradeLevels)
            out << ',' << level;
        out << ',' << s.placements << ',' << s.boosts << '\n';
    }
    return out.str();
}

// Returns an empty string once all levels are done, or the failure text of the first level not
// completed. That level gets no record, though its timeline samples stay.
std::string PlayLevels(AutoplaySession& session, PlayRecorder& recorder, BalancePolicy& policy, int levels,
                       const AutoplaySession::Limits& limits,
                       const std::function<void(const LevelRecord&)>& onLevel) {
    AutoplaySession::Hooks hooks;
    hooks.onFrame = [&] { recorder.Frame(session.Pilot()); };
    for (int i = 0; i < levels; ++i) {
        recorder.BeginLevel();
        const auto outcome = session.PlayLevel(limits, hooks);
        if (!outcome.completed) return outcome.failure;
        const LevelRecord& record = recorder.EndLevel(outcome);
        // The policy learns of the level before the callback runs and before the next level
        // starts.
        policy.LevelPlayed(record.split);
        if (onLevel) onLevel(record);
    }
    return {};
}

} // namespace Autoplay
