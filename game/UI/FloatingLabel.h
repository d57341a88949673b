#pragma once
// Floating "+amount" labels: a pooled InformationText shown above a point of the world, rising and
// fading like the stack's "MAX". Used by the views that tell the player what a moment was worth.
#include "engine/core/Transform.h"
#include "engine/math/Types.h"
#include "game/Utilities/BigInteger.h"

#include <string>
#include <string_view>

namespace Kaldor::Helpers {

/// The colour of money amounts (a warm yellow that stays apart from the greens and blues of the
/// floor for every kind of colour vision).
inline constexpr engine::Color MoneyTextColor{1.f, 0.84f, 0.2f, 1.f};

/// "+12", "+1.5K": the short form of an amount, with its sign.
std::string PlusAmountText(const BigInteger& amount);

/// Takes a label from the "InformationText" pool, follows `parent` and shows `text` at
/// `localPosition` (in the parent's space). Returns false when the pool gives nothing.
bool ShowFloatingLabel(std::string_view text, engine::Transform* parent, const engine::Vector3& localPosition,
                       const engine::Color& color);

} // namespace Kaldor::Helpers
