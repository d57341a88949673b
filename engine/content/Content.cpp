// Templates, scene entries and resource assets: loading, caching, building.
#include "engine/content/Prototype.h"
#include "engine/content/Registry.h"
#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <map>

namespace engine {

namespace fs = std::filesystem;

/// Per-engine cache of parsed templates and loaded assets.
class ContentCache final : public EngineSystem {
public:
    explicit ContentCache(Engine&) {}
    // Both maps are keyed by content path without ".json". The transparent comparison lets a
    // string_view be looked up without building a string.
    std::map<std::string, TemplateRef, std::less<>> templates;
    // Every caller asking for a path gets the same object, so a change made through one pointer is
    // seen by all holders.
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> assets;
};
CF_REGISTER_SYSTEM(ContentCache, 0);

namespace {

ContentCache& Cache() { return *Engine::Get().GetSystem<ContentCache>(); }

// The extension is appended as text, so a name with a dot keeps it: "level.1" becomes
// "level.1.json".
fs::path ContentFile(std::string_view path) {
    return Engine::Get().ContentRoot() / (std::string(path) + ".json");
}

bool SafeRelativePath(std::string_view path) {
    // Content paths come from content files; keep them inside the content folder.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Runs up to and including the size, so that a trailing slash yields an empty last part and is
    // refused: "a/", "a//b" and "a/../b" all fail.
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const auto part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == ".." || part.empty()) return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// The result refers into the JSON value, or to a shared empty string when the key is absent, so it
// must not outlive that value.
const std::string& StringKey(const Json& j, const char* key, Fields& f) {
    static const std::string empty;
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_string()) ThrowFieldError(f, f.Child(key), "a string", *it);
    return it->get_ref<const std::string&>();
}

// Starts from the object's present values, so keys that are absent change nothing. This lets the
// same function serve new objects, template instances and the "object" part of overrides.
void ApplyObjectSettings(GameObject* go, const Json& e, Fields& f) {
    std::string name = go->Name(), tag = go->Tag();
    int layer = go->Layer();
    bool active = go->ActiveSelf();
    Vector3 pos = go->transform()->LocalPosition(), scale = go->transform()->LocalScale();
    f("name", name)("tag", tag)("layer", layer)("active", active)("position", pos)("scale", scale);
    go->SetName(std::move(name));
    go->SetTag(std::move(tag));
    // Relies on Fail not returning: a layer out of range must not reach SetLayer.
    if (layer < 0 || layer > 31) f.Fail(f.Child("layer"), "must be 0..31");
    go->SetLayer(layer);
    go->transform()->SetLocalPosition(pos);
    go->transform()->SetLocalScale(scale);
    // Read only when given, since there is no present rotation loaded into the variable to fall
    // back on.
    if (e.contains("rotation")) {
        Quaternion q;
        f("rotation", q);
        go->transform()->SetLocalRotation(q);
    }
    // Last, when the name, tag, layer and transform are already in place.
    go->SetActive(active);
}

// Creates the listed components in order, each attached to the object before its fields are read.
// Errors name the place, such as "components[2](Camera)". The caller must have deferred
// activation, so that no component wakes half filled.
void AddComponents(GameObject* go, const Json& list, Fields& parent, const std::string& where, ContentContext& ctx,
                   const ReferenceScope& scope) {
    if (!list.is_array()) ThrowFieldError(parent, where, "an array of components", list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& c = list[i];
        const std::string cw = where + "[" + std::to_string(i) + "]";
        if (!c.is_object()) ThrowFieldError(parent, cw, "a component object", c);
        auto t = c.find("type");
        if (t == c.end() || !t->is_string()) parent.Fail(cw, "a component needs a \"type\"");
        const std::string& type = t->get_ref<const std::string&>();
        const auto* factory = ComponentRegistry::Find(type);
        if (!factory) parent.Fail(cw + ".type", "unknown component type \"" + type + "\"");
        Component* comp = go->AttachDeferred((*factory)());
        Fields f(c, cw + "(" + type + ")", ctx, scope);
        bool enabled = true;
        f("enabled", enabled);
        comp->Serialize(f);
        // The type was read straight from the JSON and not through the fields, so it has to be
        // named here or it would be reported as unknown.
        f.CheckUnknown({"type"});
        comp->SetEnabled(enabled);
    }
}

// Changes objects that already exist under the root. Each key is a child path, and each key inside
// it is a component's type name or the word "object".
void ApplyOverrides(GameObject* root, const Json& ov, Fields& parent, const std::string& where, ContentContext& ctx,
                    const ReferenceScope& scope) {
    if (!ov.is_object()) ThrowFieldError(parent, where, "an object {\"Child/Path\": {\"Component\": {...}}}", ov);
    for (auto it = ov.begin(); it != ov.end(); ++it) {
        const std::string& path = it.key();
        const std::string pw = where + "[\"" + path + "\"]";
        GameObject* target = root;
        // An empty path means the root itself.
        if (!path.empty()) {
            auto* t = root->transform()->Find(path);
            if (!t) parent.Fail(pw, "no child at \"" + path + "\" in the template");
            target = t->gameObject();
        }
        if (!it->is_object()) ThrowFieldError(parent, pw, "an object of component settings", *it);
        for (auto ct = it->begin(); ct != it->end(); ++ct) {
            const std::string cw = pw + "." + ct.key();
            if (ct.key() == "object") { // name, tag, active... of the object itself
                Fields f(*ct, cw, ctx, scope);
                ApplyObjectSettings(target, *ct, f);
                f.CheckUnknown();
                continue;
            }
            Component* comp = nullptr;
            // Full and short type names both match, and the first match wins. With two components
            // of one type on an object, an override reaches only the first.
            for (auto& c : target->Components())
                if (c->TypeName() == ct.key() || ShortTypeName(c->TypeName()) == ct.key()) {
                    comp = c.get();
                    break;
                }
            if (!comp) parent.Fail(cw, "the object has no " + ct.key() + " component");
            Fields f(*ct, cw, ctx, scope);
            // Starts from the component's present state, so an override that does not mention
            // "enabled" leaves it alone.
            bool enabled = comp->Enabled();
            f("enabled", enabled);
            // Runs the component's normal reading a second time over the values the template gave
            // it, including its range checks.
            comp->Serialize(f);
            f.CheckUnknown();
            comp->SetEnabled(enabled);
        }
    }
}

// Declared ahead because entries and template instances build each other.
GameObject* BuildEntry(const Json& e, const std::string& where, ContentContext& ctx, Transform* parent,
                       const ReferenceScope& outerScope, int depth);

GameObject* BuildTemplateInstance(const Json& e, ContentContext& ctx, Transform* parent, int depth, Fields& f) {
    const std::string& path = StringKey(e, "template", f);
    std::string error;
    auto t = Template::Load(path, &error);
    // Reported at the entry that names the template, with the loader's reason as the text.
    if (!t) f.Fail(f.Child("template"), error);
    // The template's own references resolve inside it and point at its file.
    ContentContext inner(t->Path() + ".json");
    // Only this step raises the depth, so the limit counts templates within templates and not
    // ordinary children.
    GameObject* go = BuildEntry(t->Data(), t->RootName(), inner, parent, ReferenceScope{}, depth + 1);
    // The instance's unresolved references move to the outer context, which resolves everything
    // together once the whole hierarchy stands.
    ctx.Append(std::move(inner));
    return go;
}

// Builds one object and everything below it. The base comes first, either a template instance or a
// blank object; then the entry's own settings, components and children are added on top, and
// overrides go last. Throws ContentError on bad content and leaves the partial objects for the
// caller to discard.
GameObject* BuildEntry(const Json& e, const std::string& where, ContentContext& ctx, Transform* parent,
                       const ReferenceScope& outerScope, int depth) {
    // A template that contains itself would otherwise recurse without end. Depths 0 to 32 are
    // allowed.
    if (depth > 32) throw ContentError(ctx.file + ": " + where + ": templates nest more than 32 deep (a cycle?)");
    if (!e.is_object()) {
        Fields f(e, where, ctx, outerScope);
        ThrowFieldError(f, where, "an object entry", e);
    }

    GameObject* go;
    ReferenceScope scope = outerScope;
    if (e.contains("template")) {
        // Uses the outer scope, because the object that could start a new one does not exist yet.
        Fields f(e, where, ctx, outerScope);
        go = BuildTemplateInstance(e, ctx, parent, depth, f);
    } else {
        go = new GameObject("GameObject", 0, parent);
    }
    // References inside a plain template file start at that file's root.
    if (!scope.root && !scope.sceneLevel) scope.root = Handle<GameObject>(go);
    Fields settings(e, where, ctx, scope);
    ApplyObjectSettings(go, e, settings);
    std::string tpl;
    // The value is not used. Reading it marks the key as known, so that CheckUnknown below accepts
    // it.
    settings("template", tpl);

    if (auto it = e.find("components"); it != e.end()) {
        AddComponents(go, *it, settings, settings.Child("components"), ctx, scope);
    }
    if (auto it = e.find("children"); it != e.end()) {
        if (!it->is_array()) ThrowFieldError(settings, settings.Child("children"), "an array of objects", *it);
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& c = (*it)[i];
            const Json* name = nullptr;
            if (c.is_object())
                if (auto n = c.find("name"); n != c.end() && n->is_string()) name = &*n;
            // Errors name a child by its name, or by its index when it has none: "Level/Door" or
            // "Level/2".
            BuildEntry(c, where + "/" + (name ? name->get_ref<const std::string&>() : std::to_string(i)), ctx,
                       go->transform(), scope, depth);
        }
    }
    // After the children, so a path may also lead to a child that this entry added itself.
    if (auto it = e.find("overrides"); it != e.end())
        ApplyOverrides(go, *it, settings, settings.Child("overrides"), ctx, scope);
    settings.CheckUnknown({"components", "children", "overrides"});
    return go;
}

} // namespace

