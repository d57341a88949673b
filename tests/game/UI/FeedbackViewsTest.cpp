// What the level's views show: a machine's icon, production bar and "+amount" at payout, the
// amount collected from the money pile over the player, and the burst when the won door opens.
#include "game/UI/FeedbackViews.h"

#include "engine/content/Resources.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/RenderComponents.h"
#include "game/Pooling/PoolObject.h"
#include "game/Production/Door.h"
#include "game/Production/ItemObject.h"
#include "game/Production/Machine.h"
#include "game/Production/MoneyArea.h"
#include "game/UI/Confetti.h"
#include "game/UI/Helpers/InformationText.h"
#include "tests/game/Production/ProductionTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace engine;
using Kaldor::Helpers::Confetti;
using Kaldor::Helpers::InformationText;
using Kaldor::Helpers::MachineView;
using Kaldor::MachineSystem::Machine;

namespace {

struct FeedbackViewsTest : production_testing::ProductionFixture {
    void SetUp() override {
        ProductionFixture::SetUp();
        UseGameContent();
        Write("Resources/Recipes/Pair.json", R"({"type": "Recipe", "preparationTime": 2,
            "inputs": [{"item": "KaldorBase/Items/Wood", "count": 2}], "outputs": [{"count": 3}]})");
        Start(true);
    }

    /// Texts of the floating labels on screen now.
    static std::vector<std::string> Labels() {
        std::vector<std::string> out;
        for (GameObject* root : Engine::Get().AllRoots())
            for (auto* label : root->GetComponentsInChildren<InformationText>())
                if (label->IsAnimating()) out.push_back(label->infoText.Get()->Text());
        return out;
    }

    void Feed(Machine* m, int price) {
        GameObject* go = Spawn("Templates/Items/Wood");
        auto* item = go->GetComponent<ItemObject>();
        item->SetPrice(price);
        Transform* slot = m->GetLoadPoint(item);
        item->transform()->SetParent(slot, true);
        m->AddItem(item);
    }
};

TEST_F(FeedbackViewsTest, AMachineShowsItsItemFillsItsBarAndLabelsItsPayout) {
    Spawn("Templates/Production/MoneyArea");
    Write("Templates/Rig.json", R"({"name": "Rig", "children": [{"template": "Templates/Production/Machine",
        "name": "M", "overrides": {"": {"Machine": {"machineID": "A", "recipe": "Recipes/Pair"}}}}]})");
    GameObject* rig = Spawn("Templates/Rig");
    ASSERT_NE(rig, nullptr);
    GameObject* go = rig->transform()->Find("M")->gameObject();
    auto* m = go->GetComponent<Machine>();
    auto* view = go->GetComponent<MachineView>();
    ASSERT_NE(view, nullptr);
    runner->Step();

    // The icon is the item's look only: its model's meshes, and no item that could be picked up.
    Transform* icon = view->icon.Get();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->gameObject()->GetComponentsInChildren<MeshRenderer>().empty());
    EXPECT_TRUE(icon->gameObject()->GetComponentsInChildren<ItemObject>().empty());

    std::vector<std::int64_t> paid;
    m->OnPaidOut().AddListener(this, [&](std::int64_t v) { paid.push_back(v); });
    Feed(m, 10);
    Feed(m, 10);
    ASSERT_EQ(m->State(), Machine::MachineState::Working);
    runner->StepSeconds(1.f);
    EXPECT_NEAR(view->Fill(), 0.5f, 0.05f);
    EXPECT_NEAR(view->progressFill.Get()->LocalScale().x, view->Fill(), 1e-6f);
    runner->StepSeconds(1.1f);
    // Three objects of 20 / 3 rounded to 7: the label says what the pile grew by.
    EXPECT_EQ(paid, std::vector<std::int64_t>{21});
    EXPECT_EQ(MoneyArea::Instance()->TotalMoneyPrice(), 21);
    EXPECT_EQ(Labels(), std::vector<std::string>{"+21"});
    EXPECT_EQ(view->Fill(), 0.f) << "idle again";

    // The icon turns about its own up axis as Rotate would turn it, frame after frame and after
    // the rate changes (the turn of a step is kept between frames).
    auto* probe = new GameObject("Probe");
    Transform* turned = probe->transform();
    turned->SetLocalRotation(icon->LocalRotation());
    for (float spin : {40.f, 40.f, 40.f, -25.f, -25.f, 0.f, 40.f}) {
        view->iconSpin = spin;
        runner->Step();
        if (spin != 0.f) turned->Rotate({0.f, spin * Time::DeltaTime(), 0.f});
        const Quaternion got = icon->LocalRotation(), want = turned->LocalRotation();
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(got)), 0) << "spin " << spin;
    }
    EXPECT_GT(Mathf::Angle(icon->LocalRotation(), IdentityRotation()), 1.f);
    Object::DestroyImmediate(probe);
    m->OnPaidOut().RemoveListener(this);
}

