#pragma once
// The bit pattern of a float, for comparisons that must tell -0 from +0 and let a NaN equal itself.
#include <cstdint>
#include <cstring>

namespace engine {

/// The bits of a float (std::bit_cast is missing from the web toolchain).
inline std::uint32_t BitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace engine
