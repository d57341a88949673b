#pragma once
// The nine points of a text block that can sit on its origin: what the UI text aligns to and what
// the renderer's text layout anchors on.
#include "engine/content/Fields.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

} // namespace engine

CF_ENUM_NAMES(engine::TextAnchor, {"UpperLeft", engine::TextAnchor::UpperLeft},
              {"UpperCenter", engine::TextAnchor::UpperCenter},
              {"UpperRight", engine::TextAnchor::UpperRight}, {"MiddleLeft", engine::TextAnchor::MiddleLeft},
              {"MiddleCenter", engine::TextAnchor::MiddleCenter},
              {"MiddleRight", engine::TextAnchor::MiddleRight}, {"LowerLeft", engine::TextAnchor::LowerLeft},
              {"LowerCenter", engine::TextAnchor::LowerCenter},
              {"LowerRight", engine::TextAnchor::LowerRight});
