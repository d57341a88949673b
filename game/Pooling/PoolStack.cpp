/*
 * Makes, queues and lends the copies of one template. An expanding stack queues only idle copies:
 * GetObject removes one or creates it, and ReturnObject puts it back. A fixed stack keeps every
 * copy queued and turns the queue, so it can lend a copy that is still out. _passive and _active
 * count idle and lent copies in both modes, and _inUse on the copy decides which count it belongs
 * to.
 */
#include "game/Pooling/PoolStack.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Pooling/Pool.h"
#include "game/Pooling/PoolObject.h"

namespace Kaldor::Pooling {

namespace {
bool Usable(const PoolObject* p) {
    return p != nullptr && !p->IsDestroyRequested() && !p->gameObject()->IsDestroyRequested();
}
} // namespace

PoolStack::PoolStack(Pool* pool, engine::TemplateRef templateObject)
    : _pool(pool), _templateObject(std::move(templateObject)) {
    // Without a template the stack stays valid but empty, as CreateObject returns null when there
    // is no inactive template.
    if (!_templateObject) return;
    if (_pool) {
        _pool->OriginalOf(_templateObject, _inactiveTemplate, _prototype);
    } else {
        _inactiveTemplate = InactiveTemplate(_templateObject);
        _prototype = MakePrototype(_inactiveTemplate);
    }
}

std::shared_ptr<const engine::Template> PoolStack::InactiveTemplate(const engine::TemplateRef& t) {
    // Works on a copy of the data, so the shared template keeps its own active flag. Copies built
    // from the result start inactive and wait for Activate.
    engine::Json data = t->Data();
    data["active"] = false;
    return std::make_shared<const engine::Template>(t->Path(), std::move(data));
}

std::shared_ptr<engine::Prototype> PoolStack::MakePrototype(const std::shared_ptr<const engine::Template>& t) {
    // A template that cannot be built is reported by each attempt at a copy, as before.
    std::string error;
    return engine::Prototype::Build(t, &error);
}

const std::string& PoolStack::Tag() const {
    static const std::string none;
    return _pool ? _pool->poolTag : none;
}

std::vector<engine::Handle<PoolObject>> PoolStack::QueuedObjects() const {
    std::vector<engine::Handle<PoolObject>> out;
    out.reserve(_poolObjects.size());
    for (std::size_t i = 0; i < _poolObjects.size(); ++i)
        out.push_back(_poolObjects.at(i));
    return out;
}

PoolObject* PoolStack::CreateObject() {
    if (!_inactiveTemplate) return nullptr;
    // Cloning the prototype is preferred; without one, the copy is built from the template data.
    engine::GameObject* go = _prototype ? _prototype->Instantiate() : engine::Instantiate(*_inactiveTemplate);
    if (!go) {
        engine::Log::Error("Pool \"" + Tag() + "\": cannot make a copy of \"" + _templateObject->Path() +
                           "\"");
        return nullptr;
    }
    if (_namePrefix.empty()) _namePrefix = _templateObject->RootName() + "/" + Tag() + "_";
    // The running number gives names such as Coin/MoneyObject_0 and Coin/MoneyObject_1 for a root
    // Coin and the tag MoneyObject.
    go->SetName(_namePrefix + std::to_string(_size));
    auto* poolObject = go->GetComponent<PoolObject>();
    if (!poolObject) poolObject = go->AddComponent<PoolObject>();
    // shared_from_this needs a stack already owned by a shared pointer, so copies cannot be made
    // in the constructor.
    poolObject->Initialize(shared_from_this());
    ++_size;
    return poolObject;
}

void PoolStack::AddObjects(int count) {
    if (count > 0) _poolObjects.reserve(_poolObjects.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        PoolObject* p = CreateObject();
        // The next attempt would use the same template, so the first failure ends the filling.
        if (!p) return;
        ++_passive;
        _poolObjects.push_back(engine::Handle<PoolObject>(p));
    }
}

// Clears dead entries only up to the first usable one; those further back wait until they reach
// the front.
void PoolStack::DropDeadFront() {
    while (!_poolObjects.empty() && !Usable(_poolObjects.front().Get())) {
        _poolObjects.pop_front();
        // A destroyed copy cannot say whether it was out; in an expanding pool queued ones never are.
        if (_passive > 0)
            --_passive;
        else if (_active > 0)
            --_active;
    }
}

PoolObject* PoolStack::GetObject() {
    const bool expanding = !_pool || _pool->isAutoExpand;
    if (expanding) {
        DropDeadFront();
        PoolObject* p = nullptr;
        if (_poolObjects.empty()) {
            p = CreateObject();
            if (!p) return nullptr;
        } else {
            // DropDeadFront has just left a usable copy at the front, so the handle needs no
            // further check.
            p = _poolObjects.pop_front().Get();
            --_passive;
        }
        ++_active;
        p->_inUse = true;
        return p;
    }
    // Fixed pool: every copy stays queued; the queue only turns.
    for (std::size_t n = _poolObjects.size(); n > 0 && !_poolObjects.empty(); --n) {
        engine::Handle<PoolObject> h = _poolObjects.pop_front();
        PoolObject* p = h.Get();
        if (!Usable(p)) {
            if (_passive > 0)
                --_passive;
            else if (_active > 0)
                --_active;
            continue;
        }
        _poolObjects.push_back(std::move(h));
        // A copy lent again while still out is already counted as active, so the counts change
        // only for an idle one.
        if (!p->_inUse) {
            --_passive;
            ++_active;
            p->_inUse = true;
        }
        return p;
    }
    engine::Log::Error("Pool \"" + Tag() + "\" is a fixed pool (isAutoExpand false) without copies of \"" +
                       (_templateObject ? _templateObject->Path() : std::string("?")) +
                       "\"; its startCapacity must be at least 1");
    return nullptr;
}

void PoolStack::ReturnObject(PoolObject* poolObject) {
    if (!poolObject) return;
    // A second return is refused; in an expanding stack it would queue the copy twice and lend it
    // to two borrowers at once.
    if (!poolObject->_inUse) {
        engine::Log::Error(Tag() + " - Pool contains - " + poolObject->Name());
        return;
    }
    poolObject->_inUse = false;
    --_active;
    ++_passive;
    const bool expanding = !_pool || _pool->isAutoExpand;
    // A fixed stack never took the copy out of its queue, so adding it here would duplicate it.
    if (expanding) _poolObjects.push_back(engine::Handle<PoolObject>(poolObject));
}

} // namespace Kaldor::Pooling
