// Engine systems: finding one by type, and which systems each frame hook calls.
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Scheduler.h"
#include "engine/haptics/Haptics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Headless.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

/// What the probe systems saw, written only while a test records (every engine of this test
/// program builds the probes).
struct ProbeRecord {
    bool recording = false;
    std::vector<std::string> lines;
};
ProbeRecord& Probes() {
    static ProbeRecord r;
    return r;
}

/// A class between EngineSystem and the probes: the hook it defines counts for both.
class ProbeSystem : public EngineSystem {
public:
    void OnFixedStep(float) override { Note("FixedStep"); }
    virtual const char* Label() const = 0;

protected:
    void Note(const std::string& what) const {
        if (Probes().recording) Probes().lines.push_back(std::string(Label()) + ":" + what);
    }
};

class LateProbe;

/// Built early; asks for the late probe while being built and while being destroyed.
class EarlyProbe final : public ProbeSystem {
public:
    explicit EarlyProbe(Engine& e);
    ~EarlyProbe() override;
    const char* Label() const override { return "Early"; }
    void OnFrameBegin() override { Note("FrameBegin"); }
    void OnLateUpdate(float) override { Note("LateUpdate"); }

private:
    Engine& _engine;

public:
    bool sawLateWhenBuilt = true;
};

class LateProbe final : public ProbeSystem {
public:
    explicit LateProbe(Engine& e);
    ~LateProbe() override;
    const char* Label() const override { return "Late"; }
    void OnUpdate(float) override { Note("Update"); }
    void OnFrameEnd() override { Note("FrameEnd"); }

private:
    Engine& _engine;

public:
    bool sawEarlyWhenBuilt = false;
};

EarlyProbe::EarlyProbe(Engine& e) : _engine(e), sawLateWhenBuilt(e.GetSystem<LateProbe>() != nullptr) {}
EarlyProbe::~EarlyProbe() { Note(std::string("gone; late probe ") + (_engine.GetSystem<LateProbe>() ? "found" : "gone")); }
LateProbe::LateProbe(Engine& e) : _engine(e), sawEarlyWhenBuilt(e.GetSystem<EarlyProbe>() != nullptr) {}
LateProbe::~LateProbe() { Note(std::string("gone; early probe ") + (_engine.GetSystem<EarlyProbe>() ? "found" : "gone")); }

/// A system type no engine builds.
class NeverBuilt final : public EngineSystem {};

CF_REGISTER_SYSTEM(EarlyProbe, 1);
CF_REGISTER_SYSTEM(LateProbe, 100000);

/// The answer without the engine's remembered lookups: the first system that is a T.
template <class T> T* FirstSystemThatIs(const Engine& e) {
    for (auto& s : e.Systems())
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
}

template <class T> void ExpectLookupMatchesTheSearch(const Engine& e) {
    EXPECT_EQ(e.GetSystem<T>(), FirstSystemThatIs<T>(e)) << typeid(T).name();
}

template <class... T> void ExpectLookupsMatchTheSearch(const Engine& e, const char* when) {
    SCOPED_TRACE(when);
    (ExpectLookupMatchesTheSearch<T>(e), ...);
}

void ExpectEveryLookup(const Engine& e, const char* when) {
    ExpectLookupsMatchTheSearch<AudioSystem, TweenSystem, PhysicsWorld, Scheduler, EventSystem, HapticsSystem,
                                EngineSystem, ProbeSystem, EarlyProbe, LateProbe, NeverBuilt>(e, when);
}

} // namespace

TEST(SystemLookup, EveryTypeFindsTheFirstSystemThatIsOneInEachEngine) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first engine" : "second engine");
        Probes() = {};
        auto h = std::make_unique<Headless>(HeadlessOptions{});
        Engine& e = h->GetEngine();
        ExpectEveryLookup(e, "first lookups");
        ExpectEveryLookup(e, "remembered lookups");
        h->Step(2);
        ExpectEveryLookup(e, "after frames");
        EXPECT_EQ(e.GetSystem<EngineSystem>(), e.Systems().front().get());
        EXPECT_EQ(e.GetSystem<NeverBuilt>(), nullptr);
        EXPECT_EQ(static_cast<ProbeSystem*>(e.GetSystem<EarlyProbe>()), e.GetSystem<ProbeSystem>());

        // A system asking for one that is not built yet gets nothing, and that answer is not kept.
        ASSERT_NE(e.GetSystem<EarlyProbe>(), nullptr);
        EXPECT_FALSE(e.GetSystem<EarlyProbe>()->sawLateWhenBuilt);
        EXPECT_NE(e.GetSystem<LateProbe>(), nullptr);
        EXPECT_TRUE(e.GetSystem<LateProbe>()->sawEarlyWhenBuilt);

        // Systems go in reverse order; each one still finds those built before it, never those gone.
        Probes().recording = true;
        h.reset();
        const std::vector<std::string> expected = {"Late:gone; early probe found", "Early:gone; late probe gone"};
        EXPECT_EQ(Probes().lines, expected);
    }
    Probes() = {};
}

TEST(SystemHooks, EachHookCallsTheSystemsThatDefineItInPriorityOrder) {
    HeadlessOptions o;
    o.frameTime = 0.04f; // two fixed steps of 0.02 s a frame
    Headless h(o);
    h.Step();
    Probes() = {};
    Probes().recording = true;
    h.Step();
    Probes().recording = false;
    const std::vector<std::string> expected = {"Early:FrameBegin", "Early:FixedStep", "Late:FixedStep",
                                               "Early:FixedStep",  "Late:FixedStep",  "Late:Update",
                                               "Early:LateUpdate", "Late:FrameEnd"};
    EXPECT_EQ(Probes().lines, expected);
    Probes() = {};
}
