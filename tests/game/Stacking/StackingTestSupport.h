#pragma once
// Shared by the stacking and item tests: a project in a temporary folder that carries the game's own
// item, stack-settings and pool content (copied from content/), one scene, and a base object.
#include "engine/core/Log.h"
#include "engine/prefs/MemoryPreferenceBackend.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <filesystem>
#include <memory>
#include <string>

namespace stacking_testing {

struct StackProject {
    testing_support::TempDir dir;

    /// `sceneObjects`: the JSON array of the one scene's objects; `baseChildren`: the base object's.
    explicit StackProject(const std::string& sceneObjects = "[]", const std::string& baseChildren = "[]") {
        namespace fs = std::filesystem;
        const fs::path real = engine::DefaultContentRoot();
        for (const char* folder : {"Resources/KaldorBase/Items", "Resources/KaldorBase/Stack",
                                   "Resources/KaldorBase/Pooling", "Templates/Items", "Templates/Pooling"}) {
            fs::create_directories(dir.Path() / folder);
            fs::copy(real / folder, dir.Path() / folder, fs::copy_options::recursive);
        }
        Write("Project.json", R"({"productName": "Carry Factory", "scenes": ["Scenes/Main"]})");
        Scene(sceneObjects);
        Base(baseChildren);
    }

    void Write(const std::string& relative, const std::string& text) const { dir.Write(relative, text); }
    void Scene(const std::string& objects) const {
        Write("Scenes/Main.json", "{\"name\": \"Main\", \"objects\": " + objects + "}");
    }
    void Base(const std::string& children) const {
        Write("Resources/KaldorBase/Initializer/Base.json",
              "{\"name\": \"Base\", \"components\": [], \"children\": " + children + "}");
    }
    const std::filesystem::path& Root() const { return dir.Path(); }
};

/// The base child that holds the item catalogue.
inline constexpr const char* ItemManagerChild = R"([{"template": "Templates/Items/ItemManager"}])";

inline std::unique_ptr<engine::Headless>
MakeRunner(const std::filesystem::path& root,
           std::shared_ptr<engine::MemoryPreferenceBackend> store = nullptr) {
    engine::HeadlessOptions o;
    o.contentRoot = root;
    o.prefsBackend = store ? store : std::make_shared<engine::MemoryPreferenceBackend>();
    return std::make_unique<engine::Headless>(o);
}

} // namespace stacking_testing
