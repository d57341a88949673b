// Copies cloned from a built original: the same objects and settings as a build from the content,
// references into the copy pointing at the copy's own objects, and the build from the content kept
// for templates a clone cannot copy safely.
#include "engine/content/Prototype.h"
#include "engine/content/Registry.h"
#include "engine/content/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Headless.h"
#include "support/ObjectPath.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using testing_support::TempDir;

namespace {

class CloneProbe : public Component {
public:
    CF_COMPONENT_NAME("CloneProbe")
    int number = 0;
    std::string label;
    Vector3 offset{0.f};
    Handle<GameObject> self;
    Handle<Transform> child;
    Handle<CloneProbe> sibling;
    Handle<GameObject> outside;
    int awakes = 0;

    void Serialize(Fields& f) override {
        f("number", number)("label", label)("offset", offset)("self", self)("child", child)("sibling", sibling)(
            "outside", outside);
    }
    void Awake() override { ++awakes; }
};
CF_REGISTER_CLONEABLE_COMPONENT(CloneProbe);

/// Built from the content only: no clone step.
class UnclonedProbe : public Component {
public:
    CF_COMPONENT_NAME("UnclonedProbe")
    int number = 0;
    void Serialize(Fields& f) override { f("number", number); }
};
CF_REGISTER_COMPONENT(UnclonedProbe);

/// References in a list: a clone could not find them to point them at its own objects.
class ListedRefs : public Component {
public:
    CF_COMPONENT_NAME("ListedRefs")
    std::vector<Handle<GameObject>> refs;
    void Serialize(Fields& f) override { f("refs", refs); }
};
CF_REGISTER_CLONEABLE_COMPONENT(ListedRefs);

/// A reference that may be left out.
class OptionalRef : public Component {
public:
    CF_COMPONENT_NAME("OptionalRef")
    std::optional<Handle<GameObject>> target;
    void Serialize(Fields& f) override { f("target", target); }
};
CF_REGISTER_COMPONENT(OptionalRef);

std::vector<std::string> g_wakes;

/// Notes its wake-up: whether the copy's children are already active (found by an active-only
/// search) and where its object stands at that moment.
class WakeProbe : public Component {
public:
    CF_COMPONENT_NAME("WakeProbe")
    void Awake() override {
        const bool below =
            transform()->ChildCount() > 0 &&
            transform()->GetChild(0)->gameObject()->GetComponentInChildren<WakeProbe>() != nullptr;
        g_wakes.push_back(Name() + ":Awake children=" + (below ? "active" : "not") +
                          " x=" + std::to_string(transform()->Position().x));
    }
    void OnEnable() override { g_wakes.push_back(Name() + ":OnEnable"); }
};
CF_REGISTER_CLONEABLE_COMPONENT(WakeProbe);

const char* kCoin = R"({"name": "Coin", "tag": "Money", "layer": 3, "active": false,
  "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
  "components": [{"type": "CloneProbe", "number": 7, "label": "gold", "offset": [0, 1, 0],
                  "self": {"ref": ""}, "child": {"ref": "Mesh/Tip"}, "sibling": {"ref": "Mesh"},
                  "outside": {"ref": "/Outside"}},
                 {"type": "CloneProbe", "enabled": false, "number": 8}],
  "children": [{"name": "Mesh", "position": [0, 0.5, 0], "active": false,
                "components": [{"type": "CloneProbe", "number": 9, "self": {"ref": "Mesh"}}],
                "children": [{"name": "Tip", "layer": 5}]},
               {"name": "Shadow", "tag": "Shade"}]})";

