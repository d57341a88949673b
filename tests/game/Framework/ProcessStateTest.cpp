// The one list of process-wide state: every owner whose statics tests change is on it once.
#include "game/Framework/ProcessState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Global because the registered reset is a plain function without captures; the test sets it to
// zero before counting.
int resets = 0;
void CountReset() {
    ++resets;
}

} // namespace

TEST(ProcessState, EveryOwnerOfProcessWideStateIsRegisteredOnce) {
    const auto owners = ProcessState::Owners();
    for (const char* owner : {"MoneySystem", "UpgradeSystem", "Analytics", "GameManager",
                              "InputSystem", "RemoteConfigService", "AdSoundMute", "EventAnalyticsService",
                              "SocialService", "DebugLogExtensions"}) {
        SCOPED_TRACE(owner);
        // A count of exactly 1 fails for an owner that is missing as well as for one listed twice.
        EXPECT_EQ(std::count(owners.begin(), owners.end(), std::string_view(owner)), 1);
    }
}

TEST(ProcessState, ResetAllAndResetOneRunTheRegisteredResetAndASecondRegistrationReplacesTheFirst) {
    resets = 0;
    ProcessState::Register("ProcessStateTest", &CountReset);
    ProcessState::ResetAll();
    EXPECT_EQ(resets, 1);
    // Reset reports whether the name is known. The counter goes from 1 after ResetAll to 2 here,
    // and the unknown name leaves it alone.
    EXPECT_TRUE(ProcessState::Reset("ProcessStateTest"));
    EXPECT_EQ(resets, 2);
    EXPECT_FALSE(ProcessState::Reset("NoSuchOwner"));

    ProcessState::Register("ProcessStateTest", nullptr); // replaced: nothing to run any more
    ProcessState::ResetAll();
    EXPECT_EQ(resets, 2);
    const auto owners = ProcessState::Owners();
    // The name stays listed once even though its reset is now null.
    EXPECT_EQ(std::count(owners.begin(), owners.end(), std::string_view("ProcessStateTest")), 1);
}
