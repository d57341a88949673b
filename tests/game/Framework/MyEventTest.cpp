/*
 * Exercises the MyEvent channel together with Listener and Bind: order of calls, payload delivery,
 * removal by identity, changes made during a raise, static initialisation and use from several
 * threads. The tests on a single thread mostly follow one path: listeners go into a channel,
 * Invoke runs them, they append strings to a log, and the log is compared with the expected
 * sequence. Free functions carry no object, so they reach the fixture's log through a global
 * pointer that is set before a fixture test and cleared after it. The threaded tests count with
 * atomics instead, because the log has no locking.
 */
#include "game/Framework/MyEvent.h"
#include "tests/support/WebSkip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using MyEventSystem::Bind;
using MyEventSystem::Listener;
using MyEventSystem::MyEvent;

namespace {

// Every call lands in one shared log, so tests can check who was called, how often and in what order.
using Log = std::vector<std::string>;

// The receiver for member listeners. It borrows the log by pointer, so the log has to outlive it.
struct Recorder {
    Recorder(std::string name, Log& log) : name(std::move(name)), log(&log) {}
    void OnEvent() { log->push_back(name); }
    void OnOther() { log->push_back(name + ".other"); }
    // Allowed in a const method because constness covers the pointer here, not the vector it
    // points to.
    void OnConst() const { log->push_back(name + ".const"); }
    void OnInt(int value) { log->push_back(name + ":" + std::to_string(value)); }
    void OnText(const std::string& text) { log->push_back(name + ":" + text); }
    // std::to_string writes a double with six decimals, so 1.5 is logged as "1.500000" and
    // expected strings must spell it that way.
    void OnPair(std::string key, double value) {
        log->push_back(name + ":" + key + "=" + std::to_string(value));
    }
    std::string name;
    Log* log;
};

// Offers one plain and one virtual member, so tests can tell a direct call from one that
// dispatches on the object's real type.
struct Base {
    virtual ~Base() = default;
    explicit Base(Log& l) : log(&l) {}
    void OnBase() { log->push_back("base"); }
    virtual void OnVirtual() { log->push_back("base.virtual"); }
    Log* log;
};

// Being polymorphic and holding data, this base takes up space of its own in Derived, so a Base
// pointer into a Derived holds another address than the Derived pointer.
struct OtherBase {
    virtual ~OtherBase() = default;
    int padding = 0;
};

// Second base first, so that the Base subobject sits at an offset inside the object.
struct Derived : OtherBase, Base {
    explicit Derived(Log& l) : Base(l) {}
    void OnVirtual() override { log->push_back("derived.virtual"); }
};

// Null outside a running fixture test. The free functions that log dereference it unchecked, so a
// channel must not call them after TearDown.
Log* g_freeLog = nullptr;
void FreeA() {
    g_freeLog->push_back("freeA");
}
void FreeB() {
    g_freeLog->push_back("freeB");
}
void FreeInt(int value) {
    g_freeLog->push_back("free:" + std::to_string(value));
}

// GoogleTest builds a new fixture object for every test, so the log starts empty and the global
// pointer has to be set again each time.
class MyEventTest : public ::testing::Test {
protected:
    void SetUp() override { g_freeLog = &log; }
    void TearDown() override { g_freeLog = nullptr; }
    Log log;
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Raising

TEST_F(MyEventTest, RaisingWithoutListenersDoesNothing) {
    // The empty list is tried with zero, one and two payload types.
    MyEvent<> none;
    MyEvent<int> one;
    MyEvent<std::string, double> two;
    none.Invoke();
    one.Invoke(1);
    two.Invoke("key", 2.0);
    EXPECT_TRUE(log.empty());
}

TEST_F(MyEventTest, ListenersAreCalledInTheOrderTheyWereAdded) {
    Recorder a("A", log), b("B", log), c("C", log);
    MyEvent<> channel;
    // B goes in before A, so the expected sequence cannot come about by sorting on name or by
    // declaration order.
    channel.AddListener(&b, &Recorder::OnEvent);
    channel.AddListener(&a, &Recorder::OnEvent);
    channel.AddListener(&FreeA);
    // A lambda cannot be compared with another one, so it is added under a key. The key &c is also
    // the receiver of the next listener, and both are kept.
    channel.AddListener(&c, [&] { log.push_back("lambda"); });
    channel.AddListener(&c, &Recorder::OnEvent);
    channel.Invoke();
    EXPECT_EQ(log, (Log{"B", "A", "freeA", "lambda", "C"}));
}

TEST_F(MyEventTest, EveryListenerReceivesTheSamePayload) {
    Recorder a("A", log), b("B", log);
    MyEvent<int> ints;
    ints.AddListener(&a, &Recorder::OnInt);
    ints.AddListener(&FreeInt);
    ints.AddListener(&b, &Recorder::OnInt);
    ints.Invoke(42);
    EXPECT_EQ(log, (Log{"A:42", "free:42", "B:42"}));

    // A listener that changes its own copy does not change what the next one receives.
    log.clear();
    MyEvent<std::string> texts;
    // Takes the text by value, so the "!" lands in this listener's copy: the log shows "coins!"
    // here and plain "coins" for B.
    texts.AddListener(&a, [&](std::string text) {
        text += "!";
        log.push_back("mutated:" + text);
    });
    texts.AddListener(&b, &Recorder::OnText);
    texts.Invoke("coins");
    EXPECT_EQ(log, (Log{"mutated:coins!", "B:coins"}));

    log.clear();
    MyEvent<std::string, double> pairs;
    pairs.AddListener(&a, &Recorder::OnPair);
    pairs.AddListener(&b, &Recorder::OnPair);
    pairs.Invoke("Player_StackLimit", 1.5);
    EXPECT_EQ(log, (Log{"A:Player_StackLimit=1.500000", "B:Player_StackLimit=1.500000"}));
}

TEST_F(MyEventTest, ARaiseIsNotRememberedForLaterListeners) {
    Recorder a("A", log);
    MyEvent<int> channel;
    // Nobody is subscribed yet, so the value 1 is lost. The log must still be empty right after
    // the add, and only 2 is delivered.
    channel.Invoke(1);
    channel.AddListener(&a, &Recorder::OnInt);
    EXPECT_TRUE(log.empty());
    channel.Invoke(2);
    EXPECT_EQ(log, (Log{"A:2"}));
}

// ---------------------------------------------------------------------------------------------------
// Adding and removing

TEST_F(MyEventTest, DuplicatesAreCalledOncePerOccurrenceAndRemovedOneAtATime) {
    Recorder a("A", log);
    MyEvent<> channel;
    channel.AddListener(&a, &Recorder::OnEvent);
    channel.AddListener(&a, &Recorder::OnEvent);

    struct Step {
        bool remove;
        std::size_t callsAfter;
    };
    // Starting from two equal listeners, the first step removes nothing and counts 2 calls, the
    // next two removals leave 1 and then 0, and the last one acts on an empty list and stays at 0.
    const Step steps[] = {{false, 2}, {true, 1}, {true, 0}, {true, 0}};
    for (const Step& step : steps) {
        if (step.remove) channel.RemoveListener(&a, &Recorder::OnEvent);
        // Cleared before the raise so that the size is the number of calls made by this step
        // alone.
        log.clear();
        channel.Invoke();
        EXPECT_EQ(log.size(), step.callsAfter);
    }
}

TEST_F(MyEventTest, RemovalTakesTheLastOccurrenceAndKeepsTheOrder) {
    Recorder a("A", log), b("B", log);
    MyEvent<> channel;
    channel.AddListener(&a, &Recorder::OnEvent);
    channel.AddListener(&b, &Recorder::OnEvent);
    channel.AddListener(&a, &Recorder::OnEvent);
    // The list is A, B, A. Dropping the last A leaves A, B, while dropping the first would leave
    // B, A, so the log tells the two apart.
    channel.RemoveListener(&a, &Recorder::OnEvent);
    channel.Invoke();
    EXPECT_EQ(log, (Log{"A", "B"}));
}

TEST_F(MyEventTest, RemovalOfTheLastOccurrenceTableOfCases) {
    // Each name stands for a distinct listener; removing one name takes its last occurrence.
    struct Case {
        std::vector<std::string> added;
        std::string removed;
        Log expected;
    };
    const Case cases[] = {
        {{"A", "B", "A"}, "A", {"A", "B"}},
        {{"A", "B", "A"}, "B", {"A", "A"}},
        {{"A", "A", "B"}, "A", {"A", "B"}},
        {{"B", "A", "C", "A", "B"}, "B", {"B", "A", "C", "A"}},
        {{"A"}, "A", {}},
        {{"A", "B"}, "C", {"A", "B"}},
    };
    for (const Case& c : cases) {
        // A log of its own for each case keeps the calls of one row out of the next.
        Log calls;
        Recorder a("A", calls), b("B", calls), r("C", calls);
        // Builds a new Listener on every call, so the removal below has to match by receiver and
        // member, not by a stored handle. A name other than A or B selects the third recorder,
        // which logs as "C".
        auto listenerFor = [&](const std::string& name) {
            Recorder* target = name == "A" ? &a : name == "B" ? &b : &r;
            return Bind(target, &Recorder::OnEvent);
        };
        MyEvent<> channel;
        for (const std::string& name : c.added)
            channel.AddListener(listenerFor(name));
        channel.RemoveListener(listenerFor(c.removed));
        channel.Invoke();
        EXPECT_EQ(calls, c.expected) << "removing " << c.removed;
    }
}

TEST_F(MyEventTest, RemovingAnAbsentOrEmptyListenerChangesNothing) {
    Recorder a("A", log), b("B", log);
    MyEvent<> channel;
    channel.RemoveListener(&a, &Recorder::OnEvent); // from an empty channel
    channel.AddListener(&a, &Recorder::OnEvent);
    channel.AddListener(&FreeA);

    channel.RemoveListener(&b, &Recorder::OnEvent); // same operation, other object
    channel.RemoveListener(&a, &Recorder::OnOther); // same object, other operation
    channel.RemoveListener(&FreeB);                 // other free operation
    channel.RemoveListener(&a);                     // nothing was added under this key
    channel.RemoveListener(Listener<>{});           // empty
    channel.RemoveListener(nullptr);                // null key
    // A null member on a live object matches nothing either, so A stays in the list.
    channel.RemoveListener(&a, static_cast<void (Recorder::*)()>(nullptr));
    channel.Invoke();
    EXPECT_EQ(log, (Log{"A", "freeA"}));
}

TEST_F(MyEventTest, EmptyListenersAreNotAdded) {
    Recorder a("A", log);
    MyEvent<> channel;
    // Each add from here on lacks one part: the object, the member, the function, the key or the
    // callable. A listener stored by mistake would show in the log or fail when the channel is
    // raised.
    channel.AddListener(Listener<>{});
    channel.AddListener(nullptr);
    channel.AddListener(static_cast<Recorder*>(nullptr), &Recorder::OnEvent);
    channel.AddListener(&a, static_cast<void (Recorder::*)()>(nullptr));
    channel.AddListener(static_cast<void (*)()>(nullptr));
    // The callable is valid and just the key is null. It is still refused, otherwise "null key"
    // would be logged.
    channel.AddListener(static_cast<const Recorder*>(nullptr), [&] { log.push_back("null key"); });
    // The reverse case: a good key with an empty std::function, which would throw
    // std::bad_function_call if it were stored and called.
    channel.AddListener(&a, std::function<void()>{});
    channel.Invoke();
    EXPECT_TRUE(log.empty());
}

TEST_F(MyEventTest, TheLastListenerGoingLeavesAnEmptyChannelThatStillWorks) {
    Recorder a("A", log);
    MyEvent<> channel;
    channel.AddListener(&a, &Recorder::OnEvent);
    channel.RemoveListener(&a, &Recorder::OnEvent);
    channel.Invoke();
    EXPECT_TRUE(log.empty());
    // Adding again after the list ran empty shows that an emptied channel behaves like a new one.
    channel.AddListener(&a, &Recorder::OnEvent);
    channel.Invoke();
    EXPECT_EQ(log, (Log{"A"}));
}

// ---------------------------------------------------------------------------------------------------
// Identity

TEST_F(MyEventTest, ListenersBuiltAfreshCompareEqual) {
    Recorder a("A", log), b("B", log);
    Derived derived(log);
    // The conversion moves the pointer to the Base subobject, so asBase and &derived differ as raw
    // addresses although they mean the same object.
    Base* asBase = &derived;
    const Recorder* constA = &a;

    struct Case {
        const char* what;
        Listener<> left;
        Listener<> right;
        bool equal;
    };
    // Member listeners are equal when object and member are the same, keyed ones when the keys are
    // the same, whatever their callables do. A keyed listener differs from a member listener even
    // on one address. The base and derived spellings of OnBase must match despite the shifted
    // pointer, while Base::OnVirtual and Derived::OnVirtual count as different members although
    // both would run the same override.
    const Case cases[] = {
        {"same member on same object", Bind(&a, &Recorder::OnEvent), Bind(&a, &Recorder::OnEvent), true},
        {"same member on other object", Bind(&a, &Recorder::OnEvent), Bind(&b, &Recorder::OnEvent), false},
        {"other member on same object", Bind(&a, &Recorder::OnEvent), Bind(&a, &Recorder::OnOther), false},
        {"const member via const and plain pointer", Bind(constA, &Recorder::OnConst),
         Bind(&a, &Recorder::OnConst), true},
        {"same free operation", Listener<>(&FreeA), Listener<>(FreeA), true},
        {"other free operation", Listener<>(&FreeA), Listener<>(&FreeB), false},
        {"base operation via derived and base pointer", Bind(&derived, &Base::OnBase),
         Bind(asBase, &Base::OnBase), true},
        {"virtual via base and override spelling", Bind(asBase, &Base::OnVirtual),
         Bind(&derived, &Derived::OnVirtual), false},
        {"key and member on the same address", Listener<>(&a, [] {}), Bind(&a, &Recorder::OnEvent), false},
        {"same key, other callables", Listener<>(&a, [] {}), Listener<>(&a, [&] { log.push_back("x"); }),
         true},
        {"two empty listeners", Listener<>{}, Listener<>(nullptr), true},
        {"empty and non-empty", Listener<>{}, Listener<>(&FreeA), false},
    };
    for (const Case& c : cases) {
        // Compared in both directions, since equality has to be symmetric for removal not to
        // depend on which side is the stored one.
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
    }
}

TEST_F(MyEventTest, AListenerBuiltAnewRemovesTheOneAddedEarlier) {
    Recorder a("A", log);
    Derived derived(log);
    MyEvent<int> ints;
    MyEvent<> plain;

    // Added and removed through different spellings of the same listener.
    ints.AddListener(Bind(&a, &Recorder::OnInt));
    // Names the object and member directly where the add went through Bind; both must produce
    // equal listeners.
    ints.RemoveListener(&a, &Recorder::OnInt);
    plain.AddListener(&derived, &Base::OnBase);
    // Added through the Derived pointer and removed through the Base pointer. A comparison of
    // unconverted addresses would miss it and leave "base" in the log.
    plain.RemoveListener(Bind(static_cast<Base*>(&derived), &Base::OnBase));
    plain.AddListener(&FreeA);
    plain.RemoveListener(Bind(&FreeA));
    ints.Invoke(1);
    plain.Invoke();
    EXPECT_TRUE(log.empty());
}

TEST_F(MyEventTest, VirtualOperationsDispatchOnTheReceiver) {
    Derived derived(log);
    MyEvent<> channel;
    // A pointer to a virtual member looks up the override when it is called, so the listener
    // reaches Derived::OnVirtual even though it was bound through Base.
    channel.AddListener(static_cast<Base*>(&derived), &Base::OnVirtual);
    channel.Invoke();
    EXPECT_EQ(log, (Log{"derived.virtual"}));
}

TEST_F(MyEventTest, ListenersMayTakeThePayloadByConstReference) {
    Recorder a("A", log);
    MyEvent<std::string> channel;
    channel.AddListener(&a, &Recorder::OnText); // takes const std::string&
    channel.AddListener(&a, [&](const std::string& text) { log.push_back("lambda:" + text); });
    channel.Invoke("wood");
    // Takes away the member listener and leaves the lambda, though both were added with &a. That
    // is why "iron" arrives once.
    channel.RemoveListener(&a, &Recorder::OnText);
    channel.Invoke("iron");
    EXPECT_EQ(log, (Log{"A:wood", "lambda:wood", "lambda:iron"}));
}

TEST_F(MyEventTest, KeyedCallablesAreRemovedByTheirKey) {
    Recorder a("A", log);
    // Serves as a key by its address alone; the value is not read.
    int secondKey = 0;
    MyEvent<int> channel;
    channel.AddListener(&a, &Recorder::OnInt);
    channel.AddListener(&a, [&](int v) { log.push_back("first:" + std::to_string(v)); });
    channel.AddListener(&secondKey, [&](int v) { log.push_back("second:" + std::to_string(v)); });
    channel.AddListener(
        &a, std::function<void(int)>([&](int v) { log.push_back("third:" + std::to_string(v)); }));

    channel.RemoveListener(&a); // the most recent callable under &a: "third"
    channel.Invoke(1);
    EXPECT_EQ(log, (Log{"A:1", "first:1", "second:1"}));

    log.clear();
    // With "third" gone, the last callable under &a is "first". A keyed removal passes over OnInt,
    // which was added as a member on that same address.
    channel.RemoveListener(&a);         // now "first"; the member listener on &a stays
    channel.RemoveListener(&secondKey); // "second"
    channel.Invoke(2);
    EXPECT_EQ(log, (Log{"A:2"}));
}

// ---------------------------------------------------------------------------------------------------
// Changes during a raise, failures

TEST_F(MyEventTest, AListenerAddedDuringARaiseIsCalledFromTheNextRaise) {
    Recorder late("late", log);
    MyEvent<> channel;
    int trigger = 0;
    channel.AddListener(&trigger, [&] {
        log.push_back("adder");
        // The running raise walks the list as it stood when it began, so "late" is not called
        // until the next one.
        channel.AddListener(&late, &Recorder::OnEvent);
    });
    channel.Invoke();
    EXPECT_EQ(log, (Log{"adder"}));
    log.clear();
    // Without this removal the second raise would log "adder" again and add another "late".
    channel.RemoveListener(&trigger);
    channel.Invoke();
    EXPECT_EQ(log, (Log{"late"}));
}

TEST_F(MyEventTest, AListenerRemovedDuringARaiseIsStillCalledInThatRaise) {
    Recorder victim("victim", log);
    MyEvent<> channel;
    int remover = 0;
    channel.AddListener(&remover, [&] {
        log.push_back("remover");
        // The raise in progress keeps its list, so the victim is still called once after its
        // removal. A receiver therefore has to stay alive until such a raise has ended, not just
        // until it has unsubscribed.
        channel.RemoveListener(&victim, &Recorder::OnEvent);
    });
    channel.AddListener(&victim, &Recorder::OnEvent);
    channel.Invoke();
    EXPECT_EQ(log, (Log{"remover", "victim"}));
    log.clear();
    channel.Invoke();
    EXPECT_EQ(log, (Log{"remover"}));
}

TEST_F(MyEventTest, AListenerMayRemoveItselfDuringARaise) {
    MyEvent<> channel;
    int key = 0;
    channel.AddListener(&key, [&] {
        log.push_back("once");
        // The callable is taken out of the list while it is still running, so the raise must keep
        // it alive until it returns. The second raise then finds nothing to call.
        channel.RemoveListener(&key);
    });
    channel.Invoke();
    channel.Invoke();
    EXPECT_EQ(log, (Log{"once"}));
}

TEST_F(MyEventTest, TheOwnerMayBeDestroyedByAListenerDuringARaise) {
    // A listener that ends the owner's life (say, a pooled object returned on its own event) must not
    // cut the raise short or leave it reading a destroyed channel.
    struct Owner {
        MyEvent<> OnDone;
    };
    auto owner = std::make_unique<Owner>();
    int key = 0;
    owner->OnDone.AddListener(&key, [&] {
        log.push_back("destroyer");
        // Destroys the channel whose Invoke is still on the call stack. The raise can go on to
        // FreeA because it holds the list itself and no longer needs the channel.
        owner.reset();
    });
    owner->OnDone.AddListener(&FreeA);
    owner->OnDone.Invoke();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(log, (Log{"destroyer", "freeA"}));
}

TEST_F(MyEventTest, AFailingListenerEndsTheRaiseAndLeavesTheListUnchanged) {
    Recorder before("before", log), after("after", log);
    MyEvent<int> channel;
    int thrower = 0;
    channel.AddListener(&before, &Recorder::OnInt);
    channel.AddListener(&thrower, [&](int v) {
        log.push_back("thrower");
        // The exception leaves Invoke as it is. With -1 the log ends at "thrower" and "after" is
        // skipped.
        if (v < 0) throw std::runtime_error("negative");
    });
    channel.AddListener(&after, &Recorder::OnInt);

    EXPECT_THROW(channel.Invoke(-1), std::runtime_error);
    EXPECT_EQ(log, (Log{"before:-1", "thrower"}));

    log.clear();
    // All three run with 1, which shows that the failed raise removed nobody and left the channel
    // usable.
    channel.Invoke(1);
    EXPECT_EQ(log, (Log{"before:1", "thrower", "after:1"}));
}

// ---------------------------------------------------------------------------------------------------
// Static channels and threads

namespace {

// Constant initialisation is checked by the compiler: constinit refuses a channel that would need a
// dynamic initialiser, so these exist before any static constructor of any translation unit runs.
constinit MyEvent<int> g_staticChannel;

// Shows two ways to hold a static channel: a constant-initialised class member, and a
// function-local static that is built on the first call.
struct StaticOwner {
    static MyEvent<>& OnSomething() { return _onSomething; }
    static MyEvent<std::string>& OnLocal() {
        static MyEvent<std::string> channel;
        return channel;
    }

private:
    static constinit inline MyEvent<> _onSomething;
};

// Subscribes during dynamic initialisation, before main: the channel is already usable.
int g_staticCalls = 0;
// Counts in a global instead of logging, because it is subscribed before any fixture has set the
// log pointer.
void CountStatic(int) {
    ++g_staticCalls;
}
// The initialiser does the work and the value just records that it ran. It may run at any point of
// dynamic initialisation, since the channel and the counter are both constant-initialised.
const bool g_subscribedEarly = [] {
    g_staticChannel.AddListener(&CountStatic);
    return true;
}();

} // namespace

TEST_F(MyEventTest, StaticChannelsAreUsableFromStaticInitialisation) {
    ASSERT_TRUE(g_subscribedEarly);
    g_staticChannel.Invoke(3);
    EXPECT_EQ(g_staticCalls, 1);
    g_staticChannel.RemoveListener(&CountStatic);
    g_staticChannel.Invoke(3);
    EXPECT_EQ(g_staticCalls, 1);

    Recorder a("A", log);
    StaticOwner::OnSomething().AddListener(&a, &Recorder::OnEvent);
    StaticOwner::OnLocal().AddListener(&a, &Recorder::OnText);
    StaticOwner::OnSomething().Invoke();
    StaticOwner::OnLocal().Invoke("x");
    // These channels outlive the test while the recorder is a local, so leaving it subscribed
    // would keep a pointer to a dead object in them.
    StaticOwner::OnSomething().RemoveListener(&a, &Recorder::OnEvent);
    StaticOwner::OnLocal().RemoveListener(&a, &Recorder::OnText);
    StaticOwner::OnSomething().Invoke();
    EXPECT_EQ(log, (Log{"A", "A:x"}));
}

TEST(MyEventConcurrency, ConcurrentSubscriptionsAndRemovalsAreNotLost) {
    CF_SKIP_ON_WEB("needs threads");
    // Each thread adds its own listeners and later removes them; a lost compare-and-swap would show
    // as a missing call or a listener left behind.
    constexpr int Threads = 4;
    constexpr int PerThread = 200;
    MyEvent<> channel;
    // The addresses of these 800 elements are the keys. The vector must not be resized while they
    // are in use, or the removals would look for other addresses.
    std::vector<int> keys(Threads * PerThread);
    std::atomic<int> calls{0};

    // Starts one thread per index and joins them all before returning. No thread is running
    // between two phases, so the raises and counts that follow see the final list.
    auto run = [&](auto work) {
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back(work, t);
        for (auto& thread : threads)
            thread.join();
    };
    run([&](int t) {
        // Each thread has its own block of keys, for example 400 to 599 for thread 2, so the
        // channel is the one thing the threads compete for.
        for (int i = 0; i < PerThread; ++i)
            channel.AddListener(&keys[static_cast<std::size_t>(t * PerThread + i)], [&] { ++calls; });
    });
    channel.Invoke();
    EXPECT_EQ(calls.load(), Threads * PerThread);

    run([&](int t) {
        for (int i = 0; i < PerThread; ++i)
            channel.RemoveListener(&keys[static_cast<std::size_t>(t * PerThread + i)]);
    });
    calls = 0;
    channel.Invoke();
    EXPECT_EQ(calls.load(), 0);
}

TEST(MyEventConcurrency, RaisesOnOtherThreadsSeeWholeListsWhileListenersComeAndGo) {
    CF_SKIP_ON_WEB("needs threads");
    // Two threads raise while two others add and remove listeners. Every raise must walk one whole
    // list: the fixed listeners once each and in order, whatever came and went meanwhile, and never a
    // list that was let go of (the sanitizer build reports that as a use after free).
    constexpr int Fixed = 3;
    constexpr int Raises = 3000;
    constexpr int Changes = 400;
    MyEvent<int> channel;
    std::vector<int> fixedKeys(Fixed);
    std::atomic<int> fixedCalls{0};
    // Added before any thread starts, so these three stand at the front of every list the raising
    // threads can see.
    for (int i = 0; i < Fixed; ++i)
        channel.AddListener(&fixedKeys[static_cast<std::size_t>(i)], [i, &fixedCalls](int raiseId) {
            // The three listeners come from one lambda expression and so share these thread-local
            // variables, while each raising thread has its own set. That lets them check their
            // turn together without disturbing the other thread's raise.
            thread_local int lastRaise = -1;
            thread_local int next = 0;
            // A new id marks a new raise and restarts the count at position 0, so no two raises on
            // a thread may share an id in succession.
            if (raiseId != lastRaise) {
                lastRaise = raiseId;
                next = 0;
            }
            // A listener out of turn shows as the wrong position; a repeated or missing one too.
            if (next != i) throw std::logic_error("fixed listener out of order");
            ++next;
            ++fixedCalls;
        });
    std::atomic<int> churnCalls{0};
    std::atomic<int> badRaises{0};
    std::vector<int> churnKeys(2 * Changes);

    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < Raises; ++r) {
                // An exception that left the thread function would end the whole process, so a
                // raise out of order is caught and counted here.
                try {
                    // Ids do not overlap: 0 to 2999 on the first thread and 3000 to 5999 on the
                    // second.
                    channel.Invoke(t * Raises + r);
                } catch (const std::logic_error&) {
                    ++badRaises;
                }
            }
        });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < Changes; ++i) {
                int* key = &churnKeys[static_cast<std::size_t>(t * Changes + i)];
                channel.AddListener(key, [&](int) { ++churnCalls; });
                // Every odd step removes the listener added just before it: step 1 drops key 0 and
                // keeps key 1. Each changer ends with 200 of its 400, and key - 1 stays inside its
                // own block.
                if (i % 2 == 1) channel.RemoveListener(key - 1);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(badRaises.load(), 0);
    // 2 * 3000 * 3 = 18000 calls. The total also catches a raise that stopped before the last
    // fixed listener, which the position check alone would not notice.
    EXPECT_EQ(fixedCalls.load(), 2 * Raises * Fixed);

    // Half of each changer's listeners stay: the fixed ones are still first, then those.
    churnCalls = 0;
    // On a thread that has not raised before, lastRaise is already -1 and next is 0, so this id
    // starts at position 0 without a reset.
    channel.Invoke(-1);
    EXPECT_EQ(churnCalls.load(), Changes);
}

