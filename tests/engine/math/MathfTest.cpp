#include "engine/math/Mathf.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace engine;

TEST(Mathf, RoundHalfToEven) {
    struct Case { double in; double out; };
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}};
    for (const auto& c : cases) EXPECT_EQ(Mathf::RoundHalfToEven(c.in), c.out) << c.in;
}

TEST(Mathf, EulerRoundTripAndAxes) {
    // Yaw +90 turns forward (z) to the right (x).
    const Vector3 f = Mathf::Euler(0, 90, 0) * Vectors::Forward;
    EXPECT_NEAR(f.x, 1.f, 1e-5f);
    EXPECT_NEAR(f.z, 0.f, 1e-5f);
    // Pitch +90 turns forward down.
    const Vector3 d = Mathf::Euler(90, 0, 0) * Vectors::Forward;
    EXPECT_NEAR(d.y, -1.f, 1e-5f);
    const Vector3 angles[] = {{10, 20, 30}, {0, 270, 0}, {350, 45, 5}, {30, 0, 180}};
    for (const auto& a : angles) {
        const Quaternion q = Mathf::Euler(a);
        const Quaternion back = Mathf::Euler(Mathf::EulerAngles(q));
        EXPECT_LT(Mathf::Angle(q, back), 0.01f) << a.x << "," << a.y << "," << a.z;
    }
    const Vector3 e = Mathf::EulerAngles(Mathf::Euler(10, 20, 30));
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(Mathf, LookRotationPointsForward) {
    const Vector3 dir = Mathf::Normalized(Vector3(1, 0, 1));
    const Quaternion q = Mathf::LookRotation(dir);
    const Vector3 f = q * Vectors::Forward;
    EXPECT_NEAR(glm::dot(f, dir), 1.f, 1e-5f);
    EXPECT_NEAR(Mathf::EulerAngles(q).y, 45.f, 1e-3f);
}

namespace {
/// Every part with the same bits, except that a NaN matches any NaN. Which NaN an operation gives
/// (its sign, its payload) is left open by the optimiser and, in WebAssembly, by the machine
/// itself: the same product inlined in two places gives NaNs of different signs there.
bool SameBits(const Quaternion& a, const Quaternion& b) {
    for (int i = 0; i < 4; ++i) {
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return false;
    }
    return true;
}
} // namespace

TEST(Mathf, EulerHasTheBitsOfThreeAxisTurns) {
    // Euler leaves out steps that cannot change a bit (normalising unit axes, the sine of a zero
    // angle); its result must be the very bits of the three turns composed the general way.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3 cases[] = {
        {0, 0, 0},       {-0.f, 0, 0},    {0, -0.f, 0},     {0, 0, -0.f},  {-0.f, -0.f, -0.f},
        {0, 90, 0},      {0, -180, 0},    {0, 180, 0},      {145, 0, -12}, {-38, 0, 0},
        {8.5f, 0, 0},    {10, 20, 30},    {360, 720, -360}, {1e-40f, 0, 0}, {0, -1e-44f, 0},
        {1e30f, 0, 0},   {0, 0, 1e-7f},   {nan, 0, 0},      {0, inf, 0},   {-90, 270, 45},
    };
    std::vector<Vector3> all(std::begin(cases), std::end(cases));
    // Turns about one axis (with +0 and -0 in the other two), at the quarter turns and between them.
    for (float k = -8.f; k <= 8.f; k += 0.5f) {
        const float a = 45.f * k;
        for (const Vector3& v : {Vector3(a, 0, 0), Vector3(0, a, 0), Vector3(0, 0, a), Vector3(a, -0.f, 0),
                                 Vector3(-0.f, a, 0), Vector3(a, 0, -0.f), Vector3(0, a, -0.f)})
            all.push_back(v);
    }
    std::mt19937 rng(20261224);
    std::uniform_real_distribution<float> angle(-720.f, 720.f);
    // Every pattern of turned and unturned axes, the unturned ones +0 or -0, and with angles whose
    // half-turn sines or cosines are too small to take the written-out products.
    std::uniform_int_distribution<int> pick(0, 11);
    const float odd[] = {1e-8f, -1e-8f, 1.2e-8f, 1e-5f, 180.f, -180.f, 540.f, 1e7f, 3e10f, 1e-38f};
    for (int i = 0; i < 3000; ++i) {
        const float a = angle(rng), b = angle(rng), c = angle(rng);
        all.insert(all.end(), {Vector3(a, 0, 0), Vector3(0, a, 0), Vector3(a, b, 0), Vector3(a, 0, c), Vector3(a, b, c)});
        for (int pattern = 0; pattern < 8; ++pattern) {
            float v[3] = {a, b, c};
            for (int k = 0; k < 3; ++k) {
                if (!(pattern & (1 << k))) v[k] = (i & (1 << k)) ? -0.f : 0.f;
                else if (const int p = pick(rng); p < 10 && i % 7 == 0) v[k] = odd[p];
            }
            all.emplace_back(v[0], v[1], v[2]);
        }
    }
    for (const Vector3& a : all) {
        const Quaternion general = Mathf::AngleAxis(a.y, Vectors::Up) * Mathf::AngleAxis(a.x, Vectors::Right) *
                                   Mathf::AngleAxis(a.z, Vectors::Forward);
        const Quaternion fast = Mathf::Euler(a);
        EXPECT_TRUE(SameBits(fast, general))
            << a.x << ", " << a.y << ", " << a.z << ": " << fast.w << " " << fast.x << " " << fast.y << " " << fast.z
            << " against " << general.w << " " << general.x << " " << general.y << " " << general.z;
    }
}


