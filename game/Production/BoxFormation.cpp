#include "game/Production/BoxFormation.h"

#include "engine/math/FloatText.h"
#include "engine/math/Mathf.h"

#include <cmath>
#include <string>

CF_REGISTER_COMPONENT(BoxFormation);

namespace {

// One decimal place, point as separator, whatever the process locale. Grid points are whole
// numbers, and a level names a slot by its point for every box it lays out: a whole number is
// written here as printf writes it (its digits, "-" for a negative one or a negative zero, ".0"),
// without the two formatting calls the general path makes.
void AppendOneDecimal(std::string& out, float v) {
    if (v == std::trunc(v) && std::fabs(v) < 1e9f) {
        const long long whole = static_cast<long long>(v);
        if (whole == 0 && std::signbit(v)) out += '-';
        out += std::to_string(whole);
        out += ".0";
        return;
    }
    out += engine::FixedFloatText(v, 1);
}

float Extent(float count, float size, float space) {
    return count > 1.f ? count * size + (count - 1.f) * space : count * size;
}

} // namespace

std::string Point::GridPointText() const {
    std::string s = "(";
    AppendOneDecimal(s, gridPoint.x);
    s += ", ";
    AppendOneDecimal(s, gridPoint.y);
    s += ", ";
    AppendOneDecimal(s, gridPoint.z);
    s += ")";
    return s;
}

void BoxFormation::Serialize(engine::Fields& f) {
    f("noise", noise)("alignmentX", alignmentX)("alignmentY", alignmentY)("alignmentZ", alignmentZ);
}

std::vector<Point> BoxFormation::BoxFormationPoints(const engine::Vector3& gridSize,
                                                    const engine::Vector3& objectSize, float space) const {
    const engine::Vector3& o = objectSize;
    const float s = space;
    const engine::Vector3 total{Extent(gridSize.x, o.x, s), Extent(gridSize.y, o.y, s),
                                Extent(gridSize.z, o.z, s)};

    float offX = -o.x / 2.f;
    if (alignmentX == AlignmentX::Middle)
        offX += total.x / 2.f;
    else if (alignmentX == AlignmentX::Right)
        offX += total.x;
    float offY = -o.y / 2.f;
    if (alignmentY == AlignmentY::Middle)
        offY += total.y / 2.f;
    else if (alignmentY == AlignmentY::Top)
        offY += total.y;
    float offZ = -o.z / 2.f;
    if (alignmentZ == AlignmentZ::Middle)
        offZ += total.z / 2.f;
    else if (alignmentZ == AlignmentZ::Front)
        offZ += total.z;

    std::vector<Point> points;
    for (int i = 0; static_cast<float>(i) < gridSize.x; ++i)
        for (int j = 0; static_cast<float>(j) < gridSize.y; ++j)
            for (int k = 0; static_cast<float>(k) < gridSize.z; ++k) {
                const float fi = static_cast<float>(i), fj = static_cast<float>(j),
                            fk = static_cast<float>(k);
                const engine::Vector3 base{o.x * fi + fi * s - offX, o.y * fj + fj * s - offY,
                                           o.z * fk + fk * s - offZ};
                points.push_back({{fi, fj, fk}, base + GetNoise(base)});
            }
    return points;
}

engine::Vector3 BoxFormation::GetNoise(const engine::Vector3& pos) const {
    const float v = engine::Mathf::PerlinNoise(pos.x, pos.z) * noise;
    return {v, v, v};
}
