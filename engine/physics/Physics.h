#pragma once
// Queries against the colliders of the running engine's physics world, and the
// world's global settings. Queries see every collider enabled at the moment of
// the call, placed where its transform is at that moment (objects moved earlier
// in the frame are found where they are now).
//
//   std::vector<RaycastHit> hits =
//       Physics::SphereCastAll(position, radius, Vectors::Up, 25.f, itemLayer);
//   RaycastHit hit;
//   if (Physics::Raycast(ray, hit, 1000.f, layerMask) && hit.collider->CompareTag("OfferButton")) ...
//
// Masks select layers by bit (Physics::AllLayers for all; see LayerMask). Trigger
// colliders are reported unless the query says QueryTriggerInteraction::Ignore, or
// says UseGlobal while QueriesHitTriggers() is false. Results with several hits are
// sorted by distance; equal distances keep the order in which the colliders were enabled.
#include "engine/math/Types.h"
#include "engine/physics/Ray.h"

#include <limits>
#include <vector>

namespace engine {

class Collider;

class Physics {
public:
    static constexpr int AllLayers = ~0;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    /// Nearest hit of a ray. A ray that starts inside a collider does not hit that collider.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
                        int layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider the ray crosses, nearest first.
    static std::vector<RaycastHit>
    RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
               int layerMask = AllLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit>
    RaycastAll(const Ray& ray, float maxDistance = Infinity, int layerMask = AllLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    /// Sweeps a sphere from `origin` along `direction` for `maxDistance` and reports
    /// every collider it touches on the way, nearest first. Colliders the sphere
    /// already touches at the start are included with distance 0. A zero direction
    /// reports only those.
    static std::vector<RaycastHit>
    SphereCastAll(const Vector3& origin, float radius, const Vector3& direction, float maxDistance = Infinity,
                  int layerMask = AllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// The nearest hit of the same sweep.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = Infinity, int layerMask = AllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    /// Colliders that touch or overlap the sphere, in the order they were enabled.
    static std::vector<Collider*>
    OverlapSphere(const Vector3& center, float radius, int layerMask = AllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& center, float radius, int layerMask = AllLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    /// Acceleration of bodies with UseGravity, (0, -9.81, 0) by default.
    static Vector3 Gravity();
    static void SetGravity(const Vector3& g);
    /// What QueryTriggerInteraction::UseGlobal means; true by default.
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    /// Stops (or restores) contacts between two layers: no pushing and no trigger
    /// messages. Queries are not affected. All layers meet by default.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    /// Brings every collider's shape up to date with its transform (queries and
    /// physics steps do this themselves).
    static void SyncTransforms();
};

} // namespace engine
