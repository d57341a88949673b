#pragma once
// Kinds of timed boost an in-game offer grants. The enumerator names are part of stored keys
// ("3InGameOfferType_CollectSpeed") and analytics names ("spawn_OfferCollectSpeed"): never rename.
#include "engine/content/Fields.h"

#include <string_view>

enum class OfferType { None = 0, CharacterSpeed = 1, CollectSpeed = 2, StackCapacity = 3 };

/// The enumerator's name ("CollectSpeed"); "None" for values outside the enumeration.
constexpr std::string_view OfferTypeName(OfferType type) {
    switch (type) {
    case OfferType::CharacterSpeed:
        return "CharacterSpeed";
    case OfferType::CollectSpeed:
        return "CollectSpeed";
    case OfferType::StackCapacity:
        return "StackCapacity";
    case OfferType::None:
        break;
    }
    return "None";
}

/// A stored kind: its value when it names a kind, None otherwise.
constexpr OfferType OfferTypeFromInt(int value) {
    return value >= 1 && value <= 3 ? static_cast<OfferType>(value) : OfferType::None;
}

CF_ENUM_NAMES(OfferType, {"None", OfferType::None}, {"CharacterSpeed", OfferType::CharacterSpeed},
              {"CollectSpeed", OfferType::CollectSpeed}, {"StackCapacity", OfferType::StackCapacity});
