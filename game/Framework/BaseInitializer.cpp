/*
 * Loads the base template, instantiates it, names the object after the path's last segment and
 * marks it to survive scene loads; a failed load is logged and creates nothing.
 */
#include "game/Framework/BaseInitializer.h"

#include "engine/content/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

void BaseInitializer::Execute() {
    const std::string_view path = BasePath;
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, keeping the whole path.
    const std::string name(path.substr(path.rfind('/') + 1));
    auto base = engine::Resources::Load<engine::Template>(path);
    if (!base) {
        engine::Log::Error("BaseInitializer: the base template \"" + std::string(path) +
                           "\" cannot be loaded; the game's managers will be missing");
        return;
    }
    engine::GameObject* go = engine::Instantiate(*base);
    if (!go) return;
    go->SetName(name);
    engine::Object::DontDestroyOnLoad(go);
}

// Before the first scene: the base object, then (later hooks) pools and upgrades.
CF_STARTUP_HOOK("BaseInitializer", 0, &BaseInitializer::Execute);