struct PrototypeFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Headless> runner;
    GameObject* outside = nullptr;

    void SetUp() override {
        dir.Write("Project.json", R"({"productName": "Prototype Test", "scenes": []})");
        dir.Write("Templates/Coin.json", kCoin);
        dir.Write("Templates/ActiveCoin.json", R"({"name": "Coin", "components": [{"type": "CloneProbe"}]})");
        dir.Write("Templates/Mixed.json", R"({"name": "Mixed", "active": false, "children": [
            {"name": "Part", "components": [{"type": "UnclonedProbe", "number": 4}]}]})");
        dir.Write("Templates/Waking.json", R"({"name": "Waking", "position": [1, 0, 0],
            "components": [{"type": "WakeProbe"}, {"type": "CloneProbe", "number": 3, "child": {"ref": "Arm"}}],
            "children": [{"name": "Arm", "components": [{"type": "WakeProbe"}],
                          "children": [{"name": "Hand", "components": [{"type": "WakeProbe"}]}]},
                         {"name": "Idle", "active": false, "components": [{"type": "WakeProbe"}]}]})");
        dir.Write("Templates/MixedActive.json", R"({"name": "Mixed", "children": [
            {"name": "Part", "components": [{"type": "UnclonedProbe", "number": 4}]}]})");
        dir.Write("Templates/Listed.json", R"({"name": "Listed", "active": false,
            "components": [{"type": "ListedRefs", "refs": [{"ref": "Part"}]}], "children": [{"name": "Part"}]})");
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        runner = std::make_unique<Headless>(o);
        runner->Boot();
        outside = new GameObject("Outside");
    }

    static TemplateRef Load(const char* path) {
        auto t = Template::Load(path);
        EXPECT_TRUE(t) << path;
        return t;
    }
};

using PrototypeCopies = PrototypeFixture;

using testing_support::Where;

/// Compares two copies object by object and field by field; references are compared by where
/// they point within their own copy.
void ExpectSameCopy(GameObject* a, GameObject* b, GameObject* rootA, GameObject* rootB, const std::string& at) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Name(), b->Name()) << at;
    EXPECT_EQ(a->Tag(), b->Tag()) << at;
    EXPECT_EQ(a->Layer(), b->Layer()) << at;
    EXPECT_EQ(a->ActiveSelf(), b->ActiveSelf()) << at;
    EXPECT_EQ(a->ActiveInHierarchy(), b->ActiveInHierarchy()) << at;
    EXPECT_EQ(a->GetScene(), b->GetScene()) << at;
    EXPECT_EQ(a->transform()->LocalPosition(), b->transform()->LocalPosition()) << at;
    EXPECT_EQ(a->transform()->LocalRotation(), b->transform()->LocalRotation()) << at;
    EXPECT_EQ(a->transform()->LocalScale(), b->transform()->LocalScale()) << at;
    ASSERT_EQ(a->Components().size(), b->Components().size()) << at;
    for (std::size_t i = 1; i < a->Components().size(); ++i) {
        Component* ca = a->Components()[i].get();
        Component* cb = b->Components()[i].get();
        ASSERT_EQ(ca->TypeName(), cb->TypeName()) << at;
        EXPECT_EQ(ca->Enabled(), cb->Enabled()) << at;
        EXPECT_NE(ca->InstanceId(), cb->InstanceId()) << at;
        if (auto* pa = ComponentAs<CloneProbe>(ca)) {
            auto* pb = ComponentAs<CloneProbe>(cb);
            EXPECT_EQ(pa->number, pb->number) << at;
            EXPECT_EQ(pa->label, pb->label) << at;
            EXPECT_EQ(pa->offset, pb->offset) << at;
            EXPECT_EQ(pa->awakes, pb->awakes) << at;
            EXPECT_EQ(Where(pa->self.Get(), rootA), Where(pb->self.Get(), rootB)) << at;
            EXPECT_EQ(Where(pa->child.Get(), rootA), Where(pb->child.Get(), rootB)) << at;
            EXPECT_EQ(Where(pa->sibling.Get(), rootA), Where(pb->sibling.Get(), rootB)) << at;
            EXPECT_EQ(pa->outside.Get(), pb->outside.Get()) << at;
        }
    }
    ASSERT_EQ(a->transform()->ChildCount(), b->transform()->ChildCount()) << at;
    for (int i = 0; i < a->transform()->ChildCount(); ++i)
        ExpectSameCopy(a->transform()->GetChild(i)->gameObject(), b->transform()->GetChild(i)->gameObject(), rootA,
                       rootB, at + "/" + a->transform()->GetChild(i)->gameObject()->Name());
}

