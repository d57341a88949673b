/*
 * Answers for a pile without items, so callers of Current get a usable object even when nothing is
 * installed.
 */
#include "game/Stacking/StackItems.h"

namespace Kaldor::Stacking {

int StackItems::FakeLevel() const {
    return 0;
}

ItemObject* StackItems::ItemOf(const StackObject&) const {
    return nullptr;
}

std::optional<StackSaveData> StackItems::EntryOf(const StackObject&) const {
    return std::nullopt;
}

std::string StackItems::CannotRestore() const {
    return "there are no items";
}

bool StackItems::LevelUses(std::string_view) const {
    return false;
}

StackObject* StackItems::Restore(const StackSaveData&, const engine::Vector3&) const {
    return nullptr;
}

// The installed object is only pointed to, not owned, so it must outlive its use here.
const StackItems& StackItems::Current() {
    static const StackItems none;
    return _installed ? *_installed : none;
}

} // namespace Kaldor::Stacking
