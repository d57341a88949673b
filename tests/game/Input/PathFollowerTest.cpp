// Trails of followers behind a leader: when points are recorded, the gaps of added and removed
// followers, followers laid on the trail through a turn, the trail's length limit, and refused
// additions and removals.
#include "game/Input/PathCreator.h"

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "game/Input/JoystickController.h"
#include "support/TempContent.h"
#include "tests/game/Input/InputTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct PathTest : ::testing::Test {
    std::unique_ptr<Headless> h;
    GameObject* leader = nullptr;
    PathCreator* creator = nullptr;
    JoystickController* joy = nullptr;

    testing_support::TempDir dir; // a project without scenes: nothing loads over the test's objects

    void SetUp() override {
        dir.Write("Project.json", R"({"productName": "Carry Factory", "scenes": []})");
        auto o = input_test::Options(440.f, 0.02f);
        o.contentRoot = dir.Path();
        h = std::make_unique<Headless>(o);
        h->Boot();
        leader = new GameObject("Leader");
        joy = leader->AddComponent<JoystickController>();
        creator = leader->AddComponent<PathCreator>();
        creator->joystickController = Handle<JoystickController>(joy);
        // The reference is set after the component woke, as content would have set it before.
        creator->OnDisable();
        creator->OnEnable();
        h->Step();
    }
    PathFollower* NewFollower(const std::string& name, float length) {
        auto* go = new GameObject(name);
        auto* f = go->AddComponent<PathFollower>();
        f->SetLength(length);
        return f;
    }
    /// Walks the leader in straight steps of `step` units along `dir`, one per physics step.
    void Walk(Vector3 dir, float distance, float step = 0.1f) {
        joy->OnStartMoving().Invoke();
        leader->transform()->SetRotation(Mathf::LookRotation(dir));
        const int n = int(std::lround(distance / step));
        for (int i = 0; i < n; ++i) {
            leader->transform()->SetPosition(leader->transform()->Position() + dir * step);
            h->Step();
        }
    }
};

TEST_F(PathTest, PointsAreRecordedEveryThreeUnitsStraightAndAtEachTurn) {
    ASSERT_EQ(creator->PathPoints().size(), 1u);
    EXPECT_EQ(creator->LastPoint()->position, Vector3(0, 0, -50)) << "the trail starts 50 behind the leader";
    leader->transform()->SetPosition({0, 0, 1});
    h->Step(3);
    EXPECT_EQ(creator->PathPoints().size(), 1u) << "not moving: nothing recorded";
    leader->transform()->SetPosition({0, 0, 0});
    Walk({0, 0, 1}, 9.6f);
    // The first step is 50 from the start point; after it, one point each time the leader is more
    // than 3 away from the last one.
    const auto& pts = creator->PathPoints();
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_NEAR(pts[1]->position.z, 0.1f, 1e-4f);
    for (std::size_t i = 2; i < pts.size(); ++i) {
        EXPECT_GT(pts[i]->distance, 3.f) << i;
        EXPECT_LE(pts[i]->distance, 3.1f + 1e-3f) << i;
        EXPECT_NEAR(pts[i]->position.z - pts[i - 1]->position.z, pts[i]->distance, 1e-4f) << i;
    }
    EXPECT_NEAR(pts[1]->directionToNext.z, 1.f, 1e-5f);
    EXPECT_EQ(pts[1]->next, pts[2].get());
    EXPECT_EQ(pts.back()->next, nullptr);

    // A turn: a point at the first step that is more than 0.25 from the last one with a new heading.
    Walk({1, 0, 0}, 0.3f); // the last point is far behind: the first step records
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_NEAR(pts.back()->position.x, 0.1f, 1e-4f);
    Walk({0, 0, 1}, 0.3f); // 0.22 away after one step, 0.28 after two
    ASSERT_EQ(pts.size(), 7u);
    EXPECT_NEAR(pts.back()->position.x, 0.3f, 1e-4f);
    EXPECT_NEAR(pts.back()->position.z - pts[5]->position.z, 0.2f, 1e-3f);
    EXPECT_NEAR(pts.back()->distance, std::sqrt(0.2f * 0.2f + 0.2f * 0.2f), 1e-3f);

    joy->OnEndMoving().Invoke();
    EXPECT_FALSE(creator->IsMoving());
}

