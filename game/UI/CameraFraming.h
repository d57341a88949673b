#pragma once
// Keeps the camera over the level: when a level starts it measures the level's floor tiles and
// gives the camera rig bounds, so the view never drifts over the empty floor beyond the walls. The
// insets say how far inside the floor's edges the rig may go: about the half width the camera
// shows at the player's depth at the sides, what it shows behind the player at the back, and at the
// front what it shows ahead (less the top bar's share), so the far wall comes into view at the top
// but the player never walks off the top of the screen.
#include "engine/content/Registry.h"
#include "engine/math/Types.h"

class CameraFraming final : public engine::Component {
public:
    CF_COMPONENT_NAME("CameraFraming")

    float sideInset = 5.f;
    float backInset = 6.f;
    float frontInset = 14.f;

    void Serialize(engine::Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    /// Measures the floor tiles of the loaded scenes and sets the camera's bounds; false (and the
    /// bounds cleared) when there is no floor tile or no camera manager.
    bool Frame();
};
