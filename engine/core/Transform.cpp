/*
 * Stores local position, rotation and scale, and works out world matrices and rotations from the
 * parent chain on demand. Setters that change something write the local values and call MarkDirty,
 * which flags the subtree as stale and hands out placement numbers. World getters later rebuild
 * what is flagged, ancestors first, into mutable caches, so even a const read may write. World
 * setters convert into the parent's space and go through the local ones. Reparenting reads the
 * world placement before the links change and marks the subtree once the new links and local
 * values are in place.
 */
#include "engine/core/Transform.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
// Shared by all transforms and only counted up, so a cache can compare the number it stored with
// the current one. They are plain integers: transforms have to be changed from one thread at a
// time.
std::uint64_t s_hierarchyVersion = 0;
std::uint64_t s_placementVersion = 0;
}

std::uint64_t Transform::HierarchyVersion() {
    return s_hierarchyVersion;
}

std::uint64_t Transform::PlacementVersion() {
    return s_placementVersion;
}

// Adds one at every level up to the root, so an ancestor's count covers its whole subtree. Callers
// test _countMoves first, which spares other transforms the walk.
[[gnu::noinline]] void Transform::CountMove() {
    for (Transform* t = this; t; t = t->_parent)
        ++t->_countedMovesWithin;
}

// There is no early return for a transform already stale, since its own number must still advance.
// Example: at version 10 with two childless children, the first already waiting for both values,
// this transform takes 11, the first child uses up 12 but keeps its old number, the second takes
// 13, and 13 is stored.
void Transform::MarkDirty() {
    // Every change of placement comes through here, on the transform that changed. Each transform
    // the walk visits takes the next placement number; the number is carried along the walk and
    // stored once at the end.
    std::uint64_t version = s_placementVersion + 1;
    _stale = StaleBoth;
    _placedAt = version;
    for (auto* c : _children) version = c->MarkBelow(version);
    s_placementVersion = version;
}

std::uint64_t Transform::MarkBelow(std::uint64_t version) {
    ++version;
    // Invariant: a transform whose world matrix (or world rotation) waits to be worked out has only
    // such descendants, so the walk can stop at the first one waiting for both. Read either way
    // since it was last marked, it is marked again and takes the new placement number.
    if (_stale == StaleBoth) return version;
    // One flag may already be set, when only the matrix or only the rotation was read since the
    // last mark. Descendants may hold a current value of the kind that was read, so the walk must
    // go on below.
    _stale = StaleBoth;
    _placedAt = version;
    for (auto* c : _children) version = c->MarkBelow(version);
    return version;
}

namespace {
// With float comparison a NaN would differ from itself, and setting the same value again would
// count as a move each time.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

bool Transform::SamePlacement(const Vector3& p, const Quaternion& q, const Vector3& s) const {
    // Bitwise, so that -0 and +0 (or two NaNs) are told apart exactly as the matrix would.
    return SameBits(p, _localPosition) && SameBits(q, _localRotation) && SameBits(s, _localScale);
}

// Setters need not invalidate this matrix: the comparison with the placement it was built from
// finds a change. When only an ancestor moved, the stored matrix is reused.
const Matrix4x4& Transform::LocalMatrix() const {
    if (!_localCached || !SameBits(_cachedPosition, _localPosition) || !SameBits(_cachedRotation, _localRotation) ||
        !SameBits(_cachedScale, _localScale)) {
        _localMatrix = Mathf::TranslateRotateScale(_localPosition, _localRotation, _localScale);
        _cachedPosition = _localPosition;
        _cachedRotation = _localRotation;
        _cachedScale = _localScale;
        _localCached = true;
    }
    return _localMatrix;
}

// Recurses up only as far as the nearest ancestor whose matrix is current.
void Transform::UpdateWorld() const {
    if (!(_stale & StaleMatrix)) return;
    const Matrix4x4& local = LocalMatrix();
    if (_parent) {
        _parent->UpdateWorld();
        _localToWorld = _parent->_localToWorld * local;
    } else {
        _localToWorld = local;
    }
    // Cleared once the parent's matrix is current as well, which keeps the invariant that nothing
    // below a stale transform is current. The rotation flag is left alone.
    _stale &= ~StaleMatrix;
}

// WorldRotation() on the parent refreshes the chain above first. The product is normalised at each
// level so rounding does not build up in deep hierarchies.
void Transform::UpdateWorldRotation() const {
    _worldRotation = _parent ? Mathf::Normalize(_parent->WorldRotation() * _localRotation) : _localRotation;
    _stale &= ~StaleRotation;
}

void Transform::SetLocalPosition(const Vector3& p) {
    if (SameBits(p, _localPosition)) return;
    _localPosition = p;
    if (_countMoves) CountMove();
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalised before the comparison because the stored value is normalised too.
    const Quaternion n = Mathf::Normalize(q);
    if (SameBits(n, _localRotation)) return;
    _localRotation = n;
    if (_countMoves) CountMove();
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
    if (SameBits(s, _localScale)) return;
    _localScale = s;
    if (_countMoves) CountMove();
    MarkDirty();
}

// Writes both values before marking, so the subtree is walked once and the move counted once.
void Transform::SetLocalPositionAndRotation(const Vector3& p, const Quaternion& q) {
    const Quaternion n = Mathf::Normalize(q);
    if (SamePlacement(p, n, _localScale)) return;
    _localPosition = p;
    _localRotation = n;
    if (_countMoves) CountMove();
    MarkDirty();
}

Vector3 Transform::LocalEulerAngles() const { return Mathf::EulerAngles(_localRotation); }
void Transform::SetLocalEulerAngles(const Vector3& d) { SetLocalRotation(Mathf::Euler(d)); }

Vector3 Transform::Position() const {
    UpdateWorld();
    return Vector3(_localToWorld[3]);
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

Quaternion Transform::Rotation() const { return WorldRotation(); }

// World rotation is parent times local, so the local one is the parent's inverse times q.
void Transform::SetRotation(const Quaternion& q) {
    SetLocalRotation(_parent ? Mathf::Inverse(_parent->Rotation()) * q : q);
}

Vector3 Transform::EulerAngles() const { return Mathf::EulerAngles(Rotation()); }
void Transform::SetEulerAngles(const Vector3& d) { SetRotation(Mathf::Euler(d)); }

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    if (_parent)
        SetLocalPositionAndRotation(_parent->InverseTransformPoint(p), Mathf::Inverse(_parent->Rotation()) * q);
    else
        SetLocalPositionAndRotation(p, q);
}

// Multiplies scales axis by axis and ignores the rotations between levels.
Vector3 Transform::LossyScale() const {
    Vector3 s = _localScale;
    for (auto* p = _parent; p; p = p->_parent) s *= p->_localScale;
    return s;
}

Vector3 Transform::Forward() const { return Rotation() * Vectors::Forward; }
Vector3 Transform::Right() const { return Rotation() * Vectors::Right; }
Vector3 Transform::Up() const { return Rotation() * Vectors::Up; }
void Transform::SetForward(const Vector3& f) { SetRotation(Mathf::LookRotation(f)); }

const Matrix4x4& Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return _localToWorld;
}

