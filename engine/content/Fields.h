#pragma once
// Settings of components and assets are read from content through Fields:
//
//   void Serialize(engine::Fields& f) override {
//       f("moveSpeed", moveSpeed)("stack", stack)("coinTemplate", coinTemplate);
//   }
//
// A field missing from the content keeps its default. A field of the wrong kind,
// or a key the type does not read, is a ContentError that names the file and the
// field path. Supported field types: bool, integers, float, double, std::string,
// enums (a number, or a name when CF_ENUM_NAMES is given), Vector2/3/4 ([x, y, z]),
// Quaternion (Euler degrees [x, y, z]), Color ([r, g, b, a] or "#RRGGBB[AA]"),
// std::vector<T>, std::optional<T>, structs with a Serialize(Fields&) member,
// Handle<GameObject | Transform | component> ({"ref": "Child/Path"}, resolved after
// the whole hierarchy exists), asset pointers std::shared_ptr<AssetType> ("Folder/Name"
// under Resources) and template pointers TemplateRef ("Templates/Name").
// Other types add a FieldCodec specialisation. A codec may also have a
// `static bool TryRead(const Json&, T&)` that reads a well-formed value without being told where it
// is, and leaves the value alone and returns false otherwise (Read then reports it): most fields of
// most content are well formed, and their path, which only a message needs, is not built for them.
#include "engine/content/Json.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/AnimationCurve.h"
#include "engine/math/Easing.h"
#include "engine/math/Gradient.h"
#include "engine/math/Types.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Template;
using TemplateRef = std::shared_ptr<const Template>;
class Asset;

/// Finds objects named by reference paths. Relative paths start at `root`
/// (a template instance); paths with a leading '/' start at the scene roots.
struct ReferenceScope {
    Handle<GameObject> root;
    /// Entries of a scene file: relative paths start at the scene's roots.
    bool sceneLevel = false;
    GameObject* Resolve(std::string_view path) const;
};

/// A reference field as resolved by a load: where it lies, what it names (the GameObject, or the
/// Component that was found) and how to point it at another object of the same kind, such as the
/// matching object of a clone.
struct ResolvedReference {
    void* field;
    Object* target;
    void (*repoint)(void* field, Object* target);
};

/// Shared by every Fields of one load: where messages point, and the references
/// that wait until the whole hierarchy exists.
struct ContentContext {
    explicit ContentContext(std::string file_ = {}) : file(std::move(file_)) {}
    std::string file;
    std::vector<std::function<void(ContentContext&)>> deferred;
    /// The field each deferred write lands in (null for writes into memory of their own).
    std::vector<const void*> deferredTargets;
    /// When set, every reference field resolved is noted here; deferred writes that are not a
    /// plain reference field are counted in `opaqueWrites`.
    std::vector<ResolvedReference>* references = nullptr;
    std::size_t opaqueWrites = 0;
    void Defer(const void* target, std::function<void(ContentContext&)> write) {
        deferred.push_back(std::move(write));
        deferredTargets.push_back(target);
    }
    void Defer(const void* target, std::function<void()> write) {
        Defer(target, [w = std::move(write)](ContentContext& c) {
            w();
            ++c.opaqueWrites;
        });
    }
    /// Forgets writes into [begin, end): the field is being read again (an override),
    /// and a vector may be about to move its elements.
    void DropDeferredIn(const void* begin, const void* end);
    void Append(ContentContext&& other);
    void ResolveDeferred();
};

std::string Demangle(const char* name);

template <class T, class Enable = void>
struct FieldCodec; // Read(const Json&, T&, Fields&, const std::string& path)

class Fields {
public:
    Fields(const Json& object, std::string path, ContentContext& ctx, ReferenceScope scope);

    template <class T>
    Fields& operator()(std::string_view name, T& value) {
        if (!_json.is_object()) return *this;
        auto it = _json.find(name);
        if (it == _json.end()) return *this;
        // The content's own key is remembered (it lives as long as the content), not a copy.
        Visit(&it.key());
        if constexpr (requires { FieldCodec<T>::TryRead(*it, value); })
            if (FieldCodec<T>::TryRead(*it, value)) return *this;
        FieldCodec<T>::Read(*it, value, *this, Child(name));
        return *this;
    }

    /// True when the content names this field (for fields whose absence means something).
    bool Has(std::string_view name) const { return _json.is_object() && _json.contains(name); }
    /// Reports keys that no field read. `ignored` keys belong to the loader.
    void CheckUnknown(std::initializer_list<std::string_view> ignored = {}) const;

