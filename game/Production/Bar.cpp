#include "game/Production/Bar.h"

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