Matrix4x4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(LocalToWorldMatrix() * Vector4(p, 1.f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    // Inverse by parts keeps precision and avoids a full matrix inverse.
    const Vector3 local = Mathf::Inverse(Rotation()) * (p - Position());
    const Vector3 s = LossyScale();
    // An axis with zero scale has no inverse and yields 0 instead of a division by zero. Example:
    // at position (1, 0, 0), unrotated with scale 2, the point (5, 0, 0) becomes 4 / 2 = 2 on x.
    return {s.x != 0 ? local.x / s.x : 0.f, s.y != 0 ? local.y / s.y : 0.f, s.z != 0 ? local.z / s.z : 0.f};
}

Vector3 Transform::TransformDirection(const Vector3& d) const { return Rotation() * d; }
Vector3 Transform::InverseTransformDirection(const Vector3& d) const { return Mathf::Inverse(Rotation()) * d; }
// The fourth component 0 leaves the matrix's translation out; TransformPoint passes 1 to include
// it.
Vector3 Transform::TransformVector(const Vector3& v) const {
    return Vector3(LocalToWorldMatrix() * Vector4(v, 0.f));
}
Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    const Vector3 local = Mathf::Inverse(Rotation()) * v;
    const Vector3 s = LossyScale();
    return {s.x != 0 ? local.x / s.x : 0.f, s.y != 0 ? local.y / s.y : 0.f, s.z != 0 ? local.z / s.z : 0.f};
}

// In Self space v is turned but not scaled, so its length is in world units whatever the
// transform's scale.
void Transform::Translate(const Vector3& v, Space space) {
    SetPosition(Position() + (space == Space::Self ? TransformDirection(v) : v));
}

void Transform::Rotate(const Vector3& euler, Space space) {
    const Quaternion r = Mathf::Euler(euler);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        SetLocalRotation(_localRotation * r);
    else
        SetRotation(r * Rotation());
}

void Transform::LookAt(const Vector3& p, const Vector3& up) {
    const Vector3 d = p - Position();
    // A point closer than about 1e-6 gives no usable direction, so the rotation stays as it is.
    if (Mathf::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(Mathf::LookRotation(d, up));
}

void Transform::LookAt(const Transform& t, const Vector3& up) { LookAt(t.Position(), up); }

Transform* Transform::Root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

Transform* Transform::GetChild(int i) const {
    if (i < 0 || i >= ChildCount()) {
        Log::Error("Transform child index out of range: " + std::to_string(i) + " of " +
                   std::to_string(ChildCount()) + " on '" + Name() + "'");
        return nullptr;
    }
    return _children[static_cast<std::size_t>(i)];
}

// Goes down one level per path part and takes the first child of that name, without trying later
// siblings of the same name. "A/B" looks for "A" here, then "B" below it. A missing part ends the
// loop with null, and an empty path gives null rather than this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto* c : t->_children)
            if (c->Name() == part) {
                next = c;
                break;
            }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t == this ? nullptr : t);
}

