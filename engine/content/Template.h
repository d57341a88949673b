#pragma once
// Templates: object hierarchies described in JSON under content/, instantiated
// into the scene. The file is one object entry:
//   {
//     "name": "Machine", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ {"type": "Machine", "preparationTime": 2, "output": {"ref": "Output"}} ],
//     "children": [ {"name": "Output", "position": [0, 0, 1.5]},
//                   {"template": "Templates/Slot", "name": "Slot1",
//                    "overrides": {"": {"Slot": {"index": 1}}}} ]
//   }
// A child entry with "template" builds that template, then applies the entry's
// own name/placement/active, appends its "components" and "children", and sets
// "overrides": {"Child/Path": {"ComponentType": {field: value}}} ("" = its root).
// References {"ref": "A/B"} name objects from the root of the template that
// holds them; a leading '/' starts at the scene's root objects.
#include "engine/content/Fields.h"
#include "engine/content/Json.h"
#include "engine/math/Types.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;

class Template {
public:
    Template(std::string path, Json json) : _path(std::move(path)), _json(std::move(json)) {}
    /// Content path without extension ("Templates/Player").
    const std::string& Path() const { return _path; }
    const Json& Data() const { return _json; }
    /// The root object's name (the file name when the entry has none).
    std::string RootName() const;

    /// Loads content/<path>.json (cached per engine). On failure returns null and
    /// sets `error` (also logged when `error` is null).
    static std::shared_ptr<const Template> Load(std::string_view path, std::string* error = nullptr);

private:
    std::string _path;
    Json _json;
};

using TemplateRef = std::shared_ptr<const Template>;

/// Creates an instance (root named as in the template). Awake and OnEnable of the
/// whole hierarchy run before this returns, after every field and reference is set.
/// Returns null (and logs the file and field) when the content is wrong.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

/// Builds the template's whole hierarchy without waking anything and throws it away, so content
/// that is only instantiated later (during play) can be refused when it is first named. Returns
/// the content error (file and field), or an empty string when the template builds.
std::string CheckBuilds(const Template& t);

/// Builds one object entry (as found in scenes and templates) into the scene.
/// Used by scene loading; throws ContentError. `scope` resolves its references.

GameObject* BuildObjectEntry(const Json& entry, const std::string& file, const std::string& where,
                             ContentContext& ctx, Transform* parent);

} // namespace engine
