#pragma once
// Types that content can name: components ("type" in a component entry) and
// assets ("type" in a Resources file). Register a type in its .cpp file:
//   CF_REGISTER_COMPONENT(Kaldor::Stacking::StackSystem);   // content name "StackSystem"
//   CF_REGISTER_ASSET(UpgradeData);
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/EngineSystem.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// A configuration asset: plain data read from a JSON file under Resources/.
class Asset {
public:
    virtual ~Asset() = default;
    virtual std::string_view TypeName() const = 0;
    virtual void Serialize(Fields&) {}
    /// Called after the fields are read; throw ContentError (via Fields::Fail or
    /// directly) to reject values that are individually fine but wrong together.
    virtual void Validate(Fields&) {}
    /// File name without folder and extension.
    const std::string& Name() const { return _name; }
    /// Path under Resources/ without extension ("KaldorBase/Upgrades/StackLimit").
    const std::string& Path() const { return _path; }

private:
    friend class Resources;
    std::string _name, _path;
};

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static void Register(std::string_view qualifiedName, Factory f);
    /// By short name ("StackSystem") or qualified name ("Kaldor::Stacking::StackSystem").
    static const Factory* Find(std::string_view name);
};

class AssetRegistry {
public:
    using Factory = std::function<std::unique_ptr<Asset>()>;
    static void Register(std::string_view qualifiedName, Factory f);
    static const Factory* Find(std::string_view name);
};

/// Short name of a qualified C++ name: "A::B::C" -> "C".
std::string_view ShortTypeName(std::string_view qualified);

namespace detail {
struct ComponentRegistrar {
    ComponentRegistrar(std::string_view name, ComponentRegistry::Factory f) {
        ComponentRegistry::Register(name, std::move(f));
    }
};
struct AssetRegistrar {
    AssetRegistrar(std::string_view name, AssetRegistry::Factory f) { AssetRegistry::Register(name, std::move(f)); }
};
} // namespace detail

#define CF_REGISTER_COMPONENT(T)                                                                             \
    static ::engine::detail::ComponentRegistrar CF_CONCAT(cf_component_registrar_, __LINE__)(                \
        #T, [] { return std::unique_ptr<::engine::Component>(::engine::Component::Create<T>()); })

#define CF_REGISTER_ASSET(T)                                                                                 \
    static ::engine::detail::AssetRegistrar CF_CONCAT(cf_asset_registrar_, __LINE__)(                        \
        #T, [] { return std::unique_ptr<::engine::Asset>(new T()); })

/// Declares an asset type's content name inside its class body.
#define CF_ASSET_NAME(Name)                                                                                  \
    std::string_view TypeName() const override { return Name; }

} // namespace engine