// The name given in the file, or else the last part of the path: "ui/Button" gives "Button".
std::string Template::RootName() const {
    if (_json.is_object())
        if (auto it = _json.find("name"); it != _json.end() && it->is_string()) return it->get<std::string>();
    const auto slash = _path.rfind('/');
    return slash == std::string::npos ? _path : _path.substr(slash + 1);
}

// Returns the cached template or reads and caches it. Failures are not cached, so a later call
// tries the file again. The reason goes to the error string if the caller passed one, and to the
// log otherwise.
std::shared_ptr<const Template> Template::Load(std::string_view path, std::string* error) {
    auto& cache = Cache();
    // Needs no path check, as only paths that passed it below are ever stored.
    if (auto it = cache.templates.find(path); it != cache.templates.end()) return it->second;
    auto fail = [&](const std::string& m) -> std::shared_ptr<const Template> {
        if (error)
            *error = m;
        else
            Log::Error(m);
        return nullptr;
    };
    if (!SafeRelativePath(path)) return fail("bad template path \"" + std::string(path) + "\"");
    const fs::path file = ContentFile(path);
    if (!fs::exists(file)) return fail(file.string() + ": no such template");
    try {
        auto t = std::make_shared<const Template>(std::string(path), ReadJsonFile(file));
        if (!t->Data().is_object()) return fail(file.string() + ": a template must be a JSON object");
        cache.templates.emplace(std::string(path), t);
        return t;
    } catch (const ContentError& e) {
        return fail(e.what());
    }
}

