/*
 * Turns events of a machine, the money area and the door into floating labels, a fill bar, bursts
 * and a sound. The three components share no state and follow one pattern: add listeners through a
 * handle in OnEnable, remove them in OnDisable, and react in the handlers between. MachineView
 * does more: Start builds an icon from the recipe, Update spins it, and the production events
 * drive the bar. Labels and bursts come from pools, so the views keep no reference to them.
 */
#include "game/UI/FeedbackViews.h"

#include "engine/content/Fields.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "game/Audio/AudioManager.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Production/Door.h"
#include "game/Production/ItemAccess.h"
#include "game/Production/Machine.h"
#include "game/Production/MoneyArea.h"
#include "game/Production/Player.h"
#include "game/UI/FloatingLabel.h"

#include <algorithm>

CF_REGISTER_COMPONENT(Kaldor::Helpers::MachineView);
CF_REGISTER_COMPONENT(Kaldor::Helpers::MoneyAreaView);
CF_REGISTER_COMPONENT(Kaldor::Helpers::LevelCompleteEffect);

namespace Kaldor::Helpers {

// ---- MachineView ------------------------------------------------------------------------------

void MachineView::Serialize(engine::Fields& f) {
    f("machine", machine)("icon", icon)("iconScale", iconScale)("iconSpin", iconSpin)(
        "progressFill", progressFill)("amountPosition", amountPosition);
    // The range is tested as a negated whole, so a NaN, which fails both comparisons, is refused
    // as well.
    if (!(iconScale > 0.f && iconScale <= 10.f))
        f.Fail(f.Child("iconScale"), "must be above 0 and at most 10");
}

// Adds or removes the same four listeners, so a channel added to one branch must be added to the
// other. The result says whether there was a machine to reach.
bool MachineView::Subscribe(bool on) {
    auto* m = machine.Get();
    if (!m) return false;
    if (on) {
        m->OnProductionStart().AddListener(this, &MachineView::ProductionStarted);
        m->OnProduction().AddListener(this, &MachineView::ProductionProgress);
        m->OnProductionEnd().AddListener(this, &MachineView::ProductionEnded);
        m->OnPaidOut().AddListener(this, &MachineView::PaidOut);
    } else {
        m->OnProductionStart().RemoveListener(this, &MachineView::ProductionStarted);
        m->OnProduction().RemoveListener(this, &MachineView::ProductionProgress);
        m->OnProductionEnd().RemoveListener(this, &MachineView::ProductionEnded);
        m->OnPaidOut().RemoveListener(this, &MachineView::PaidOut);
    }
    return true;
}

void MachineView::OnEnable() {
    // The result is kept so that OnDisable removes listeners only if they were added.
    _subscribed = Subscribe(true);
    // Puts the remembered fill back on the bar; a view enabled for the first time starts at 0.
    SetFill(_fill);
}

void MachineView::OnDisable() {
    if (_subscribed) Subscribe(false);
    _subscribed = false;
}

void MachineView::Start() {
    BuildIcon();
}

void MachineView::BuildIcon() {
    if (_iconBuilt) return;
    // Set before the checks below, so a build that finds no recipe, item or template is not tried
    // again.
    _iconBuilt = true;
    auto* m = machine.Get();
    engine::Transform* anchor = icon.Get();
    // The first input alone decides the icon; further inputs of the recipe are not shown.
    if (!m || !anchor || !m->recipe || m->recipe->inputs.empty() || !m->recipe->inputs.front().item) return;
    const engine::TemplateRef t = ProductionItems::TemplateOf(*m->recipe->inputs.front().item);
    engine::GameObject* copy = t ? engine::Instantiate(*t, anchor) : nullptr;
    if (!copy) return;
    // Only the look is wanted: the model moves under the anchor and the item itself goes, so
    // nothing can pick the icon up or count it.
    if (engine::Transform* model = copy->transform()->Find("Model")) {
        // The model has to leave the copy before the copy is destroyed below, or it would go with
        // it. The recipe's item then appears centred on the anchor at iconScale.
        model->SetParent(anchor, false);
        model->SetLocalPosition(engine::Vectors::Zero);
        model->SetLocalScale(engine::Vector3(iconScale));
    } else {
        engine::Log::Warning("MachineView: the item template \"" + copy->Name() +
                             "\" has no child \"Model\"; the machine shows no icon");
    }
    // Reached with or without a model, so the item never stays behind under the anchor.
    engine::Object::DestroyImmediate(copy);
}

void MachineView::Update() {
    if (iconSpin == 0.f) return;
    // Rotate in its own space, with the turn of a fixed step kept from the frame before.
    if (auto* anchor = icon.Get())
        anchor->SetLocalRotation(anchor->LocalRotation() *
                                 _spinStep.Get({0.f, iconSpin * engine::Time::DeltaTime(), 0.f}));
}

void MachineView::SetFill(float fill) {
    // The clamped value is what Fill() reports, while the bar may be drawn slightly larger: 0 is
    // stored as 0 but drawn at 0.001, and 1.2 is stored and drawn as 1.
    _fill = std::clamp(fill, 0.f, 1.f);
    auto* bar = progressFill.Get();
    if (!bar) return;
    // Only x is replaced, so the bar keeps the height and depth set in content.
    engine::Vector3 s = bar->LocalScale();
    // A zero scale would drop the mesh from the frame; a sliver keeps the bar's start visible.
    s.x = std::max(_fill, 0.001f);
    bar->SetLocalScale(s);
}

void MachineView::ProductionStarted(float) {
    SetFill(0.f);
}
void MachineView::ProductionProgress(float progress) {
    SetFill(progress);
}
void MachineView::ProductionEnded() {
    SetFill(0.f);
}

void MachineView::PaidOut(std::int64_t amount) {
    // A payout of nothing shows no "+0" label.
    if (amount <= 0) return;
    ShowFloatingLabel(PlusAmountText(BigInteger(amount)), transform(), amountPosition, MoneyTextColor);
}

// ---- MoneyAreaView ----------------------------------------------------------------------------

void MoneyAreaView::Serialize(engine::Fields& f) {
    f("moneyArea", moneyArea)("amountPosition", amountPosition);
}

void MoneyAreaView::OnEnable() {
    if (auto* area = moneyArea.Get()) area->OnCollected().AddListener(this, &MoneyAreaView::Collected);
}

void MoneyAreaView::OnDisable() {
    if (auto* area = moneyArea.Get()) area->OnCollected().RemoveListener(this, &MoneyAreaView::Collected);
}

void MoneyAreaView::Collected(BigInteger amount) {
    if (amount <= 0) return;
    // Without a player the label falls back to this object, and amountPosition is then read in
    // this object's space.
    engine::Transform* over = transform();
    if (auto* player = Player::Instance()) over = player->transform();
    ShowFloatingLabel(PlusAmountText(amount), over, amountPosition, MoneyTextColor);
}

// ---- LevelCompleteEffect ----------------------------------------------------------------------

void LevelCompleteEffect::Serialize(engine::Fields& f) {
    f("door", door)("burstPoints", burstPoints)("text", text)("textPosition", textPosition)("textColor",
                                                                                            textColor);
    // Each point takes one object from the pool when the door opens, so the limit also caps how
    // many are requested at once.
    if (burstPoints.size() > 16) f.Fail(f.Child("burstPoints"), "at most 16 bursts");
}

void LevelCompleteEffect::OnEnable() {
    if (auto* d = door.Get()) d->OnOpened().AddListener(this, &LevelCompleteEffect::Opened);
}

void LevelCompleteEffect::OnDisable() {
    if (auto* d = door.Get()) d->OnOpened().RemoveListener(this, &LevelCompleteEffect::Opened);
}

void LevelCompleteEffect::Opened() {
    ++_played;
    // The points are local and the pool is given a world position. With this object at (10, 0, 5),
    // unrotated and unscaled, the default point (-1.5, 3.5, -1) becomes (8.5, 3.5, 4).
    for (const engine::Vector3& p : burstPoints)
        Pooling::PoolingSystem::GetPoolObject("Confetti", transform()->TransformPoint(p), true);
    // An empty text in content drops the label only; the bursts and the sound still play.
    if (!text.empty()) ShowFloatingLabel(text, transform(), textPosition, textColor);
    Kaldor::Audio::AudioManager::PlaySFX(SfxKey);
}

} // namespace Kaldor::Helpers
