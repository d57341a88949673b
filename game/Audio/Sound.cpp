#include "game/Audio/Sound.h"

#include "engine/math/Random.h"

#include <cmath>

namespace Kaldor::Audio {

void Sound::Serialize(engine::Fields& f) {
    f("clip", clip)("volume", volume);
    if (!std::isfinite(volume) || volume < 0.f || volume > 1.f)
        f.Fail(f.Child("volume"), "must be between 0 and 1");
}

int ResetClipIndex(ClipPlayOrder order, int count) {
    switch (order) {
    case ClipPlayOrder::InOrder:
        return -1;
    case ClipPlayOrder::Reverse:
        return count;
    case ClipPlayOrder::Random:
        return count > 0 ? engine::Random::Range(0, count) : 0;
    }
    return -1;
}

int NextClipIndex(ClipPlayOrder order, int current, int count) {
    if (count <= 0) return 0;
    switch (order) {
    case ClipPlayOrder::InOrder:
        return ((current + 1) % count + count) % count;
    case ClipPlayOrder::Reverse:
        return ((current + count - 1) % count + count) % count;
    case ClipPlayOrder::Random: {
        if (count < 2) return 0;
        int next = current;
        // Draws until the clip differs; with two or more clips each draw differs with
        // probability at least one half, and a bounded fallback keeps it finite.
        for (int tries = 0; tries < 64 && next == current; ++tries)
            next = engine::Random::Range(0, count);
        if (next == current) next = (current + 1) % count;
        return next;
    }
    }
    return 0;
}

} // namespace Kaldor::Audio