    std::string Child(std::string_view name) const { return _path.empty() ? std::string(name) : _path + "." + std::string(name); }
    const std::string& Path() const { return _path; }
    ContentContext& Context() const { return _ctx; }
    const ReferenceScope& Scope() const { return _scope; }
    [[noreturn]] void Fail(const std::string& path, const std::string& message) const;

private:
    const Json& _json;
    std::string _path;
    ContentContext& _ctx;
    ReferenceScope _scope;
    // Keys of the content that a field read. Entries of scenes and templates read a handful of
    // fields each and a load makes a Fields for every one of them: the first few keys are kept
    // in place, without a heap list that grows as they come.
    void Visit(const std::string* key) {
        if (_visitedHere < kVisitedHere)
            _visited[_visitedHere++] = key;
        else
            _visitedMore.push_back(key);
    }
    bool Visited(const std::string* key) const;
    static constexpr std::size_t kVisitedHere = 16;
    const std::string* _visited[kVisitedHere];
    std::size_t _visitedHere = 0;
    std::vector<const std::string*> _visitedMore;
};

[[noreturn]] void ThrowFieldError(const Fields& f, const std::string& path, const std::string& expected,
                                  const Json& got);

// ---- scalars ---------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
    static bool TryRead(const Json& j, bool& v) {
        if (!j.is_boolean()) return false;
        v = j.get<bool>();
        return true;
    }
    static void Read(const Json& j, bool& v, Fields& f, const std::string& p) {
        if (!j.is_boolean()) ThrowFieldError(f, p, "true or false", j);
        v = j.get<bool>();
    }
};

/// "-2147483648..2147483647" for the type's range, for messages.
template <class T>
std::string RangeText() {
    return std::to_string(std::numeric_limits<T>::lowest()) + ".." + std::to_string(std::numeric_limits<T>::max());
}

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    // Every number is checked against the field's type before it is converted: a wrapped or
    // truncated value would be a silent wrong setting.
    static bool TryRead(const Json& j, T& v) {
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
            v = static_cast<T>(u);
            return true;
        }
        if (j.is_number_integer()) {
            const auto i = j.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    return false;
            } else {
                if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    return false;
            }
            v = static_cast<T>(i);
            return true;
        }
        return false; // whole numbers written as floats take the careful way
    }
    static void Read(const Json& j, T& v, Fields& f, const std::string& p) {
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                f.Fail(p, "the number " + std::to_string(u) + " is outside " + RangeText<T>());
            v = static_cast<T>(u);
            return;
        }
        if (j.is_number_integer()) {
            const auto i = j.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (i < 0) f.Fail(p, "the number " + std::to_string(i) + " is outside " + RangeText<T>());
                if (static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    f.Fail(p, "the number " + std::to_string(i) + " is outside " + RangeText<T>());
            } else {
                if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    f.Fail(p, "the number " + std::to_string(i) + " is outside " + RangeText<T>());
            }
            v = static_cast<T>(i);
            return;
        }
        if (j.is_number_float()) {
            const double d = j.get<double>();
            // Compared in double before any cast: a cast of an out-of-range double is undefined.
            if (std::isfinite(d) && d == std::floor(d)) {
                if (d < static_cast<double>(std::numeric_limits<T>::lowest()) ||
                    d >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
                    f.Fail(p, "the number " + j.dump() + " is outside " + RangeText<T>());
                v = static_cast<T>(d);
                return;
            }
        }
        ThrowFieldError(f, p, "a whole number", j);
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool TryRead(const Json& j, T& v) {
        if (!j.is_number()) return false;
        const double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return false;
        v = static_cast<T>(d);
        return true;
    }
    static void Read(const Json& j, T& v, Fields& f, const std::string& p) {
        if (!j.is_number()) ThrowFieldError(f, p, "a number", j);
        const double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            f.Fail(p, "the number " + j.dump() + " is outside the range of a " +
                          (sizeof(T) == sizeof(float) ? "32-bit float" : "double"));
        v = static_cast<T>(d);
    }
};

template <>
struct FieldCodec<std::string> {
    static bool TryRead(const Json& j, std::string& v) {
        if (!j.is_string()) return false;
        v = j.get_ref<const std::string&>();
        return true;
    }
    static void Read(const Json& j, std::string& v, Fields& f, const std::string& p) {
        if (!j.is_string()) ThrowFieldError(f, p, "a string", j);
        v = j.get<std::string>();
    }
};

/// Names for an enum in content: specialise with a static `values` list, or use CF_ENUM_NAMES.
template <class E>
struct EnumNames {
    static constexpr bool defined = false;
};

