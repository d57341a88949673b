// Component lookups by type: base classes, interfaces held at an offset inside the object,
// final classes, and the same answers on every later lookup (when they come from the table).
#include "engine/core/GameObject.h"
#include "engine/runtime/Headless.h"
#include "support/EngineOnTempDir.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Shape : Component {
    int sides = 0;
};
struct Square final : Shape {
    CF_COMPONENT_NAME("Square")
};
// An interface that is not the first base, so it sits at an offset inside the object.
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {1, 2, 3};
};
struct Named {
    virtual ~Named() = default;
    virtual std::string Label() const = 0;
};
struct Badge final : Shape, Padding, Named {
    CF_COMPONENT_NAME("Badge")
    std::string Label() const override { return "badge " + Name(); }
};
struct Plain final : Component {
    CF_COMPONENT_NAME("Plain")
};

struct ComponentLookup : testing_support::EngineOnTempDir {};

TEST_F(ComponentLookup, AnswersAsDynamicCastDoesAndKeepsAnswering) {
    auto* go = new GameObject("Thing");
    auto* plain = go->AddComponent<Plain>();
    auto* badge = go->AddComponent<Badge>();
    auto* square = go->AddComponent<Square>();
    for (int round = 0; round < 3; ++round) { // the first round fills the table, the others read it
        SCOPED_TRACE(round);
        EXPECT_EQ(go->GetComponent<Plain>(), plain);
        EXPECT_EQ(go->GetComponent<Shape>(), badge) << "the first component that is a Shape";
        EXPECT_EQ(go->GetComponent<Square>(), square);
        EXPECT_EQ(go->GetComponent<Transform>(), go->transform());
        Named* named = go->GetComponent<Named>();
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named, dynamic_cast<Named*>(static_cast<Component*>(badge))) << "adjusted to the interface";
        EXPECT_EQ(named->Label(), "badge Thing");
        EXPECT_EQ(go->GetComponents<Shape>().size(), 2u);
        for (auto& c : go->Components()) {
            Component* comp = c.get();
            EXPECT_EQ(ComponentAs<Padding>(comp), dynamic_cast<Padding*>(comp)) << comp->TypeName();
            EXPECT_EQ(ComponentAs<Shape>(comp), dynamic_cast<Shape*>(comp)) << comp->TypeName();
            EXPECT_EQ(ComponentAs<Square>(comp), dynamic_cast<Square*>(comp)) << comp->TypeName();
        }
    }
    EXPECT_EQ(go->GetComponent<Padding>()->pad[2], 3.0);
    Object::Destroy(square);
    EXPECT_EQ(go->GetComponent<Square>(), nullptr) << "a component on its way out is not found";
    h->Step();
    EXPECT_EQ(go->GetComponents<Shape>().size(), 1u);
}

TEST_F(ComponentLookup, EachTypeHasOneNumber) {
    EXPECT_EQ(TypeIdOf<Badge>(), TypeIdOf<const Badge>());
    EXPECT_NE(TypeIdOf<Badge>(), TypeIdOf<Square>());
    auto* go = new GameObject("Thing");
    Component* badge = go->AddComponent<Badge>();
    EXPECT_EQ(badge->DynamicTypeId(), TypeIdOf<Badge>());
    EXPECT_EQ(go->transform()->DynamicTypeId(), TypeIdOf<Transform>());
}

} // namespace