// Builds a scene's entry, whose references belong to the scene and do not start at the entry's own
// root. It does not resolve them: they gather in the caller's context, so that entries can refer
// to others built later.
GameObject* BuildObjectEntry(const Json& entry, const std::string& file, const std::string& where, ContentContext& ctx,
                             Transform* parent) {
    ctx.file = file;
    return BuildEntry(entry, where, ctx, parent, ReferenceScope{{}, true}, 0);
}

namespace {
// Optional extras for one build. Without a scene the engine's creation scene stays as it is, and
// without an error string failures go to the log.
struct BuildNotes {
    Scene* scene = nullptr;
    std::vector<ResolvedReference>* references = nullptr;
    std::size_t opaqueWrites = 0;
    std::string* error = nullptr;
};
} // namespace

// The common path of all template instances: build with activation deferred, place, resolve
// references, then let the objects wake. On bad content it discards what was built and returns
// null.
static GameObject* InstantiateImpl(const Template& t, Transform* parent, bool stays, const Vector3* pos,
                                   const Quaternion* rot, BuildNotes* notes = nullptr) {
    auto& engine = Engine::Get();
    engine.BeginDeferredActivation();
    Scene* const creation = notes && notes->scene ? engine.SetCreationScene(notes->scene) : nullptr;
    ContentContext ctx(t.Path() + ".json");
    if (notes) ctx.references = notes->references;
    // Marks where this build starts, so a failure inside a larger deferred build removes only the
    // objects made here.
    const std::size_t mark = engine.DeferredMark();
    Handle<GameObject> root;
    try {
        root = BuildEntry(t.Data(), t.RootName(), ctx, nullptr, ReferenceScope{}, 0);
        // Joined to the parent only after building, which gives the flag its choice between
        // keeping the world placement and keeping the local one.
        if (parent) root->transform()->SetParent(parent, stays);
        // After the parent is set, since these are world values that joining the parent could
        // otherwise shift.
        if (pos) root->transform()->SetPosition(*pos);
        if (rot) root->transform()->SetRotation(*rot);
        // References can point anywhere in the hierarchy, so all of it must exist first, and they
        // must be set before anything wakes.
        ctx.ResolveDeferred();
    } catch (const ContentError& e) {
        if (notes && notes->error)
            *notes->error = e.what();
        else
            Log::Error(std::string("Cannot instantiate template: ") + e.what());
        // Nothing has woken yet, so the partial hierarchy goes without callbacks.
        engine.DiscardDeferredSince(mark);
        // Restored on this path as well, or later objects would go into the wrong scene.
        if (notes && notes->scene) engine.SetCreationScene(creation);
        engine.EndDeferredActivation();
        return nullptr;
    }
    if (notes) notes->opaqueWrites = ctx.opaqueWrites;
    if (notes && notes->scene) engine.SetCreationScene(creation);
    engine.EndDeferredActivation();
    // Read through the handle, because objects wake in the call above and may destroy the root;
    // the result is then null.
    return root.Get();
}