#define CF_ENUM_NAMES(E, ...)                                                                                \
    template <>                                                                                              \
    struct engine::EnumNames<E> {                                                                            \
        static constexpr bool defined = true;                                                                \
        static const std::vector<std::pair<std::string_view, E>>& Values() {                                 \
            static const std::vector<std::pair<std::string_view, E>> v{__VA_ARGS__};                         \
            return v;                                                                                        \
        }                                                                                                    \
    }

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool TryRead(const Json& j, E& v) {
        if (j.is_number_integer()) {
            const E e = static_cast<E>(j.get<long long>());
            if constexpr (EnumNames<E>::defined) {
                bool known = false;
                for (auto& [name, value] : EnumNames<E>::Values()) known |= value == e;
                if (!known) return false;
            }
            v = e;
            return true;
        }
        if constexpr (EnumNames<E>::defined) {
            if (j.is_string()) {
                const std::string& s = j.get_ref<const std::string&>();
                for (auto& [name, value] : EnumNames<E>::Values())
                    if (name == s) {
                        v = value;
                        return true;
                    }
            }
        }
        return false;
    }
    static void Read(const Json& j, E& v, Fields& f, const std::string& p) {
        if (j.is_number_integer()) {
            const E e = static_cast<E>(j.get<long long>());
            if constexpr (EnumNames<E>::defined) {
                bool known = false;
                for (auto& [name, value] : EnumNames<E>::Values()) known |= value == e;
                if (!known) f.Fail(p, "no value numbered " + std::to_string(j.get<long long>()));
            }
            v = e;
            return;
        }
        if constexpr (EnumNames<E>::defined) {
            if (j.is_string()) {
                const auto s = j.get<std::string>();
                for (auto& [name, value] : EnumNames<E>::Values())
                    if (name == s) {
                        v = value;
                        return;
                    }
                std::string names;
                for (auto& [name, value] : EnumNames<E>::Values()) names += (names.empty() ? "" : ", ") + std::string(name);
                f.Fail(p, "unknown value \"" + s + "\" (one of: " + names + ")");
            }
        }
        ThrowFieldError(f, p, "a number or a name", j);
    }
};

// ---- vectors, rotations, colours -----------------------------------------------

namespace detail {
void ReadFloats(const Json& j, float* out, int n, Fields& f, const std::string& p);
/// The array form [x, y, ...] of exactly `n` numbers that each read as a float; false (and `out`
/// untouched) for anything else.
bool TryReadFloats(const Json& j, float* out, int n);
}

template <>
struct FieldCodec<Vector2> {
    static bool TryRead(const Json& j, Vector2& v) { return detail::TryReadFloats(j, &v.x, 2); }
    static void Read(const Json& j, Vector2& v, Fields& f, const std::string& p) { detail::ReadFloats(j, &v.x, 2, f, p); }
};
template <>
struct FieldCodec<Vector3> {
    static bool TryRead(const Json& j, Vector3& v) { return detail::TryReadFloats(j, &v.x, 3); }
    static void Read(const Json& j, Vector3& v, Fields& f, const std::string& p) { detail::ReadFloats(j, &v.x, 3, f, p); }
};
template <>
struct FieldCodec<Vector4> {
    static bool TryRead(const Json& j, Vector4& v) { return detail::TryReadFloats(j, &v.x, 4); }
    static void Read(const Json& j, Vector4& v, Fields& f, const std::string& p) { detail::ReadFloats(j, &v.x, 4, f, p); }
};
template <>
struct FieldCodec<Quaternion> {
    static bool TryRead(const Json& j, Quaternion& v);
    static void Read(const Json& j, Quaternion& v, Fields& f, const std::string& p);
};
template <>
struct FieldCodec<Color> {
    static bool TryRead(const Json& j, Color& v);
    static void Read(const Json& j, Color& v, Fields& f, const std::string& p);
};

// ---- curves, gradients, eases ------------------------------------------------------

template <>
struct FieldCodec<AnimationCurve> {
    static void Read(const Json& j, AnimationCurve& v, Fields& f, const std::string& p) {
        std::string error;
        auto c = AnimationCurve::FromJson(j, &error);
        if (!c) f.Fail(p, error);
        v = std::move(*c);
    }
};

template <>
struct FieldCodec<Gradient> {
    static void Read(const Json& j, Gradient& v, Fields& f, const std::string& p) {
        std::string error;
        auto g = Gradient::FromJson(j, &error);
        if (!g) f.Fail(p, error);
        v = std::move(*g);
    }
};

template <>
struct FieldCodec<Ease> {
    static void Read(const Json& j, Ease& v, Fields& f, const std::string& p) {
        if (!j.is_string()) ThrowFieldError(f, p, "an ease name such as \"InOutBack\"", j);
        auto e = EaseFromString(j.get<std::string>());
        if (!e) f.Fail(p, "unknown ease \"" + j.get<std::string>() + "\"");
        v = *e;
    }
};

