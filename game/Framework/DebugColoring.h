#pragma once
// Colours of the framework's log lines, one per reporting subsystem. Subsystems read theirs through
// a `LogColor` accessor that asks GetColor with a fixed key ("GameManager", "Audio/SFX",
// "Audio/Music", "Vibration").
#include "engine/content/Registry.h"
#include "engine/math/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kaldor::Coloring {

/// One entry of the colour table: a subsystem key and its colour.
struct ColorData {
    std::string key;
    engine::Color color = engine::Color::White();
    void Serialize(engine::Fields& f) { f("key", key)("color", color); }
};

/// The colour table as content: Resources/KaldorBase/DebugColoring/*.json.
class DebugColoringData final : public engine::Asset {
public:
    CF_ASSET_NAME("DebugColoringData")
    std::vector<ColorData> colorDatas;
    void Serialize(engine::Fields& f) override { f("colorDatas", colorDatas); }
};

class DebugColoring {
public:
    static constexpr std::string_view FolderPath = "KaldorBase/DebugColoring";

    /// White for every key while the development sink is off (the default). With the sink on, the
    /// colour the table gives the key, white for keys it does not list.
    static engine::Color GetColor(std::string_view key);

    /// Reads the colour table from the content of the running engine (the development sink does
    /// this when it is switched on). Empty keys are skipped and a key listed twice keeps its first
    /// colour; both are reported in the engine log.
    static void LoadColors();
    /// Number of keys in the loaded table.
    static int LoadedColorCount();
};

} // namespace Kaldor::Coloring
