#include "engine/math/Mathf.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <glm/gtx/quaternion.hpp>

namespace engine::Mathf {

double RoundHalfToEven(double v) {
    // std::nearbyint honours the current rounding mode; the default mode is
    // round-to-nearest-even, but set it explicitly so a library that changed
    // the mode cannot change the game's arithmetic.
    const int old = std::fegetround();
    if (old != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    if (old != FE_TONEAREST) std::fesetround(old);
    return r;
}

int RoundToInt(double v) { return static_cast<int>(RoundHalfToEven(v)); }
float Round(float v) { return static_cast<float>(RoundHalfToEven(v)); }

float InverseLerp(float a, float b, float v) {
    if (a == b) return 0.f;
    return Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.f);
}

float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.f, length); }

float PingPong(float t, float length) {
    t = Repeat(t, length * 2.f);
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.f);
    if (d > 180.f) d -= 360.f;
    return d;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(current, current + d, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    if ((originalTo - current > 0.f) == (out > originalTo)) {
        out = originalTo;
        velocity = (out - originalTo) / deltaTime;
    }
    return out;
}

float Magnitude(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float SqrMagnitude(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float Magnitude(const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vector3 Normalized(const Vector3& v) {
    const float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector3(0.f);
}

Vector2 Normalized(const Vector2& v) {
    const float m = Magnitude(v);
    return m > 1e-5f ? v / m : Vector2(0.f);
}

float Distance(const Vector3& a, const Vector3& b) { return Magnitude(a - b); }
float Distance(const Vector2& a, const Vector2& b) { return Magnitude(a - b); }
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * Clamp01(t); }

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    const Vector3 d = target - current;
    const float dist = Magnitude(d);
    if (dist <= maxDistanceDelta || dist == 0.f) return target;
    return current + d / dist * maxDistanceDelta;
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    const float m = Magnitude(v);
    return m > maxLength && m > 0.f ? v * (maxLength / m) : v;
}

Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
    const float m = Magnitude(v);
    return m > maxLength && m > 0.f ? v * (maxLength / m) : v;
}

float Angle(const Vector3& from, const Vector3& to) {
    const float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0.f;
    const float dot = Clamp(glm::dot(from, to) / denom, -1.f, 1.f);
    return std::acos(dot) * Rad2Deg;
}

float Angle(const Vector2& from, const Vector2& to) {
    return Angle(Vector3(from.x, from.y, 0.f), Vector3(to.x, to.y, 0.f));
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    const float a = Angle(from, to);
    const Vector3 c = glm::cross(from, to);
    return glm::dot(axis, c) < 0.f ? -a : a;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& n) {
    const float sq = SqrMagnitude(n);
    if (sq < Epsilon) return v;
    return v - n * (glm::dot(v, n) / sq);
}

Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                   float maxSpeed, float deltaTime) {
    return {SmoothDamp(current.x, target.x, velocity.x, smoothTime, maxSpeed, deltaTime),
            SmoothDamp(current.y, target.y, velocity.y, smoothTime, maxSpeed, deltaTime),
            SmoothDamp(current.z, target.z, velocity.z, smoothTime, maxSpeed, deltaTime)};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 n = Normalized(axis);
    if (n == Vector3(0.f)) return IdentityRotation();
    return glm::angleAxis(degrees * Deg2Rad, n);
}

namespace {
// AngleAxis about one of the unit axes, with the same bits: normalising a unit axis gives it back
// unchanged, so that step is left out, and so is the sine and cosine of a zero angle (sin(+-0) is +-0
// and cos(+-0) is 1, which is what the library returns for them).
Quaternion AboutUnitAxis(float degrees, const Vector3& axis) {
    const float angle = degrees * Deg2Rad;
    if (angle == 0.f) return Quaternion(1.f, axis * (angle * 0.5f));
    return glm::angleAxis(angle, axis);
}


bool IsPlusZero(float v) { return v == 0.f && !std::signbit(v); }

} // namespace