TEST_F(PrototypeCopies, ACloneIsWhatTheContentBuildsAndPointsIntoItself) {
    auto t = Load("Templates/Coin");
    auto proto = Prototype::Build(t);
    ASSERT_TRUE(proto);
    EXPECT_TRUE(proto->Clones()) << proto->WhyNotCloned();

    GameObject* fresh = Instantiate(*t);
    GameObject* clone = proto->Instantiate();
    GameObject* second = proto->Instantiate();
    ExpectSameCopy(fresh, clone, fresh, clone, "Coin");
    ExpectSameCopy(fresh, second, fresh, second, "Coin");

    // By handle: the clone's references name the clone's own objects, never the original or
    // another copy; the reference to a scene object is kept.
    auto* probe = clone->GetComponent<CloneProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->self, Handle<GameObject>(clone));
    EXPECT_EQ(probe->child, Handle<Transform>(clone->transform()->Find("Mesh/Tip")));
    EXPECT_EQ(probe->sibling, Handle<CloneProbe>(clone->transform()->Find("Mesh")->gameObject()->GetComponent<CloneProbe>()));
    EXPECT_EQ(probe->outside, Handle<GameObject>(outside));
    auto* meshProbe = clone->transform()->Find("Mesh")->gameObject()->GetComponent<CloneProbe>();
    EXPECT_EQ(meshProbe->self, Handle<GameObject>(clone->transform()->Find("Mesh")->gameObject()));
    EXPECT_NE(second->GetComponent<CloneProbe>()->self, probe->self);
    EXPECT_EQ(Where(probe->self.Get(), proto->Original()), "outside");

    // The original stays out of every scene; the copies are in the active one.
    EXPECT_EQ(proto->Original()->GetScene(), runner->GetEngine().HoldingScene());
    EXPECT_EQ(clone->GetScene(), runner->GetEngine().ActiveScene());
    for (GameObject* root : runner->GetEngine().AllRoots()) EXPECT_NE(root, proto->Original());

    // Nothing of a copy has woken; activating it wakes it like a copy built from the content,
    // and only the copy.
    EXPECT_EQ(probe->awakes, 0);
    clone->SetActive(true);
    fresh->SetActive(true);
    EXPECT_EQ(probe->awakes, 1);
    EXPECT_EQ(meshProbe->awakes, 0) << "Mesh is inactive itself";
    ExpectSameCopy(fresh, clone, fresh, clone, "Coin, activated");
    EXPECT_EQ(proto->Original()->GetComponent<CloneProbe>()->awakes, 0);

    // Destroying the original's copies leaves the original; destroying the prototype takes it.
    Handle<GameObject> original(proto->Original());
    Object::DestroyImmediate(clone);
    EXPECT_TRUE(original);
    proto.reset();
    EXPECT_FALSE(original);
}

struct FallbackCase {
    const char* path;
    const char* reason;
};

