/*
 * Flashes a short notice on an overlay and animates it away. The static entry points find the
 * registered instance and hand their text to Show, which resets text, position and colour, then
 * builds a tween sequence kept in _noAdSeq whose completion hides the notice. The designed colour
 * must be read before the first fade overwrites it, so Start or an earlier Show stores it. Every
 * content handle is optional and checked before use.
 */
#include "game/Services/GlobalCanvas.h"

#include "engine/core/Log.h"
#include "game/Utilities/MyUI.h"

CF_REGISTER_COMPONENT(GlobalCanvas);

void GlobalCanvas::Serialize(engine::Fields& f) {
    f("canvasScaler", canvasScaler)("noAdRect", noAdRect)("noAdText", noAdText)("noAdObj", noAdObj);
}

void GlobalCanvas::Awake() {
    PersistentSingletonNoParent<GlobalCanvas>::Awake();
    // An instance that did not become the registered one must not rescale the canvas or touch the
    // notice.
    if (!IsRegisteredInstance()) return;
    if (auto* scaler = canvasScaler.Get()) Wexa::Utilities::MyUI::CanvasScale(*scaler);
    if (auto* obj = noAdObj.Get()) obj->SetActive(false);
}

void GlobalCanvas::Start() {
    if (auto* text = noAdText.Get()) {
        _noAdsDefColor = text->color;
        _colorRead = true;
    }
}

void GlobalCanvas::ShowNoAds() {
    if (auto* canvas = Instance())
        canvas->Show(NoAdsText);
    else
        engine::Log::Info(std::string(NoAdsText));
}

void GlobalCanvas::ShowNoInternet() {
    if (auto* canvas = Instance())
        canvas->Show(NoInternetText);
    else
        engine::Log::Info(std::string(NoInternetText));
}

bool GlobalCanvas::IsNoticeShowing() const {
    const auto* obj = noAdObj.Get();
    return obj && obj->ActiveSelf();
}

void GlobalCanvas::Show(std::string_view message) {
    auto* text = noAdText.Get();
    auto* rect = noAdRect.Get();
    if (text && !_colorRead) {
        // A notice before the overlay's first frame: the designed colour is still the text's own.
        _noAdsDefColor = text->color;
        _colorRead = true;
    }
    if (text) text->text = std::string(message);
    // Kill the running sequence before resetting anything: it would keep moving and fading the
    // notice, and its completion would hide the new one early.
    _noAdSeq.Kill();
    if (auto* obj = noAdObj.Get()) obj->SetActive(true);
    if (rect) rect->SetAnchoredPosition({0.f, 0.f});
    if (text) text->color = _noAdsDefColor;

    engine::Color faded = _noAdsDefColor;
    faded.a = 0.01f;
    auto seq = engine::Tweens::Sequence();
    if (rect)
        seq.Append(engine::Tweens::To([rect] { return rect->AnchoredPosition().y; },
                                      [rect](float y) {
                                          rect->SetAnchoredPosition({rect->AnchoredPosition().x, y});
                                      },
                                      NoticeRise, NoticeSeconds)
                       .SetTarget(rect));
    // Inserting at 0 runs the fade alongside the rise, not after it. Without a text, the interval
    // keeps the notice up before completion hides it.
    if (text)
        seq.Insert(0.f, engine::Tweens::To([text] { return text->color; },
                                           [text](const engine::Color& c) { text->color = c; }, faded,
                                           NoticeSeconds)
                            .SetTarget(text));
    else
        seq.AppendInterval(NoticeSeconds);
    _noAdSeq = seq.OnComplete([this] {
                      if (auto* obj = noAdObj.Get()) obj->SetActive(false);
                  })
                   .SetTarget(this);
}
