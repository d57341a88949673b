/*
 * Raises OnSceneMonoStart when a level's root component starts; GameManager::AutoStart listens to
 * it.
 */
#include "game/GameFlow/Level.h"

#include "game/GameFlow/EventManager.h"

namespace Leveling {

void Level::Start() {
    EventManager::OnSceneMonoStart().Invoke();
}

} // namespace Leveling

CF_REGISTER_COMPONENT(Leveling::Level);
