// Stored money text: decimal digits are read as their decimal value (leading zeros included),
// anything else is refused; nothing throws.
#include "FuzzSupport.h"
#include "game/Money/MoneySystem.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzzing::Text(data, size);
    const auto amount = MoneySystem::ParseAmount(text);
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (amount.has_value() != digits) std::abort();
    if (!amount) return 0;
    const auto first = text.find_first_not_of('0');
    const std::string_view expected = first == std::string_view::npos ? std::string_view("0") : text.substr(first);
    if (amount->str() != expected) std::abort();
    return 0;
}