// ---- containers ------------------------------------------------------------------

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, Fields& f, const std::string& p) {
        if (!j.is_array()) ThrowFieldError(f, p, "an array", j);
        if (!v.empty()) f.Context().DropDeferredIn(v.data(), v.data() + v.size());
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if constexpr (requires { FieldCodec<T>::TryRead(j[i], v[i]); })
                if (FieldCodec<T>::TryRead(j[i], v[i])) continue;
            FieldCodec<T>::Read(j[i], v[i], f, p + "[" + std::to_string(i) + "]");
        }
    }
};

template <class T>
struct FieldCodec<std::optional<T>> {
    static void Read(const Json& j, std::optional<T>& v, Fields& f, const std::string& p) {
        // Read in place: a reference inside T is resolved later by writing to its address, so
        // reading into a local and moving it in would leave that write aimed at a dead stack slot.
        if (v) f.Context().DropDeferredIn(&*v, &*v + 1);
        if (j.is_null()) {
            v.reset();
            return;
        }
        v.emplace();
        FieldCodec<T>::Read(j, *v, f, p);
    }
};

// ---- nested plain structs ---------------------------------------------------------

template <class T>
concept SerializableStruct = !std::is_base_of_v<Object, T> && requires(T& t, Fields& f) { t.Serialize(f); };

template <SerializableStruct T>
struct FieldCodec<T> {
    static void Read(const Json& j, T& v, Fields& f, const std::string& p) {
        if (!j.is_object()) ThrowFieldError(f, p, "an object", j);
        Fields inner(j, p, f.Context(), f.Scope());
        v.Serialize(inner);
        inner.CheckUnknown();
    }
};

// ---- references to objects in the same hierarchy -------------------------------------

namespace detail {
/// Reads {"ref": "path"} (or null); returns the path, empty for null.
std::optional<std::string> ReadRefPath(const Json& j, Fields& f, const std::string& p);

/// Points a Handle<T> field at `target` (a GameObject, or a Component that is or holds a T).
template <class T> void RepointHandle(void* field, Object* target) {
    auto& h = *static_cast<Handle<T>*>(field);
    if constexpr (std::is_same_v<T, GameObject>)
        h = Handle<T>(static_cast<GameObject*>(target));
    else
        h = Handle<T>(ComponentAs<T>(static_cast<Component*>(target)));
}
} // namespace detail

template <class T>
struct FieldCodec<Handle<T>> {
    static void Read(const Json& j, Handle<T>& v, Fields& f, const std::string& p) {
        auto path = detail::ReadRefPath(j, f, p);
        f.Context().DropDeferredIn(&v, &v + 1);
        v.Reset();
        if (!path) return;
        ReferenceScope scope = f.Scope();
        std::string file = f.Context().file;
        std::string where = p;
        Handle<T>* target = &v;
        f.Context().Defer(target, [scope, file, where, target, path = *path](ContentContext& ctx) {
            GameObject* go = scope.Resolve(path);
            if (!go) throw ContentError(file + ": " + where + ": no object at \"" + path + "\"");
            Object* named = go;
            if constexpr (std::is_same_v<T, GameObject>) {
                *target = Handle<T>(go);
            } else if constexpr (std::is_same_v<T, Transform>) {
                *target = Handle<T>(go->transform());
                named = go->transform();
            } else {
                T* c = go->GetComponent<T>();
                if (!c)
                    throw ContentError(file + ": " + where + ": object \"" + path + "\" has no " +
                                       Demangle(typeid(T).name()) + " component");
                *target = Handle<T>(c);
                for (auto& owner : go->Components())
                    if (ComponentAs<T>(owner.get()) == c) named = owner.get();
            }
            if (ctx.references) ctx.references->push_back({target, named, &detail::RepointHandle<T>});
        });
    }
};

// ---- assets and templates ------------------------------------------------------------------

std::shared_ptr<Asset> LoadAssetForField(std::string_view path, Fields& f, const std::string& p);
TemplateRef LoadTemplateForField(std::string_view path, Fields& f, const std::string& p);

template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static void Read(const Json& j, std::shared_ptr<T>& v, Fields& f, const std::string& p) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) ThrowFieldError(f, p, "an asset path (a string)", j);
        auto a = LoadAssetForField(j.get<std::string>(), f, p);
        v = std::dynamic_pointer_cast<T>(a);
        if (!v) f.Fail(p, "\"" + j.get<std::string>() + "\" is not a " + Demangle(typeid(T).name()));
    }
};

template <>
struct FieldCodec<TemplateRef> {
    static void Read(const Json& j, TemplateRef& v, Fields& f, const std::string& p) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) ThrowFieldError(f, p, "a template path (a string)", j);
        v = LoadTemplateForField(j.get<std::string>(), f, p);
    }
};

} // namespace engine
