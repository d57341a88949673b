#pragma once
// Easing functions: map elapsed time over a duration to an eased fraction (0 at the start, 1 at the end).
#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
    Unset,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
};

/// The ease a tween uses when none is given; Evaluate treats Ease::Unset as this.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr float kDefaultOvershoot = 1.70158f;

namespace Easing {

/// Eased fraction at `time` of `duration`. Time is clamped to [0, duration], and every ease returns exactly
/// 0 at the start and 1 at the end; a duration of zero or less counts as finished (1).
///
/// overshootOrAmplitude: Back eases: the overshoot (InOutBack scales it by 1.525). Elastic eases: the
///   amplitude (values below 1 mean 1). Flash eases: the number of flashes, rounded to a whole number >= 1.
/// period: Elastic eases: the oscillation period in the units of `time`; 0 picks 0.3 x duration
///   (0.45 x duration for InOutElastic). Flash eases: the decay of the flashes in [-1, 1], -1 slow at first
///   (ease-in), 0 even, +1 fast at first (ease-out).
///
/// Flash family (n flashes, decay envelope D falling from 1 to 0 over the tween):
///   OutFlash   reaches 1 n times; the dips between the flashes fill in as D decays.
///   InFlash    the mirror image (1 - OutFlash(1 - x)): rises from 0 in n growing flashes.
///   InOutFlash InFlash over the first half, OutFlash over the second (0.5 at the middle).
///   Flash      blinks around the straight line from 0 to 1, fully deep at first and half as deep by the
///              end as D decays, ending on the n-th flash.
float Evaluate(Ease ease, float time, float duration, float overshootOrAmplitude = kDefaultOvershoot,
               float period = 0.f);

/// The same with time already normalised: x in [0, 1] of a duration of 1.
inline float EvaluateNormalized(Ease ease, float x, float overshootOrAmplitude = kDefaultOvershoot,
                                float period = 0.f) {
    return Evaluate(ease, x, 1.f, overshootOrAmplitude, period);
}

/// True for the eases whose value never decreases and stays within [0, 1].
bool IsMonotonic(Ease ease);

} // namespace Easing

/// The ease whose enumerator name is exactly `name` ("InOutBack"); nullopt for anything else.
std::optional<Ease> EaseFromString(std::string_view name);
/// The enumerator name of an ease ("InOutBack").
std::string_view EaseToString(Ease ease);

} // namespace engine
