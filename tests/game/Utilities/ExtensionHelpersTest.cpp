// Vector, quaternion, colour, string, rigid-body, layer-mask and MyUtils helpers.
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Headless.h"
#include "game/Utilities/ColorExtensions.h"
#include "game/Utilities/LayerMaskExtensions.h"
#include "game/Utilities/MyUtils.h"
#include "game/Utilities/QuaternionExtensions.h"
#include "game/Utilities/RigidbodyExtensions.h"
#include "game/Utilities/StringExtensions.h"
#include "game/Utilities/VectorExtensions.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using namespace Kaldor::Extensions;
using Wexa::Utilities::MyUtils;
using Wexa::Utilities::ScreenPoint;

namespace {

// Checks small math, text, velocity and layer-mask helpers against values worked out by hand, then
// the ones that need a running engine. NamedLayers writes a project file with three layer names
// and boots an engine on it. ScreenGround extends that with a floor and a camera looking down, and
// its tests step the engine after each camera move before casting rays. Where a helper reports bad
// input, a LogCapture opened before the call collects the messages so they can be counted.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---- vectors --------------------------------------------------------------------------

TEST(VectorExtensions, ComponentEditsAndConversions) {
    EXPECT_EQ(Vector2Extensions::ToVector3({1, 2}), Vector3(1, 2, 0));
    EXPECT_EQ(Vector2Extensions::ToVector3({1, 2}, 5), Vector3(1, 2, 5));
    EXPECT_EQ(Vector2Extensions::SetY({1, 2}, 7), Vector2(1, 7));
    EXPECT_EQ(Vector2Extensions::AddX({1, 2}, 0.5f), Vector2(1.5f, 2));
    EXPECT_EQ(Vector3Extensions::SetZ({1, 2, 3}, 9), Vector3(1, 2, 9));
    EXPECT_EQ(Vector3Extensions::AddY({1, 2, 3}, -2), Vector3(1, 0, 3));
    // Flat clears y, the height, while ToVector2 below drops z and keeps y.
    EXPECT_EQ(Vector3Extensions::Flat({1, 2, 3}), Vector3(1, 0, 3));
    EXPECT_EQ(Vector3Extensions::ToVector2({1, 2, 3}), Vector2(1, 2));
}

TEST(VectorExtensions, ToVector3IntTruncatesTowardZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Vector3Extensions::ToVector3Int({1.9f, -1.9f, 0.5f}), Vector3Int(1, -1, 0));
    // NaN becomes 0 and values beyond the int range stop at its ends. A bare cast of any of these
    // three floats would be undefined behaviour in C++, so they have to be handled before the
    // conversion.
    EXPECT_EQ(Vector3Extensions::ToVector3Int({nan, 3e9f, -3e9f}),
              Vector3Int(0, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()));
}

TEST(VectorExtensions, NearestPoints) {
    // The axis is normalised first: (3,4,2) dot (0,0,1) is 2, giving (0,0,2). With the flag set in
    // the next call that step is skipped, so the dot with (0,0,2) is 4, and 4 times the axis gives
    // z = 8.
    ExpectNear(Vector3Extensions::NearestPointOnAxis({0, 0, 5}, {3, 4, 2}), {0, 0, 2});
    // Already normalised axes are used as they are (a longer one scales the result).
    ExpectNear(Vector3Extensions::NearestPointOnAxis({0, 0, 2}, {3, 4, 2}, true), {0, 0, 8});
    // The arguments are direction, point, then a point on the line. The offset from (0,1,0) to
    // (5,3,0) is (5,2,0); its part along x is 5, so the answer is (5,1,0). The next call uses a
    // direction of length 4 and must agree, which shows that the direction is normalised.
    ExpectNear(Vector3Extensions::NearestPointOnLine({1, 0, 0}, {5, 3, 0}, {0, 1, 0}), {5, 1, 0});
    ExpectNear(Vector3Extensions::NearestPointOnLine({4, 0, 0}, {5, 3, 0}, {0, 1, 0}), {5, 1, 0});
}

TEST(VectorExtensions, GetClosestTakesTheFirstOfEqualsAndZeroForNothing) {
    const std::vector<Vector3> points{{5, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, 1, 3}};
    // The squared distances from the origin are 25, 4, 4 and 10. The second and third points tie,
    // and the earlier one is kept, so a later point has to be strictly nearer to replace it.
    EXPECT_EQ(Vector3Extensions::GetClosest({0, 0, 0}, points), Vector3(0, 2, 0));
    EXPECT_EQ(Vector3Extensions::GetClosest({4, 0, 0}, points), Vector3(5, 0, 0));
    // An empty list gives the zero vector, which a caller cannot tell from a real point at the
    // origin.
    EXPECT_EQ(Vector3Extensions::GetClosest({1, 1, 1}, std::vector<Vector3>{}), Vector3(0, 0, 0));
}

