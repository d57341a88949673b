/*
 * Waits a remotely set time, then shows a rating dialog and records the answer. Awake hides the
 * dialog and reads the stored flag; Start creates the DialogReview service and starts WaitAndAsk,
 * which requests a ticket and launches the flow. The launch keeps its callback in
 * _onDialogHandled, and the button methods reach it through Answer. Running it sets a flag the
 * coroutine waits on before storing ShowKey.
 */
#include "game/Services/RateUs.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/UiEvent.h"
#include "game/Framework/MyPrefs.h"
#include "game/Services/RemoteManager.h"

using Wexa::Utilities::MyPrefs;

CF_REGISTER_COMPONENT(RateUs);
CF_REGISTER_UI_METHOD(RateUs, Rate);
CF_REGISTER_UI_METHOD(RateUs, Later);

/// The review service of the game's own dialog.
class RateUs::DialogReview final : public InAppReviewService {
public:
    explicit DialogReview(RateUs& owner) : _owner(owner) {}
    void RequestReviewFlow(std::function<void(int, std::optional<Ticket>)> done) override {
        if (!_owner.dialog) {
            done(1, std::nullopt); // nothing to show the review in
            return;
        }
        done(0, Ticket{++_issued});
    }
    void LaunchReviewFlow(const Ticket&, std::function<void()> done) override {
        // Stored before the dialog appears, because Answer ignores a tap while no callback is set.
        _owner._onDialogHandled = std::move(done);
        if (auto* d = _owner.dialog.Get()) d->SetActive(true);
    }

private:
    RateUs& _owner;
    int _issued = 0;
};

void RateUs::Serialize(engine::Fields& f) {
    f("dialog", dialog);
}

void RateUs::Awake() {
    if (auto* d = dialog.Get()) d->SetActive(false);
    _isShow = MyPrefs::GetBool(ShowKey, false);
    if (_isShow) engine::Object::Destroy(gameObject());
}

void RateUs::Start() {
    if (_isShow) return;
    _timer = static_cast<float>(RemoteManager::GetRateUsTime());
    _reviewManager = std::make_unique<DialogReview>(*this);
    WaitAndAsk();
}

bool RateUs::IsDialogShowing() const {
    const auto* d = dialog.Get();
    return d && d->ActiveSelf();
}

engine::Task RateUs::WaitAndAsk() {
    co_await engine::WaitForSecondsRealtime{_timer};
    int error = -1;
    std::optional<InAppReviewService::Ticket> ticket;
    bool answered = false;
    _reviewManager->RequestReviewFlow([&](int e, std::optional<InAppReviewService::Ticket> t) {
        error = e;
        ticket = t;
        answered = true;
    });
    // DialogReview answers inside the request, so this wait is already met; it serves a service
    // that answers later. The callback writes to this coroutine's locals, so they must outlive it.
    co_await engine::WaitUntil{[&answered] { return answered; }};
    if (error != 0 || !ticket) {
        engine::Log::Info("RateUs: the review request failed (" + std::to_string(error) +
                          "); asking again next run");
        co_return;
    }
    _playReviewInfo = ticket;
    bool finished = false;
    engine::Log::Info("RateUs: review requested");
    _reviewManager->LaunchReviewFlow(*_playReviewInfo, [&finished] { finished = true; });
    co_await engine::WaitUntil{[&finished] { return finished; }};
    // Stored only after an answer: quitting with the dialog open leaves the flag unset, and the
    // next run asks again.
    _isShow = true;
    MyPrefs::SetBool(ShowKey, true);
    _playReviewInfo.reset();
}

void RateUs::Answer(std::string_view answer) {
    if (!_onDialogHandled) return;
    if (auto* d = dialog.Get()) d->SetActive(false);
    MyPrefs::SetString(AnswerKey, std::string(answer));
    // The callback is moved out and the member cleared before the call, so a second tap stops at
    // the check above and cannot overwrite the answer.
    auto done = std::move(_onDialogHandled);
    _onDialogHandled = nullptr;
    done();
}

void RateUs::Rate() {
    Answer("rate");
}
void RateUs::Later() {
    Answer("later");
}
