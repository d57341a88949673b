#pragma once
// The books of an autopilot play, for balancing: one record per level (game time, distance
// walked, items carried, productions, money earned and spent, the balance on arrival and at the
// door, upgrade levels, ad placements shown, boosts taken, and where the time went) and a
// timeline sampled at a fixed step of game time. Both come out as CSV text that depends only on
// the play, so the same content and seed give the same bytes.
//
//   Autoplay::AutoplaySession session(headless);
//   session.Start(&error);
//   Autoplay::PlayRecorder books(headless.FrameTime());
//   auto policy = Autoplay::MakeBalancePolicy("none");
//   std::string failure = Autoplay::PlayLevels(session, books, *policy, 20);
//   write books.LevelCsv() and books.TimelineCsv()
//
// It listens to the game's class-wide channels (stacked items, upgrades, ads) from construction
// to destruction and reads the rest from the autopilot's view after every frame.
#include "game/Autopilot/AutoplaySession.h"
#include "game/Autopilot/BalancePolicy.h"
#include "game/Utilities/BigInteger.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Autoplay {

struct LevelRecord {
    int level = 0;
    /// Game time of the play when the level began, and how long it took.
    double startSeconds = 0.0;
    double seconds = 0.0;
    /// Metres the character walked.
    double distance = 0.0;
    int itemsCarried = 0;
    int productions = 0;
    int goal = 0;
    BigInteger earned = 0;
    BigInteger spent = 0;
    BigInteger moneyOnArrival = 0;
    /// The balance when the character walked into the opened door.
    BigInteger moneyAtDoor = 0;
    /// Price of the cheapest upgrade that could be bought on arrival (-1: all at their limit).
    std::int64_t cheapestOnArrival = -1;
    /// Upgrade levels bought (or granted) during the level, and every upgrade's level at its end,
    /// in the order of PlayRecorder::UpgradeKeys.
    int purchases = 0;
    std::vector<int> upgradeLevels;
    int interstitials = 0;
    int rewarded = 0;
    int boosts = 0;
    LevelSummary split;

    int Placements() const { return interstitials + rewarded; }
};

struct TimelineSample {
    double seconds = 0.0;
    int level = 0;
    BigInteger money = 0;
    /// Earned and spent since the play began.
    BigInteger earned = 0;
    BigInteger spent = 0;
    std::vector<int> upgradeLevels;
    /// Placements shown and boosts taken since the play began.
    int placements = 0;
    int boosts = 0;
};

class PlayRecorder {
public:
    /// `frameTime`: game seconds per frame; `sampleSeconds`: the timeline's step.
    explicit PlayRecorder(double frameTime, double sampleSeconds = 10.0);
    ~PlayRecorder();
    PlayRecorder(const PlayRecorder&) = delete;
    PlayRecorder& operator=(const PlayRecorder&) = delete;

    /// Around every AutoplaySession::PlayLevel: before it, after each of its frames (its onFrame
    /// hook), and with its outcome.
    void BeginLevel();
    void Frame(const Autopilot& pilot);
    const LevelRecord& EndLevel(const AutoplaySession::Outcome& outcome);

    /// The upgrades in the game's registration order (read when the recorder was made).
    const std::vector<std::string>& UpgradeKeys() const { return _keys; }
    const std::vector<LevelRecord>& Levels() const { return _levels; }
    const std::vector<TimelineSample>& Timeline() const { return _timeline; }
    double GameSeconds() const { return _clock; }

    std::string LevelCsv() const;
    std::string TimelineCsv() const;

private:
    std::vector<int> UpgradeLevels() const;
    void Sample(int level);

    double _frameTime;
    double _sampleSeconds;
    std::vector<std::string> _keys;
    std::vector<LevelRecord> _levels;
    std::vector<TimelineSample> _timeline;

    double _clock = 0.0;
    double _nextSample = 0.0;
    BigInteger _earnedBefore = 0, _spentBefore = 0;
    BigInteger _totalAtStart = 0, _currentAtStart = 0;
    // The level being recorded.
    LevelRecord _current;
    bool _atDoor = false;
    bool _hasPosition = false;
    Vector2 _lastPosition{0.f};
    // Counted by the channels since the recorder was made, and their values when the level began.
    int _stacked = 0;
    int _upgraded = 0;
    int _interstitials = 0;
    int _rewarded = 0;
    int _boosts = 0;
    struct Counts {
        int stacked = 0, upgraded = 0, interstitials = 0, rewarded = 0, boosts = 0;
    } _at;
};

/// Plays `levels` levels with the recorder attached, telling the policy about each; returns why
/// the play stopped early (empty when every level was completed). `onLevel` is called after
/// every completed level.
std::string PlayLevels(AutoplaySession& session, PlayRecorder& recorder, BalancePolicy& policy, int levels,
                       const AutoplaySession::Limits& limits = {},
                       const std::function<void(const LevelRecord&)>& onLevel = {});

} // namespace Autoplay