TEST(VectorExtensions, AnglesAndRotationsInTheXYPlane) {
    struct Case {
        Vector2 dir;
        float angle;
    };
    // Angles run counter-clockwise from +x and are wrapped into 0 to 360: (0,-1) lies at -90 and
    // is reported as 270, (1,-1) at -45 becomes 315. The zero vector has no direction and gives 0.
    for (const Case& c : {Case{{1, 0}, 0}, Case{{0, 3}, 90}, Case{{-1, 0}, 180}, Case{{0, -1}, 270},
                          Case{{1, -1}, 315}, Case{{0, 0}, 0}}) {
        EXPECT_NEAR(Vector2Extensions::ToAngle(c.dir), c.angle, 1e-4f) << c.dir.x << "," << c.dir.y;
        EXPECT_NEAR(Vector3Extensions::ToAngle({c.dir.x, c.dir.y, 7}), c.angle, 1e-4f);
    }
    // This direction lies about 0.0000006 degrees below zero. Floats near 360 are about 0.00003
    // apart, so simply adding 360 would round to exactly 360, which is outside the half-open range
    // checked here.
    const float a = Vector2Extensions::ToAngle({1, -1e-8f});
    EXPECT_GE(a, 0.f);
    EXPECT_LT(a, 360.f);

    const Vector2 r = Vector2Extensions::ApplyRotation({1, 0}, 90);
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 1, 1e-6f);
    // The turn is about z, so (0,2) goes to (-2,0) and the z of 5 passes through untouched.
    ExpectNear(Vector3Extensions::ApplyRotation({0, 2, 5}, 90), {-2, 0, 5});
    ExpectNear(Vector3Extensions::DirectionTo({1, 1, 1}, {1, 4, 1}), {0, 1, 0});
}

// ---- quaternions -----------------------------------------------------------------------

TEST(QuaternionExtensions, IsCloseUnlessOppositeHemispheres) {
    const Quaternion q = Mathf::Euler(10, 20, 30);
    EXPECT_TRUE(QuaternionExtensions::IsClose(q, q));
    // q and -q describe the same rotation, yet their dot product is -1. The helper judges the sign
    // of the four numbers and not the rotation, and a dot of exactly 0 still counts as close.
    EXPECT_FALSE(QuaternionExtensions::IsClose(q, -q));
    EXPECT_TRUE(QuaternionExtensions::IsClose(Quaternion(1, 0, 0, 0), Quaternion(0, 1, 0, 0))) << "dot 0";
}

TEST(QuaternionExtensions, ClampAroundXAxis) {
    struct Case {
        float degrees, minX, maxX, expected;
    };
    for (const Case& c :
         {Case{100, -90, 90, 90}, Case{-100, -90, 90, -90}, Case{45, -90, 90, 45}, Case{30, 0, 20, 20}}) {
        // The clamp scales the quaternion until w is 1, which turns x into the tangent of half the
        // angle. For 100 degrees x is tan 50, about 1.19; the limit of 90 brings it down to tan 45
        // = 1. The result has length root 2, so it is normalised before the angles are compared.
        const Quaternion q = Mathf::AngleAxis(c.degrees, Vectors::Right);
        const Quaternion clamped = QuaternionExtensions::ClampRotationAroundXAxis(q, c.minX, c.maxX);
        EXPECT_FLOAT_EQ(clamped.w, 1.f) << "left unnormalised";
        EXPECT_LT(Mathf::Angle(Mathf::Normalize(clamped), Mathf::AngleAxis(c.expected, Vectors::Right)),
                  0.05f)
            << c.degrees;
    }
    // The same rotation written with a negative w clamps the same way.
    const Quaternion q = Mathf::AngleAxis(100, Vectors::Right);
    // Dividing by the negative w flips the signs of x, y and z back, so q and -q reach the same
    // form before the limits are applied.
    const Quaternion n = QuaternionExtensions::ClampRotationAroundXAxis(-q, -90, 90);
    EXPECT_LT(Mathf::Angle(Mathf::Normalize(n), Mathf::AngleAxis(90, Vectors::Right)), 0.05f);
    // A half turn (w = 0) has no w = 1 form: it comes back as it was.
    const Quaternion half(0, 1, 0, 0);
    // Scaling w to 1 would divide by zero here. The input is returned untouched, so the limits are
    // not enforced on a half turn even though 180 lies beyond 90.
    EXPECT_EQ(QuaternionExtensions::ClampRotationAroundXAxis(half, -90, 90), half);
}

