// The copies the game's pools hand out are cloned from an original: for every pooled template we
// ship, a clone equals a copy built from the content, field by field, and its references point
// into the clone itself.
#include "engine/content/Prototype.h"
#include "engine/content/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Headless.h"
#include "game/Pooling/PoolParticle.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Production/Item.h"
#include "game/Production/ItemManager.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Money.h"
#include "game/Production/MoneyObject.h"
#include "game/Stacking/StackContainer.h"
#include "game/Stacking/StackObject.h"
#include "game/Stacking/StackPoint.h"
#include "game/UI/Confetti.h"
#include "game/UI/Helpers/InformationText.h"
#include "support/ObjectPath.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace engine;
using namespace Kaldor::Pooling;

namespace {

using testing_support::Where;

/// Compares the settings of two components of one type; `in` turns a reference into where it
/// points within its own copy, which must be inside that copy when it is set.
struct Sides {
    // The casts in A and B rely on a and b being of one component type, which ExpectSame asserts
    // before it builds a Sides.
    const Component* a;
    const Component* b;
    // The roots are the tops of the two copies, not the objects that hold a and b. They stay the
    // same through the whole walk, so a reference from a deep child to its parent still counts as
    // inside.
    const GameObject* rootA;
    const GameObject* rootB;
    // The result of ComponentAs is dereferenced at once, so an entry in the table may only ask for
    // the type its key names.
    template <class T> const T& A() const { return *ComponentAs<T>(a); }
    template <class T> const T& B() const { return *ComponentAs<T>(b); }
    template <class H> void Ref(const H& ha, const H& hb, const char* field) const {
        // The two copies hold different objects, so their addresses can never match. Where gives
        // the place of each target relative to its own root, and those places can be compared.
        const std::string wa = Where(ha.Get(), rootA), wb = Where(hb.Get(), rootB);
        EXPECT_EQ(wa, wb) << field;
        // Needed besides the equality above: if both references left their copies, both places
        // would read "outside" and compare equal.
        EXPECT_NE(wb, "outside") << field << " points out of its own copy";
    }
};

// Every component type in the shipped pooled templates, with what its content sets. A type
// missing here fails the test, so a new one gets its comparison.
const std::map<std::string, std::function<void(const Sides&)>, std::less<>>& Comparisons() {
    // Built on the first call and shared by later ones. ExpectSame calls Comparisons() once for
    // find and again for end, and the two iterators can only be compared because both calls return
    // the same map.
    static const std::map<std::string, std::function<void(const Sides&)>, std::less<>> table = {
        {"PoolObject",
         [](const Sides& s) {
             EXPECT_EQ(s.A<PoolObject>().custom, s.B<PoolObject>().custom);
             EXPECT_EQ(s.A<PoolObject>().poolTag, s.B<PoolObject>().poolTag);
             EXPECT_EQ(s.A<PoolObject>().InUse(), s.B<PoolObject>().InUse());
         }},
        {"ItemObject",
         [](const Sides& s) {
             // Compared directly, not through Ref, which would demand that the item lie inside the
             // copy.
             EXPECT_EQ(s.A<ItemObject>().item, s.B<ItemObject>().item);
             EXPECT_EQ(s.A<ItemObject>().Price(), s.B<ItemObject>().Price());
             s.Ref(s.A<ItemObject>().col, s.B<ItemObject>().col, "col");
         }},
        {"MoneyObject",
         [](const Sides& s) {
             s.Ref(s.A<MoneyObject>().itemObject, s.B<MoneyObject>().itemObject, "itemObject");
             EXPECT_EQ(s.A<MoneyObject>().Price(), s.B<MoneyObject>().Price());
             EXPECT_EQ(s.A<MoneyObject>().IsFlying(), s.B<MoneyObject>().IsFlying());
         }},
        {"Money",
         [](const Sides& s) {
             s.Ref(s.A<Money>().meshTransform, s.B<Money>().meshTransform, "meshTransform");
         }},
        {"MeshRenderer",
         [](const Sides& s) {
             const auto &a = s.A<MeshRenderer>(), &b = s.B<MeshRenderer>();
             EXPECT_EQ(a.mesh, b.mesh);
             EXPECT_EQ(a.size, b.size);
             EXPECT_EQ(a.center, b.center);
             EXPECT_EQ(a.segments, b.segments);
             EXPECT_EQ(a.color, b.color);
             EXPECT_EQ(a.castShadow, b.castShadow);
             EXPECT_EQ(a.receiveShadow, b.receiveShadow);
         }},
        {"TextMesh",
         [](const Sides& s) {
             const auto &a = s.A<TextMesh>(), &b = s.B<TextMesh>();
             EXPECT_EQ(a.text, b.text);
             EXPECT_EQ(a.color, b.color);
             EXPECT_EQ(a.fontSize, b.fontSize);
             EXPECT_EQ(a.characterSize, b.characterSize);
             EXPECT_EQ(a.lineSpacing, b.lineSpacing);
             EXPECT_EQ(a.anchor, b.anchor);
             EXPECT_EQ(a.alignment, b.alignment);
             EXPECT_EQ(a.faceCamera, b.faceCamera);
             EXPECT_EQ(a.sortingOrder, b.sortingOrder);
             EXPECT_EQ(a.outline, b.outline);
         }},
        {"InformationText",
         [](const Sides& s) {
             using Kaldor::Helpers::InformationText;
             s.Ref(s.A<InformationText>().pivot, s.B<InformationText>().pivot, "pivot");
             s.Ref(s.A<InformationText>().infoText, s.B<InformationText>().infoText, "infoText");
             // State from running is compared along with the content, so a clone that took over an
             // animation in progress would differ from a fresh build.
             EXPECT_EQ(s.A<InformationText>().IsAnimating(), s.B<InformationText>().IsAnimating());
         }},
        {"PoolParticle",
         [](const Sides& s) {
             s.Ref(s.A<PoolParticle>().particle, s.B<PoolParticle>().particle, "particle");
             // A play count carried over from the original would show here, as the freshly built
             // copy has not been handed out.
             EXPECT_EQ(s.A<PoolParticle>().PlayCount(), s.B<PoolParticle>().PlayCount());
         }},
        {"Confetti",
         [](const Sides& s) {
             using Kaldor::Helpers::Confetti;
             const auto &a = s.A<Confetti>(), &b = s.B<Confetti>();
             EXPECT_EQ(a.pieces, b.pieces);
             EXPECT_EQ(a.speed, b.speed);
             EXPECT_EQ(a.gravity, b.gravity);
             EXPECT_EQ(a.lifeTime, b.lifeTime);
             EXPECT_EQ(a.pieceSize, b.pieceSize);
             EXPECT_EQ(a.colors, b.colors);
             EXPECT_EQ(a.seed, b.seed);
             EXPECT_EQ(a.PieceCount(), b.PieceCount());
         }},
        {"StackPoint",
         [](const Sides& s) {
             using Kaldor::Stacking::StackPoint;
             EXPECT_EQ(s.A<StackPoint>().StackIndex(), s.B<StackPoint>().StackIndex());
             EXPECT_EQ(s.A<StackPoint>().Size(), s.B<StackPoint>().Size());
         }},
        {"StackObject",
         [](const Sides& s) {
             using Kaldor::Stacking::StackObject;
             const auto &a = s.A<StackObject>(), &b = s.B<StackObject>();
             EXPECT_EQ(a.stackScale, b.stackScale);
             EXPECT_EQ(a.stackKey, b.stackKey);
             EXPECT_EQ(a.defaultScale, b.defaultScale);
             EXPECT_EQ(a.bounds.center, b.bounds.center);
             EXPECT_EQ(a.bounds.extents, b.bounds.extents);
         }},
        {"BoxCollider",
         [](const Sides& s) {
             const auto &a = s.A<BoxCollider>(), &b = s.B<BoxCollider>();
             EXPECT_EQ(a.Center(), b.Center());
             EXPECT_EQ(a.Size(), b.Size());
             EXPECT_EQ(a.IsTrigger(), b.IsTrigger());
             // These bounds depend on where the objects stand, so a caller has to place both
             // copies alike before comparing. The item test puts both at (3, 0, 1) and steps a
             // frame first.
             EXPECT_EQ(a.bounds().center, b.bounds().center) << "both in the physics world, at one place";
             EXPECT_EQ(a.bounds().extents, b.bounds().extents);
         }},
        {"StackContainer",
         [](const Sides& s) {
             using Kaldor::Stacking::StackContainer;
             // Each side is checked against null instead of against the other: two containers
             // holding the same object would compare equal, yet the copies would then share it.
             EXPECT_EQ(s.A<StackContainer>().StackObject(), nullptr);
             EXPECT_EQ(s.B<StackContainer>().StackObject(), nullptr);
             EXPECT_EQ(s.A<StackContainer>().IsLoading(), s.B<StackContainer>().IsLoading());
         }},
    };
    return table;
}

// Compares one object of each copy, then its components, then its children by recursion. `at` is
// the path used in messages. A failed ASSERT leaves only the current call, so the callers above it
// go on with the next sibling.
void ExpectSame(GameObject* a, GameObject* b, GameObject* rootA, GameObject* rootB, const std::string& at) {
    ASSERT_NE(a, nullptr) << at;
    ASSERT_NE(b, nullptr) << at;
    EXPECT_EQ(a->Name(), b->Name()) << at;
    EXPECT_EQ(a->Tag(), b->Tag()) << at;
    EXPECT_EQ(a->Layer(), b->Layer()) << at;
    EXPECT_EQ(a->ActiveSelf(), b->ActiveSelf()) << at;
    EXPECT_EQ(a->transform()->LocalPosition(), b->transform()->LocalPosition()) << at;
    EXPECT_EQ(a->transform()->LocalRotation(), b->transform()->LocalRotation()) << at;
    EXPECT_EQ(a->transform()->LocalScale(), b->transform()->LocalScale()) << at;
    // The loop below indexes b's components by a's count, so differing sizes have to stop the
    // comparison here.
    ASSERT_EQ(a->Components().size(), b->Components().size()) << at;
    // The loop starts at 1, so the component at index 0 never reaches the table. The transform is
    // covered by the three local values compared above.
    for (std::size_t i = 1; i < a->Components().size(); ++i) {
        const Component* ca = a->Components()[i].get();
        const Component* cb = b->Components()[i].get();
        const std::string type(ca->TypeName());
        // Stops on a mismatch because the comparison picked by this name casts both components to
        // the same type.
        ASSERT_EQ(type, cb->TypeName()) << at;
        EXPECT_EQ(ca->DynamicTypeId(), cb->DynamicTypeId()) << at;
        EXPECT_EQ(ca->Enabled(), cb->Enabled()) << at << " " << type;
        EXPECT_EQ(ca->PhaseMask(), cb->PhaseMask()) << at << " " << type;
        auto compare = Comparisons().find(type);
        // An assertion and not an expectation, since the call below would otherwise go through the
        // end iterator.
        ASSERT_NE(compare, Comparisons().end()) << at << ": no comparison for " << type << " yet";
        SCOPED_TRACE(at + " " + type);
        compare->second(Sides{ca, cb, rootA, rootB});
    }
    // As with the components, the counts have to agree before b's children are fetched by a's
    // indices.
    ASSERT_EQ(a->transform()->ChildCount(), b->transform()->ChildCount()) << at;
    for (int i = 0; i < a->transform()->ChildCount(); ++i) {
        GameObject* childA = a->transform()->GetChild(i)->gameObject();
        // The roots are passed on unchanged while the path grows: the child "Effect" of an object
        // at "Spark" is reported as "Spark/Effect".
        ExpectSame(childA, b->transform()->GetChild(i)->gameObject(), rootA, rootB, at + "/" + childA->Name());
    }
}

// The items a level lays out at every load (machine inputs, spawned floor items, a restored stack)
// are copies cloned from a kept original: each shipped item's copy equals a build of its template.
TEST(ItemCopies, EveryShippedItemCopiesToWhatItsContentBuilds) {
    HeadlessOptions o;
    o.contentRoot = DefaultContentRoot();
    Headless h(o);
    // Capturing starts before Boot, so errors logged while booting and loading the scene count in
    // the check at the end.
    LogCapture log;
    h.Boot();
    h.LoadScene("Game");
    const auto* items = ItemManager::Instance();
    ASSERT_NE(items, nullptr);
    // With an empty list the loop would compare nothing and the test would still pass.
    ASSERT_FALSE(items->items.empty());
    for (const auto& item : items->items) {
        ASSERT_TRUE(item && item->TemplateObject());
        const TemplateRef& t = item->TemplateObject();
        SCOPED_TRACE(t->Path());
        // The second round asks for a copy after the first one has been made and destroyed, which
        // would reveal a first copy that altered the original.
        for (int copyNumber = 0; copyNumber < 2; ++copyNumber) {
            // Both get the same position and rotation because ExpectSame compares the local
            // placement and, for box colliders, the bounds.
            GameObject* built = Instantiate(*t, Vector3(3, 0, 1), IdentityRotation());
            GameObject* copy = InstantiateCopy(t, Vector3(3, 0, 1), IdentityRotation());
            ASSERT_NE(built, nullptr);
            ASSERT_NE(copy, nullptr);
            h.Step(); // into the physics world, both
            ExpectSame(built, copy, built, copy, t->RootName());
            // ExpectSame only proves that the active flags agree. Two inactive copies would pass
            // it, so activity is checked on its own.
            EXPECT_TRUE(copy->ActiveInHierarchy());
            EXPECT_EQ(copy->GetComponent<ItemObject>()->Item(), built->GetComponent<ItemObject>()->Item());
            // Both go before the next round, so at most one pair at a time occupies this spot.
            Object::DestroyImmediate(built);
            Object::DestroyImmediate(copy);
        }
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
}

// Takes the first queued clone of every stack and compares it with an instance of the prototype's
// template, then lends one pickup to see a clone work at run time.
TEST(PoolClones, EveryShippedPooledTemplateClonesToWhatItsContentBuilds) {
    HeadlessOptions o;
    o.contentRoot = DefaultContentRoot();
    Headless h(o);
    LogCapture log;
    h.Boot();
    h.LoadScene("Game");
    // Pooled copies belong to the scene they were made in. Rebuilding after the load puts the
    // queued clones into "Game", which the GetScene check below expects.
    PoolingSystem::ResetPools();
    ASSERT_FALSE(PoolingSystem::PoolDictionary().empty());
    for (auto& [tag, pool] : PoolingSystem::PoolDictionary()) {
        for (auto& stack : pool->PoolStacks()) {
            SCOPED_TRACE(tag);
            const auto& prototype = stack->Prototype();
            ASSERT_TRUE(prototype);
            // On failure the prototype's own reason is printed, which tells what in the template
            // stands in the way of cloning.
            EXPECT_TRUE(prototype->Clones()) << tag << ": " << prototype->WhyNotCloned();

            // The pool's own copy (a clone, then renamed and tied to its stack) against a copy of the
            // same inactive template built from the content.
            auto queued = stack->QueuedObjects();
            // front() and back() below need at least one entry.
            ASSERT_FALSE(queued.empty());
            GameObject* clone = queued.front()->gameObject();
            GameObject* built = Instantiate(*prototype->Template());
            ASSERT_NE(built, nullptr);
            // A pooled copy is named by its template's root, a slash, the pool tag and a running
            // number: a root "Gem" in a pool "Ordered" gives "Gem/Ordered_0".
            EXPECT_EQ(clone->Name(), stack->TemplateObject()->RootName() + "/" + tag + "_0");
            // The pool renames its copies and Instantiate does not, so without this the first name
            // check in ExpectSame would fail.
            built->SetName(clone->Name());
            EXPECT_EQ(clone->GetScene(), h.GetEngine().ActiveScene());
            ExpectSame(built, clone, built, clone, tag);

            // Two clones share nothing they could write to.
            GameObject* other = queued.back()->gameObject();
            // Front and back differ only when the stack holds two copies or more, so a shipped
            // pool with a startCapacity of 1 would fail here.
            EXPECT_NE(other, clone);
            // Seen from the first clone, the other's PoolObject has to lie outside, so it is no
            // part of the first clone's hierarchy.
            EXPECT_EQ(Where(other->GetComponent<PoolObject>(), clone), "outside");
        }
    }

    // A clone handed out plays like any copy: the money pickup flies home and comes back.
    PoolObject* money = PoolingSystem::GetPoolObject("MoneyObject", Vector3(0, 1, 0), true);
    ASSERT_NE(money, nullptr);
    auto* coin = money->gameObject()->GetComponent<MoneyObject>();
    ASSERT_NE(coin, nullptr);
    // The pickup's reference has to lead to the ItemObject on this very clone, not to the one on
    // the original.
    EXPECT_EQ(coin->ItemObj(), money->gameObject()->GetComponent<ItemObject>());
    auto* home = new GameObject("Home");
    coin->SendMoney(home->transform());
    EXPECT_TRUE(coin->IsFlying());
    // Sixty frames are enough for the flight and for the return to the pool, both of which are
    // checked next.
    h.Step(60);
    EXPECT_FALSE(coin->IsFlying());
    EXPECT_FALSE(money->gameObject()->ActiveSelf()) << "back in its pool";
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
}

} // namespace
