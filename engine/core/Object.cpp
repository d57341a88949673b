#include "engine/core/Object.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace engine {

namespace {
std::atomic<std::uint64_t> g_nextId{0};

// Life tokens come from blocks that are never given back: a freed token goes on its thread's free
// list for the next object. The blocks stay listed here so that they are never lost (handles in
// static objects may outlive every thread's list).
constexpr std::size_t kTokensPerBlock = 1024;
thread_local detail::LifeToken* t_freeTokens = nullptr;

std::mutex& BlocksMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<detail::LifeToken*>& Blocks() {
    static auto* b = new std::vector<detail::LifeToken*>;
    return *b;
}
} // namespace

namespace detail {
LifeToken* NewLifeToken(bool alive) {
    if (!t_freeTokens) {
        auto* block = new LifeToken[kTokensPerBlock];
        {
            std::lock_guard lock(BlocksMutex());
            Blocks().push_back(block);
        }
        for (std::size_t i = kTokensPerBlock; i-- > 0;) {
            block[i].nextFree = t_freeTokens;
            t_freeTokens = &block[i];
        }
    }
    LifeToken* t = t_freeTokens;
    t_freeTokens = t->nextFree;
    t->nextFree = nullptr;
    t->refs = 1;
    t->alive = alive;
    return t;
}

void FreeLifeToken(LifeToken* t) {
    t->alive = false;
    t->nextFree = t_freeTokens;
    t_freeTokens = t;
}
} // namespace detail

namespace {
constexpr std::size_t kObjectClasses = detail::kLargestPooledObject / detail::kObjectGrain;
constexpr std::size_t kObjectChunkBytes = 16 * 1024;
struct FreeBlock {
    FreeBlock* next;
};
// Zero-initialised and trivially destructible: usable while statics are built and torn down.
thread_local FreeBlock* t_freeObjects[kObjectClasses];

std::vector<void*>& ObjectChunks() {
    static auto* c = new std::vector<void*>;
    return *c;
}

FreeBlock* FillClass(std::size_t index) {
    const std::size_t blockBytes = (index + 1) * detail::kObjectGrain;
    const std::size_t count = std::max<std::size_t>(kObjectChunkBytes / blockBytes, 4);
    auto* chunk = static_cast<char*>(::operator new(count * blockBytes, std::align_val_t{detail::kObjectGrain}));
    {
        std::lock_guard lock(BlocksMutex());
        ObjectChunks().push_back(chunk);
    }
    // Listed so that the lowest address is handed out first: objects made one after another sit
    // one after another in memory.
    FreeBlock* head = t_freeObjects[index];
    for (std::size_t i = count; i-- > 0;) {
        auto* b = reinterpret_cast<FreeBlock*>(chunk + i * blockBytes);
        b->next = head;
        head = b;
    }
    return head;
}
} // namespace

namespace detail {
void* AllocateObjectMemory(std::size_t size) {
    if (size == 0) size = 1;
    // The general heap's own grain is the platform's (8 bytes under wasm32), so big blocks ask for
    // the object heap's grain outright.
    if (size > kLargestPooledObject) return ::operator new(size, std::align_val_t{kObjectGrain});
    const std::size_t index = (size - 1) / kObjectGrain;
    FreeBlock* b = t_freeObjects[index];
    if (!b) b = FillClass(index);
    t_freeObjects[index] = b->next;
    return b;
}

void FreeObjectMemory(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size == 0) size = 1;
    if (size > kLargestPooledObject) {
        ::operator delete(block, std::align_val_t{kObjectGrain});
        return;
    }
    const std::size_t index = (size - 1) / kObjectGrain;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = t_freeObjects[index];
    t_freeObjects[index] = b;
}
} // namespace detail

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
