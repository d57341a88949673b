/*
 * Shows production progress on a slider and an optional text. Awake installs three hooks that
 * forward to the registered bar, and both setters finish in ShowValue, which rebuilds the text
 * from the slider.
 */
#include "game/Production/Bar.h"

#include "game/Production/AreaManager.h"

void Bar::Awake() {
    Singleton<Bar>::Awake();
    if (!IsRegisteredInstance()) return;
    // The hooks reach whichever bar is registered when they are called.
    auto& progress = AreaManager::Progress();
    progress.barInitBar = [](int maxValue, int value) {
        if (auto* bar = Instance()) bar->InitBar(maxValue, value);
    };
    progress.barSetValue = [](int value) {
        if (auto* bar = Instance()) bar->SetValue(value);
    };
    progress.barDeactivate = [] {
        if (auto* bar = Instance()) bar->Deactivate();
    };
}

void Bar::InitBar(int maxValue, int value) {
    auto* s = slider.Get();
    if (!s) return;
    s->SetMaxValue(static_cast<float>(maxValue));
    s->SetValue(static_cast<float>(value));
    // Undoes an earlier Deactivate, so a bar hidden at the goal can be started again.
    s->gameObject()->SetActive(true);
    ShowValue();
}

void Bar::SetValue(int value) {
    if (auto* s = slider.Get()) s->SetValue(static_cast<float>(value));
    ShowValue();
}

std::string Bar::ValueText(int value, int maxValue) {
    std::string text = std::to_string(value);
    text += " / ";
    text += std::to_string(maxValue);
    return text;
}

void Bar::ShowValue() {
    auto* s = slider.Get();
    auto* t = valueText.Get();
    if (!s || !t) return;
    // Reads the numbers back from the slider, so the text matches what it holds. Whole numbers up
    // to MaxGoal are exact in a float.
    t->text = ValueText(static_cast<int>(s->Value()), static_cast<int>(s->MaxValue()));
}

void Bar::Deactivate() {
    if (auto* s = slider.Get()) s->gameObject()->SetActive(false);
}

CF_REGISTER_COMPONENT(Bar);
