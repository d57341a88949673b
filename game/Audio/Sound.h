#pragma once
// What music lists and sound effects share: a clip with its own volume factor, and the
// rule by which the next clip of a list is chosen.
#include "engine/audio/AudioClip.h"
#include "engine/content/Fields.h"

#include <memory>

namespace Kaldor::Audio {

enum class ClipPlayOrder { InOrder = 0, Random = 1, Reverse = 2 };

struct Sound {
    std::shared_ptr<engine::AudioClip> clip;
    /// Volume factor of this clip, 0..1.
    float volume = 1.f;
    void Serialize(engine::Fields& f);
};

/// The index a list starts from: before the first clip for InOrder (-1), after the last for
/// Reverse (count), a random clip for Random (0 for an empty list).
int ResetClipIndex(ClipPlayOrder order, int count);
/// The index after `current` in a list of `count` clips (count > 0). Random never returns
/// `current` when there are two or more clips.
int NextClipIndex(ClipPlayOrder order, int current, int count);

} // namespace Kaldor::Audio

CF_ENUM_NAMES(Kaldor::Audio::ClipPlayOrder, {"InOrder", Kaldor::Audio::ClipPlayOrder::InOrder},
              {"Random", Kaldor::Audio::ClipPlayOrder::Random},
              {"Reverse", Kaldor::Audio::ClipPlayOrder::Reverse});
