#pragma once
// The shown level number that prefixes the per-level save keys of machines and the player.
namespace ProductionLevel {

/// The level manager's FakeLevel; in a scene without a level manager (tools, tests), the stored
/// number of completed levels + 1, which is what a level manager would show.
int FakeLevel();

} // namespace ProductionLevel
