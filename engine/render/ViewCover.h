#pragma once
// Finding a mesh face that fills the whole view, such as the floor under a camera looking down
// at it. A renderer that draws such a face first, writing colour and depth unconditionally,
// has set every pixel the clear would have set: it can leave the clear out. Under a software
// rasteriser the clear of a phone-sized colour and depth buffer costs as much as a good part
// of the scene.
#include "engine/math/Types.h"

#include <cstddef>
#include <optional>

namespace engine {

class DrawList;

/// An instance of the draw list: `instance` of `list.batches[batch]`.
struct ViewCover {
    std::size_t batch = 0;
    std::size_t instance = 0;
    friend bool operator==(const ViewCover&, const ViewCover&) = default;
};

/// The first box or plane instance (in drawing order) with one face that the view sees from
/// the front, covering every pixel of a `width` x `height` view with a few pixels to spare, and
/// lying between the near and far planes wherever it is seen. Mirrored instances (a negative
/// scale) are left out: their faces turn away from the camera. `hint` (last frame's answer) is
/// tried first, so a steady scene tests one instance a frame.
std::optional<ViewCover> FindViewCover(const DrawList& list, const Matrix4x4& viewProj, int width, int height,
                                       const std::optional<ViewCover>& hint = std::nullopt);

} // namespace engine