int Transform::GetSiblingIndex() const {
    if (!_parent) {
        auto* scene = gameObject()->GetScene();
        if (!scene) return 0;
        auto& r = scene->RootObjects();
        return static_cast<int>(std::find(r.begin(), r.end(), gameObject()) - r.begin());
    }
    auto& c = _parent->_children;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!_parent) return; // root order is creation order
    gameObject()->NoteTreeChanged();
    auto& c = _parent->_children;
    c.erase(std::find(c.begin(), c.end(), this));
    // Clamped after the erase, against the shortened list: of three children two remain, so 2 is
    // the last place, and the 3 that SetAsLastSibling passes becomes 2.
    index = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    if (_parent) SetSiblingIndex(_parent->ChildCount());
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == other) return true;
    return false;
}

void Transform::DetachChildren() {
    // SetParent removes each child from _children, so the loop needs a copy.
    auto copy = _children;
    for (auto* c : copy) c->SetParent(nullptr, true);
}

void Transform::RemoveChild(Transform* child) {
    // Children removed are most often the newest, so search from the back.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it)
        if (*it == child) {
            // base() of a reverse iterator points one element past it, hence the step. The erase
            // invalidates the iterators, so the loop must end here.
            _children.erase(std::next(it).base());
            return;
        }
}

void Transform::SetSceneBelow(Scene* scene) {
    // Recursive rather than with a list of its own: pooled objects are reparented all the time, and
    // a list per call was an allocation each time.
    for (Transform* child : _children) {
        child->gameObject()->_scene = scene;
        child->SetSceneBelow(scene);
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    Reparent(parent, worldPositionStays, nullptr);
}

void Transform::SetParentAndPosition(Transform* parent, const Vector3& position) {
    // Reparent returns at once for an unchanged parent and would leave the position unset.
    if (parent == _parent) {
        SetPosition(position);
        return;
    }
    Reparent(parent, true, &position);
}

void Transform::Reparent(Transform* parent, bool worldPositionStays, const Vector3* position) {
    if (parent == _parent) return;
    // IsChildOf also holds for the transform itself, so this refuses self-parenting as well as
    // cycles, which would make the walks up the chain endless.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("Cannot parent '" + Name() + "' under its own descendant '" + parent->Name() + "'");
        return;
    }
    // Read while the old parent is still linked; afterwards the chain would give other values.
    Vector3 worldPos{}, worldScale{};
    Quaternion worldRot{};
    if (worldPositionStays) {
        if (position) {
            worldPos = *position;
            // A root's world rotation is its local one: no matrix to work out for it.
            worldRot = _parent ? Rotation() : _localRotation;
        } else {
            worldPos = Position();
            worldRot = Rotation();
        }
        worldScale = LossyScale();
    }
    GameObject* go = gameObject();
    auto& engine = Engine::Get();
    go->NoteTreeChanged(); // the tree it leaves
    if (_parent)
        _parent->RemoveChild(this);
    else
        engine.UnregisterRoot(go);

    _parent = parent;
    ++s_hierarchyVersion;
    if (parent) {
        parent->_children.push_back(this);
    } else {
        engine.RegisterRoot(go, go->_scene ? go->_scene : engine.CreationScene());
    }
    if (parent) go->_scene = parent->gameObject()->_scene;
    // The scene of every descendant follows its root.
    SetSceneBelow(go->_scene);

    // Fields are written directly, leaving one mark for the end. Example: world scale 6 under a
    // parent of scale 2 gives local scale 3.
    if (worldPositionStays) {
        if (parent) {
            const Vector3 ps = parent->LossyScale();
            _localPosition = parent->InverseTransformPoint(worldPos);
            _localRotation = Mathf::Normalize(Mathf::Inverse(parent->Rotation()) * worldRot);
            _localScale = {ps.x != 0 ? worldScale.x / ps.x : 0.f, ps.y != 0 ? worldScale.y / ps.y : 0.f,
                           ps.z != 0 ? worldScale.z / ps.z : 0.f};
        } else {
            _localPosition = worldPos;
            _localRotation = worldRot;
            _localScale = worldScale;
        }
    }
    // Marking is unconditional, because the world placement can change even when the local values
    // do not, and a current child under a stale parent would break the invariant. With the new
    // link in place, the move is counted in the new ancestors.
    if (_countMoves) CountMove();
    MarkDirty();
    go->NoteTreeChanged(); // the tree it joins
    go->UpdateActiveInHierarchy(parent ? parent->gameObject()->ActiveInHierarchy() : true);
}

// The parent must not be null. MarkDirty still matters for a transform that starts out stale: it
// gives it a placement number and advances the shared version.
void Transform::JoinAsNew(Transform* parent) {
    // As Reparent does for it: no placement to keep, no descendants to move to the parent's scene.
    _parent = parent;
    ++s_hierarchyVersion;
    parent->_children.push_back(this);
    MarkDirty();
}

} // namespace engine