Quaternion Euler(float x, float y, float z) {
    // Turning a figure's limbs and spinning objects asks for this several hundred thousand times a
    // minute of play. The general way multiplies three turns about the unit axes, each a quaternion
    // with two zero parts; most of those products are by zero or one. Below, each pattern of which
    // angles are +0 has its product written out with the terms that cannot change a bit left out
    // (worked through term by term, signed zeros included, and checked against the full product in
    // the tests). That holds while every sine and cosine used is at least 1e-10 in size, so that no
    // product of them underflows; otherwise, and for -0, NaN and infinite angles, the general
    // product runs.
    constexpr float tiny = 1e-10f;
    const int turned = (IsPlusZero(x) ? 0 : 1) | (IsPlusZero(y) ? 0 : 2) | (IsPlusZero(z) ? 0 : 4);
    if (turned == 0) return Quaternion(1.f, 0.f, 0.f, 0.f);
    float cx = 1.f, sx = tiny, cy = 1.f, sy = tiny, cz = 1.f, sz = tiny;
    // Halved as AngleAxis halves them.
    if (turned & 1) {
        const float half = (x * Deg2Rad) * 0.5f;
        sx = std::sin(half);
        cx = std::cos(half);
    }
    if (turned & 2) {
        const float half = (y * Deg2Rad) * 0.5f;
        sy = std::sin(half);
        cy = std::cos(half);
    }
    if (turned & 4) {
        const float half = (z * Deg2Rad) * 0.5f;
        sz = std::sin(half);
        cz = std::cos(half);
    }
    // An axis that is not turned has a cosine of 1 and a sine that is never used; NaN fails.
    const bool large = (std::fabs(sx) >= tiny) & (std::fabs(cx) >= tiny) & (std::fabs(sy) >= tiny) &
                       (std::fabs(cy) >= tiny) & (std::fabs(sz) >= tiny) & (std::fabs(cz) >= tiny);
    if (large) {
        switch (turned) {
        case 1: return Quaternion(cx, sx, 0.f, 0.f);
        case 2: return Quaternion(cy, 0.f, sy, 0.f);
        case 4: return Quaternion(cz, 0.f, 0.f, sz);
        case 3: return Quaternion(cy * cx, cy * sx, sy * cx, -(sy * sx));
        case 5: return Quaternion(cx * cz, sx * cz, -(sx * sz), cx * sz);
        case 6: return Quaternion(cy * cz, sy * sz, sy * cz, cy * sz);
        default: {
            const float aw = cy * cx, ax = cy * sx, ay = sy * cx, az = -(sy * sx);
            return Quaternion(aw * cz - az * sz, ax * cz + ay * sz, ay * cz - ax * sz, aw * sz + az * cz);
        }
        }
    }
    return AboutUnitAxis(y, Vectors::Up) * AboutUnitAxis(x, Vectors::Right) * AboutUnitAxis(z, Vectors::Forward);
}

Quaternion Euler(const Vector3& d) { return Euler(d.x, d.y, d.z); }

static float Wrap360(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0.f) a += 360.f;
    if (a >= 360.f - 1e-4f) a = 0.f;
    return a;
}

