#pragma once
// The one list of the game's process-wide state: every owner of a static that outlives a scene (a
// cached balance, an installed source, a game state, a channel's installed target) registers here
// how to put it back to its start-up value, once, during static initialisation:
//
//   namespace {
//   void ResetMoney() { cachedBalance = -1; }
//   [[maybe_unused]] const bool moneyRegistered = ProcessState::Register("MoneySystem", &ResetMoney);
//   }
//
// ResetAll gives the next piece of work the state a fresh process starts with; the game runs it
// never, tests before and after each case that boots the game, so cases pass in any order. A reset
// sets its own statics only (never another owner's), so the order of the resets does not matter.
// Listeners of static channels are not state here: whoever adds one removes it.
#include <string_view>
#include <vector>

class ProcessState {
public:
    ProcessState() = delete;

    using ResetFunction = void (*)();

    /// Registers `reset` under `owner` (a class name, for Reset and messages). Returns true, so the
    /// call can initialise a namespace-scope constant. A second registration of an owner replaces
    /// the first.
    static bool Register(std::string_view owner, ResetFunction reset);
    /// Every registered reset, in registration order.
    static void ResetAll();
    /// One owner's reset (a test that starts that owner afresh, as a restart would). False when
    /// nothing is registered under `owner`.
    static bool Reset(std::string_view owner);
    /// The registered owners, in registration order.
    static std::vector<std::string_view> Owners();
};
