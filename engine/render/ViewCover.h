#pragma once
// Finding a mesh face that fills the whole view, such as the floor under a camera looking down
// at it. A renderer that draws such a face first, writing colour and depth unconditionally,
// has set every pixel the clear would have set: it can leave the clear out. Under a software
// rasteriser the clear of a phone-sized colour and depth buffer costs as much as a good part
// of the scene. A graphics processor clears almost for free, and a tiled one (phones) takes the
// clear as leave not to read the old frame back: there the clear stays.
#include "engine/math/Types.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine {

class DrawList;

/// An instance of the draw list (`instance` of `list.batches[batch]`) and the rows of the view
/// one of its faces covers from edge to edge: from `bottom` to `top` in normalised device y (-1
/// is the bottom edge of the view, 1 the top), -1 and 1 exactly when it covers the whole view.
/// The rows outside still need clearing.
struct ViewCover {
    std::size_t batch = 0;
    std::size_t instance = 0;
    float bottom = -1.f;
    float top = 1.f;
    bool Whole() const { return bottom <= -1.f && top >= 1.f; }
    friend bool operator==(const ViewCover&, const ViewCover&) = default;
};

/// The first box or plane instance (in drawing order) with one face that the view sees from
/// the front, covering every pixel of a `width` x `height` view with a few pixels to spare, and
/// lying between the near and far planes wherever it is seen. Failing that, the instance whose
/// face covers the tallest band of whole rows, when that is at least half the view (the floor
/// with a wall hiding its far end). Mirrored instances (a negative scale) are left out: their
/// faces turn away from the camera. `hint` (last frame's answer) is tried first, so a steady
/// scene tests one instance a frame.
std::optional<ViewCover> FindViewCover(const DrawList& list, const Matrix4x4& viewProj, int width, int height,
                                       const std::optional<ViewCover>& hint = std::nullopt);

/// Whether a GL_RENDERER string names a rasteriser that runs on the processor (Mesa's
/// llvmpipe and softpipe, SwiftShader, or one calling itself software), where leaving the
/// clear out pays.
bool IsSoftwareRasteriser(std::string_view glRendererName);

} // namespace engine
