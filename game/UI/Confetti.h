#pragma once
// A burst of confetti: small coloured pieces thrown up and out from the object's position, falling
// back under gravity and shrinking away within about a second. It plays every time its object is
// enabled, so a pooled copy (pool "Confetti", with a PoolParticle) bursts on every hand-out. The
// pieces are built on first use from the object's own settings; the throws come from a seeded
// generator, so a run is repeatable.
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/math/Random.h"
#include "engine/math/Types.h"
#include "game/Utilities/QuaternionExtensions.h"

#include <vector>

namespace Kaldor::Helpers {

class Confetti final : public engine::Component {
public:
    CF_COMPONENT_NAME("Confetti")

    int pieces = 24;
    float speed = 6.f;
    float gravity = 14.f;
    float lifeTime = 0.95f;
    engine::Vector3 pieceSize{0.22f, 0.04f, 0.14f};
    std::vector<engine::Color> colors;
    int seed = 7;

    void Serialize(engine::Fields& f) override;
    void OnEnable() override;
    void Update() override;

    float Age() const { return _age; }
    int PieceCount() const { return static_cast<int>(_pieces.size()); }
    /// How fast a piece of the current burst tumbles, degrees per second about x, y and z.
    engine::Vector3 PieceSpin(int index) const {
        return index >= 0 && index < PieceCount() ? _pieces[static_cast<std::size_t>(index)].spin
                                                  : engine::Vector3(0.f);
    }

private:
    struct Piece {
        engine::Handle<engine::Transform> t;
        engine::Vector3 velocity;
        engine::Vector3 spin;
        // The frame's turn of the piece: the same every frame at a steady frame time.
        Kaldor::Extensions::EulerMemo turn;
    };
    void Build();

    std::vector<Piece> _pieces;
    engine::Rng _rng;
    bool _seeded = false;
    float _age = 0.f;
};

} // namespace Kaldor::Helpers
