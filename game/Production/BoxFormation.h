#pragma once
// The box-shaped pile a spawn point lays its items out in: count.x x count.y x count.z slots of one
// object size with a gap between them, aligned on each axis to the spawn point's origin, optionally
// pushed by Perlin noise.
#include "engine/content/Registry.h"
#include "engine/math/Types.h"

#include <string>
#include <vector>

/// One slot of a formation: its integer indices (i, j, k) held as floats, and its local position in
/// the spawn point (noise included).
struct Point {
    engine::Vector3 gridPoint{0.f};
    engine::Vector3 position{0.f};

    friend bool operator==(const Point&, const Point&) = default;

    /// The slot's indices as stored in save keys: "(0.0, 1.0, 2.0)".
    std::string GridPointText() const;
};

class BoxFormation final : public engine::Component {
public:
    CF_COMPONENT_NAME("BoxFormation")

    enum class AlignmentX { Left = 0, Middle = 1, Right = 2 };
    enum class AlignmentY { Top = 0, Middle = 1, Bottom = 2 };
    enum class AlignmentZ { Front = 0, Middle = 1, Back = 2 };

    /// Strength of the positional noise.
    float noise = 0.f;
    AlignmentX alignmentX = AlignmentX::Middle;
    AlignmentY alignmentY = AlignmentY::Bottom;
    AlignmentZ alignmentZ = AlignmentZ::Middle;

    void Serialize(engine::Fields& f) override;

    /// The slots in formation order: x outermost, then y, then z innermost. `gridSize` holds counts.
    std::vector<Point> BoxFormationPoints(const engine::Vector3& gridSize, const engine::Vector3& objectSize,
                                          float space) const;
    /// The same offset on all three axes: Perlin noise at (pos.x, pos.z) times `noise`.
    engine::Vector3 GetNoise(const engine::Vector3& pos) const;
};

CF_ENUM_NAMES(BoxFormation::AlignmentX, {"Left", BoxFormation::AlignmentX::Left},
              {"Middle", BoxFormation::AlignmentX::Middle}, {"Right", BoxFormation::AlignmentX::Right});
CF_ENUM_NAMES(BoxFormation::AlignmentY, {"Top", BoxFormation::AlignmentY::Top},
              {"Middle", BoxFormation::AlignmentY::Middle}, {"Bottom", BoxFormation::AlignmentY::Bottom});
CF_ENUM_NAMES(BoxFormation::AlignmentZ, {"Front", BoxFormation::AlignmentZ::Front},
              {"Middle", BoxFormation::AlignmentZ::Middle}, {"Back", BoxFormation::AlignmentZ::Back});
