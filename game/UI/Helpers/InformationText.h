#pragma once
// A short-lived label in the world, on a pooled object (pool "InformationText"): it pops up at a point,
// rises, stays readable for a moment, shrinks away and returns itself to its pool. The game shows
// "MAX" in yellow above a carrier whose stack has just become full.
//
//   auto* label = PoolingSystem::GetPoolObject("InformationText")->GetComponent<InformationText>();
//   label->SetParent(anchor);
//   label->SetColor(yellow);
//   label->Execute("MAX", {0, 8, 3}, true);
//
// The template has a child "Pivot" (what scales, rises and turns) with a child "Text" (the label).
#include "engine/content/Registry.h"
#include "engine/math/Types.h"
#include "engine/render/RenderComponents.h"
#include "engine/tween/Tween.h"

#include <string>

namespace Kaldor::Pooling {
class PoolObject;
}

namespace Kaldor::Helpers {

class InformationText final : public engine::Component {
public:
    CF_COMPONENT_NAME("InformationText")

    static constexpr float ScaleInDuration = 0.25f;
    static constexpr float HoldDuration = 1.f;
    static constexpr float ScaleOutDuration = 0.25f;
    static constexpr float RiseDuration = 1.5f;
    static constexpr engine::Vector3 RiseTo{0.f, 2.f, 0.f};

    engine::Handle<engine::Transform> pivot;
    engine::Handle<engine::TextMesh> infoText;

    void Serialize(engine::Fields& f) override;
    /// Takes the main camera's transform.
    void Awake() override;

    /// Makes the label a child of `parent` (world placement kept), so that it follows it.
    void SetParent(engine::Transform* parent);
    void SetColor(const engine::Color& color);
    /// Shows `text` at `localPosition` and runs the animation (1.5 s), then returns to the pool.
    /// With `faceToCamera` the pivot turns to the camera at every step.
    void Execute(const std::string& text, const engine::Vector3& localPosition, bool faceToCamera);
    /// Turns the pivot so that its forward points from the camera to the pivot.
    void FaceToCamera();
    /// Back to the pool.
    void Deactivate();

    bool IsAnimating() const { return _sequence.IsActive(); }

private:
    engine::Transform* Pivot() const;

    engine::Tween _sequence;
    engine::Handle<engine::Transform> _cameraTransform;
    Pooling::PoolObject* _poolObject = nullptr;
};

} // namespace Kaldor::Helpers
