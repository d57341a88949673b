/*
 * Keeps one process-wide map from key to log colour, filled from content assets by LoadColors and
 * read by GetColor. Until a load has filled it, lookups give white. Switching the development sink
 * off also makes lookups white, but the map keeps its entries.
 */
#include "game/Framework/DebugColoring.h"

#include "engine/content/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/Framework/DebugLogExtensions.h"

#include <map>

namespace Kaldor::Coloring {

namespace {
// The function-local static is built on first use. The transparent std::less<> lets GetColor
// search with a string_view without building a std::string.
std::map<std::string, engine::Color, std::less<>>& Table() {
    static std::map<std::string, engine::Color, std::less<>> table;
    return table;
}
} // namespace

engine::Color DebugColoring::GetColor(std::string_view key) {
    if (!Extensions::DebugLogExtensions::DevelopmentSinkEnabled()) return engine::Color::White();
    const auto& table = Table();
    const auto it = table.find(key);
    return it == table.end() ? engine::Color::White() : it->second;
}

void DebugColoring::LoadColors() {
    auto& table = Table();
    // Cleared before the engine check, so a call without a running engine leaves an empty table,
    // not the previous colours.
    table.clear();
    if (!engine::Engine::Current()) return;
    for (const auto& data : engine::Resources::LoadAll<DebugColoringData>(FolderPath)) {
        for (std::size_t i = 0; i < data->colorDatas.size(); ++i) {
            const ColorData& entry = data->colorDatas[i];
            const std::string where =
                "Resources/" + data->Path() + ".json: colorDatas[" + std::to_string(i) + "]";
            if (entry.key.empty()) {
                engine::Log::Warning(where + ": the key is empty; the entry is skipped");
                continue;
            }
            // emplace never overwrites, so the first entry also wins across assets, in the order
            // LoadAll returns them.
            if (!table.emplace(entry.key, entry.color).second)
                engine::Log::Warning(where + ": the key \"" + entry.key +
                                     "\" is already listed; its first colour is kept");
        }
    }
}

int DebugColoring::LoadedColorCount() {
    return static_cast<int>(Table().size());
}

} // namespace Kaldor::Coloring

CF_REGISTER_ASSET(Kaldor::Coloring::DebugColoringData);
