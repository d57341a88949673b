/*
 * Reads JSON content into typed values, reports bad input with the file and field path, and looks
 * up component and asset factories by type name. A codec's TryRead handles well-formed values
 * quietly, and Read repeats the work with a path so that failures end in Fields::Fail, which
 * throws. References can't be resolved while objects are still being built, so they queue in
 * ContentContext until ResolveDeferred runs them. CheckUnknown belongs after the reads, since it
 * compares the content's keys with those already visited.
 */
#include "engine/content/Fields.h"

#include "engine/content/Registry.h"
#include "engine/content/Resources.h"
#include "engine/content/Template.h"
#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cxxabi.h>
#include <map>
#include <unordered_map>

namespace engine {

// Falls back to the raw name when demangling fails. The demangler allocates its result with
// malloc, so the text is copied into a string before the buffer is freed; freeing null is
// harmless.
std::string Demangle(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : name;
    std::free(d);
    return out;
}

// A leading '/' skips the root: "/Canvas/Title" searches the scene for "Canvas/Title". Without a
// root, relative paths search the scene too. An unmatched child path gives null, which the
// reference codec turns into an error.
GameObject* ReferenceScope::Resolve(std::string_view path) const {
    if (!path.empty() && path.front() == '/') return GameObject::Find(path.substr(1));
    GameObject* r = root.Get();
    if (!r) return GameObject::Find(path);
    if (path.empty() || path == ".") return r;
    auto* t = r->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

void ContentContext::DropDeferredIn(const void* begin, const void* end) {
    auto b = static_cast<const char*>(begin), e = static_cast<const char*>(end);
    // Walks backwards so that erasing entry i shifts only entries already checked. Both lists are
    // erased at the same index because they pair up by position. Null targets never match and stay
    // queued.
    for (std::size_t i = deferred.size(); i-- > 0;) {
        auto t = static_cast<const char*>(deferredTargets[i]);
        if (t && t >= b && t < e) {
            deferred.erase(deferred.begin() + static_cast<std::ptrdiff_t>(i));
            deferredTargets.erase(deferredTargets.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void ContentContext::Append(ContentContext&& other) {
    // Goes through Defer to keep writes and targets paired, and keeps the order in which they were
    // queued.
    for (std::size_t i = 0; i < other.deferred.size(); ++i) Defer(other.deferredTargets[i], std::move(other.deferred[i]));
    other.deferred.clear();
    other.deferredTargets.clear();
}

void ContentContext::ResolveDeferred() {
    // The queue moves to a local first, because a write may call Defer and growing the list being
    // iterated would invalidate the loop. Writes queued meanwhile wait for another call. If one
    // throws, the remaining writes are discarded with the local list.
    auto list = std::move(deferred);
    deferred.clear();
    deferredTargets.clear();
    for (auto& f : list) f(*this);
}

// The JSON and the context are held by reference, so both must outlive this object.
Fields::Fields(const Json& object, std::string path, ContentContext& ctx, ReferenceScope scope)
    : _json(object), _path(std::move(path)), _ctx(ctx), _scope(std::move(scope)) {}

void Fields::Fail(const std::string& path, const std::string& message) const {
    throw ContentError(_ctx.file + ": " + path + ": " + message);
}

void ThrowFieldError(const Fields& f, const std::string& path, const std::string& expected, const Json& got) {
    f.Fail(path, "expected " + expected + ", got " + DescribeJsonType(got));
}

// Compares addresses, not text. This works because the visited keys and the keys walked by
// CheckUnknown belong to the same JSON object. Only the first _visitedHere slots are searched, as
// the rest of the array is uninitialised.
bool Fields::Visited(const std::string* key) const {
    const auto here = _visited + _visitedHere;
    return std::find(_visited, here, key) != here ||
           std::find(_visitedMore.begin(), _visitedMore.end(), key) != _visitedMore.end();
}

void Fields::CheckUnknown(std::initializer_list<std::string_view> ignored) const {
    if (!_json.is_object()) return;
    for (auto it = _json.begin(); it != _json.end(); ++it) {
        const std::string& k = it.key();
        if (Visited(&k)) continue;
        bool skip = false;
        for (auto i : ignored) skip |= (i == k);
        if (!skip) Fail(Child(k), "unknown field (a typo, or a setting this type does not have)");
    }
}

namespace detail {

// Reads into a buffer first so that a bad third number can't leave the first two changed. The
// buffer limits n to 4, and `out` must point at n consecutive floats.
bool TryReadFloats(const Json& j, float* out, int n) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) return false;
    float read[4];
    for (int i = 0; i < n; ++i)
        if (!FieldCodec<float>::TryRead(j[static_cast<std::size_t>(i)], read[i])) return false;
    std::copy(read, read + n, out);
    return true;
}

void ReadFloats(const Json& j, float* out, int n, Fields& f, const std::string& p) {
    static const char* names[] = {"x", "y", "z", "w"};
    if (j.is_array()) {
        if (static_cast<int>(j.size()) != n)
            f.Fail(p, "expected " + std::to_string(n) + " numbers, got " + std::to_string(j.size()));
        for (int i = 0; i < n; ++i) {
            const Json& e = j[static_cast<std::size_t>(i)];
            // The element path, such as "offset[1]", is built only once the quiet read has refused
            // the value.
            if (FieldCodec<float>::TryRead(e, out[i])) continue;
            FieldCodec<float>::Read(e, out[i], f, p + "[" + std::to_string(i) + "]");
        }
        return;
    }
    if (j.is_object()) {
        for (int i = 0; i < n; ++i) {
            auto it = j.find(names[i]);
            // A component left out of the object form keeps what `out` already held.
            if (it == j.end()) continue;
            FieldCodec<float>::Read(*it, out[i], f, p + "." + names[i]);
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (int i = 0; i < n; ++i) known |= it.key() == names[i];
            if (!known) f.Fail(p + "." + it.key(), "unknown component");
        }
        return;
    }
    ThrowFieldError(f, p, "an array of " + std::to_string(n) + " numbers", j);
}

// An empty optional means an explicit null, which clears the reference. An object with any key
// besides "ref" is rejected.
std::optional<std::string> ReadRefPath(const Json& j, Fields& f, const std::string& p) {
    if (j.is_null()) return std::nullopt;
    if (j.is_object() && j.size() == 1 && j.contains("ref") && j["ref"].is_string())
        return j["ref"].get<std::string>();
    ThrowFieldError(f, p, "a reference {\"ref\": \"Child/Path\"} or null", j);
}

} // namespace detail

bool FieldCodec<Quaternion>::TryRead(const Json& j, Quaternion& v) {
    Vector3 e{0.f};
    if (!detail::TryReadFloats(j, &e.x, 3)) return false;
    v = Mathf::Euler(e);
    return true;
}

void FieldCodec<Quaternion>::Read(const Json& j, Quaternion& v, Fields& f, const std::string& p) {
    // Starting from zero makes omitted angles 0 instead of leftovers from the old rotation: {"y":
    // 90} gives Euler (0, 90, 0).
    Vector3 e{0.f};
    detail::ReadFloats(j, &e.x, 3, f, p);
    v = Mathf::Euler(e);
}

namespace {
/// "#RRGGBB" or "#RRGGBBAA"; false for anything else.
bool ParseHexColour(const std::string& s, Color& v) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    // Alpha starts at 1, so the six-digit form is opaque.
    float c[4] = {0, 0, 0, 1.f};
    // Each pair of digits starts at k * 2 + 1, just past the '#'. "#FF8000" has length 7, so k
    // runs 0 to 2 and yields 1, about 0.502 and 0.
    for (std::size_t k = 0; k * 2 + 1 < s.size(); ++k) {
        const std::string h = s.substr(k * 2 + 1, 2);
        char* end = nullptr;
        const long x = std::strtol(h.c_str(), &end, 16);
        // strtol stops at the first character that isn't a hex digit, so a pair such as "1G" ends
        // early and is refused.
        if (!end || *end != '\0') return false;
        c[k] = static_cast<float>(x) / 255.f;
    }
    v = Color(c[0], c[1], c[2], c[3]);
    return true;
}
} // namespace

bool FieldCodec<Color>::TryRead(const Json& j, Color& v) {
    if (j.is_string()) return ParseHexColour(j.get_ref<const std::string&>(), v);
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Three numbers leave alpha at 1. Components aren't clamped, so values above 1 pass
        // through.
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            c[i] = j[i].get<float>();
        }
        v = Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    return false;
}

void FieldCodec<Color>::Read(const Json& j, Color& v, Fields& f, const std::string& p) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (!ParseHexColour(s, v)) f.Fail(p, "bad colour \"" + s + "\" (expected #RRGGBB or #RRGGBBAA)");
        return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) ThrowFieldError(f, p + "[" + std::to_string(i) + "]", "a number", j[i]);
            c[i] = j[i].get<float>();
        }
        v = Color(c[0], c[1], c[2], c[3]);
        return;
    }
    ThrowFieldError(f, p, "a colour ([r, g, b, a] or \"#RRGGBB\")", j);
}