TEST(QuaternionExtensions, ClampEachAxis) {
    const Quaternion q = Mathf::AngleAxis(60, Vectors::Up);
    // Each component of the limit vector is a symmetric range for its own axis: y may go from -30
    // to 30, so a turn of 60 comes back as 30.
    const Quaternion clamped = QuaternionExtensions::ClampRotation(q, {10, 30, 10});
    EXPECT_LT(Mathf::Angle(Mathf::Normalize(clamped), Mathf::AngleAxis(30, Vectors::Up)), 0.05f);
    // A negative angle inside the range keeps its sign and size: -5 lies within -10 to 10.
    const Quaternion inside =
        QuaternionExtensions::ClampRotation(Mathf::AngleAxis(-5, Vectors::Forward), {10, 10, 10});
    EXPECT_LT(Mathf::Angle(Mathf::Normalize(inside), Mathf::AngleAxis(-5, Vectors::Forward)), 0.05f);
}

TEST(QuaternionExtensions, EulerMemoAnswersAsMathfEulerThroughChangesAndRepeats) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Repeats, a change of one component, back to an earlier value, +0 against -0, and a NaN.
    // Then one angle swinging while another is held, the held one changed, dropped to +0 (not
    // turned) and back, made -0 (turned), a NaN beside held angles, and an angle so small that
    // Euler's general product runs.
    const Vector3 angles[] = {{0, 40, 0},    {0, 40, 0},     {0, 40.000004f, 0}, {0, 40, 0},
                              {-0.f, 0, 0},  {0, 0, 0},      {0, -0.f, 0},       {145, 0, -12},
                              {145, 0, -12}, {nan, 0, 0},    {nan, 0, 0},        {30, 60, 90},
                              {145, 0, -12}, {150, 0, -12},  {151.5f, 0, -12},   {151.5f, 0, 12},
                              {151.5f, 0, 0}, {151.5f, 0, 12}, {151.5f, -0.f, 12}, {151.5f, 5, 12},
                              {nan, 5, 12},  {151.5f, 5, 12}, {1e-8f, 5, 12},     {1e-8f, 5, 13},
                              {0, 5, 13},    {-0.f, 5, 13},  {-38, 0, 0},        {38, 0, 0}};
    // One memo serves the whole list, so each answer is given with the state left by the angles
    // before it. A fresh memo per entry could not show a stale result. 40 and 40.000004 are
    // neighbouring floats, so a comparison with a tolerance would wrongly reuse the earlier
    // answer.
    EulerMemo memo;
    for (const Vector3& a : angles) {
        SCOPED_TRACE(::testing::Message() << a.x << ", " << a.y << ", " << a.z);
        const Quaternion want = Mathf::Euler(a);
        const Quaternion got = memo.Get(a);
        // Bytes are compared because float equality would treat +0 and -0 as equal and a NaN as
        // different from itself. The memo has to reproduce the very same bits in both cases.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(got)), 0);
    }
}

TEST(QuaternionExtensions, LookRotationMemoAnswersAsMathfLookRotationThroughChangesAndRepeats) {
    // A stick held still, nudged by one ulp, turned, back again, straight up (the fallback) and
    // nothing at all.
    const Vector3 directions[] = {
        {0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}, {0.6f, 0, 0.80000007f}, {-1, 0, 0},   {0.6f, 0, 0.8f}, {0, 1, 0},
        {0, 1, 0},       {0, 0, 0},       {0, -0.f, 0},           {0, 0, -0.3f}};
    // Again a single memo sees every direction in turn. The zero vector and its -0 form follow
    // each other directly, and each must match the uncached result bit for bit.
    LookRotationMemo memo;
    for (const Vector3& d : directions) {
        SCOPED_TRACE(::testing::Message() << d.x << ", " << d.y << ", " << d.z);
        const Quaternion want = Mathf::LookRotation(d);
        const Quaternion got = memo.Get(d);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(got)), 0);
    }
}

// ---- colours and strings ------------------------------------------------------------------

