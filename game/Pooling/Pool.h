#pragma once
// A pool: a configuration asset (Resources/KaldorBase/Pooling/<Tag>.json) that names a set of
// templates; at run time each template has a PoolStack of ready, inactive copies.
//
//   { "type": "Pool", "poolTag": "MoneyObject", "templateObjects": ["Templates/Production/MoneyObject"],
//     "stackingType": "Random", "startCapacity": 40, "isAutoExpand": true, "hideInEditor": true }
#include "engine/content/Prototype.h"
#include "engine/content/Registry.h"
#include "engine/content/Template.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kaldor::Pooling {

class PoolObject;
class PoolStack;

/// How a pool with several templates picks the template for the next request.
enum class PoolStackingType {
    Order = 0,  ///< the following one, wrapping to the first after the last
    Random = 1, ///< a uniformly random one
};

class Pool final : public engine::Asset {
public:
    CF_ASSET_NAME("Pool")

    /// The pool's key. It is the asset's own name: a different value in the content is reported
    /// and replaced by the name.
    std::string poolTag;
    std::vector<engine::TemplateRef> templateObjects;
    PoolStackingType stackingType = PoolStackingType::Random;
    /// Copies made per template each time the pool is built (0 or more).
    int startCapacity = 0;
    /// Whether an empty queue makes a new copy. A fixed pool hands its copies out in turn instead.
    bool isAutoExpand = true;
    /// Kept for the editor's hierarchy view; the running game does not read it.
    bool hideInEditor = false;

    void Serialize(engine::Fields& f) override;
    void Validate(engine::Fields& f) override;

    bool HasTemplateObject() const { return !templateObjects.empty(); }

    /// Builds the pool: a fresh PoolStack per template, each with `startCapacity` new copies. The
    /// copies of an earlier build are left alone (they return to the stack they came from).
    void InitializePool();
    void ResetPool() { InitializePool(); }

    /// Takes a copy (not yet activated) from the stack of the current template, then picks the
    /// template of the next request. Null (and an error line) when the pool cannot give one.
    PoolObject* GetObject();

    const std::vector<std::shared_ptr<PoolStack>>& PoolStacks() const { return _poolStacks; }
    int StackIndex() const { return _stackIndex; }

    /// The inactive form of template `t` and the original its copies are cloned from, made on first
    /// use and kept for every later build of the pool (the original lives outside the scenes).
    void OriginalOf(const engine::TemplateRef& t, std::shared_ptr<const engine::Template>& inactive,
                    std::shared_ptr<engine::Prototype>& prototype);

private:
    struct Original {
        std::shared_ptr<const engine::Template> inactive;
        std::shared_ptr<engine::Prototype> prototype;
    };
    std::map<const engine::Template*, Original> _originals;
    int _stackIndex = 0;
    std::vector<std::shared_ptr<PoolStack>> _poolStacks;
};

} // namespace Kaldor::Pooling

CF_ENUM_NAMES(Kaldor::Pooling::PoolStackingType, {"Order", Kaldor::Pooling::PoolStackingType::Order},
              {"Random", Kaldor::Pooling::PoolStackingType::Random});