GameObject* Instantiate(const Template& t, Transform* parent, bool worldPositionStays) {
    return InstantiateImpl(t, parent, worldPositionStays, nullptr, nullptr);
}

GameObject* Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    // The world position and rotation are set after joining the parent, so the flag matters only
    // for scale: the template's own local scale is kept.
    return InstantiateImpl(t, parent, false, &position, &rotation);
}

// Instantiates into a given scene and hands back what the build noted. The reason for a failure
// goes to the error string, not to the log, and the count of opaque writes is then zero.
GameObject* detail::InstantiateNoting(const Template& t, Scene* scene, std::vector<ResolvedReference>& references,
                                      std::size_t& opaqueWrites, std::string& error) {
    BuildNotes notes;
    notes.scene = scene;
    notes.references = &references;
    notes.error = &error;
    GameObject* root = InstantiateImpl(t, nullptr, false, nullptr, nullptr, &notes);
    opaqueWrites = notes.opaqueWrites;
    return root;
}

// Builds the template as a trial and throws the result away. Returns an empty string if it builds,
// or else the reason why not.
std::string CheckBuilds(const Template& t) {
    // Copies of it have been cloned from an original built from this content, which needed nothing
    // outside it: the content builds. (Items are checked with every level that lays them out.)
    if (FindCopyOriginal(t)) return {};
    auto& engine = Engine::Get();
    engine.BeginDeferredActivation();
    ContentContext ctx(t.Path() + ".json");
    // Taken before the build, so the discard below removes the trial objects and leaves any that
    // were already waiting.
    const std::size_t mark = engine.DeferredMark();
    std::string error;
    try {
        BuildEntry(t.Data(), t.RootName(), ctx, nullptr, ReferenceScope{}, 0);
        ctx.ResolveDeferred();
    } catch (const ContentError& e) {
        error = e.what();
    }
    // Nothing has woken, so the trial hierarchy goes without callbacks.
    engine.DiscardDeferredSince(mark);
    engine.EndDeferredActivation();
    return error;
}

// ---- resources ------------------------------------------------------------------