TEST(StringExtensions, Markup) {
    EXPECT_EQ(StringExtensions::Color("A", Color::White()), "<color=#FFFFFFFF>A</color>");
    EXPECT_EQ(StringExtensions::Color("MAX", Color(1, 0.9216f, 0.0157f, 1)), "<color=#FFEB04FF>MAX</color>");
    // Channels are limited to 0 to 1 before scaling: 2 gives FF, -1 gives 00, and 0.5 gives 127.5,
    // which rounds up to 128, hex 80.
    EXPECT_EQ(StringExtensions::Color("x", Color(2, -1, 0.5f, 0)), "<color=#FF008000>x</color>")
        << "clamped bytes";
    EXPECT_EQ(StringExtensions::Bold("b"), "<b>b</b>");
    EXPECT_EQ(StringExtensions::Italic("i"), "<i>i</i>");
    EXPECT_EQ(StringExtensions::Size("big", 48), "<size=48>big</size>");
    EXPECT_EQ(ColorExtensions::WithAlpha(Color(0.1f, 0.2f, 0.3f, 1), 0.5f), Color(0.1f, 0.2f, 0.3f, 0.5f));
}

TEST(StringExtensions, FirstCharIsAWholeCharacter) {
    EXPECT_EQ(StringExtensions::FirstChar("abc"), "a");
    EXPECT_EQ(StringExtensions::FirstChar(""), "");
    // In UTF-8 a lead byte of C3 opens a two-byte character and E2 a three-byte one, so the
    // result's length follows the first byte. When the text ends early, as in the last case, the
    // length is cut to what is there.
    EXPECT_EQ(StringExtensions::FirstChar("\xC3\xA9lan"), "\xC3\xA9");
    EXPECT_EQ(StringExtensions::FirstChar("\xE2\x82\xAC"), "\xE2\x82\xAC");
    EXPECT_EQ(StringExtensions::FirstChar("\xC3"), "\xC3") << "a cut sequence gives its one byte";
}

TEST(StringExtensions, GetIntList) {
    struct Case {
        const char* text;
        const char* separator;
        std::vector<int> expected;
        int errors;
    };
    // Empty pieces are skipped in silence, so ",1,,2," gives 1 and 2, but a piece holding only a
    // space is an error, which makes three errors in the last row. Spaces around a number are
    // allowed. 2147483648 is one past the int maximum, so it is reported and left out while its
    // neighbours stay. An empty separator leaves the whole text as one piece.
    const Case cases[] = {
        {"1,2,3", ",", {1, 2, 3}, 0},
        {",1,,2,", ",", {1, 2}, 0},
        {" 4 ; -5 ;+6", ";", {4, -5, 6}, 0},
        {"7, x ,8", ",", {7, 8}, 1},
        {"1.5,2", ",", {2}, 1},
        {"2147483647,2147483648,-2147483648", ",", {2147483647, -2147483648}, 1},
        {"10::20::30", "::", {10, 20, 30}, 0},
        {"12", "", {12}, 0},
        {"", ",", {}, 0},
        {"+-3,--3, ", ",", {}, 3},
    };
    for (const Case& c : cases) {
        // A new capture for each row starts its counts at zero, so one row's errors cannot leak
        // into the next.
        LogCapture log;
        EXPECT_EQ(StringExtensions::GetIntList(c.text, c.separator), c.expected) << c.text;
        EXPECT_EQ(log.Count(LogLevel::Error), c.errors) << c.text << "\n" << log.Text();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; whatever follows the sentence may vary. It covers every captured line, so an
        // unrelated message would fail it too.
        for (auto& line : log.Lines())
            EXPECT_EQ(line.message.rfind("Value in string was not an int.", 0), 0u);
    }
}

// ---- rigid bodies and layer masks -------------------------------------------------------------

struct FakeBody {
    Vector3 v{0.f};
    // The velocity helpers reach a body only through this getter and SetVelocity, so a plain
    // struct can be passed and no physics world is needed.
    Vector3 velocity() const { return v; }
    void SetVelocity(const Vector3& value) { v = value; }
};

TEST(RigidbodyExtensions, DirectionKeepsSpeedAndMagnitudeKeepsDirection) {
    FakeBody body{{3, 4, 0}};
    // The speed of (3,4,0) is 5. The new direction has length 10 but is normalised first, so only
    // the old speed counts and the result is (0,0,5).
    RigidbodyExtensions::SetVelocityDirection(body, {0, 0, 10});
    ExpectNear(body.v, {0, 0, 5});
    RigidbodyExtensions::SetVelocityMagnitude(body, 2);
    ExpectNear(body.v, {0, 0, 2});
    FakeBody still;
    // A zero velocity cannot be normalised. The body stays at rest instead of gaining an arbitrary
    // direction or a NaN.
    RigidbodyExtensions::SetVelocityMagnitude(still, 3);
    EXPECT_EQ(still.v, Vector3(0.f)) << "no direction to keep";
}

