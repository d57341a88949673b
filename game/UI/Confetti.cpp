/*
 * Throws a burst of coloured boxes each time the component is enabled. Build creates the boxes
 * once as children, OnEnable returns them to the origin with new random velocities and spins, and
 * Update moves, turns and finally shrinks them frame by frame.
 */
#include "game/UI/Confetti.h"

#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/RenderComponents.h"

#include <algorithm>
#include <cmath>

CF_REGISTER_CLONEABLE_COMPONENT(Kaldor::Helpers::Confetti);

namespace Kaldor::Helpers {

void Confetti::Serialize(engine::Fields& f) {
    f("pieces", pieces)("speed", speed)("gravity", gravity)("lifeTime", lifeTime)("pieceSize", pieceSize)(
        "colors", colors)("seed", seed);
    if (pieces < 1 || pieces > 200) f.Fail(f.Child("pieces"), "must be 1 to 200");
    // Update divides by the life time, so zero is refused, and the negated form refuses NaN as
    // well.
    if (!(lifeTime > 0.f && lifeTime <= 10.f)) f.Fail(f.Child("lifeTime"), "must be above 0 and at most 10");
    if (!(speed >= 0.f && speed <= 100.f)) f.Fail(f.Child("speed"), "must be 0 to 100");
    if (!(gravity >= 0.f && gravity <= 100.f)) f.Fail(f.Child("gravity"), "must be 0 to 100");
}

void Confetti::Build() {
    // Pieces are reused by later bursts, so changing the count, size or colours after the first
    // one has no effect on them.
    if (!_pieces.empty()) return;
    // The colour-blind-safe palette the items use, when the content names none.
    static const engine::Color fallback[] = {{0.9f, 0.62f, 0.f, 1.f},   {0.34f, 0.71f, 0.91f, 1.f},
                                             {0.f, 0.62f, 0.45f, 1.f},  {0.94f, 0.89f, 0.26f, 1.f},
                                             {0.8f, 0.47f, 0.65f, 1.f}, {1.f, 1.f, 1.f, 1.f}};
    for (int i = 0; i < pieces; ++i) {
        auto* go = new engine::GameObject("Piece");
        go->transform()->SetParent(transform(), false);
        auto* mesh = go->AddComponent<engine::MeshRenderer>();
        mesh->mesh = engine::MeshKind::Box;
        mesh->size = pieceSize;
        mesh->castShadow = false;
        const std::size_t n = colors.empty() ? std::size(fallback) : colors.size();
        // Colours repeat in turn: with the six fallback colours, piece 6 gets the first one again.
        mesh->color = colors.empty() ? fallback[static_cast<std::size_t>(i) % n]
                                     : colors[static_cast<std::size_t>(i) % n];
        _pieces.push_back({engine::Handle<engine::Transform>(go->transform()), {}, {}, {}});
    }
}

void Confetti::OnEnable() {
    // Seeded once only, so a later burst continues the random sequence instead of repeating the
    // first.
    if (!_seeded) {
        _rng.SetSeed(static_cast<std::uint32_t>(seed));
        _seeded = true;
    }
    Build();
    _age = 0.f;
    for (Piece& p : _pieces) {
        engine::Vector2 d = _rng.InsideUnitCircle();
        // With speed 10 a piece gets at most 6 sideways and 7 to 12 upwards.
        p.velocity = engine::Vector3(d.x * speed * 0.6f, speed * _rng.Range(0.7f, 1.2f), d.y * speed * 0.6f);
        p.spin =
            engine::Vector3(_rng.Range(-720.f, 720.f), _rng.Range(-360.f, 360.f), _rng.Range(-720.f, 720.f));
        if (auto* t = p.t.Get()) {
            t->SetLocalPosition(engine::Vectors::Zero);
            t->SetLocalScale(engine::Vector3(1.f));
        }
    }
}

void Confetti::Update() {
    const float dt = engine::Time::DeltaTime();
    _age += dt;
    // Full size for most of the flight, then shrinking to nothing at the end of its life.
    const float left = std::clamp((lifeTime - _age) / (lifeTime * 0.35f), 0.f, 1.f);
    for (Piece& p : _pieces) {
        auto* t = p.t.Get();
        if (!t) continue;
        p.velocity.y -= gravity * dt;
        t->SetLocalPosition(t->LocalPosition() + p.velocity * dt);
        t->SetLocalRotation(t->LocalRotation() *
                            p.turn.Get(p.spin * dt)); // Rotate(spin x dt), in its own axes
        // The floor keeps the scale above zero, so the transform stays invertible.
        t->SetLocalScale(engine::Vector3(std::max(left, 0.001f)));
    }
}

} // namespace Kaldor::Helpers
