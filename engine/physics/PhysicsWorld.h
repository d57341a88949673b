#pragma once
// The physics world of one Engine: the enabled colliders and rigid bodies, a
// uniform grid over their bounds, the contacts of the last step, and the layer
// settings. Each physics step (OnFixedStep, after the FixedUpdate calls):
//   1. shapes are brought up to date with their transforms;
//   2. every non-kinematic body moves by its velocity (gravity and drag first,
//      constraints applied), in sub-steps short enough not to skip through thin
//      walls, and after each one is pushed out of the solid static colliders it
//      overlaps (non-trigger colliders without a body, or on a kinematic body),
//      along the shortest way out; the velocity component into the wall is removed,
//      so a body pushed against a wall slides along it. Kinematic bodies take their
//      MovePosition/MoveRotation targets. Bodies go in the order they were enabled,
//      so a kinematic body enabled first pushes a dynamic one in the same step.
//      Dynamic bodies do not push each other, and layer pairs set to be ignored
//      (Physics::IgnoreLayerCollision, "ignoreLayerCollisions") neither push nor touch;
//   3. trigger contacts: every pair of colliders where at least one is a trigger and
//      at least one has a rigid body (not the same one) and whose shapes overlap.
//
// Trigger messages go to every component that overrides them on the collider's
// object, and on its rigid body's object when that is another one (a parent).
// Disabled components get them too; components of objects that are being
// destroyed do not. For each pair, once per step:
//   - OnTriggerEnter on the first step of overlap;
//   - OnTriggerStay on each later step while the overlap lasts (not on the Enter step:
//     a pair seen on N steps gets 1 Enter, N - 1 Stays and then 1 Exit);
//   - OnTriggerExit on the first step without overlap, or at once when one of the two
//     colliders is disabled, deactivated or destroyed. In that case only the sides that
//     stay alive are told: a side whose object is being destroyed gets nothing, a side
//     that is merely disabled or deactivated does. Scene loads end contacts with the
//     objects of the outgoing scene silently, except towards objects kept alive across
//     the load, and the engine's shutdown sends nothing.
// In one step, Exits are sent first, then Enters and Stays in the order the pairs
// were found. Callbacks may move, enable, disable and destroy anything; a collider
// enabled during a step takes part from the next one.
#include "engine/content/Json.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Object.h"
#include "engine/math/Types.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/Ray.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class Engine;
class GameObject;
class Component;
class Transform;