TEST(LayerMasks, BitsOfLayerNumbers) {
    const std::int32_t mask = Temp::Create({0, 3, 31});
    // Bits 0, 3 and 31 give 1 + 8 + 0x80000000. Bit 31 is the sign bit, so the mask is negative as
    // an int and is compared unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(mask), 0x80000009u);
    EXPECT_TRUE(Temp::MaskContains(mask, 3));
    EXPECT_TRUE(Temp::MaskContains(mask, 31));
    EXPECT_FALSE(Temp::MaskContains(mask, 4));
    // Shifting a 32-bit value by 32 or by -1 is undefined in C++, so the range has to be checked
    // before the bit is looked up.
    EXPECT_FALSE(Temp::MaskContains(mask, 32));
    EXPECT_FALSE(Temp::MaskContains(mask, -1));
    EXPECT_EQ(Temp::LayerNumbersToMask({2, 40, -3}), 4) << "numbers outside 0..31 are ignored";
    EXPECT_EQ(static_cast<std::uint32_t>(Temp::Inverse(mask)), 0x7FFFFFF6u);

    Headless h({});
    auto* go = new GameObject("Layered");
    go->SetLayer(3);
    EXPECT_TRUE(Temp::IsInLayerMask(go, mask));
    go->SetLayer(4);
    EXPECT_FALSE(Temp::IsInLayerMask(go, mask));
    // The mask -1 has every layer set, so false here can come only from the null object.
    EXPECT_FALSE(Temp::IsInLayerMask(nullptr, -1));
}

/// An engine whose project names layers 0, 8 and 9 and leaves the rest unnamed.
struct NamedLayers : ::testing::Test {
    // Declared before the engine and so destroyed after it: the folder outlives the engine that
    // uses it as content root.
    testing_support::TempDir dir;
    std::unique_ptr<Headless> h;
    void SetUp() override {
        // The layer names come from this file, so it has to be in place before the engine boots.
        dir.Write(
            "Project.json",
            R"({"productName": "Layers", "scenes": [], "layers": {"Default": 0, "Item": 8, "Player": 9}})");
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        o.runStartupHooks = false; // the engine alone: no game managers
        h = std::make_unique<Headless>(o);
        h->Boot();
    }
    // Masks are signed, so the unsigned form lets them be compared with hex constants even when
    // bit 31 is set.
    static std::uint32_t Bits(std::int32_t mask) { return static_cast<std::uint32_t>(mask); }
};

TEST_F(NamedLayers, MasksFromNames) {
    EXPECT_EQ(Bits(Temp::Create({"Item", "Player"})), 0x300u);
    EXPECT_EQ(Bits(Temp::NamesToMask({"Default"})), 0x1u);
    // A repeated name sets the same bit again. Adding the values instead of joining the bits would
    // give 0x500 here.
    EXPECT_EQ(Bits(Temp::Create(std::vector<std::string>{"Player", "Item", "Player"})), 0x300u);
    EXPECT_EQ(Bits(Temp::NamesToMask(std::vector<std::string>{})), 0u);
    EXPECT_EQ(Bits(Temp::AddToMask(0x1, {"Player"})), 0x201u);
    EXPECT_EQ(Bits(Temp::AddToMask(0x201, std::vector<std::string>{"Player"})), 0x201u) << "already set";
    EXPECT_EQ(Bits(Temp::RemoveFromMask(0x301, {"Item"})), 0x201u);
    // Removal clears bits and never toggles them. Toggling a bit that is already clear would turn
    // 0x1 into 0x101.
    EXPECT_EQ(Bits(Temp::RemoveFromMask(0x1, std::vector<std::string>{"Item"})), 0x1u) << "already clear";
    // The three named layers make up 0x301, and all 32 bits without those leave 0xFFFFFCFE.
    EXPECT_EQ(Bits(Temp::RemoveFromMask(-1, {"Default", "Item", "Player"})), 0xFFFFFCFEu)
        << "unnamed layers' bits stay";
}

