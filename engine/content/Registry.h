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

    /// How a component of one type is cloned from a built, never-woken original (Prototype.h):
    /// its copy constructor, which copies the settings its content gave it.
    struct CloneStep {
        std::unique_ptr<Component> (*clone)(const Component& original);
        /// sizeof the type: the references a clone must point at its own objects lie in it.
        std::size_t size;
    };
    static void RegisterClone(TypeId type, CloneStep step);
    /// Null for types that have no clone step: templates holding one are built from content.
    static const CloneStep* FindClone(TypeId type);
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
template <class T> struct CloneRegistrar {
    static std::unique_ptr<Component> Clone(const Component& original) {
        return Component::Create<T>(static_cast<const T&>(original));
    }
    CloneRegistrar() { ComponentRegistry::RegisterClone(TypeIdOf<T>(), {&Clone, sizeof(T)}); }
};
struct AssetRegistrar {
    AssetRegistrar(std::string_view name, AssetRegistry::Factory f) { AssetRegistry::Register(name, std::move(f)); }
};
} // namespace detail

#define CF_REGISTER_COMPONENT(T)                                                                             \
    static ::engine::detail::ComponentRegistrar CF_CONCAT(cf_component_registrar_, __LINE__)(                \
        #T, [] { return std::unique_ptr<::engine::Component>(::engine::Component::Create<T>()); })

/// Registers a component type that pooled copies may clone instead of reading its content again.
/// Only for types whose state before Awake is nothing but their settings: copying that state is
/// then the same as reading the content. References ({"ref": ...}) into the copied hierarchy are
/// pointed at the copy's own objects afterwards; raw pointers, listeners or anything made by the
/// constructor or Serialize for this object are not, so such types stay with CF_REGISTER_COMPONENT
/// (or write a copy constructor that leaves them out).
#define CF_REGISTER_CLONEABLE_COMPONENT(T)                                                                   \
    CF_REGISTER_COMPONENT(T);                                                                                \
    static ::engine::detail::CloneRegistrar<T> CF_CONCAT(cf_clone_registrar_, __LINE__)

#define CF_REGISTER_ASSET(T)                                                                                 \
    static ::engine::detail::AssetRegistrar CF_CONCAT(cf_asset_registrar_, __LINE__)(                        \
        #T, [] { return std::unique_ptr<::engine::Asset>(new T()); })

/// Declares an asset type's content name inside its class body.
#define CF_ASSET_NAME(Name)                                                                                  \
    std::string_view TypeName() const override { return Name; }

} // namespace engine
