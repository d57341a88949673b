#pragma once
// The root component of every level template: tells the game that the level's objects have
// started. Settings (content): `isTutorial` (read by nothing yet).
#include "engine/content/Registry.h"
#include "game/Framework/Singleton.h"

namespace Leveling {

class Level final : public Singleton<Level> {
public:
    CF_COMPONENT_NAME("Level")
    bool isTutorial = false;

    void Serialize(engine::Fields& f) override { f("isTutorial", isTutorial); }
    void Start() override;
};

} // namespace Leveling
