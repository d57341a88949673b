#include "engine/core/Object.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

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