class PrototypeFallback : public PrototypeFixture, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(PrototypeFallback, TemplatesACloneCannotCopyAreBuiltFromTheContent) {
    auto t = Load(GetParam().path);
    auto proto = Prototype::Build(t);
    ASSERT_TRUE(proto);
    EXPECT_FALSE(proto->Clones());
    EXPECT_NE(proto->WhyNotCloned().find(GetParam().reason), std::string::npos) << proto->WhyNotCloned();
    GameObject* fresh = Instantiate(*t);
    GameObject* copy = proto->Instantiate();
    ExpectSameCopy(fresh, copy, fresh, copy, GetParam().path);
    if (auto* listed = copy->GetComponent<ListedRefs>()) {
        ASSERT_EQ(listed->refs.size(), 1u);
        EXPECT_EQ(listed->refs[0], Handle<GameObject>(copy->transform()->Find("Part")->gameObject()));
    }
    if (auto* part = copy->transform()->Find("Part"); part && part->gameObject()->GetComponent<UnclonedProbe>()) {
        EXPECT_EQ(part->gameObject()->GetComponent<UnclonedProbe>()->number, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrototypeFallback,
                         ::testing::Values(FallbackCase{"Templates/Mixed", "UnclonedProbe on \"Mixed/Part\""},
                                           FallbackCase{"Templates/Listed", "in a list"}));

// InstantiateCopy stands in for Instantiate: the same copy, woken in the same order with every
// object of it already active, placed before it wakes; one original kept per template; a template
// a clone cannot copy is built from the content.
TEST_F(PrototypeCopies, ACopyIsMadeAndWokenAsABuildFromTheContent) {
    auto waking = Load("Templates/Waking");
    struct Way {
        const char* name;
        std::function<GameObject*()> make;
    };
    const Way ways[] = {
        {"at the template's place", [&] { return InstantiateCopy(waking); }},
        {"placed",
         [&] {
             return InstantiateCopy(waking, Vector3(5, 0, 0), Mathf::Euler({0, 90, 0}));
         }},
        {"under a parent", [&] { return InstantiateCopy(waking, outside->transform(), false); }},
    };
    const std::function<GameObject*()> built[] = {
        [&] { return Instantiate(*waking); },
        [&] {
            return Instantiate(*waking, Vector3(5, 0, 0), Mathf::Euler({0, 90, 0}));
        },
        [&] { return Instantiate(*waking, outside->transform(), false); },
    };
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(ways[i].name);
        for (int round = 0; round < 2; ++round) {
            g_wakes.clear();
            GameObject* fresh = built[i]();
            const auto expected = g_wakes;
            g_wakes.clear();
            GameObject* copy = ways[i].make();
            EXPECT_EQ(g_wakes, expected) << "round " << round;
            ExpectSameCopy(fresh, copy, fresh, copy, "Waking");
            EXPECT_EQ(fresh->transform()->Position(), copy->transform()->Position());
            EXPECT_EQ(fresh->transform()->Rotation(), copy->transform()->Rotation());
            EXPECT_EQ(copy->GetComponent<CloneProbe>()->child.Get(), copy->transform()->Find("Arm"));
            Object::DestroyImmediate(fresh);
            Object::DestroyImmediate(copy);
        }
    }
    EXPECT_EQ(runner->GetEngine().HoldingScene()->RootObjects().size(), 1u) << "one original for every copy";

    GameObject* mixed = InstantiateCopy(Load("Templates/MixedActive"));
    ASSERT_NE(mixed, nullptr);
    ASSERT_NE(mixed->transform()->Find("Part"), nullptr);
    EXPECT_EQ(mixed->transform()->Find("Part")->gameObject()->GetComponent<UnclonedProbe>()->number, 4);
    EXPECT_TRUE(mixed->ActiveInHierarchy());
    LogCapture log;
    EXPECT_EQ(InstantiateCopy(nullptr), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(PrototypeCopies, AnActiveRootOrBadContentIsRefused) {
    std::string error;
    EXPECT_FALSE(Prototype::Build(Load("Templates/ActiveCoin"), &error));
    EXPECT_NE(error.find("must be inactive"), std::string::npos) << error;
    EXPECT_TRUE(runner->GetEngine().HoldingScene()->RootObjects().empty()) << "the refused build is gone";

    dir.Write("Templates/Broken.json",
              R"({"name": "Broken", "active": false, "components": [{"type": "CloneProbe", "self": {"ref": "Nope"}}]})");
    error.clear();
    EXPECT_FALSE(Prototype::Build(Load("Templates/Broken"), &error));
    EXPECT_NE(error.find("no object at \"Nope\""), std::string::npos) << error;
    EXPECT_TRUE(runner->GetEngine().HoldingScene()->RootObjects().empty());
    EXPECT_FALSE(Prototype::Build(nullptr, &error));
}

} // namespace

// A reference inside an optional field resolves into the field itself, not into the reader's
// temporary (which would be a write to a dead stack slot once the build resolves references).
TEST_F(PrototypeCopies, AnOptionalReferenceResolvesIntoTheField) {
    dir.Write("Templates/Optional.json", R"({"name": "Holder", "components": [
        {"type": "OptionalRef", "target": {"ref": "Part"}}], "children": [{"name": "Part"}]})");
    dir.Write("Templates/Unset.json", R"({"name": "Holder", "components": [
        {"type": "OptionalRef", "target": null}]})");
    GameObject* holder = Instantiate(*Load("Templates/Optional"));
    ASSERT_NE(holder, nullptr);
    auto* ref = holder->GetComponent<OptionalRef>();
    ASSERT_TRUE(ref && ref->target.has_value());
    EXPECT_EQ(Where(ref->target->Get(), holder), "Part");
    GameObject* unset = Instantiate(*Load("Templates/Unset"));
    ASSERT_NE(unset, nullptr);
    EXPECT_FALSE(unset->GetComponent<OptionalRef>()->target.has_value());
}