// Fail throws, so a returned pointer is never null.
std::shared_ptr<Asset> LoadAssetForField(std::string_view path, Fields& f, const std::string& p) {
    std::string error;
    auto a = Resources::LoadAsset(path, &error);
    if (!a) f.Fail(p, "cannot load asset \"" + std::string(path) + "\": " + error);
    return a;
}

TemplateRef LoadTemplateForField(std::string_view path, Fields& f, const std::string& p) {
    std::string error;
    auto t = Template::Load(path, &error);
    if (!t) f.Fail(p, "cannot load template \"" + std::string(path) + "\": " + error);
    return t;
}

// ---- registries ----------------------------------------------------------------------

std::string_view ShortTypeName(std::string_view q) {
    const auto pos = q.rfind("::");
    return pos == std::string_view::npos ? q : q.substr(pos + 2);
}

namespace {
// Looked up by a view of the content's own text: every component entry of every load names its type.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class F>
struct NamedRegistry {
    std::unordered_map<std::string, F, NameHash, std::equal_to<>> byName;
    void Register(std::string_view qualified, F f, const char* kind) {
        std::string q(qualified);
        // Spaces are stripped from the stored names but not from the name given to Find.
        q.erase(std::remove(q.begin(), q.end(), ' '), q.end());
        const std::string shortName(ShortTypeName(q));
        // Registering a::Door stores "Door" and "a::Door"; a following b::Door removes "Door" and
        // leaves the two qualified names. A type without a namespace is exempt, since its short
        // name is its full name.
        if (byName.count(shortName) && shortName != q) {
            // Two types share a short name: content must use the qualified one.
            byName.erase(shortName);
            std::fprintf(stderr, "warning: two %s types are named %s; content must use the qualified name\n",
                         kind, shortName.c_str());
        } else {
            byName[shortName] = f;
        }
        // The factory is moved only here, after the short name has taken its copy.
        byName[q] = std::move(f);
    }
    const F* Find(std::string_view n) const {
        auto it = byName.find(n);
        return it == byName.end() ? nullptr : &it->second;
    }
};
// A static inside a function is built on first use, so registering during static initialisation
// works whatever order the translation units start in.
NamedRegistry<ComponentRegistry::Factory>& Components() {
    static NamedRegistry<ComponentRegistry::Factory> r;
    return r;
}
NamedRegistry<AssetRegistry::Factory>& Assets() {
    static NamedRegistry<AssetRegistry::Factory> r;
    return r;
}
} // namespace

void ComponentRegistry::Register(std::string_view n, Factory f) { Components().Register(n, std::move(f), "component"); }
const ComponentRegistry::Factory* ComponentRegistry::Find(std::string_view n) { return Components().Find(n); }
namespace {
std::unordered_map<TypeId, ComponentRegistry::CloneStep>& CloneSteps() {
    static std::unordered_map<TypeId, ComponentRegistry::CloneStep> r;
    return r;
}
} // namespace
// Registering the same type again replaces its earlier step.
void ComponentRegistry::RegisterClone(TypeId type, CloneStep step) { CloneSteps()[type] = step; }
const ComponentRegistry::CloneStep* ComponentRegistry::FindClone(TypeId type) {
    auto it = CloneSteps().find(type);
    return it == CloneSteps().end() ? nullptr : &it->second;
}
void AssetRegistry::Register(std::string_view n, Factory f) { Assets().Register(n, std::move(f), "asset"); }
const AssetRegistry::Factory* AssetRegistry::Find(std::string_view n) { return Assets().Find(n); }

} // namespace engine