TEST_F(NamedLayers, UnknownNamesAreReportedAndChangeNoBit) {
    struct Case {
        const char* what;
        std::int32_t result;
        std::uint32_t expected;
        const char* operation;
    };
    // The capture must open before the table, because the mask helpers run, and warn, while the
    // table is being filled.
    LogCapture log;
    // With every bit set, a bit cleared by mistake would show: losing bit 31 would leave
    // 0x7FFFFFFF.
    const std::int32_t everything = -1;
    const Case cases[] = {
        {"a typo beside a good name", Temp::NamesToMask({"Item", "Itme"}), 0x100u, "NamesToMask"},
        // An empty name must not pick some unnamed layer.
        {"an empty name", Temp::Create({""}), 0u, "NamesToMask"},
        {"adding an unknown name", Temp::AddToMask(0x1, {"Ground"}), 0x1u, "AddToMask"},
        // Layer 31 is the bit an unknown layer's -1 would shift into.
        {"removing an unknown name", Temp::RemoveFromMask(everything, {"Ground"}), 0xFFFFFFFFu,
         "RemoveFromMask"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(c.result), c.expected) << c.what;
    // One warning for each unknown name: \"Itme\", the empty name, and \"Ground\" twice. The valid
    // \"Item\" beside the typo adds none and still sets its bit.
    ASSERT_EQ(log.Count(LogLevel::Warning), 4) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Temp.NamesToMask: no layer is named \"Itme\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no layer is named \"\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Temp.AddToMask: no layer is named \"Ground\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Temp.RemoveFromMask: no layer is named \"Ground\""));
    EXPECT_TRUE(log.Contains("Project.json")) << "the message says where layers get their names";
}

TEST_F(NamedLayers, NamesOfAMaskSkipUnnamedLayers) {
    const std::int32_t mask = Temp::Create({0, 5, 8, 31}); // 5 and 31 have no name
    EXPECT_EQ(Temp::MaskToNames(mask), (std::vector<std::string>{"Default", "Item"}));
    EXPECT_EQ(Temp::MaskToString(mask), "Default, Item");
    EXPECT_EQ(Temp::MaskToString(mask, "|"), "Default|Item");
    // A mask does not remember the order it was built in, so 9 then 8 still reads from the lowest
    // layer upwards.
    EXPECT_EQ(Temp::MaskToString(Temp::Create({9, 8})), "Item, Player") << "in layer order";
    EXPECT_EQ(Temp::MaskToString(-1), "Default, Item, Player");
    EXPECT_EQ(Temp::MaskToString(Temp::Create({5, 31})), "") << "only unnamed layers";
    EXPECT_TRUE(Temp::MaskToNames(0).empty());
    // 0x301 holds bits 0, 8 and 9, all of them named, so the round trip loses nothing. A mask with
    // unnamed layers would lose those bits on the way through names.
    EXPECT_EQ(Temp::MaskToString(Temp::NamesToMask(Temp::MaskToNames(0x301))), "Default, Item, Player")
        << "names and masks convert both ways";
}

// ---- MyUtils ---------------------------------------------------------------------------------

TEST(MyUtils, ScalarHelpers) {
    // The threshold itself counts as equal. 1, 1.25 and 0.25 are exact in binary, so this tests
    // the boundary without rounding.
    EXPECT_TRUE(MyUtils::FastApproximately(1.f, 1.25f, 0.25f));
    EXPECT_FALSE(MyUtils::FastApproximately(1.f, 1.3f, 0.25f));
    EXPECT_FLOAT_EQ(MyUtils::Remap(5, 0, 10, 100, 200), 150);
    // Nothing is clamped: 15 lies 1.5 times along 0 to 10, which gives 100 + 1.5 * 100 = 250. A
    // reversed source works as well: (2 - 10) / (0 - 10) is 0.8.
    EXPECT_FLOAT_EQ(MyUtils::Remap(15, 0, 10, 100, 200), 250);
    EXPECT_FLOAT_EQ(MyUtils::Remap(2, 10, 0, 0, 1), 0.8f);
    EXPECT_FLOAT_EQ(MyUtils::Remap(3, 4, 4, 7, 9), 7)
        << "an empty source range gives the start of the target";
}

TEST(MyUtils, StepsAndProjections) {
    ExpectNear(MyUtils::GetStep({0, 0, 0}, {4, 0, 0}, 0.25f), {1, 0, 0});
    // The fraction is not limited to 1, so a step of 2 goes past the target to twice the distance.
    ExpectNear(MyUtils::GetStep({0, 0, 0}, {4, 0, 0}, 2.f), {8, 0, 0});
    ExpectNear(MyUtils::GetStep({1, 2, 3}, {1, 2, 3}, 0.5f), {1, 2, 3});
    // The point is projected on the segment: (5,7,0) dot (10,0,0) is 50, over a squared length of
    // 100, giving 0.5. The sideways 7 has no effect. Points before the start give negative values,
    // and a segment of zero length gives 0 instead of dividing by zero.
    EXPECT_FLOAT_EQ(MyUtils::InverseLerpVector({0, 0, 0}, {10, 0, 0}, {5, 7, 0}), 0.5f);
    EXPECT_FLOAT_EQ(MyUtils::InverseLerpVector({0, 0, 0}, {10, 0, 0}, {-5, 0, 0}), -0.5f);
    EXPECT_FLOAT_EQ(MyUtils::InverseLerpVector({1, 1, 1}, {1, 1, 1}, {3, 3, 3}), 0.f);
}

