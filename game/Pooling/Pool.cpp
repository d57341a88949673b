/*
 * Holds the settings of a pool and spreads requests over one PoolStack per template.
 * InitializePool must run before GetObject, which otherwise finds no stacks and returns null.
 * OriginalOf is called back by each PoolStack while it is constructed, so the costly originals are
 * shared between successive builds of the pool.
 */
#include "game/Pooling/Pool.h"

#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "game/Pooling/PoolStack.h"

namespace Kaldor::Pooling {

void Pool::Serialize(engine::Fields& f) {
    f("poolTag", poolTag)("templateObjects", templateObjects)("stackingType", stackingType)(
        "startCapacity", startCapacity)("isAutoExpand", isAutoExpand)("hideInEditor", hideInEditor);
}

void Pool::Validate(engine::Fields& f) {
    if (startCapacity < 0)
        f.Fail(f.Child("startCapacity"), "must be 0 or more, got " + std::to_string(startCapacity));
    if (stackingType != PoolStackingType::Order && stackingType != PoolStackingType::Random)
        f.Fail(f.Child("stackingType"), "must be Order (0) or Random (1)");
    // Each null entry is reported with its index, so one pass over the content shows them all.
    for (std::size_t i = 0; i < templateObjects.size(); ++i)
        if (!templateObjects[i])
            f.Fail(f.Child("templateObjects") + "[" + std::to_string(i) + "]", "names no template (null)");
    // The tag is the asset's name, as the editor keeps it.
    if (!poolTag.empty() && poolTag != Name())
        engine::Log::Warning(f.Context().file + ": poolTag \"" + poolTag +
                             "\" differs from the asset name \"" + Name() + "\"; the pool is tagged \"" +
                             Name() + "\"");
    poolTag = Name();
}

void Pool::InitializePool() {
    // The new stacks are filled in a local list and swapped in at the end. Copies from an earlier
    // build hold their own shared pointer to their stack, so replacing the list does not destroy a
    // stack that still has copies.
    std::vector<std::shared_ptr<PoolStack>> stacks;
    stacks.reserve(templateObjects.size());
    for (const auto& t : templateObjects) {
        auto stack = std::make_shared<PoolStack>(this, t);
        stack->AddObjects(startCapacity);
        stacks.push_back(std::move(stack));
    }
    _poolStacks = std::move(stacks);
}

void Pool::OriginalOf(const engine::TemplateRef& t, std::shared_ptr<const engine::Template>& inactive,
                      std::shared_ptr<engine::Prototype>& prototype) {
    // Keyed by the template's address, so two entries that refer to the same template object share
    // one original.
    Original& o = _originals[t.get()];
    if (!o.inactive) o.inactive = PoolStack::InactiveTemplate(t);
    // Rebuilt when the last one could not be made or has gone (its engine ended).
    if (!o.prototype || !o.prototype->Original()) o.prototype = PoolStack::MakePrototype(o.inactive);
    inactive = o.inactive;
    prototype = o.prototype;
}

PoolObject* Pool::GetObject() {
    if (_poolStacks.empty()) {
        engine::Log::Error("Pool \"" + poolTag + "\" (Resources/" + Path() +
                           ".json) has no template objects; nothing to hand out");
        return nullptr;
    }
    const int count = static_cast<int>(_poolStacks.size());
    // A rebuild can leave fewer stacks than the index was chosen for; it then starts again at the
    // first.
    if (_stackIndex < 0 || _stackIndex >= count) _stackIndex = 0;
    PoolObject* obj = _poolStacks[static_cast<std::size_t>(_stackIndex)]->GetObject();
    // The choice made here serves the next request, so the very first one uses stack 0 even in
    // Random mode. With three stacks, Order gives 0, 1, 2, 0. The index moves on even when this
    // stack gave null, so one failing template does not block the others.
    if (stackingType == PoolStackingType::Random)
        _stackIndex = engine::Random::Range(0, count);
    else
        _stackIndex = (_stackIndex + 1) % count;
    return obj;
}

} // namespace Kaldor::Pooling

CF_REGISTER_ASSET(Kaldor::Pooling::Pool);
