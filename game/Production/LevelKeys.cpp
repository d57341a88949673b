/*
 * Reads the shown level number from the level manager, or computes it: nothing stored gives 1.
 */
#include "game/Production/LevelKeys.h"

#include "game/Framework/MyPrefs.h"
#include "game/GameFlow/LevelManager.h"

namespace ProductionLevel {

int FakeLevel() {
    if (auto* manager = LevelManager::Instance()) return manager->FakeLevel();
    return Wexa::Utilities::MyPrefs::GetInt(LevelManager::LevelTag, 0) + 1;
}

} // namespace ProductionLevel