TEST(MyUtils, BezierCurvesStartAndEndAtTheirEndPoints) {
    const Vector3 a{0, 0, 0}, b{1, 2, 0}, c{2, 0, 0}, d{3, 3, 3};
    ExpectNear(MyUtils::QuadraticCurve(a, b, c, 0.5f), {1, 1, 0});
    // Unlike GetStep, the curves limit their parameter to 0 to 1, so 2 lands on the last point and
    // -1 on the first.
    ExpectNear(MyUtils::QuadraticCurve(a, b, c, 2.f), c);
    ExpectNear(MyUtils::QuadraticCurve(a, b, c, -1.f), a);
    ExpectNear(MyUtils::CubicCurve(a, b, c, d, 0.f), a);
    ExpectNear(MyUtils::CubicCurve(a, b, c, d, 1.5f), d);
    // At one half the weights are 1/8, 3/8, 3/8 and 1/8, so x is 0.375 + 0.75 + 0.375 = 1.5.
    ExpectNear(MyUtils::CubicCurve(a, b, c, d, 0.5f), {1.5f, 1.125f, 0.375f});
}

TEST(MyUtils, HsvLerpBlendsHueNumericallyWithOpaqueResult) {
    // The midpoint hue is 1/3, pure green. Going the short way round the colour wheel would give
    // magenta instead. The source alphas of 0.2 and 0.4 are ignored.
    const Color mid = MyUtils::HSV_Lerp(Color(1, 0, 0, 0.2f), Color(0, 0, 1, 0.4f), 0.5f); // hue 0 -> 2/3
    EXPECT_NEAR(mid.r, 0, 1e-5f);
    EXPECT_NEAR(mid.g, 1, 1e-5f);
    EXPECT_NEAR(mid.b, 0, 1e-5f);
    EXPECT_EQ(mid.a, 1.f);
    const Color grey = MyUtils::HSV_Lerp(Color::Black(), Color::White(), 0.5f);
    EXPECT_NEAR(grey.r, 0.5f, 1e-5f);
    EXPECT_NEAR(grey.b, 0.5f, 1e-5f);
}

TEST(MyUtils, RotationAboutAPivot) {
    // The offset from the pivot is (1,0,0). A quarter turn about y takes it to (0,0,-1), and
    // adding the pivot back gives (1,0,-1).
    ExpectNear(MyUtils::RotatePointAroundPivot({2, 0, 0}, {1, 0, 0}, Vector3(0, 90, 0)), {1, 0, -1});
    ExpectNear(MyUtils::RotatePointAroundPivot({2, 0, 0}, {1, 0, 0}, Mathf::AngleAxis(180, Vectors::Up)),
               {0, 0, 0});
}

TEST(MyUtils, RandomDirectionsAndRotationsAreUnit) {
    Random::InitState(77);
    for (int i = 0; i < 200; ++i) {
        EXPECT_NEAR(Mathf::Magnitude(MyUtils::RandomDirection()), 1.f, 1e-5f);
        const Quaternion q = MyUtils::RandomQuaternion();
        EXPECT_NEAR(glm::length(glm::vec4(q.x, q.y, q.z, q.w)), 1.f, 1e-5f);
    }
}