class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    /// The world of the running engine, or null.
    static PhysicsWorld* Current();

    void OnFixedStep(float dt) override { Step(dt); }
    void OnSceneUnloading() override;
    void OnShutdown() override;

    /// One physics step of `dt` seconds (the engine calls it; benchmarks and tools may too).
    void Step(float dt);
    void SyncTransforms();

    // Queries (see Physics.h).
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                 QueryTriggerInteraction triggers, RaycastHit* hit);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       int layerMask, QueryTriggerInteraction triggers);
    std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                          float maxDistance, int layerMask, QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask,
                                         QueryTriggerInteraction triggers);
    bool CheckSphere(const Vector3& center, float radius, int layerMask, QueryTriggerInteraction triggers);

    // Settings.
    const Vector3& Gravity() const { return _gravity; }
    void SetGravity(const Vector3& g) { _gravity = g; }
    bool QueriesHitTriggers() const { return _queriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { _queriesHitTriggers = hit; }
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    bool LayersCollide(int layer1, int layer2) const;
    /// Layer names, read from the project file at start; -1 / empty when unknown.
    int LayerIndex(std::string_view name) const;
    const std::string& LayerName(int layer) const;
    void SetLayerName(int layer, std::string name);
    /// Edge of a broadphase grid cell in world units (4 by default).
    float CellSize() const { return _cellSize; }
    void SetCellSize(float size);
    /// The grid cells a box covers with cells of edge `cellSize`: lo[i]..hi[i] along each axis (cell
    /// k of an axis holds k * cellSize up to (k + 1) * cellSize; cell numbers are held within
    /// +-(2^20 - 1)). Returns the number of cells, or -1 when a coordinate is not finite.
    static long long CellSpan(const geom::Aabb& box, float cellSize, int lo[3], int hi[3]);

    // Counts and lists, for tools and tests.
    std::size_t ColliderCount() const { return _colliders.size(); }
    std::size_t BodyCount() const { return _bodies.size(); }
    /// The colliders in the world's own order (which a removal changes: the last one takes the
    /// place of the one that left).
    const std::vector<Collider*>& Colliders() const { return _colliders; }
    /// The colliders that move with a rigid body, in the order the step visits them, and the ones
    /// of one body, as the last sync left them.
    const std::vector<Collider*>& CollidersWithBodies() const { return _dynamic; }
    static const std::vector<Collider*>& CollidersOf(const Rigidbody& rb);
    /// Trigger pairs currently in contact.
    std::size_t ContactCount() const;

    // Called by the components.
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    /// Finds the body a collider is attached to, using a cache that enabling or
    /// disabling any body, or reparenting anything, invalidates (seen at the next sync).
    Rigidbody* AttachedBody(const Collider* c) const;
    /// A collider's own settings changed: re-read its shape at the next sync.
    void NoteShapeChanged(Collider* c) { _pendingShapes.push_back(c); }
    /// The same without a cache: the nearest enabled body on the object or a parent.
    static Rigidbody* FindBody(const Collider* c);

private:
    enum class Message { Enter, Stay, Exit };
    struct Contact {
        std::uint64_t lo = 0, hi = 0; // the two colliders' join order numbers
        Handle<Collider> a, b;
        bool enteredA = false, enteredB = false;
        bool dead = false;
        std::uint64_t seen = 0; // last step that found the overlap
    };
    struct PairHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const {
            return std::hash<std::uint64_t>()(p.first * 0x9E3779B97F4A7C15ull ^ p.second);
        }
    };
    struct OrderedHit {
        RaycastHit hit;
        std::uint64_t seq;
    };
    struct ExitNote {
        Handle<Collider> self, other;
    };
    struct ContactEvent {
        Message message;
        std::size_t contact;
    };
    // The sync walks these every query and step: what it needs lies side by side.
    struct SyncEntry {
        Transform* transform;
        Matrix4x4 matrix; // the transform matrix the collider's shape was built from
    };

    void LoadProjectSettings();
    void ReadLayerNames(const Json& project, const std::string& file);
    void ReadIgnoredCollisions(const Json& project, const std::string& file);
    bool UpdateCollider(Collider* c);
    /// UpdateCollider once its matrix is known to differ (or its shape to be out of date).
    void Reshape(Collider* c, SyncEntry& e, const Matrix4x4& m);
    void RebuildBodyLists();
    /// AttachedBody without the look at the hierarchy's version, for callers that just made it.
    Rigidbody* CachedBody(const Collider* c) const;
    void RebuildBodyFilter();
    void GridInsert(Collider* c);
    void GridRemove(Collider* c);
    void NoteRows(); // _rowLo and _rowHi from _rows
    long long CellSpan(const geom::Aabb& box, int lo[3], int hi[3]) const { return CellSpan(box, _cellSize, lo, hi); }
    bool CellRange(const geom::Aabb& box, int lo[3], int hi[3]) const;     // fits in the grid
    static long long ClampedCellSpan(const geom::Aabb& box, float cellSize, int lo[3], int hi[3]);
    void Gather(const geom::Aabb& box, std::vector<Collider*>& out);
    /// Gather for the step's own look around a moving collider, kept while neither the box nor
    /// anything a gather reads has changed (see _gridVersion).
    const std::vector<Collider*>& GatherNear(const geom::Aabb& box);
    void GatherAlong(const Vector3& origin, const Vector3& dir, float maxDistance, float radius,
                     std::vector<Collider*>& out);
    bool Accept(const Collider* c, int layerMask, QueryTriggerInteraction triggers) const;

    /// Moves one body; true when it set its transform. `refresh`: another body moved earlier in
    /// this step, so this one's shapes may be out of date before it starts.
    bool Integrate(Rigidbody* rb, float dt, bool refresh);
    void RefreshBody(Rigidbody* rb);
    bool Depenetrate(Rigidbody* rb);
    void FindTriggerPairs();
    void DispatchContacts();
    void Deliver(Collider* self, Collider* other, Message m, std::size_t contact);
    void DeliverExits(const std::vector<ExitNote>& exits);
    void KillContact(std::size_t i);
    void CompactContacts();

    Engine& _engine;
    std::vector<Collider*> _colliders;
    std::vector<SyncEntry> _sync; // same order as _colliders
    std::vector<Collider*> _pendingShapes;
    std::vector<Rigidbody*> _bodies;
    // One bit per body transform (by a hash of its address): a transform whose bit is clear holds
    // no body, so the walk up from a collider tests most parents with one AND instead of a pass
    // over every body.
    std::uint64_t _bodyFilter = 0;
    std::vector<Collider*> _dynamic; // colliders with a body
    std::uint64_t _nextSeq = 1;
    mutable std::uint64_t _bodyGeneration = 1;
    std::uint64_t _listsGeneration = 0; // body generation _dynamic and the bodies' lists were built for
    // Grows when a body joins or leaves; the lists were last built for _listsBodySet, at placement
    // version _listsPlacement (see RebuildBodyLists).
    std::uint64_t _bodySetVersion = 1;
    std::uint64_t _listsBodySet = 0;
    std::uint64_t _listsPlacement = 0;
    mutable std::uint64_t _hierarchyVersion = 0;
    // Transform::PlacementVersion() when every shape was last brought up to date (0: never;
    // the version has grown past 0 before any collider exists).
    std::uint64_t _syncedPlacement = 0;

    float _cellSize = 4.f;
    std::unordered_map<std::uint64_t, std::vector<Collider*>> _cells;
    std::vector<Collider*> _oversized; // too big for the grid: always candidates
    std::map<int, int> _rows; // y row of cells -> colliders in the grid that reach into it
    int _rowLo = 1, _rowHi = 0; // the lowest and highest row in _rows (none: lo > hi)
    unsigned _stamp = 0;
    std::vector<Collider*> _scratch;
    // Grows with every change a gather could see: a collider's box, its cells, the order of a cell's
    // list, joining and leaving (the order of _colliders), the cell size.
    std::uint64_t _gridVersion = 1;
    std::vector<Collider*> _near; // GatherNear's answer, for _nearBox at _nearVersion
    geom::Aabb _nearBox;
    std::uint64_t _nearVersion = 0;
    std::vector<OrderedHit> _hits; // a query's hits before sorting (queries do not nest)

    std::vector<std::pair<Collider*, Collider*>> _pairs; // overlaps found this step
    // Lists every step reuses instead of allocating: the messages of the step, its exits, and one
    // list of receivers per level of messages sent from inside messages (a deque keeps each
    // level's list in place while deeper ones are added).
    std::vector<ContactEvent> _events;
    std::vector<ExitNote> _stepExits;
    std::deque<std::vector<Handle<Component>>> _receivers;
    std::size_t _deliverDepth = 0;
    std::vector<Contact> _contacts;
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, PairHash> _contactIndex;
    std::uint64_t _stepCount = 0;
    bool _stepping = false;

    Vector3 _gravity{0.f, -9.81f, 0.f};
    bool _queriesHitTriggers = true;
    std::array<std::uint32_t, 32> _ignoreLayers{}; // bit j of entry i: layers i and j do not meet
    std::array<std::string, 32> _layerNames{};
};

} // namespace engine
