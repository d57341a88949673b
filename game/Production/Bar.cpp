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
    s->gameObject()->SetActive(true);
}

void Bar::SetValue(int value) {
    if (auto* s = slider.Get()) s->SetValue(static_cast<float>(value));
}

void Bar::Deactivate() {
    if (auto* s = slider.Get()) s->gameObject()->SetActive(false);
}

CF_REGISTER_COMPONENT(Bar);