/// A camera above a floor that spans the view, looking straight down (screen up = world +z).
struct ScreenGround : NamedLayers {
    Camera* cam = nullptr;
    GameObject* floor = nullptr;
    void SetUp() override {
        // The base step boots the engine, and the objects below are created in that running
        // engine.
        NamedLayers::SetUp();
        floor = new GameObject("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0}); // top face at y = 0
        floor->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
        cam = (new GameObject("Camera"))->AddComponent<Camera>();
        Place(10.f);
        h->Step();
    }
    void Place(float height) {
        // The camera stands off the origin on purpose: a hit at the centre is (2,0,1), which
        // cannot be mistaken for the zero vector that means a miss.
        cam->transform()->SetPosition({2, height, 1});
        cam->transform()->SetEulerAngles({90, 0, 0});
    }
    /// Where the camera ray through a pixel meets the plane y = 0, worked out without physics.
    Vector3 OnFloor(Vector2 pixel) const {
        const Ray r = cam->ScreenPointToRay(pixel);
        // Solves origin.y + t * direction.y = 0 for t. It needs a ray that is not level, which
        // holds for every pixel while the camera looks straight down.
        return r.GetPoint(-r.origin.y / r.direction.y);
    }
};

TEST_F(ScreenGround, CornersAndCentreOfTheScreenOnTheGround) {
    // The pixel positions in the table hold for this size only, so the test stops here if the size
    // differs.
    ASSERT_EQ(cam->PixelWidth(), 1080);
    ASSERT_EQ(cam->PixelHeight(), 1920);
    const int ground = Temp::Create({"Default"});
    const Vector2 offset{40, 60};
    struct Case {
        ScreenPoint corner;
        Vector2 pixel;
    };
    // The offset is measured inwards from the chosen corner: right is 1080 - 40 = 1040 and top is
    // 1920 - 60 = 1860. The centre ignores it, which the later call with (500,500) confirms.
    const Case cases[] = {{ScreenPoint::LeftDown, {40, 60}},
                          {ScreenPoint::RightDown, {1040, 60}},
                          {ScreenPoint::LeftUp, {40, 1860}},
                          {ScreenPoint::RightUp, {1040, 1860}},
                          {ScreenPoint::Center, {540, 960}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.corner));
        const Vector3 p = MyUtils::GetScreenPoint(cam, ground, c.corner, offset);
        ExpectNear(p, OnFloor(c.pixel), 1e-3f);
        EXPECT_NEAR(p.y, 0.f, 1e-4f);
    }
    ExpectNear(MyUtils::GetScreenPoint(cam, ground, ScreenPoint::Center, {500, 500}), {2, 0, 1}, 1e-3f);
    const Vector3 leftDown = MyUtils::GetScreenPoint(cam, ground, ScreenPoint::LeftDown, offset);
    const Vector3 rightUp = MyUtils::GetScreenPoint(cam, ground, ScreenPoint::RightUp, offset);
    // OnFloor uses the camera's own rays, so it would agree even with a mirrored picture.
    // Comparing with the camera's x of 2 and z of 1 checks left, right, up and down independently.
    EXPECT_LT(leftDown.x, 2.f);
    EXPECT_LT(leftDown.z, 1.f);
    EXPECT_GT(rightUp.x, 2.f);
    EXPECT_GT(rightUp.z, 1.f);
    ExpectNear(MyUtils::ScreenPointToRay(cam, ground, {540, 960}), {2, 0, 1}, 1e-3f);
}

TEST_F(ScreenGround, NothingHitGivesTheZeroVector) {
    const int ground = Temp::Create({"Default"});
    EXPECT_EQ(MyUtils::GetScreenPoint(cam, Temp::Create({"Item"}), ScreenPoint::Center, {}), Vector3(0.f))
        << "the floor is not on the asked layers";
    EXPECT_EQ(MyUtils::GetScreenPoint(cam, ground, static_cast<ScreenPoint>(5), {}), Vector3(0.f));

    Place(90.f); // the ray starts on the near plane, 0.3 below the camera
    h->Step();
    EXPECT_NEAR(MyUtils::ScreenPointToRay(cam, ground, {540, 960}).y, 0.f, 1e-3f) << "within 100 units";
    // From height 120 the floor is 119.7 along the ray, past the reach of 100; from 90 it was
    // 89.7.
    Place(120.f);
    h->Step();
    EXPECT_EQ(MyUtils::ScreenPointToRay(cam, ground, {540, 960}), Vector3(0.f)) << "beyond 100 units";

    cam->transform()->SetPosition({0, 2, 0});
    cam->transform()->SetEulerAngles({-30, 0, 0}); // looking up at the sky
    h->Step();
    EXPECT_EQ(MyUtils::GetScreenPoint(cam, ground, ScreenPoint::LeftUp, {0, 0}), Vector3(0.f));

    // Opened only now, so the count of two covers just the calls without a camera, one error each.
    LogCapture log;
    EXPECT_EQ(MyUtils::GetScreenPoint(nullptr, ground, ScreenPoint::Center, {}), Vector3(0.f));
    EXPECT_EQ(MyUtils::ScreenPointToRay(nullptr, ground, {1, 1}), Vector3(0.f));
    EXPECT_EQ(log.Count(LogLevel::Error), 2) << log.Text();
}

} // namespace
