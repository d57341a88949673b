#pragma once
// Typed configuration assets under content/Resources/. A file is a JSON object
// whose "type" names a registered asset type, plus that type's fields:
//   content/Resources/KaldorBase/Upgrades/StackLimit.json
//   { "type": "UpgradeData", "key": "Player_StackLimit", "prices": [10, 20] }
// Load<T>(path) also accepts a file without "type" (it is read as a T).
// LoadAll<T>(folder) returns every asset of type T in the folder and its
// sub-folders, ordered by path. Loaded assets are cached per engine.
#include "engine/content/Registry.h"
#include "engine/content/Template.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Resources {
public:
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        if constexpr (std::is_same_v<std::remove_const_t<T>, Template>) {
            return std::const_pointer_cast<T>(Template::Load(std::string("Resources/") + std::string(path)));
        } else {
            std::string error;
            auto a = LoadAsset(path, &error, [] { return std::unique_ptr<Asset>(new std::remove_const_t<T>()); });
            if (!a) {
                ReportError(error);
                return nullptr;
            }
            auto t = std::dynamic_pointer_cast<T>(a);
            if (!t) ReportWrongType(path, a->TypeName());
            return t;
        }
    }

    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& a : LoadAllAssets(folder))
            if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(std::move(t));
        return out;
    }

    /// Untyped load; `fallback` makes the asset when the file names no type.
    static std::shared_ptr<Asset> LoadAsset(std::string_view path, std::string* error = nullptr,
                                            const AssetRegistry::Factory& fallback = {});
    static std::vector<std::shared_ptr<Asset>> LoadAllAssets(std::string_view folder);
    /// Paths (without extension) of the files in a folder, sorted.
    static std::vector<std::string> ListFolder(std::string_view folder);
    /// Forgets loaded assets and templates (tools that edit content at run time).
    static void ClearCache();

private:
    static void ReportWrongType(std::string_view path, std::string_view actual);
    static void ReportError(const std::string& error);
};

} // namespace engine