TEST(Mathf, TranslateRotateScaleHasTheBitsOfTheThreeMatricesMultiplied) {
    // The product is written out lane by lane; every entry must be what glm's three matrices
    // multiplied give, signed zeros included (they come from the zero entries of each matrix, and
    // from -0 and +0 in the inputs). A NaN only has to be a NaN: which NaN comes out depends on the
    // order the compiler picks for the operands.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = 1e-40f; // subnormal
    const Vector3 positions[] = {{0, 0, 0},     {-0.f, 0, -0.f}, {1, -2, 3},      {-0.f, -5, 0},
                                 {tiny, -tiny, 0}, {1e30f, -1e30f, 0}, {nan, 0, 1}, {0, inf, -inf}};
    const Quaternion rotations[] = {
        {1, 0, 0, 0},        {1, -0.f, 0, -0.f},       {-1, 0, 0, 0},          {0, 0, 1, 0},
        {0, -0.f, -1, 0},    Mathf::Euler(0, -90, 0),  Mathf::Euler(0, 90, 0), Mathf::Euler(30, -45, 10),
        Mathf::Euler(180, 0, 0), Mathf::Euler(145, 0, -12), Quaternion(0.5f, -0.5f, 0.5f, -0.5f),
        Quaternion(tiny, 1, -0.f, 0), Quaternion(2, 0, 0, 0), Quaternion(nan, 0, 0, 0), Quaternion(1e20f, 1e20f, 0, 0),
        Quaternion(inf, 0, 0, 0),
    };
    const Vector3 scales[] = {{1, 1, 1},   {-1, 1, 1},    {0, 1, -0.f},  {2, 0.5f, 3}, {-0.f, -0.f, -0.f},
                              {tiny, 1, 1}, {1e30f, 1, -1e30f}, {inf, 1, 1}, {1, nan, 1},  {-2, -3, -4}};
    std::vector<Vector3> ps(std::begin(positions), std::end(positions));
    std::vector<Quaternion> qs(std::begin(rotations), std::end(rotations));
    std::vector<Vector3> ss(std::begin(scales), std::end(scales));
    std::mt19937 rng(1412);
    std::uniform_real_distribution<float> any(-10.f, 10.f), angle(-360.f, 360.f);
    for (int i = 0; i < 40; ++i) {
        ps.emplace_back(any(rng), any(rng), any(rng));
        qs.push_back(Mathf::Euler(angle(rng), angle(rng), angle(rng)));
        qs.push_back(Mathf::Euler(0, angle(rng), 0));
        ss.emplace_back(any(rng), any(rng), any(rng));
    }
    const auto same = [](float a, float b) {
        return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
    };
    for (const Vector3& p : ps)
        for (const Quaternion& q : qs)
            for (const Vector3& s : ss) {
                const Matrix4x4 full = glm::translate(Matrix4x4(1.f), p) * glm::mat4_cast(q) * glm::scale(Matrix4x4(1.f), s);
                const Matrix4x4 written = Mathf::TranslateRotateScale(p, q, s);
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 4; ++r)
                        if (!same(written[c][r], full[c][r])) {
                            ADD_FAILURE() << "entry [" << c << "][" << r << "] of p (" << p.x << ", " << p.y << ", "
                                          << p.z << ") q (" << q.w << ", " << q.x << ", " << q.y << ", " << q.z
                                          << ") s (" << s.x << ", " << s.y << ", " << s.z << "): " << written[c][r]
                                          << " against " << full[c][r];
                            return;
                        }
            }
}

TEST(Mathf, NormalizeOfAUnitRotationIsItself) {
    // A rotation whose squared length is exactly 1 comes back as it is; that must be what dividing
    // by the square root gives, -0 parts and tiny parts included. Others are divided.
    const float tiny = 1e-40f;
    std::vector<Quaternion> qs = {{1, 0, 0, 0},      {-1, 0, 0, 0},      {1, -0.f, 0, -0.f}, {0, 0, 1, 0},
                                  {1, tiny, 0, 0},   {0.5f, 0.5f, 0.5f, 0.5f}, {2, 0, 0, 0}, {0.6f, 0, 0.8f, 0},
                                  {1e-7f, 0, 0, 0},  {0, 0, 0, 0}};
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> angle(-360.f, 360.f);
    for (int i = 0; i < 500; ++i) qs.push_back(Mathf::Euler(angle(rng), angle(rng), angle(rng)));
    for (const Quaternion& q : qs) {
        const float l = std::sqrt(glm::dot(q, q));
        const Quaternion divided = l < 1e-12f ? IdentityRotation() : q / l;
        const Quaternion n = Mathf::Normalize(q);
        EXPECT_EQ(std::memcmp(&n, &divided, sizeof(Quaternion)), 0) << q.w << " " << q.x << " " << q.y << " " << q.z;
    }
}
