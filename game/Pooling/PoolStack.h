#pragma once
// The copies of one template of a pool: a first-in first-out queue of ready copies and the
// counters Size (copies made), Active (handed out, not yet returned) and Passive (waiting).
#include "engine/content/Prototype.h"
#include "engine/content/Template.h"
#include "engine/core/Object.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Kaldor::Pooling {

class Pool;
class PoolObject;

namespace Detail {

/// A ring buffer queue: after warming up, pushing and popping never allocate.
template <class T> class RingQueue {
public:
    bool empty() const { return _count == 0; }
    std::size_t size() const { return _count; }
    void push_back(T value) {
        if (_count == _items.size()) Grow();
        _items[(_head + _count) % _items.size()] = std::move(value);
        ++_count;
    }
    T pop_front() {
        T value = std::move(_items[_head]);
        _items[_head] = T();
        _head = (_head + 1) % _items.size();
        --_count;
        return value;
    }
    const T& front() const { return _items[_head]; }
    const T& at(std::size_t i) const { return _items[(_head + i) % _items.size()]; }
    void reserve(std::size_t n) {
        if (n > _items.size()) Resize(n);
    }

private:
    void Grow() { Resize(_items.empty() ? 8 : _items.size() * 2); }
    void Resize(std::size_t capacity) {
        std::vector<T> next(capacity);
        for (std::size_t i = 0; i < _count; ++i)
            next[i] = std::move(_items[(_head + i) % _items.size()]);
        _items = std::move(next);
        _head = 0;
    }
    std::vector<T> _items;
    std::size_t _head = 0;
    std::size_t _count = 0;
};

} // namespace Detail

class PoolStack : public std::enable_shared_from_this<PoolStack> {
public:
    PoolStack(Pool* pool, engine::TemplateRef templateObject);

    int Size() const { return _size; }
    int Active() const { return _active; }
    int Passive() const { return _passive; }
    Pool* GetPool() const { return _pool; }
    const engine::TemplateRef& TemplateObject() const { return _templateObject; }
    /// Copies waiting in the queue, front first (destroyed ones read as empty handles).
    std::vector<engine::Handle<PoolObject>> QueuedObjects() const;

    /// Makes `count` new inactive copies and queues them. Stops at the first copy that cannot be
    /// made (the template's content is wrong; the engine log says where).
    void AddObjects(int count);

    /// Takes the next copy. Expanding pool: the front of the queue, or a new copy when the queue is
    /// empty. Fixed pool: the front of the queue, which goes straight back to the end, so copies are
    /// handed out in turn, the oldest again even while it is in use. Copies destroyed meanwhile (by
    /// a scene unload, or by their borrower) are dropped. Null when no copy can be had.
    PoolObject* GetObject();

    /// Takes a copy back (PoolObject::Deactivate calls this). A copy that is not handed out is
    /// reported as "<tag> - Pool contains - <name>" and nothing changes.
    void ReturnObject(PoolObject* poolObject);

    /// `t` with its root inactive.
    static std::shared_ptr<const engine::Template> InactiveTemplate(const engine::TemplateRef& t);
    /// The original copies of `inactive` are cloned from; null when it cannot be built.
    static std::shared_ptr<engine::Prototype> MakePrototype(const std::shared_ptr<const engine::Template>& inactive);
    /// What copies are made from: the inactive template, and its original when it could be built.
    const std::shared_ptr<engine::Prototype>& Prototype() const { return _prototype; }

private:
    PoolObject* CreateObject();
    void DropDeadFront();
    const std::string& Tag() const;

    Pool* _pool;
    engine::TemplateRef _templateObject;
    // The template with its root inactive: copies are made inactive, so none of their components
    // wakes before the copy is first handed out.
    std::shared_ptr<const engine::Template> _inactiveTemplate;
    // Copies are cloned from it (it is built once per pool and template, and kept across scenes);
    // null when it cannot be built, and then each copy is built from the content.
    std::shared_ptr<engine::Prototype> _prototype;
    std::string _namePrefix; // "<root name>/<tag>_", the copies' names before their number
    Detail::RingQueue<engine::Handle<PoolObject>> _poolObjects;
    int _size = 0;
    int _active = 0;
    int _passive = 0;
};

} // namespace Kaldor::Pooling
