/*
 * Shows a short text that pops up, rises and shrinks away, then returns itself to its pool. A
 * caller sets the parent and colour first and then calls Execute, which places the label and
 * builds one tween sequence on the pivot. That sequence also turns the pivot towards the camera if
 * asked, and calls Deactivate when it completes. The object itself holds the place, while the
 * pivot carries the motion, scale and facing.
 */
#include "game/UI/Helpers/InformationText.h"

#include "engine/camera/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "game/Pooling/PoolObject.h"
#include "game/UI/Helpers/WorldPosition.h"

CF_REGISTER_CLONEABLE_COMPONENT(Kaldor::Helpers::InformationText);

namespace Kaldor::Helpers {

using engine::Tweens;

void InformationText::Serialize(engine::Fields& f) {
    f("pivot", pivot)("infoText", infoText);
}

void InformationText::Awake() {
    // A template written without the references still has the two children by name.
    if (!pivot)
        if (auto* p = transform()->Find("Pivot")) pivot = engine::Handle<engine::Transform>(p);
    if (!infoText)
        if (auto* t = transform()->Find("Pivot/Text"))
            infoText = engine::Handle<engine::TextMesh>(t->gameObject()->GetComponent<engine::TextMesh>());
    if (auto* camera = engine::Camera::Main())
        _cameraTransform = engine::Handle<engine::Transform>(camera->transform());
}

engine::Transform* InformationText::Pivot() const {
    if (auto* p = pivot.Get()) return p;
    return transform();
}

void InformationText::SetParent(engine::Transform* parent) {
    // The world pose is kept here; Execute then sets the local position that counts.
    transform()->SetParent(parent, true);
}

void InformationText::SetColor(const engine::Color& color) {
    if (auto* text = infoText.Get()) text->color = color;
}

void InformationText::Execute(const std::string& text, const engine::Vector3& localPosition,
                              bool faceToCamera) {
    transform()->SetLocalPosition(localPosition);
    if (auto* label = infoText.Get()) label->SetText(text);
    engine::Transform* p = Pivot();
    p->SetLocalPosition(engine::Vectors::Zero);
    // Starts at nothing, since a reused copy may hold any scale and the first tween grows the
    // pivot to 1.
    p->SetLocalScale(engine::Vectors::Zero);

    // A sequence still running from an earlier use must end here, or its completion would
    // deactivate the label in the middle of the new text.
    _sequence.Kill();
    _sequence = Tweens::Sequence();
    // Grow, hold and shrink follow one another, while the rise is inserted at time 0 and runs
    // beside them. The sequence completes when the longer of the two is done.
    _sequence.Append(Tweens::Scale(p, 1.f, ScaleInDuration).SetEase(engine::Ease::OutBack))
        .AppendInterval(HoldDuration)
        .Append(Tweens::Scale(p, 0.f, ScaleOutDuration).SetEase(engine::Ease::InBack))
        .Insert(0.f, Tweens::LocalMove(p, RiseTo, RiseDuration).SetEase(engine::Ease::InOutQuint))
        .OnComplete([this] { Deactivate(); })
        .SetTarget(this);
    if (faceToCamera) {
        // Turned once right away, so the label does not wait for the first sequence update to face
        // the camera.
        FaceToCamera();
        _sequence.OnUpdate([this] { FaceToCamera(); });
    }
}

void InformationText::FaceToCamera() {
    // The camera may come to life after the pooled copy was made.
    if (!_cameraTransform)
        if (auto* camera = engine::Camera::Main())
            _cameraTransform = engine::Handle<engine::Transform>(camera->transform());
    const engine::Transform* camera = _cameraTransform.Get();
    if (!camera) return;
    engine::Transform* p = Pivot();
    // The direction runs from the camera to the label: a camera at (0, 5, -10) and a label at (0,
    // 5, 0) give (0, 0, 10).
    const engine::Vector3 forward = Helpers::PositionFromParent(*p) - camera->Position();
    // With both at the same point there is no direction to look along, so the last rotation stays.
    if (engine::Mathf::SqrMagnitude(forward) <= 0.f) return;
    p->SetRotation(engine::Mathf::LookRotation(forward, engine::Vectors::Up));
}

void InformationText::Deactivate() {
    // Stopped first, so an early call does not leave tweens moving a copy that is back in the
    // pool.
    _sequence.Kill();
    if (!_poolObject) _poolObject = GetComponent<Pooling::PoolObject>();
    if (_poolObject) {
        _poolObject->Deactivate();
        return;
    }
    engine::Log::Error("InformationText \"" + Name() + "\" is not a pooled object; it is destroyed instead");
    engine::Object::Destroy(gameObject());
}

} // namespace Kaldor::Helpers
