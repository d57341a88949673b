#include "engine/core/Object.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::uint64_t> g_nextId{0};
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