Vector3 EulerAngles(const Quaternion& qIn) {
    const Quaternion q = Normalize(qIn);
    // Rotation matrix of q = Ry * Rx * Rz; m[col][row] in glm.
    const glm::mat3 m = glm::mat3_cast(q);
    // Element (row 1, col 2) = -sin(x).
    const float sx = Clamp(-m[2][1], -1.f, 1.f);
    float x, y, z;
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        x = sx > 0 ? PI / 2 : -PI / 2;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {Wrap360(x * Rad2Deg), Wrap360(y * Rad2Deg), Wrap360(z * Rad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = Normalized(forward);
    if (f == Vector3(0.f)) return IdentityRotation();
    Vector3 r = glm::cross(up, f);
    if (SqrMagnitude(r) < 1e-12f) {
        // Looking straight along `up`: pick any perpendicular right.
        r = glm::cross(std::fabs(f.y) < 0.99f ? Vectors::Up : Vectors::Forward, f);
    }
    r = Normalized(r);
    const Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns
    return Normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = Normalized(from), b = Normalized(to);
    if (a == Vector3(0.f) || b == Vector3(0.f)) return IdentityRotation();
    const float d = glm::dot(a, b);
    if (d > 0.999999f) return IdentityRotation();
    if (d < -0.999999f) {
        Vector3 axis = glm::cross(Vectors::Right, a);
        if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(Vectors::Up, a);
        return AngleAxis(180.f, axis);
    }
    return Normalize(glm::rotation(a, b));
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    return Normalize(glm::slerp(a, b, t));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

float Angle(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(std::fabs(glm::dot(Normalize(a), Normalize(b))), 1.f);
    return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.f) return to;
    return SlerpUnclamped(from, to, std::min(1.f, maxDegreesDelta / angle));
}

Quaternion Normalize(const Quaternion& q) {
    const float d = glm::dot(q, q);
    // Already of length 1 to the last bit (most rotations set are): q / sqrt(1) is q, bit for bit.
    if (d == 1.f) return q;
    const float l = std::sqrt(d);
    return l < 1e-12f ? IdentityRotation() : q / l;
}

Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }

namespace {
// Four floats as the compiler's own vector type: glm's columns are plain structs, and the products
// below written with them went through memory lane by lane.
using Lanes = float __attribute__((vector_size(16)));

static_assert(sizeof(Matrix4x4) == 4 * sizeof(Lanes), "a matrix is four columns of four floats");

/// a * b as glm multiplies 4x4 matrices: column i is ((a0 * b[i][0] + a1 * b[i][1]) + a2 * b[i][2]) +
/// a3 * b[i][3], lane by lane, so every lane sees the same operations in the same order.
void Multiply(const Lanes a[4], const Lanes b[4], Lanes out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = ((a[0] * b[i][0] + a[1] * b[i][1]) + a[2] * b[i][2]) + a[3] * b[i][3];
}
} // namespace

Matrix4x4 TranslateRotateScale(const Vector3& p, const Quaternion& q, const Vector3& s) {
    // The three matrices as glm builds them, multiplied as glm multiplies: the same operations on
    // every entry, zeros and ones included (they decide the signs of zero entries, and NaNs), in
    // about half the instructions of the glm expression.
    const Lanes e0{1.f, 0.f, 0.f, 0.f}, e1{0.f, 1.f, 0.f, 0.f}, e2{0.f, 0.f, 1.f, 0.f}, e3{0.f, 0.f, 0.f, 1.f};
    // glm::translate(identity, p): the last column is e0 * p.x + e1 * p.y + e2 * p.z + e3.
    const Lanes t[4] = {e0, e1, e2, ((e0 * p.x + e1 * p.y) + e2 * p.z) + e3};
    // glm::mat4_cast(q): the 3x3 rotation with zeros around it and 1 in the corner.
    const glm::mat3 m = glm::mat3_cast(q);
    const Lanes r[4] = {Lanes{m[0][0], m[0][1], m[0][2], 0.f}, Lanes{m[1][0], m[1][1], m[1][2], 0.f},
                        Lanes{m[2][0], m[2][1], m[2][2], 0.f}, e3};
    // glm::scale(identity, s): each of the first three columns times its scale.
    const Lanes sc[4] = {e0 * s.x, e1 * s.y, e2 * s.z, e3};
    Lanes tr[4], out[4];
    Multiply(t, r, tr);
    Multiply(tr, sc, out);
    Matrix4x4 result;
    std::memcpy(&result, out, sizeof(result));
    return result;
}

} // namespace engine::Mathf