TEST_F(PathTest, AddedFollowersTakeTheirGapsAndRemovalsRespaceTheRest) {
    struct Case {
        const char* name;
        std::vector<float> lengths;
        int removed;
        std::vector<float> before, after;
    };
    const Case cases[] = {
        {"equal lengths, middle removed", {1, 1, 1}, 1, {2.0f, 3.2f, 4.4f}, {2.0f, 3.2f}},
        {"a long one in the middle, last removed", {1, 2, 1}, 2, {2.0f, 4.2f, 5.4f}, {2.0f, 3.2f}},
        {"first removed", {1, 2, 1}, 0, {2.0f, 4.2f, 5.4f}, {2.5f, 4.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PathFollower*> fs;
        std::vector<int> indexEvents;
        for (std::size_t i = 0; i < c.lengths.size(); ++i) {
            fs.push_back(NewFollower(std::string("F").append(std::to_string(i)), c.lengths[i]));
            creator->AddFollower(fs.back());
            EXPECT_EQ(fs.back()->Index(), int(i));
        }
        for (std::size_t i = 0; i < fs.size(); ++i)
            EXPECT_NEAR(fs[i]->DistanceInPath(), c.before[i], 1e-5f) << i;
        for (auto& f : fs)
            f->OnIndexChanged().AddListener(&f, [&](int i) { indexEvents.push_back(i); });
        creator->RemoveFollower(fs[std::size_t(c.removed)]);
        auto rest = creator->Followers();
        ASSERT_EQ(rest.size(), c.after.size());
        for (std::size_t i = 0; i < rest.size(); ++i) {
            EXPECT_NEAR(rest[i]->DistanceInPath(), c.after[i], 1e-5f) << i;
            EXPECT_EQ(rest[i]->Index(), int(i));
        }
        EXPECT_FALSE(indexEvents.empty()) << "re-spacing raises the new index";
        for (auto& f : fs)
            f->OnIndexChanged().RemoveListener(&f);
        for (auto* f : creator->Followers())
            creator->RemoveFollower(f);
    }
}

TEST_F(PathTest, FollowersLieOnTheLeadersTrailThroughATurn) {
    Walk({0, 0, 1}, 10.f);
    Walk({1, 0, 0}, 3.f);
    auto* near = NewFollower("Near", 1.f); // 2.0 behind the leader, on the leg along x
    auto* far = NewFollower("Far", 1.f);   // 3.2 behind, at the corner
    creator->AddFollower(near);
    creator->AddFollower(far);
    // The leader is at (3, 0, 10); the trail runs back to the corner at (0, 0, 10) and down z.
    EXPECT_NEAR(Mathf::Distance(near->transform()->Position(), {1.f, 0.f, 10.f}), 0.f, 0.15f);
    EXPECT_NEAR(Mathf::Distance(far->transform()->Position(), {0.f, 0.f, 9.8f}), 0.f, 0.3f);
    EXPECT_NEAR(near->transform()->Forward().x, 1.f, 0.05f) << "facing the way the leader went there";
    EXPECT_GT(far->transform()->Forward().z, 0.5f) << "turning with the corner it sits on";

    // While the leader walks on, the followers ease after their places on the trail: at 0.1 a step
    // and an easing of 0.4 a step they settle 0.1 x 0.6 / 0.4 = 0.15 behind them.
    Walk({1, 0, 0}, 4.f);
    for (auto [f, slot] : {std::pair{near, 5.f}, std::pair{far, 3.8f}}) {
        EXPECT_NEAR(f->transform()->Position().x, slot - 0.15f, 0.01f) << f->gameObject()->Name();
        EXPECT_NEAR(f->transform()->Position().z, 10.f, 1e-3f) << f->gameObject()->Name();
    }
    // Standing still, they stay.
    joy->OnEndMoving().Invoke();
    const Vector3 still = far->transform()->Position();
    h->Step(10);
    EXPECT_EQ(far->transform()->Position(), still);
}

TEST_F(PathTest, TheTrailIsTrimmedToFiftyUnitsAndAFollowerBeyondItStaysPut) {
    Walk({0, 0, 1}, 80.f, 0.5f);
    float length = 0.f;
    for (std::size_t i = 1; i < creator->PathPoints().size(); ++i)
        length += creator->PathPoints()[i]->distance;
    EXPECT_NEAR(length, creator->TotalPathDistance(), 1e-3f);
    EXPECT_LE(creator->TotalPathDistance(), PathCreator::DistanceLimit + 3.5f);
    EXPECT_GT(creator->TotalPathDistance(), PathCreator::DistanceLimit - 3.5f);

    auto* lost = NewFollower("Lost", 150.f); // its place lies far behind the oldest point
    lost->transform()->SetPosition({7, 7, 7});
    creator->AddFollower(lost);
    EXPECT_EQ(lost->transform()->Position(), Vector3(7, 7, 7));
}

TEST_F(PathTest, DoubleAdditionsAndUnknownRemovalsChangeNothing) {
    auto* a = NewFollower("A", 1.f);
    auto* b = NewFollower("B", 1.f);
    creator->AddFollower(a);
    creator->AddFollower(a);
    EXPECT_EQ(creator->Followers().size(), 1u);
    EXPECT_EQ(a->Index(), 0);
    creator->RemoveFollower(b);
    EXPECT_EQ(creator->Followers().size(), 1u);
    Object::Destroy(a->gameObject());
    h->Step();
    EXPECT_TRUE(creator->Followers().empty()) << "a destroyed follower leaves the chain";
    creator->AddFollower(b);
    EXPECT_EQ(b->Index(), 0);
    EXPECT_NEAR(b->DistanceInPath(), 2.f, 1e-5f);
}

TEST_F(PathTest, VelocityIsReportedPerPhysicsStepWhileSwitchedOn) {
    auto* f = NewFollower("V", 1.f);
    std::vector<Vector3> v;
    f->Velocity().AddListener(this, [&](Vector3 x) { v.push_back(x); });
    f->CalculateVelocity(true);
    f->transform()->SetPosition({0.1f, 0, 0});
    h->Step();
    f->CalculateVelocity(false);
    h->Step(3);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].x, 5.f, 1e-3f) << "0.1 units in one 0.02 s step";
    f->Velocity().RemoveListener(this);
}

} // namespace