std::shared_ptr<Asset> Resources::LoadAsset(std::string_view path, std::string* error,
                                            const AssetRegistry::Factory& fallback) {
    auto& cache = Cache();
    // A cached asset is returned whatever its type; the fallback factory plays no part then.
    if (auto it = cache.assets.find(path); it != cache.assets.end()) return it->second;
    auto fail = [&](const std::string& m) -> std::shared_ptr<Asset> {
        if (error)
            *error = m;
        else
            Log::Error(m);
        return nullptr;
    };
    if (!SafeRelativePath(path)) return fail("bad resource path \"" + std::string(path) + "\"");
    const fs::path file = Engine::Get().ContentRoot() / "Resources" / (std::string(path) + ".json");
    if (!fs::exists(file)) return fail(file.string() + ": no such resource");
    try {
        const Json j = ReadJsonFile(file);
        ContentContext ctx(file.string());
        Fields f(j, "", ctx, ReferenceScope{});
        if (!j.is_object()) f.Fail("(top)", "an asset must be a JSON object");
        std::unique_ptr<Asset> a;
        // A type named in the file wins over the fallback, which serves only files that name none.
        if (auto t = j.find("type"); t != j.end()) {
            if (!t->is_string()) ThrowFieldError(f, "type", "a type name", *t);
            const auto* factory = AssetRegistry::Find(t->get<std::string>());
            if (!factory) f.Fail("type", "unknown asset type \"" + t->get<std::string>() + "\"");
            a = (*factory)();
        } else if (fallback) {
            a = fallback();
        } else {
            // LoadAllAssets recognises this case by the wording of the message, so the two texts
            // must change together.
            f.Fail("type", "missing: the file does not say which asset type it holds");
        }
        a->_path = std::string(path);
        const auto slash = a->_path.rfind('/');
        a->_name = slash == std::string::npos ? a->_path : a->_path.substr(slash + 1);
        a->Serialize(f);
        f.CheckUnknown({"type"});
        // Runs on the complete set of fields, so it can check values against each other.
        a->Validate(f);
        ctx.ResolveDeferred();
        std::shared_ptr<Asset> shared(std::move(a));
        // Stored only after every step has succeeded, so a broken file never leaves a half-read
        // asset in the cache.
        cache.assets.emplace(std::string(path), shared);
        return shared;
    } catch (const ContentError& e) {
        return fail(e.what());
    }
}

// Lists the JSON files under a Resources folder and its subfolders as paths that LoadAsset
// accepts. An empty folder name means all of Resources; a bad or missing folder gives an empty
// list.
std::vector<std::string> Resources::ListFolder(std::string_view folder) {
    std::vector<std::string> out;
    if (!folder.empty() && !SafeRelativePath(folder)) return out;
    const fs::path base = Engine::Get().ContentRoot() / "Resources";
    const fs::path dir = base / std::string(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        // Relative to Resources and not to the folder asked for, so "Resources/items/sword.json"
        // gives "items/sword". Forward slashes are needed because the path check refuses
        // backslashes.
        auto rel = fs::relative(it->path(), base).replace_extension("").generic_string();
        out.push_back(rel);
    }
    // Directories are walked in no fixed order; sorting gives the same list on every machine.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::shared_ptr<Asset>> Resources::LoadAllAssets(std::string_view folder) {
    std::vector<std::shared_ptr<Asset>> out;
    for (auto& p : ListFolder(folder)) {
        // Templates may share a folder with assets: only typed files are assets.
        const fs::path file = Engine::Get().ContentRoot() / "Resources" / (p + ".json");
        // Passing a string keeps LoadAsset from logging, so that files without a type can be
        // passed over in silence and other errors logged here.
        std::string error;
        if (auto a = LoadAsset(p, &error)) {
            out.push_back(std::move(a));
        } else if (error.find("does not say which asset type") == std::string::npos) {
            Log::Error(error);
        }
    }
    return out;
}

// Assets and templates still held by callers live on. The next load reads the file again and gives
// a new object, separate from the old one.
void Resources::ClearCache() {
    Cache().assets.clear();
    Cache().templates.clear();
}

void Resources::ReportError(const std::string& error) { Log::Error(error); }

void Resources::ReportWrongType(std::string_view path, std::string_view actual) {
    Log::Error("Resource \"" + std::string(path) + "\" is a " + std::string(actual) + ", not the type asked for");
}

} // namespace engine
