/*
 * Static front door to the current engine's physics world. Calls look the world up afresh and
 * forward to it, so no state is kept here. With no world, queries come back false or empty,
 * setters do nothing and getters return the defaults. The Ray overloads unpack into the origin and
 * direction forms, and SphereCast is built on SphereCastAll.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

// A collider attached to a body reports the body's transform, which may be a parent of the
// collider's own object.
Transform* RaycastHit::transform() const {
    if (!collider) return nullptr;
    if (auto* rb = collider->attachedRigidbody()) return rb->transform();
    return collider->transform();
}

namespace {
PhysicsWorld* W() {
    return PhysicsWorld::Current();
}
} // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    auto* w = W();
    // The world writes the hit only on success, so after false it still holds whatever the caller
    // had in it.
    return w && w->Raycast(origin, direction, maxDistance, layerMask, triggers, &hit);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    auto* w = W();
    // The null hit asks for a yes or no; the world still tests the gathered candidates for the
    // nearest one.
    return w && w->Raycast(origin, direction, maxDistance, layerMask, triggers, nullptr);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    auto* w = W();
    return w ? w->RaycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, int layerMask,
                                               QueryTriggerInteraction triggers) {
    auto* w = W();
    return w ? w->SphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers)
             : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    // The whole sorted list is built just to take its front, so this costs as much as
    // SphereCastAll. A collider touched at the start has distance 0 and comes first; among equals
    // the earliest enabled wins.
    auto hits = SphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    auto* w = W();
    return w ? w->OverlapSphere(center, radius, layerMask, triggers) : std::vector<Collider*>{};
}

bool Physics::CheckSphere(const Vector3& center, float radius, int layerMask,
                          QueryTriggerInteraction triggers) {
    auto* w = W();
    // Cheaper than testing OverlapSphere for emptiness: the world stops at the first match and
    // neither collects nor sorts.
    return w && w->CheckSphere(center, radius, layerMask, triggers);
}

Vector3 Physics::Gravity() {
    auto* w = W();
    return w ? w->Gravity() : Vector3(0.f, -9.81f, 0.f);
}

void Physics::SetGravity(const Vector3& g) {
    // Without a world the value is dropped, not saved for a world created later.
    if (auto* w = W()) w->SetGravity(g);
}

bool Physics::QueriesHitTriggers() {
    auto* w = W();
    return w ? w->QueriesHitTriggers() : true;
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (auto* w = W()) w->SetQueriesHitTriggers(hit);
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // The world records the pair in both directions, so the order of the layers does not matter;
    // numbers outside 0..31 are logged and change nothing.
    if (auto* w = W()) w->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    auto* w = W();
    // False, meaning the layers do meet, is also the answer for a layer out of range.
    return w && w->GetIgnoreLayerCollision(layer1, layer2);
}

void Physics::SyncTransforms() {
    if (auto* w = W()) w->SyncTransforms();
}

} // namespace engine