TEST_F(MyEventTest, AListenerLetGoOfMayUseTheChannelFromItsDestructor) {
    // The list a change replaces is freed after the channel's lock is released: the last copy of a
    // removed callable may hold something whose destructor raises or subscribes to the same channel.
    MyEvent<> channel;
    // Calls back into the channel when its last owner lets go. The log and the channel are
    // borrowed and must still exist then.
    struct OnRelease {
        MyEvent<>* channel = nullptr;
        Log* log = nullptr;
        ~OnRelease() {
            if (!channel) return;
            channel->Invoke();
            channel->AddListener(&FreeA);
            log->push_back("released");
        }
    };
    int key = 0;
    auto guard = std::make_shared<OnRelease>();
    guard->channel = &channel;
    guard->log = &log;
    channel.AddListener(&key, [guard] {});
    // Gives up the test's own share, so the callable in the channel now keeps the guard alive.
    guard.reset();
    channel.AddListener(&FreeB);
    channel.RemoveListener(&key); // frees the callable and with it the guard
    channel.Invoke();
    // The removal destroys the guard, whose raise finds just FreeB, then adds FreeA and logs
    // "released". The last raise calls FreeB and FreeA.
    EXPECT_EQ(log, (Log{"freeB", "released", "freeB", "freeA"}));
}