TEST_F(FeedbackViewsTest, CollectingThePileLabelsTheAmountOverThePlayer) {
    MoneyArea* area = Spawn("Templates/Production/MoneyArea")->GetComponent<MoneyArea>();
    runner->Step();
    area->AddMoney(4, 1250);
    std::vector<BigInteger> collected;
    area->OnCollected().AddListener(this, [&](const BigInteger& v) { collected.push_back(v); });
    GameObject* walker = MakeWalker({0, 0, 0});
    area->SendMoney(walker->transform());
    EXPECT_EQ(collected, std::vector<BigInteger>{5000});
    EXPECT_EQ(Labels(), std::vector<std::string>{"+5.00K"});
    area->SendMoney(walker->transform());
    EXPECT_EQ(collected.size(), 2u) << "an empty pile is raised too";
    EXPECT_EQ(Labels().size(), 1u) << "but nothing is shown for nothing";
    area->OnCollected().RemoveListener(this);
}

TEST_F(FeedbackViewsTest, TheWonDoorBurstsConfettiFromThePoolAndSaysSo) {
    GameObject* go = Spawn("Templates/Production/Door");
    ASSERT_NE(go, nullptr);
    runner->Step();
    auto* door = go->GetComponent<Door>();
    door->Init(1.f, 1.f);
    door->Activate();
    door->OpenDoor();
    EXPECT_EQ(go->GetComponent<Kaldor::Helpers::LevelCompleteEffect>()->Played(), 1);
    EXPECT_EQ(Labels(), std::vector<std::string>{"Level complete!"});

    std::vector<Confetti*> bursts;
    for (GameObject* root : Engine::Get().AllRoots())
        for (auto* c : root->GetComponentsInChildren<Confetti>())
            bursts.push_back(c);
    ASSERT_EQ(bursts.size(), 3u);
    const float startY = bursts[0]->transform()->Position().y;
    runner->StepSeconds(0.3f);
    Transform* piece = bursts[0]->transform()->GetChild(0);
    EXPECT_GT(piece->Position().y, startY) << "thrown up first";
    runner->StepSeconds(1.f);
    for (Confetti* c : bursts)
        EXPECT_FALSE(c->GetComponent<Kaldor::Pooling::PoolObject>()->InUse())
            << "back in the pool after a second";
}

// The pieces tumble as Transform::Rotate by their spin over the frame time would turn them, at a
// steady frame time (where the frame's turn is kept) and through changes of it.
TEST_F(FeedbackViewsTest, ConfettiPiecesTumbleAsRotateTurnsThem) {
    auto* a = (new GameObject("BurstA"))->AddComponent<Confetti>();
    auto* b = (new GameObject("BurstB"))->AddComponent<Confetti>();
    ASSERT_GT(a->PieceCount(), 0);
    ASSERT_EQ(a->PieceCount(), b->PieceCount());
    b->SetEnabled(false); // the same burst (same seed), turned here instead
    for (int i = 0; i < a->PieceCount(); ++i) {
        ASSERT_EQ(a->PieceSpin(i), b->PieceSpin(i));
        ASSERT_NE(a->PieceSpin(i), Vector3(0.f));
    }
    const float scales[] = {1.f, 1.f, 1.f, 0.5f, 0.5f, 2.f, 0.f, 0.f, 1.f, 1.f};
    int frame = 0;
    for (const float scale : scales) {
        Time::SetTimeScale(scale);
        runner->Step();
        const float dt = Time::DeltaTime();
        ++frame;
        for (int i = 0; i < a->PieceCount(); ++i) {
            Transform* mine = b->transform()->GetChild(i);
            mine->Rotate(b->PieceSpin(i) * dt);
            const Quaternion got = a->transform()->GetChild(i)->LocalRotation();
            const Quaternion want = mine->LocalRotation();
            ASSERT_EQ(std::memcmp(&got, &want, sizeof(got)), 0)
                << "piece " << i << " after frame " << frame << " (time scale " << scale << ")";
        }
    }
    Time::SetTimeScale(1.f);
}

} // namespace