// The original of InstantiateCopy stands in for a build of its template (CheckBuilds, settings read
// by machines) only once copies of that very template were cloned and only when its content needed
// nothing outside it; the answers are those of a build from the content every time.
TEST_F(PrototypeCopies, TheCopiesOriginalAnswersOnlyForSelfContainedClonedTemplates) {
    dir.Write("Templates/Inner.json", R"({"name": "Inner", "layer": 2,
        "components": [{"type": "CloneProbe", "number": 5, "child": {"ref": "Arm"}}],
        "children": [{"name": "Arm", "position": [0, 1, 0]}]})");
    dir.Write("Templates/Broken.json", R"({"name": "Broken", "components": [{"type": "CloneProbe", "number": "x"}]})");
    struct Case {
        const char* path;
        bool found; // once copied
    };
    const Case cases[] = {
        {"Templates/Inner", true},        // cloned, references inside only
        {"Templates/Coin", false},        // cloned, but names "/Outside"
        {"Templates/ActiveCoin", true},   // cloned, no references at all
        {"Templates/MixedActive", false}, // built from the content: a component has no clone step
        {"Templates/Listed", false},      // built from the content: references in a list
        {"Templates/Broken", false},      // content fails
    };
    // What a build from the content says: the same text in a template the copies never saw.
    auto trial = [](const TemplateRef& t) { return CheckBuilds(Template(t->Path(), t->Data())); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto t = Load(c.path);
        ASSERT_TRUE(t);
        EXPECT_EQ(FindCopyOriginal(*t), nullptr) << "nothing copied yet";
        const std::string before = CheckBuilds(*t);
        EXPECT_EQ(before, trial(t));
        InstantiateCopy(t);
        InstantiateCopy(t);
        const GameObject* original = FindCopyOriginal(*t);
        EXPECT_EQ(original != nullptr, c.found);
        EXPECT_EQ(CheckBuilds(*t), before);
        EXPECT_EQ(CheckBuilds(*t), trial(t));
        EXPECT_EQ(FindCopyOriginal(Template(t->Path(), t->Data())), nullptr) << "another template, same text";
        if (!original) continue;
        // The settings of a fresh inactive build (in the same scene), and never woken.
        Json inactive = t->Data();
        inactive["active"] = false;
        std::vector<ResolvedReference> references;
        std::size_t opaque = 0;
        std::string error;
        GameObject* fresh = detail::InstantiateNoting(Template(t->Path(), inactive), Engine::Get().HoldingScene(),
                                                      references, opaque, error);
        ASSERT_NE(fresh, nullptr) << error;
        auto* root = const_cast<GameObject*>(original);
        ExpectSameCopy(fresh, root, fresh, root, c.path);
        EXPECT_EQ(original->GetComponent<CloneProbe>()->awakes, 0);
        EXPECT_EQ(original->GetScene(), Engine::Get().HoldingScene());
        Object::DestroyImmediate(fresh);
    }
    EXPECT_NE(CheckBuilds(*Load("Templates/Broken")), "");
}
