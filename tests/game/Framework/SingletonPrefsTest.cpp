// Singletons and start-up, and the stored-key scheme.
#include "engine/content/Registry.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/runtime/Headless.h"
#include "engine/scene/SceneManager.h"
#include "game/Framework/MyPrefs.h"
#include "game/Framework/Singleton.h"

#include <gtest/gtest.h>

using namespace engine;
using Wexa::Utilities::MyPrefs;

namespace {

// Counts its wake-ups so a test can see that a second copy wakes before it goes away.
struct Manager : Singleton<Manager> {
    int awakes = 0;
    void Awake() override {
        // The override replaces the base version, so the singleton's own handling has to be called
        // explicitly.
        Singleton<Manager>::Awake();
        ++awakes; // runs on a duplicate too
    }
};
struct Keeper : PersistentSingleton<Keeper> {};
struct Loner : PersistentSingletonNoParent<Loner> {};

// Each test gets its own engine and has to call Boot on it before creating objects.
Headless MakeRunner() {
    HeadlessOptions o;
    o.contentRoot = DefaultContentRoot();
    return Headless(o);
}

TEST(Singletons, SecondCopyDestroysItselfAndFirstStays) {
    auto h = MakeRunner();
    h.Boot();
    auto* a = (new GameObject("A"))->AddComponent<Manager>();
    auto* bObj = new GameObject("B");
    auto* b = bObj->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), a);
    // Already 1 here, so AddComponent runs Awake before it returns.
    EXPECT_EQ(b->awakes, 1);
    // The raw pointer would dangle once the object is gone. The handle can still be asked and then
    // reads as false.
    Handle<GameObject> bh(bObj);
    // The duplicate goes away during the step, not inside AddComponent, which is why b could still
    // be read above.
    h.Step();
    EXPECT_FALSE(bh);
    EXPECT_EQ(Manager::Instance(), a);
    Object::Destroy(a->gameObject());
    h.Step();
    EXPECT_FALSE(Manager::HasInstance()) << "a destroyed instance reads as absent";
    // Once the first instance is gone the place is free, so a new copy is accepted and not treated
    // as a duplicate.
    auto* c = (new GameObject("C"))->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), c);
}

TEST(Singletons, PersistentSurviveLoadsAndNoParentBecomesRoot) {
    auto h = MakeRunner();
    h.Boot();
    auto* parent = new GameObject("Parent");
    parent->transform()->SetPosition({1, 2, 3});
    auto* child = new GameObject("Child");
    child->transform()->SetParent(parent->transform(), false);
    // A local offset of (1, 0, 0) under a parent at (1, 2, 3) puts the child at (2, 2, 3) in the
    // world.
    child->transform()->SetLocalPosition({1, 0, 0});
    // Adding the component detaches the child from its parent at once but keeps its world
    // position.
    auto* loner = child->AddComponent<Loner>();
    EXPECT_EQ(child->transform()->Parent(), nullptr);
    EXPECT_EQ(child->transform()->Position(), Vector3(2, 2, 3));
    auto* keeper = (new GameObject("Keeper"))->AddComponent<Keeper>();
    // The instances must be the same objects after the load, not new ones under the same type.
    SceneManager::LoadScene(1);
    h.Step(2);
    EXPECT_EQ(Loner::Instance(), loner);
    EXPECT_EQ(Keeper::Instance(), keeper);
    auto* dupe = new GameObject("Keeper2");
    dupe->AddComponent<Keeper>();
    h.Step();
    EXPECT_EQ(Keeper::Instance(), keeper);
    // Surviving scene loads does not extend past Quit: both instances must read as absent
    // afterwards.
    h.Quit();
    EXPECT_FALSE(Keeper::HasInstance());
    EXPECT_FALSE(Loner::HasInstance());
}

TEST(MyPrefsKeys, SchemeAndEncodings) {
    auto h = MakeRunner();
    h.Boot();
    // A stored key is the product name without its spaces, then "Kaldor", then the key.
    EXPECT_EQ(MyPrefs::GetKey("Level"), "CarryFactoryKaldorLevel");
    h.GetEngine().App().productName = "Carry  Fac tory";
    EXPECT_EQ(MyPrefs::GetKey("Level"), "CarryFactoryKaldorLevel") << "only spaces are removed";
    h.GetEngine().App().productName = " Carry Factory ";
    EXPECT_EQ(MyPrefs::GetKey("Level"), "CarryFactoryKaldorLevel") << "at either end too";
    // A tab is not a space, so it stays in the stored key.
    h.GetEngine().App().productName = "Carry\tFactory";
    EXPECT_EQ(MyPrefs::GetKey("Level"), "Carry\tFactoryKaldorLevel");
    h.GetEngine().App().productName = "Carry Factory";

    MyPrefs::SetBool("Flag", true);
    EXPECT_EQ(MyPrefs::GetInt("Flag"), 1);
    // A bool is stored as an int and 2 does not read as true. The default of true is not used
    // either, because the key exists.
    MyPrefs::SetInt("Flag", 2);
    EXPECT_FALSE(MyPrefs::GetBool("Flag", true));
    EXPECT_TRUE(MyPrefs::GetBool("Missing", true));
    EXPECT_FALSE(MyPrefs::GetBool("Missing", false));

    // A vector is stored as separate entries with the suffixes X, Y and Z, and nothing is written
    // under the bare key.
    MyPrefs::SetVector3("Pos", {1, 2, 3});
    EXPECT_TRUE(PlayerPrefs::HasKey("CarryFactoryKaldorPosX"));
    EXPECT_TRUE(PlayerPrefs::HasKey("CarryFactoryKaldorPosZ"));
    EXPECT_FALSE(PlayerPrefs::HasKey("CarryFactoryKaldorPos"));
    EXPECT_EQ(MyPrefs::GetVector3("Pos"), Vector3(1, 2, 3));
    EXPECT_EQ(MyPrefs::GetVector3("Never"), Vector3(0, 0, 0));
}

