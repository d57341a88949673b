#include "engine/core/Object.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> g_nextId{0};

// Freed object memory, in lists by size (16-byte steps up to 1 KB), per thread. A block is reused
// for the next object of its size, so tearing down a scene and building the next one does not go
// through the general heap's free and split work for every object. The lists only hold memory,
// never live objects, so nothing needs resetting between engines; they are emptied when the
// thread ends. Sanitizer builds use the heap directly, so that every use of a freed object is
// still caught.
#if defined(__SANITIZE_ADDRESS__)
#define CF_OBJECT_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define CF_OBJECT_BLOCKS 0
#endif
#endif
#ifndef CF_OBJECT_BLOCKS
#define CF_OBJECT_BLOCKS 1
#endif

#if CF_OBJECT_BLOCKS
constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = 64; // up to 1024 bytes

struct FreeBlock {
    FreeBlock* next;
};

struct BlockLists {
    FreeBlock* heads[kClasses] = {};
    ~BlockLists();
};

thread_local bool t_listsGone = false;
thread_local BlockLists t_lists;

BlockLists::~BlockLists() {
    t_listsGone = true;
    for (FreeBlock*& head : heads)
        while (head) {
            FreeBlock* next = head->next;
            ::operator delete(head);
            head = next;
        }
}

std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep - 1; }
#endif
} // namespace

void* Object::operator new(std::size_t size) {
#if CF_OBJECT_BLOCKS
    const std::size_t c = ClassOf(size);
    if (c < kClasses && !t_listsGone) {
        if (FreeBlock* block = t_lists.heads[c]) {
            t_lists.heads[c] = block->next;
            return block;
        }
        return ::operator new((c + 1) * kStep);
    }
#endif
    return ::operator new(size);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
#if CF_OBJECT_BLOCKS
    const std::size_t c = ClassOf(size);
    if (c < kClasses && !t_listsGone) {
        auto* block = static_cast<FreeBlock*>(p);
        block->next = t_lists.heads[c];
        t_lists.heads[c] = block;
        return;
    }
    if (c < kClasses) {
        ::operator delete(p);
        return;
    }
#endif
    ::operator delete(p, size);
}

Object::Object() : _id(++g_nextId) {}
Object::Object(const Object&) : _id(++g_nextId) {}
Object::~Object() { MarkDead(); }

void Object::Destroy(Object* o, float delay) {
    if (!engine::IsAlive(o)) return;
    Engine::Get().RequestDestroy(o, delay);
}

void Object::DestroyImmediate(Object* o) {
    if (!engine::IsAlive(o)) return;
    Engine::Get().DestroyNow(o);
}

void Object::DontDestroyOnLoad(GameObject* go) {
    if (!engine::IsAlive(go)) return;
    auto& e = Engine::Get();
    if (go->transform()->Parent() != nullptr) {
        Log::Warning("DontDestroyOnLoad only works for root objects: '" + go->Name() + "' has a parent");
        return;
    }
    if (go->GetScene() == e.DontDestroyScene()) return;
    e.UnregisterRoot(go);
    e.RegisterRoot(go, e.DontDestroyScene());
}

} // namespace engine
