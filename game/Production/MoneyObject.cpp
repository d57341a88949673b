/*
 * Carries one coin's price from the pile to the player. Init places the object and sets its price;
 * SendMoney then flies it in two chained tweens, a random burst upwards and a homing leg towards
 * the target. On landing the price is reported to the area that sent it, and the object goes back
 * to its pool.
 */
#include "game/Production/MoneyObject.h"

#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/tween/Tween.h"
#include "game/Pooling/PoolObject.h"
#include "game/Production/ItemObject.h"
#include "game/Production/MoneyArea.h"

void MoneyObject::Serialize(engine::Fields& f) {
    f("itemObject", itemObject);
}

void MoneyObject::Awake() {
    if (!itemObject) itemObject = engine::Handle<ItemObject>(GetComponent<ItemObject>());
}

ItemObject* MoneyObject::ItemObj() const {
    return itemObject.Get();
}

// Looked up on first use and cached; a failed lookup is not remembered, so it is tried again at
// the next call.
Kaldor::Pooling::PoolObject* MoneyObject::Pooled() {
    if (!_poolObject)
        _poolObject =
            engine::Handle<Kaldor::Pooling::PoolObject>(GetComponent<Kaldor::Pooling::PoolObject>());
    return _poolObject.Get();
}

// With a null parent the object stays where it is: the area uses this for coins that got no point,
// after moving them to the formation's anchor.
void MoneyObject::Init(engine::Transform* parent, int price) {
    if (parent) {
        transform()->SetParent(parent, true);
        transform()->SetLocalPosition(engine::Vector3(0.f));
    }
    _price = price;
}

void MoneyObject::Init(engine::Transform* holder, const engine::Vector3& position, int price) {
    if (holder)
        transform()->SetParentAndPosition(holder, position);
    else
        transform()->SetPosition(position);
    _price = price;
}

void MoneyObject::SendMoney(engine::Transform* target) {
    // The area that sent it: a flight still under way when the level ends must not land in the
    // next level's area.
    engine::Handle<MoneyArea> sender(MoneyArea::Instance());
    SpreadMove(target, nullptr, nullptr, [this, sender] {
        // The price is read only now, at landing, so it has to be reported before the object
        // returns to the pool, where a later Init can overwrite it.
        if (auto* area = sender.Get()) area->UpdateTotalPrice(_price);
        Deactivate();
    });
}

void MoneyObject::SpreadMove(engine::Transform* target, std::function<void(float)> onStart,
                             std::function<void(float)> onSpread, std::function<void()> onComplete) {
    auto& random = engine::Random::Global();
    const float rise = random.Range(0.3f, 0.5f);
    // Up to 1.5 units to either side: a draw of -0.5 gives an offset of -0.75.
    const float x = random.Range(-1.f, 1.f) * 1.5f;
    const float y = random.Range(2.f, 4.f);
    const float z = random.Range(-1.f, 1.f) * 1.5f;
    _flying = true;
    if (onStart) onStart(rise);
    engine::Handle<engine::Transform> goal(target);
    engine::Transform* self = transform();
    engine::Tweens::Move(self, self->Position() + engine::Vector3(x, y, z), rise)
        .SetEase(engine::Ease::OutBack)
        .OnComplete([this, self, goal, onSpread = std::move(onSpread), onComplete = std::move(onComplete)] {
            const float home = engine::Random::Global().Range(0.2f, 0.25f);
            // Fixed when the rise ends, while the target's position is read afresh at each step,
            // so a walking player is still reached: at v = 0.5 the coin is halfway between this
            // point and where the target is now.
            const engine::Vector3 from = self->Position();
            engine::Tweens::Virtual(0.f, 1.f, home,
                                    [self, goal, from](float v) {
                                        // A target gone mid-flight (the level ending) leaves the
                                        // object where the homing had brought it.
                                        if (auto* t = goal.Get())
                                            self->SetPosition(from + engine::Mathf::Clamp01(v) *
                                                                         (t->Position() - from));
                                    })
                .SetEase(engine::Ease::InOutFlash)
                .SetTarget(this)
                .OnStart([onSpread, home] {
                    if (onSpread) onSpread(home);
                })
                .OnComplete([this, onComplete] {
                    _flying = false;
                    if (onComplete) onComplete();
                });
        });
}

void MoneyObject::Deactivate() {
    _flying = false;
    if (auto* pooled = Pooled()) pooled->Deactivate();
}

void MoneyObject::OnDisable() {
    // The homing leg is a virtual tween tagged with this component, while the rise moves the
    // transform, so both targets are killed.
    engine::Tweens::Kill(this);
    engine::Tweens::Kill(transform());
}

CF_REGISTER_CLONEABLE_COMPONENT(MoneyObject);