// Every accessor reads and writes under the stored key, whatever the length of the key and the
// spaces in the product name.
TEST(MyPrefsKeys, EveryAccessorUsesTheStoredKey) {
    auto h = MakeRunner();
    h.Boot();
    const std::string longKey = std::string(200, 'k') + "Tail";
    struct Case {
        std::string product;
        std::string key;
        std::string stored;
    };
    // Covers an empty key, a key with spaces of its own, which are kept, a key of 204 characters,
    // and a product name that shrinks from 121 characters to "X".
    const Case cases[] = {
        {"Carry Factory", "Level", "CarryFactoryKaldorLevel"},
        {"Carry Factory", "", "CarryFactoryKaldor"},
        {"Carry Factory", "3GlassAreaGlass1(0.0, 1.0, 0.0)",
         "CarryFactoryKaldor3GlassAreaGlass1(0.0, 1.0, 0.0)"},
        {" Carry  Fac tory ", "Level", "CarryFactoryKaldorLevel"},
        {"Carry Factory", longKey, "CarryFactoryKaldor" + longKey},
        {std::string(120, ' ') + "X", "Level", "XKaldorLevel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        h.GetEngine().App().productName = c.product;
        EXPECT_EQ(MyPrefs::GetKey(c.key), c.stored);

        // Writes through one interface and reads through the other, then the reverse. The values
        // differ, 41 and 42, so a stale or misplaced entry would show.
        MyPrefs::SetInt(c.key, 41);
        EXPECT_EQ(PlayerPrefs::GetInt(c.stored), 41);
        PlayerPrefs::SetInt(c.stored, 42);
        EXPECT_EQ(MyPrefs::GetInt(c.key), 42);
        MyPrefs::SetBool(c.key, true);
        EXPECT_EQ(PlayerPrefs::GetInt(c.stored), 1);
        EXPECT_TRUE(MyPrefs::GetBool(c.key));
        MyPrefs::SetFloat(c.key, 1.5f);
        EXPECT_EQ(PlayerPrefs::GetFloat(c.stored), 1.5f);
        PlayerPrefs::SetFloat(c.stored, 2.5f);
        EXPECT_EQ(MyPrefs::GetFloat(c.key), 2.5f);
        MyPrefs::SetString(c.key, "text");
        EXPECT_EQ(PlayerPrefs::GetString(c.stored), "text");
        PlayerPrefs::SetString(c.stored, "other");
        EXPECT_EQ(MyPrefs::GetString(c.key, "default"), "other");
        // A neighbouring key that was not written gives the default, so the lookup needs the whole
        // key and not just its beginning.
        EXPECT_EQ(MyPrefs::GetString(c.key + "Missing", "default"), "default");

        MyPrefs::SetVector3(c.key, {1, 2, 3});
        EXPECT_EQ(PlayerPrefs::GetFloat(c.stored + "X"), 1.f);
        EXPECT_EQ(PlayerPrefs::GetFloat(c.stored + "Y"), 2.f);
        EXPECT_EQ(PlayerPrefs::GetFloat(c.stored + "Z"), 3.f);
        // Changing Y alone must turn (1, 2, 3) into (1, 5, 3), which shows that each component is
        // read from its own entry.
        PlayerPrefs::SetFloat(c.stored + "Y", 5.f);
        EXPECT_EQ(MyPrefs::GetVector3(c.key), Vector3(1, 5, 3));
    }
    h.GetEngine().App().productName = "Carry Factory";
}

TEST(MyPrefsKeys, ALevelsKeysGoWithoutTouchingOtherLevelsOrGlobalKeys) {
    auto h = MakeRunner();
    h.Boot();
    for (const char* key :
         {"1MetalAreaMetal1(0.0, 0.0, 0.0)", "1_Wood_Wood", "1collectedItems", "1", "10collectedItems",
          "12_Wood_Wood", "2collectedItems", "Level", "PlayerStack1", "TotalMoney"})
        MyPrefs::SetInt(key, 1);
    // Level 1 owns the four keys that begin with 1 and have no further digit after it, including
    // the bare "1". "10collectedItems" and "12_Wood_Wood" belong to other levels, and in
    // "PlayerStack1" the digit is not at the start.
    EXPECT_EQ(MyPrefs::DeleteLevelKeys(1), 4);
    struct Case {
        const char* key;
        bool kept;
    };
    for (const Case& c : std::initializer_list<Case>{{"1MetalAreaMetal1(0.0, 0.0, 0.0)", false},
                                                     {"1_Wood_Wood", false},
                                                     {"1collectedItems", false},
                                                     {"1", false},
                                                     {"10collectedItems", true},
                                                     {"12_Wood_Wood", true},
                                                     {"2collectedItems", true},
                                                     {"Level", true},
                                                     {"PlayerStack1", true},
                                                     {"TotalMoney", true}})
        EXPECT_EQ(PlayerPrefs::HasKey(MyPrefs::GetKey(c.key)), c.kept) << c.key;
    EXPECT_EQ(MyPrefs::DeleteLevelKeys(0), 0) << "there is no level 0";
}

} // namespace
