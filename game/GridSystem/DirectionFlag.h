#pragma once
// Steps between grid cells as combinable flags: a combination stands for the sum of its unit steps,
// so Left | Forward is the diagonal step (-1, 0, 1).
#include "engine/math/Types.h"

#include <cstdint>

namespace Kaldor::GridSystem {

enum class DirectionFlag : std::int32_t {
    None = 0,
    Right = 1,
    Left = 2,
    Up = 4,
    Down = 8,
    Forward = 16,
    Back = 32,
};

constexpr DirectionFlag operator|(DirectionFlag a, DirectionFlag b) {
    return static_cast<DirectionFlag>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr DirectionFlag operator&(DirectionFlag a, DirectionFlag b) {
    return static_cast<DirectionFlag>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr DirectionFlag operator^(DirectionFlag a, DirectionFlag b) {
    return static_cast<DirectionFlag>(static_cast<std::int32_t>(a) ^ static_cast<std::int32_t>(b));
}
constexpr DirectionFlag operator~(DirectionFlag a) {
    return static_cast<DirectionFlag>(~static_cast<std::int32_t>(a));
}
constexpr DirectionFlag& operator|=(DirectionFlag& a, DirectionFlag b) {
    return a = a | b;
}
constexpr DirectionFlag& operator&=(DirectionFlag& a, DirectionFlag b) {
    return a = a & b;
}

/// True when every flag of `flag` is set in `flags` (None is set in everything).
constexpr bool HasFlag(DirectionFlag flags, DirectionFlag flag) {
    return (flags & flag) == flag;
}

/// The combined step of the flags set in `flags`.
inline engine::Vector3Int StepOf(DirectionFlag flags) {
    int x = 0, y = 0, z = 0;
    if (HasFlag(flags, DirectionFlag::Right)) x += 1;
    if (HasFlag(flags, DirectionFlag::Left)) x -= 1;
    if (HasFlag(flags, DirectionFlag::Up)) y += 1;
    if (HasFlag(flags, DirectionFlag::Down)) y -= 1;
    if (HasFlag(flags, DirectionFlag::Forward)) z += 1;
    if (HasFlag(flags, DirectionFlag::Back)) z -= 1;
    return {x, y, z};
}

} // namespace Kaldor::GridSystem
