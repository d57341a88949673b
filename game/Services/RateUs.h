#pragma once
// Asks the player once, some minutes into play (remote "RateUsTime", real time, default 180 s),
// to rate the game through the in-app review service, and never again once the review flow has
// run ("BriselRateUsShow" stored true). A request the service refuses is retried in the next run.
//
// Our review service is a dialog of the game's own (`dialog`, with a rate and a later button bound
// to RateUs.Rate and RateUs.Later): the request succeeds when the dialog exists, the flow is the
// dialog being shown, and it finishes when the player taps either button. The answer is kept
// under "RateUsAnswer" ("rate" or "later") so the request leaves a record.
#include "engine/content/Registry.h"
#include "engine/core/Scheduler.h"
#include "game/Framework/MyEvent.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

/// The platform's in-app review service as the game uses it.
class InAppReviewService {
public:
    struct Ticket {
        int id = 0;
    };
    virtual ~InAppReviewService() = default;
    /// Asks for a review flow; `done(error, ticket)` with error 0 on success.
    virtual void RequestReviewFlow(std::function<void(int error, std::optional<Ticket>)> done) = 0;
    /// Runs the flow; `done` once the review dialog has been handled.
    virtual void LaunchReviewFlow(const Ticket& ticket, std::function<void()> done) = 0;
};

class RateUs final : public engine::Component {
public:
    CF_COMPONENT_NAME("RateUs")

    static constexpr std::string_view ShowKey = "BriselRateUsShow";
    static constexpr std::string_view AnswerKey = "RateUsAnswer";

    /// The review dialog (hidden until the flow runs).
    engine::Handle<engine::GameObject> dialog;

    void Serialize(engine::Fields& f) override;
    void Awake() override;
    void Start() override;

    /// The dialog's buttons.
    void Rate();
    void Later();

    bool IsShow() const { return _isShow; }
    float Timer() const { return _timer; }
    bool IsDialogShowing() const;

private:
    class DialogReview;
    engine::Task WaitAndAsk();
    void Answer(std::string_view answer);

    std::unique_ptr<InAppReviewService> _reviewManager;
    std::optional<InAppReviewService::Ticket> _playReviewInfo;
    bool _isShow = false;
    float _timer = 0.f;
    std::function<void()> _onDialogHandled;
};
