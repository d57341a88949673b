#pragma once
// Base of everything that lives in a scene (objects and components), and the
// handle through which one object refers to another.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

// Whether objects take their memory from the object heap (see detail::AllocateObjectMemory).
#ifndef CF_OBJECT_HEAP
#if defined(__SANITIZE_ADDRESS__)
#define CF_OBJECT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CF_OBJECT_HEAP 0
#endif
#endif
#endif
#ifndef CF_OBJECT_HEAP
#define CF_OBJECT_HEAP 1
#endif

namespace engine {

class GameObject;

namespace detail {
/// Shared between an object and every handle to it; cleared when the object is destroyed. Counted
/// by hand (objects and handles live on their engine's thread) and kept in blocks that are reused,
/// since a load makes tens of thousands of them: an allocation and atomic counts each were a
/// measurable part of making and tearing down a big scene.
struct LifeToken {
    std::uint32_t refs = 0;
    bool alive = true;
    LifeToken* nextFree = nullptr;
};
LifeToken* NewLifeToken(bool alive);
void FreeLifeToken(LifeToken* t);

/// Memory for scene objects (game objects, transforms, components). Loading a scene makes tens of
/// thousands of small objects and tearing it down frees them all in one go, which the general heap
/// handled at a hundred-odd instructions per block, coalescing and splitting as it went. Here a
/// block of each size (in steps of kObjectGrain, up to kLargestPooledObject bytes) comes from its
/// thread's free list for that size, filled from chunks that are never given back (they stay
/// listed, so leak checkers see them reachable); a freed block goes on the list of the thread
/// that frees it. Larger sizes go to the general heap. Blocks are aligned to kObjectGrain.
inline constexpr std::size_t kObjectGrain = 16;
inline constexpr std::size_t kLargestPooledObject = 1024;
void* AllocateObjectMemory(std::size_t size);
/// `size` is the one the block was asked for with.
void FreeObjectMemory(void* block, std::size_t size) noexcept;

/// An allocator for the small arrays every object keeps (its component list): from the object heap
/// like the objects themselves (the general heap in sanitizer builds).
template <class T> struct ObjectAllocator {
    using value_type = T;
    ObjectAllocator() = default;
    template <class U> ObjectAllocator(const ObjectAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= kObjectGrain);
#if CF_OBJECT_HEAP
        return static_cast<T*>(AllocateObjectMemory(n * sizeof(T)));
#else
        return static_cast<T*>(::operator new(n * sizeof(T)));
#endif
    }
    void deallocate(T* p, std::size_t n) noexcept {
#if CF_OBJECT_HEAP
        FreeObjectMemory(p, n * sizeof(T));
#else
        // Unsized: clang declares the sized global forms only with -fsized-deallocation.
        (void)n;
        ::operator delete(p);
#endif
    }
    template <class U> bool operator==(const ObjectAllocator<U>&) const noexcept { return true; }
};

/// One counted reference to a life token (what a handle holds).
class LifeRef {
public:
    LifeRef() = default;
    LifeRef(std::nullptr_t) {}
    /// Adopts a token whose count already includes this reference.
    static LifeRef Adopt(LifeToken* t) {
        LifeRef r;
        r._t = t;
        return r;
    }
    LifeRef(const LifeRef& o) : _t(o._t) {
        if (_t) ++_t->refs;
    }
    LifeRef(LifeRef&& o) noexcept : _t(o._t) { o._t = nullptr; }
    LifeRef& operator=(const LifeRef& o) {
        if (o._t) ++o._t->refs;
        Drop();
        _t = o._t;
        return *this;
    }
    LifeRef& operator=(LifeRef&& o) noexcept {
        if (this != &o) {
            Drop();
            _t = o._t;
            o._t = nullptr;
        }
        return *this;
    }
    ~LifeRef() { Drop(); }

    void reset() {
        Drop();
        _t = nullptr;
    }
    LifeToken* get() const { return _t; }
    LifeToken* operator->() const { return _t; }
    explicit operator bool() const { return _t != nullptr; }

private:
    void Drop() {
        if (_t && --_t->refs == 0) FreeLifeToken(_t);
    }
    LifeToken* _t = nullptr;
};
} // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    // Every object lives in the object heap (detail::AllocateObjectMemory). The delete through the
    // virtual destructor passes the size of the object's own type. Sanitizer builds use the
    // general heap, so a use of a freed object is still reported where it happens.
    static void* operator new(std::size_t size) {
#if CF_OBJECT_HEAP
        return detail::AllocateObjectMemory(size);
#else
        return ::operator new(size);
#endif
    }
    static void operator delete(void* p, std::size_t size) noexcept {
#if CF_OBJECT_HEAP
        detail::FreeObjectMemory(p, size);
#else
        (void)size;
        ::operator delete(p);
#endif
    }
    // Types aligned beyond what the heap gives take the general heap's aligned forms.
    static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); }
    static void operator delete(void* p, std::size_t size, std::align_val_t a) noexcept {
        (void)size;
        ::operator delete(p, a);
    }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    /// False once the object's destruction has been carried out (not merely requested).
    bool IsAlive() const { return _alive; }
    /// True from the moment Destroy was asked for until the object is gone.
    bool IsDestroyRequested() const { return _destroyRequested; }
    std::uint64_t InstanceId() const { return _id; }
    /// Shared with every handle to this object; made on first use, since most
    /// objects (placeholders, pool slots) are never referred to by a handle.
    const detail::LifeRef& LifeToken() const {
        if (!_life) _life = detail::LifeRef::Adopt(detail::NewLifeToken(_alive));
        return _life;
    }

    /// Destroys a game object (with its children) or a component at the end of the
    /// current frame, or after `delay` seconds of scaled time.
    static void Destroy(Object* object, float delay = 0.f);
    /// Destroys at once. Meant for tools and tests; game code uses Destroy.
    static void DestroyImmediate(Object* object);
    /// Keeps a root object (and everything under it) alive across scene loads.
    static void DontDestroyOnLoad(GameObject* object);

protected:
    friend class Engine;
    /// A copy is a new object: its own id, no handles, not destroyed. Only components are copied
    /// (a clone of a built template copies each component's settings, see Prototype.h).
    Object(const Object&);

    void MarkDead() {
        _alive = false;
        if (_life) _life->alive = false;
    }

    mutable detail::LifeRef _life;
    bool _alive = true;
    std::uint64_t _id;
    bool _destroyRequested = false;
};

/// True when the object exists and has not been destroyed.
inline bool IsAlive(const Object* o) { return o != nullptr && o->IsAlive(); }

/// A reference to an object or component that reads as empty once it is destroyed.
/// Hold these (never raw pointers) across frames for objects you do not own.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : _p(p), _life(p ? p->LifeToken() : nullptr) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& o) : Handle(static_cast<T*>(o.Get())) {}

    T* Get() const { return (_life && _life->alive) ? _p : nullptr; }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing an empty handle");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() {
        _p = nullptr;
        _life.reset();
    }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

private:
    T* _p = nullptr;
    detail::LifeRef _life;
};

/// Handle of another type pointing at the same object, empty when the object is not a U.
template <class U, class T>
Handle<U> HandleCast(const Handle<T>& h) {
    return Handle<U>(dynamic_cast<U*>(h.Get()));
}

} // namespace engine
