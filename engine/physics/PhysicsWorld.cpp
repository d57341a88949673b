#include "engine/physics/PhysicsWorld.h"

#include "engine/content/Json.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace engine {

CF_REGISTER_SYSTEM(PhysicsWorld, 200);

namespace {

constexpr float kSlop = 1e-4f;     // penetration left alone, so resting contact does not jitter
constexpr int kPushIterations = 4; // rounds of push-out per sub-step (corners need two)
constexpr int kMaxSubsteps = 16;
constexpr long long kMaxCellsPerCollider = 512; // bigger colliders go to the always-checked list
constexpr float kCellLimit = float((1 << 20) - 1);
constexpr std::size_t kNoContact = std::numeric_limits<std::size_t>::max();

std::uint64_t CellKey(int x, int y, int z) {
    return (std::uint64_t(std::uint32_t(x) & 0x1FFFFFu) << 42) |
           (std::uint64_t(std::uint32_t(y) & 0x1FFFFFu) << 21) | std::uint64_t(std::uint32_t(z) & 0x1FFFFFu);
}

bool BeingDestroyed(const GameObject* g) {
    for (; g; g = g->Parent())
        if (g->IsDestroyRequested()) return true;
    return false;
}

Vector3 FreezePosition(Vector3 v, RigidbodyConstraints c) {
    if (HasFlag(c, RigidbodyConstraints::FreezePositionX)) v.x = 0.f;
    if (HasFlag(c, RigidbodyConstraints::FreezePositionY)) v.y = 0.f;
    if (HasFlag(c, RigidbodyConstraints::FreezePositionZ)) v.z = 0.f;
    return v;
}

Vector3 FreezeRotation(Vector3 w, RigidbodyConstraints c) {
    if (HasFlag(c, RigidbodyConstraints::FreezeRotationX)) w.x = 0.f;
    if (HasFlag(c, RigidbodyConstraints::FreezeRotationY)) w.y = 0.f;
    if (HasFlag(c, RigidbodyConstraints::FreezeRotationZ)) w.z = 0.f;
    return w;
}

int LayerOf(const Collider* c) {
    return c->gameObject()->Layer();
}

// floor() for a finite value well inside the int range, without the library's general case: every
// query and every moved collider asks for six of these.
int FloorToInt(float v) {
    const int i = static_cast<int>(v); // towards zero
    return i - (static_cast<float>(i) > v ? 1 : 0);
}

std::uint64_t FilterBit(const Transform* t) {
    return std::uint64_t(1) << ((reinterpret_cast<std::uintptr_t>(t) * 0x9E3779B97F4A7C15ull) >> 58);
}

geom::Aabb Inflate(const geom::Aabb& b, float r) {
    return {b.min - Vector3(r), b.max + Vector3(r)};
}

// The world of the engine that asked last. Every query and every collider that wakes asks for the
// world, and finding a system in the engine's list is a type test per system. The world clears it
// when it goes away, so an engine built later at the same address never finds a stale one.
const Engine* g_worldEngine = nullptr;
PhysicsWorld* g_world = nullptr;

} // namespace

// ---- life ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : _engine(engine) {
    g_worldEngine = &engine;
    g_world = this;
    _layerNames[0] = "Default";
    LoadProjectSettings();
}

PhysicsWorld::~PhysicsWorld() {
    if (g_world == this) {
        g_world = nullptr;
        g_worldEngine = nullptr;
    }
    for (auto* c : _colliders) {
        c->_world = nullptr;
        c->_index = -1;
        c->_inGrid = false;
    }
    for (auto* rb : _bodies) {
        rb->_world = nullptr;
        rb->_index = -1;
        rb->_attached.clear();
    }
}

PhysicsWorld* PhysicsWorld::Current() {
    const Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (e != g_worldEngine) {
        g_worldEngine = e;
        g_world = e->GetSystem<PhysicsWorld>();
    }
    return g_world;
}

void PhysicsWorld::LoadProjectSettings() {
    const auto& root = _engine.ContentRoot();
    if (root.empty()) return;
    const auto file = root / "Project.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    Json j;
    try {
        j = ReadJsonFile(file);
    } catch (const ContentError&) {
        return; // the scene manager reports a broken project file
    }
    if (!j.is_object()) return;
    ReadLayerNames(j, file.string());
    ReadIgnoredCollisions(j, file.string());
}

void PhysicsWorld::ReadLayerNames(const Json& j, const std::string& file) {
    auto it = j.find("layers");
    if (it == j.end()) return;
    const std::string where = file + ": layers";
    std::array<std::string, 32> names = _layerNames;
    std::array<std::string, 32> origin; // where each name was given, for messages
    if (it->is_array()) {
        if (it->size() > 32) Log::Error(where + ": at most 32 layers, got " + std::to_string(it->size()));
        for (std::size_t i = 0; i < it->size() && i < 32; ++i) {
            const Json& e = (*it)[i];
            const std::string at = where + "[" + std::to_string(i) + "]";
            if (!e.is_string()) {
                Log::Error(at + ": expected a layer name, got " + DescribeJsonType(e));
                continue;
            }
            if (i == 0 && e.get_ref<const std::string&>().empty()) continue; // layer 0 stays "Default"
            names[i] = e.get<std::string>();
            origin[i] = at;
        }
    } else if (it->is_object()) {
        for (auto e = it->begin(); e != it->end(); ++e) {
            const std::string at = where + "." + e.key();
            if (!e->is_number_integer() || e->get<long long>() < 0 || e->get<long long>() > 31) {
                Log::Error(at + ": expected a layer number 0..31");
                continue;
            }
            const auto layer = static_cast<std::size_t>(e->get<long long>());
            names[layer] = e.key();
            origin[layer] = at;
        }
    } else {
        Log::Error(where + ": expected a list of layer names or an object of name: number, got " +
                   DescribeJsonType(*it));
        return;
    }
    // One name, one layer: a later duplicate is refused.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) continue;
        for (std::size_t j = 0; j < i; ++j)
            if (names[j] == names[i]) {
                Log::Error((origin[i].empty() ? where : origin[i]) + ": layer name \"" + names[i] +
                           "\" is already used by layer " + std::to_string(j));
                names[i].clear();
                break;
            }
    }
    _layerNames = names;
}

void PhysicsWorld::ReadIgnoredCollisions(const Json& j, const std::string& file) {
    auto it = j.find("ignoreLayerCollisions");
    if (it == j.end()) return;
    const std::string where = file + ": ignoreLayerCollisions";
    if (!it->is_array()) {
        Log::Error(where + ": expected a list of layer pairs such as [[\"Player\", \"Item\"]], got " +
                   DescribeJsonType(*it));
        return;
    }
    auto layerOf = [&](const Json& e, const std::string& at) {
        if (e.is_number_integer() && e.get<long long>() >= 0 && e.get<long long>() <= 31)
            return static_cast<int>(e.get<long long>());
        if (e.is_string()) {
            const int layer = LayerIndex(e.get_ref<const std::string&>());
            if (layer < 0) Log::Error(at + ": no layer is named \"" + e.get<std::string>() + "\"");
            return layer;
        }
        Log::Error(at + ": expected a layer name or a number 0..31, got " + DescribeJsonType(e));
        return -1;
    };
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& pair = (*it)[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!pair.is_array() || pair.size() != 2) {
            Log::Error(at + ": expected a pair of layers");
            continue;
        }
        const int a = layerOf(pair[0], at + "[0]"), b = layerOf(pair[1], at + "[1]");
        if (a >= 0 && b >= 0) IgnoreLayerCollision(a, b, true);
    }
}

void PhysicsWorld::OnShutdown() {
    _contacts.clear();
    _contactIndex.clear();
}

// ---- settings --------------------------------------------------------------------------

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("Physics::IgnoreLayerCollision: layers must be 0..31, got " + std::to_string(a) + " and " +
                   std::to_string(b));
        return;
    }
    const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
    if (ignore) {
        _ignoreLayers[ua] |= 1u << b;
        _ignoreLayers[ub] |= 1u << a;
    } else {
        _ignoreLayers[ua] &= ~(1u << b);
        _ignoreLayers[ub] &= ~(1u << a);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return ((_ignoreLayers[static_cast<std::size_t>(a)] >> b) & 1u) != 0;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    return !GetIgnoreLayerCollision(a, b);
}

int PhysicsWorld::LayerIndex(std::string_view name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < _layerNames.size(); ++i)
        if (_layerNames[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& PhysicsWorld::LayerName(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < 32 ? _layerNames[static_cast<std::size_t>(layer)] : none;
}

void PhysicsWorld::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) {
        Log::Error("Layer must be 0..31, got " + std::to_string(layer));
        return;
    }
    _layerNames[static_cast<std::size_t>(layer)] = std::move(name);
}

void PhysicsWorld::SetCellSize(float size) {
    if (!(size > 0.f) || !std::isfinite(size)) {
        Log::Error("PhysicsWorld::SetCellSize: the size must be above zero, got " + std::to_string(size));
        return;
    }
    _cellSize = size;
    ++_gridVersion;
    _cells.clear();
    _oversized.clear();
    _rows.clear();
    NoteRows();
    for (auto* c : _colliders) {
        c->_inGrid = false;
        GridInsert(c);
    }
}

std::size_t PhysicsWorld::ContactCount() const {
    return static_cast<std::size_t>(
        std::count_if(_contacts.begin(), _contacts.end(), [](const Contact& k) { return !k.dead; }));
}

// ---- membership ---------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->_world) return;
    c->_world = this;
    c->_transform = c->transform();
    c->_index = static_cast<int>(_colliders.size());
    c->_seq = _nextSeq++;
    c->_shapeDirty = true;
    c->_inGrid = false;
    c->_rbGeneration = 0;
    ++_gridVersion;
    _colliders.push_back(c);
    _sync.push_back({c->_transform, Matrix4x4(0.f)});
    UpdateCollider(c);
    if (_listsGeneration == _bodyGeneration)
        if (Rigidbody* rb = AttachedBody(c); rb && rb->_world == this) {
            rb->_attached.push_back(c);
            _dynamic.push_back(c);
        }
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    if (c->_world != this) return;
    ++_gridVersion;
    GridRemove(c);
    const auto i = static_cast<std::size_t>(c->_index);
    Collider* last = _colliders.back();
    _colliders[i] = last;
    _sync[i] = _sync.back();
    last->_index = static_cast<int>(i);
    _colliders.pop_back();
    _sync.pop_back();
    std::erase(_pendingShapes, c);
    std::erase(_dynamic, c);
    for (auto* rb : _bodies)
        std::erase(rb->_attached, c);
    c->_world = nullptr;
    c->_index = -1;

    // Contacts of this collider end now.
    const bool silent = _engine.ShuttingDown();
    std::vector<ExitNote> exits;
    for (std::size_t k = 0; k < _contacts.size(); ++k) {
        Contact& ct = _contacts[k];
        if (ct.dead || (ct.lo != c->_seq && ct.hi != c->_seq)) continue;
        const bool cIsA = ct.a.Get() == c;
        if (!silent) {
            // The other side first, then this collider's own side.
            if (cIsA ? ct.enteredB : ct.enteredA)
                exits.push_back(cIsA ? ExitNote{ct.b, ct.a} : ExitNote{ct.a, ct.b});
            if (cIsA ? ct.enteredA : ct.enteredB)
                exits.push_back(cIsA ? ExitNote{ct.a, ct.b} : ExitNote{ct.b, ct.a});
        }
        KillContact(k);
    }
    DeliverExits(exits);
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
    if (rb->_world) return;
    rb->_world = this;
    rb->_transform = rb->transform();
    rb->_index = static_cast<int>(_bodies.size());
    _bodies.push_back(rb);
    _bodyFilter |= FilterBit(rb->_transform);
    ++_bodyGeneration;
    ++_bodySetVersion;
}

void PhysicsWorld::RebuildBodyFilter() {
    _bodyFilter = 0;
    for (const auto* rb : _bodies)
        _bodyFilter |= FilterBit(rb->_transform);
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    if (rb->_world != this) return;
    const auto i = static_cast<std::size_t>(rb->_index);
    Rigidbody* last = _bodies.back();
    _bodies[i] = last;
    last->_index = static_cast<int>(i);
    _bodies.pop_back();
    for (auto* c : rb->_attached)
        std::erase(_dynamic, c);
    rb->_attached.clear();
    rb->_world = nullptr;
    rb->_index = -1;
    RebuildBodyFilter();
    ++_bodyGeneration;
    ++_bodySetVersion;
}

const std::vector<Collider*>& PhysicsWorld::CollidersOf(const Rigidbody& rb) {
    return rb._attached;
}

Rigidbody* PhysicsWorld::FindBody(const Collider* c) {
    for (const GameObject* g = c->gameObject(); g; g = g->Parent())
        for (auto& comp : g->Components())
            if (auto* rb = ComponentAs<Rigidbody>(comp.get()); rb && rb->IsActiveAndEnabled()) return rb;
    return nullptr;
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider* c) const {
    if (const auto v = Transform::HierarchyVersion(); v != _hierarchyVersion) {
        // Something was reparented: a collider may have moved under another body.
        _hierarchyVersion = v;
        ++_bodyGeneration;
    }
    return CachedBody(c);
}

Rigidbody* PhysicsWorld::CachedBody(const Collider* c) const {
    if (c->_rbGeneration != _bodyGeneration) {
        // The bodies in the world are exactly the enabled ones, and there are few:
        // walking up the transforms and comparing is much cheaper than FindBody.
        Rigidbody* found = nullptr;
        const std::uint64_t filter = _bodyFilter;
        if (filter != 0)
            for (const Transform* t = c->_transform ? c->_transform : c->transform(); t && !found;
                 t = t->Parent()) {
                if ((filter & FilterBit(t)) == 0) continue;
                for (auto* rb : _bodies)
                    if (rb->_transform == t) {
                        found = rb;
                        break;
                    }
            }
        c->_rb = found;
        c->_rbGeneration = _bodyGeneration;
    }
    return c->_rb;
}

// ---- shapes and the grid ----------------------------------------------------------------

bool PhysicsWorld::UpdateCollider(Collider* c) {
    SyncEntry& e = _sync[static_cast<std::size_t>(c->_index)];
    const Matrix4x4& m = e.transform->LocalToWorldMatrix();
    // Bitwise: most colliders have not moved, and this is the hot path of every query.
    if (!c->_shapeDirty && c->_inGrid && std::memcmp(&m, &e.matrix, sizeof(Matrix4x4)) == 0) return false;
    Reshape(c, e, m);
    return true;
}

void PhysicsWorld::Reshape(Collider* c, SyncEntry& e, const Matrix4x4& m) {
    e.matrix = m;
    c->_shapeDirty = false;
    c->_shape = c->ComputeShape();
    // A gather reads boxes, not shapes: a new shape in the same box (a turn about a capsule's axis, a
    // body standing still) leaves every kept look as it was. A new box counts as a change.
    const geom::Aabb box = c->_shape.Bounds();
    if (std::memcmp(&box, &c->_aabb, sizeof(geom::Aabb)) != 0) ++_gridVersion;
    c->_aabb = box;
    // The cells follow from the box alone (a new cell size takes every collider out of the grid).
    // A turn about the axis of a capsule, or of a sphere, leaves its box as it was.
    if (c->_inGrid && std::memcmp(&c->_aabb, &c->_gridBox, sizeof(geom::Aabb)) == 0) return;
    int lo[3], hi[3];
    const bool fits = CellRange(c->_aabb, lo, hi);
    if (c->_inGrid && ((fits && !c->_oversized && std::equal(lo, lo + 3, c->_cellMin) &&
                        std::equal(hi, hi + 3, c->_cellMax)) ||
                       (!fits && c->_oversized))) {
        c->_gridBox = c->_aabb;
        return;
    }
    GridRemove(c);
    GridInsert(c);
}

long long PhysicsWorld::CellSpan(const geom::Aabb& box, float cellSize, int lo[3], int hi[3]) {
    // Every query and every moved collider asks for this. Coordinates within the cell limit need no
    // clamping; the test of that fails for infinities and NaN too, which the general way sorts out.
    long long count = 1;
    for (int i = 0; i < 3; ++i) {
        const float a = box.min[i] / cellSize, b = box.max[i] / cellSize;
        if (!(std::fabs(a) <= kCellLimit) || !(std::fabs(b) <= kCellLimit)) return ClampedCellSpan(box, cellSize, lo, hi);
        lo[i] = FloorToInt(a);
        hi[i] = FloorToInt(b);
        count *= static_cast<long long>(hi[i] - lo[i] + 1);
    }
    return count;
}

long long PhysicsWorld::ClampedCellSpan(const geom::Aabb& box, float cellSize, int lo[3], int hi[3]) {
    long long count = 1;
    for (int i = 0; i < 3; ++i) {
        const float a = box.min[i] / cellSize, b = box.max[i] / cellSize;
        if (!std::isfinite(a) || !std::isfinite(b)) return -1;
        lo[i] = FloorToInt(std::clamp(a, -kCellLimit, kCellLimit));
        hi[i] = FloorToInt(std::clamp(b, -kCellLimit, kCellLimit));
        count *= static_cast<long long>(hi[i] - lo[i] + 1);
    }
    return count;
}

bool PhysicsWorld::CellRange(const geom::Aabb& box, int lo[3], int hi[3]) const {
    const long long n = CellSpan(box, lo, hi);
    return n >= 0 && n <= kMaxCellsPerCollider;
}

void PhysicsWorld::GridInsert(Collider* c) {
    int lo[3], hi[3];
    ++_gridVersion;
    c->_inGrid = true;
    c->_gridBox = c->_aabb;
    if (!CellRange(c->_aabb, lo, hi)) {
        c->_oversized = true;
        _oversized.push_back(c);
        return;
    }
    c->_oversized = false;
    std::copy(lo, lo + 3, c->_cellMin);
    std::copy(hi, hi + 3, c->_cellMax);
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z)
                _cells[CellKey(x, y, z)].push_back(c);
    for (int y = lo[1]; y <= hi[1]; ++y)
        ++_rows[y];
    NoteRows();
}

void PhysicsWorld::NoteRows() {
    _rowLo = _rows.empty() ? 1 : _rows.begin()->first;
    _rowHi = _rows.empty() ? 0 : _rows.rbegin()->first;
}

void PhysicsWorld::GridRemove(Collider* c) {
    if (!c->_inGrid) return;
    ++_gridVersion;
    c->_inGrid = false;
    if (c->_oversized) {
        std::erase(_oversized, c);
        return;
    }
    for (int y = c->_cellMin[1]; y <= c->_cellMax[1]; ++y)
        if (auto row = _rows.find(y); row != _rows.end() && --row->second == 0) _rows.erase(row);
    NoteRows();
    for (int x = c->_cellMin[0]; x <= c->_cellMax[0]; ++x)
        for (int y = c->_cellMin[1]; y <= c->_cellMax[1]; ++y)
            for (int z = c->_cellMin[2]; z <= c->_cellMax[2]; ++z) {
                auto it = _cells.find(CellKey(x, y, z));
                if (it == _cells.end()) continue;
                auto& v = it->second;
                if (auto p = std::find(v.begin(), v.end(), c); p != v.end()) v.erase(p);
                if (v.empty()) _cells.erase(it);
            }
}

void PhysicsWorld::Gather(const geom::Aabb& box, std::vector<Collider*>& out) {
    out.clear();
    int lo[3], hi[3];
    const long long cells = CellSpan(box, lo, hi);
    // Looking up a cell costs about as much as testing a handful of boxes: past a
    // point, a plain pass over every collider is cheaper than walking the grid.
    const long long linearFrom = std::max<long long>(8, static_cast<long long>(_colliders.size() / 8));
    if (cells < 0) {
        for (auto* c : _colliders)
            if (c->_aabb.Overlaps(box)) out.push_back(c);
        return;
    }
    // Rows of cells (along y) that hold no collider need no look: a tall box, such as a sweep up from
    // the floor, mostly covers empty ones.
    const int y0 = std::max(lo[1], _rowLo), y1 = std::min(hi[1], _rowHi);
    const long long walk =
        y1 < y0 ? 0 : static_cast<long long>(hi[0] - lo[0] + 1) * (y1 - y0 + 1) * (hi[2] - lo[2] + 1);
    const bool plain = cells > linearFrom;
    if (plain && walk > linearFrom) {
        for (auto* c : _colliders)
            if (c->_aabb.Overlaps(box)) out.push_back(c);
        return;
    }
    if (++_stamp == 0) {
        for (auto* c : _colliders)
            c->_stamp = 0;
        _stamp = 1;
    }
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = y0; y <= y1; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z) {
                auto it = _cells.find(CellKey(x, y, z));
                if (it == _cells.end()) continue;
                for (auto* c : it->second) {
                    if (c->_stamp == _stamp) continue;
                    c->_stamp = _stamp;
                    if (c->_aabb.Overlaps(box)) out.push_back(c);
                }
            }
    for (auto* c : _oversized)
        if (c->_aabb.Overlaps(box)) out.push_back(c);
    // A box that covers that many cells was always answered by the plain pass over every collider:
    // the same colliders (each one's cells hold its box), in the order of that pass.
    if (plain)
        std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->_index < b->_index; });
}

const std::vector<Collider*>& PhysicsWorld::GatherNear(const geom::Aabb& box) {
    // In a step, the look before a body's push-out and the trigger pairs' look after it are mostly
    // for the same box with nothing moved in between.
    if (_nearVersion != _gridVersion || std::memcmp(&box, &_nearBox, sizeof(geom::Aabb)) != 0) {
        Gather(box, _near);
        _nearBox = box;
        _nearVersion = _gridVersion;
    }
    return _near;
}

void PhysicsWorld::GatherAlong(const Vector3& origin, const Vector3& dir, float maxDistance, float radius,
                               std::vector<Collider*>& out) {
    const Vector3 inv(1.f / dir.x, 1.f / dir.y, 1.f / dir.z);
    const bool finite = std::isfinite(maxDistance);
    if (finite) {
        const Vector3 end = origin + dir * maxDistance;
        Gather(Inflate({glm::min(origin, end), glm::max(origin, end)}, radius), out);
        std::erase_if(
            out, [&](Collider* c) { return !Inflate(c->_aabb, radius).RayHits(origin, inv, maxDistance); });
        return;
    }
    out.clear();
    for (auto* c : _colliders)
        if (Inflate(c->_aabb, radius).RayHits(origin, inv, maxDistance)) out.push_back(c);
}

void PhysicsWorld::RebuildBodyLists() {
    _dynamic.clear();
    for (auto* rb : _bodies)
        rb->_attached.clear();
    // Something was reparented somewhere (about once in eight steps in play), but a collider can only
    // have changed bodies when it or one of its parents was reparented, and a reparenting counts as a
    // change of placement for everything below: every collider's transform was read at the sync that
    // last built these lists (or as it joined the world since), so one whose transform still carries
    // a placement number from before that build has the parents it had then. Its body is still the
    // one it had, provided the set of bodies is the same and that body was found at or after that
    // build. The others are looked up again. The lists come out in the order of the colliders either
    // way.
    const bool sameBodies = _listsBodySet == _bodySetVersion;
    const std::uint64_t built = _listsGeneration, since = _listsPlacement, generation = _bodyGeneration;
    // Only the sync calls this, right after it compared the hierarchy's version.
    for (auto* c : _colliders) {
        Rigidbody* rb;
        if (sameBodies && c->_rbGeneration >= built && c->_transform->PlacedAt() <= since) {
            c->_rbGeneration = generation;
            rb = c->_rb;
        } else {
            rb = CachedBody(c);
        }
        if (rb && rb->_world == this) {
            rb->_attached.push_back(c);
            _dynamic.push_back(c);
        }
    }
    _listsGeneration = generation;
    _listsBodySet = _bodySetVersion;
    _listsPlacement = Transform::PlacementVersion();
}

void PhysicsWorld::SyncTransforms() {
    // Queries come in runs (a floor map asks thousands in a row): when no transform anywhere
    // has changed since the last sync, every shape is still where it was.
    const std::uint64_t placement = Transform::PlacementVersion();
    if (placement == _syncedPlacement && Transform::HierarchyVersion() == _hierarchyVersion &&
        _listsGeneration == _bodyGeneration && _pendingShapes.empty())
        return;
    if (Transform::HierarchyVersion() != _hierarchyVersion) {
        _hierarchyVersion = Transform::HierarchyVersion();
        ++_bodyGeneration;
    }
    if (_listsGeneration != _bodyGeneration) RebuildBodyLists();
    if (!_pendingShapes.empty()) {
        auto pending = std::move(_pendingShapes);
        _pendingShapes.clear();
        for (auto* c : pending)
            UpdateCollider(c);
    }
    // Colliders that stood still keep their shape and grid cells without a look at their
    // matrices: every collider's transform was read at the last sync (here, or as it joined),
    // so one that has moved since carries a later placement number.
    // This loop visits every collider at every query and step. Reshaping neither adds nor removes
    // colliders, so the list and the last synced number can be held in locals: otherwise both are
    // read again from the world on every turn.
    const std::uint64_t synced = _syncedPlacement;
    SyncEntry* const first = _sync.data();
    SyncEntry* const end = first + _sync.size();
    auto look = [&](SyncEntry* e) {
        if (e->transform->PlacedAt() <= synced) return;
        if (const Matrix4x4& m = e->transform->LocalToWorldMatrix();
            std::memcmp(&m, &e->matrix, sizeof(Matrix4x4)) != 0)
            Reshape(_colliders[static_cast<std::size_t>(e - first)], *e, m);
    };
    // Most colliders stood still: one test of the latest of four numbers passes over four of them.
    // The ones that moved are still reshaped in the order of the list.
    SyncEntry* e = first;
    for (; end - e >= 4; e += 4) {
        const std::uint64_t latest = std::max(std::max(e[0].transform->PlacedAt(), e[1].transform->PlacedAt()),
                                              std::max(e[2].transform->PlacedAt(), e[3].transform->PlacedAt()));
        if (latest <= synced) continue;
        for (int k = 0; k < 4; ++k)
            look(e + k);
    }
    for (; e != end; ++e)
        look(e);
    _syncedPlacement = placement;
}

// ---- queries ------------------------------------------------------------------------------

bool PhysicsWorld::Accept(const Collider* c, int layerMask, QueryTriggerInteraction triggers) const {
    if (((static_cast<unsigned>(layerMask) >> LayerOf(c)) & 1u) == 0) return false;
    if (!c->_isTrigger) return true;
    return triggers == QueryTriggerInteraction::Collide ||
           (triggers == QueryTriggerInteraction::UseGlobal && _queriesHitTriggers);
}

namespace {

template <class Ordered> std::vector<RaycastHit> SortHits(std::vector<Ordered>& found) {
    std::sort(found.begin(), found.end(), [](const Ordered& x, const Ordered& y) {
        return x.hit.distance != y.hit.distance ? x.hit.distance < y.hit.distance : x.seq < y.seq;
    });
    std::vector<RaycastHit> out;
    out.reserve(found.size());
    for (auto& f : found)
        out.push_back(f.hit);
    return out;
}

bool UnitDirection(const Vector3& d, Vector3& out) {
    const float l = glm::length(d);
    if (!(l > 1e-12f) || !std::isfinite(l)) return false;
    out = d / l;
    return true;
}

} // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers, RaycastHit* hit) {
    Vector3 d;
    if (!(maxDistance >= 0.f) || !UnitDirection(direction, d)) return false;
    SyncTransforms();
    GatherAlong(origin, d, maxDistance, 0.f, _scratch);
    bool any = false;
    RaycastHit best;
    std::uint64_t bestSeq = 0;
    for (auto* c : _scratch) {
        if (!Accept(c, layerMask, triggers)) continue;
        geom::CastResult r;
        if (!geom::RayCast(c->_shape, origin, d, maxDistance, r)) continue;
        if (any && (r.distance > best.distance || (r.distance == best.distance && c->_seq > bestSeq)))
            continue;
        any = true;
        best = {c, r.point, r.normal, r.distance};
        bestSeq = c->_seq;
    }
    if (any && hit) *hit = best;
    return any;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, int layerMask,
                                                 QueryTriggerInteraction triggers) {
    Vector3 d;
    if (!(maxDistance >= 0.f) || !UnitDirection(direction, d)) return {};
    SyncTransforms();
    GatherAlong(origin, d, maxDistance, 0.f, _scratch);
    std::vector<OrderedHit>& found = _hits;
    found.clear();
    for (auto* c : _scratch) {
        if (!Accept(c, layerMask, triggers)) continue;
        geom::CastResult r;
        if (geom::RayCast(c->_shape, origin, d, maxDistance, r))
            found.push_back({{c, r.point, r.normal, r.distance}, c->_seq});
    }
    return SortHits(found);
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Vector3& origin, float radius,
                                                    const Vector3& direction, float maxDistance,
                                                    int layerMask, QueryTriggerInteraction triggers) {
    if (!(maxDistance >= 0.f)) return {};
    const float r = radius > 0.f ? radius : 0.f;
    Vector3 d(0.f);
    const bool moving = UnitDirection(direction, d);
    const float reach = moving ? maxDistance : 0.f;
    SyncTransforms();
    GatherAlong(origin, d, reach, r, _scratch);
    std::vector<OrderedHit>& found = _hits;
    found.clear();
    for (auto* c : _scratch) {
        if (!Accept(c, layerMask, triggers)) continue;
        if (geom::Distance(c->_shape, origin) <= r) {
            // Already touching at the start.
            RaycastHit h{c, geom::ClosestPoint(c->_shape, origin), -d, 0.f};
            const Vector3 away = origin - h.point;
            if (glm::dot(away, away) > 1e-12f) h.normal = glm::normalize(away);
            found.push_back({h, c->_seq});
            continue;
        }
        geom::CastResult cr;
        if (moving && geom::SphereCast(c->_shape, origin, r, d, reach, cr))
            found.push_back({{c, cr.point, cr.normal, cr.distance}, c->_seq});
    }
    return SortHits(found);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                                   QueryTriggerInteraction triggers) {
    const geom::Shape sphere = geom::Shape::MakeSphere(center, radius > 0.f ? radius : 0.f);
    SyncTransforms();
    Gather(sphere.Bounds(), _scratch);
    std::vector<Collider*> out;
    for (auto* c : _scratch)
        if (Accept(c, layerMask, triggers) && geom::Overlap(sphere, c->_shape)) out.push_back(c);
    std::sort(out.begin(), out.end(), [](const Collider* x, const Collider* y) { return x->_seq < y->_seq; });
    return out;
}

bool PhysicsWorld::CheckSphere(const Vector3& center, float radius, int layerMask,
                               QueryTriggerInteraction triggers) {
    const geom::Shape sphere = geom::Shape::MakeSphere(center, radius > 0.f ? radius : 0.f);
    SyncTransforms();
    Gather(sphere.Bounds(), _scratch);
    for (auto* c : _scratch)
        if (Accept(c, layerMask, triggers) && geom::Overlap(sphere, c->_shape)) return true;
    return false;
}

// ---- the step -------------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    if (_stepping) return;
    _stepping = true;
    ++_stepCount;
    if (std::any_of(_contacts.begin(), _contacts.end(), [](const Contact& k) { return k.dead; }))
        CompactContacts();
    SyncTransforms();
    // No game code runs until the pairs are found, so the lists stay as synced.
    Rigidbody* mover = nullptr;
    int movers = 0;
    for (std::size_t i = 0; i < _bodies.size(); ++i)
        if (Integrate(_bodies[i], dt, movers != 0)) {
            mover = _bodies[i];
            ++movers;
        }
    // Only bodies moved since the sync, and every collider under a body is attached to one. A body
    // brings its own colliders up to date after each move, so with one body moved only the colliders
    // of other bodies (below it) can be behind.
    if (movers != 0)
        for (auto* c : _dynamic)
            if (movers > 1 || c->_rb != mover) UpdateCollider(c);
    // So every shape is up to date again (no game code has run since the sync).
    if (_pendingShapes.empty() && _listsGeneration == _bodyGeneration &&
        Transform::HierarchyVersion() == _hierarchyVersion)
        _syncedPlacement = Transform::PlacementVersion();
    FindTriggerPairs();
    DispatchContacts();
    _stepping = false;
}

void PhysicsWorld::RefreshBody(Rigidbody* rb) {
    for (auto* c : rb->_attached)
        UpdateCollider(c);
}

bool PhysicsWorld::Integrate(Rigidbody* rb, float dt, bool refresh) {
    Transform* t = rb->transform();
    if (rb->_isKinematic) {
        bool moved = false;
        if (rb->_moveRotation) {
            t->SetRotation(*rb->_moveRotation);
            moved = true;
        }
        if (rb->_movePosition) {
            t->SetPosition(*rb->_movePosition);
            moved = true;
        }
        rb->_moveRotation.reset();
        rb->_movePosition.reset();
        rb->_acceleration = Vector3(0.f);
        if (moved) RefreshBody(rb);
        return moved;
    }
    // A parent body may have moved it; when no body has moved yet, its shapes are as synced.
    if (refresh) RefreshBody(rb);
    bool moved = false;
    const RigidbodyConstraints cons = rb->_constraints;
    Vector3 v = rb->_velocity;
    if (rb->_useGravity) v += _gravity * dt;
    v += rb->_acceleration * dt;
    rb->_acceleration = Vector3(0.f);
    if (rb->_drag > 0.f) v /= 1.f + rb->_drag * dt;
    rb->_velocity = FreezePosition(v, cons);

    Vector3 w = rb->_angularVelocity;
    if (rb->_angularDrag > 0.f) w /= 1.f + rb->_angularDrag * dt;
    w = FreezeRotation(w, cons);
    rb->_angularVelocity = w;
    if (rb->_moveRotation) {
        t->SetRotation(*rb->_moveRotation);
        rb->_moveRotation.reset();
        RefreshBody(rb);
        moved = true;
    } else if (const float speed = glm::length(w); speed > 1e-9f) {
        t->SetRotation(Mathf::AngleAxis(speed * dt * Mathf::Rad2Deg, w / speed) * t->Rotation());
        RefreshBody(rb);
        moved = true;
    }

    const std::optional<Vector3> target = rb->_movePosition;
    rb->_movePosition.reset();
    const Vector3 total = target ? *target - t->Position() : rb->_velocity * dt;
    const float length = glm::length(total);

    // Sub-steps no longer than half the thinnest solid part of the body.
    float feature = std::numeric_limits<float>::infinity();
    for (auto* c : rb->_attached) {
        if (c->_isTrigger) continue;
        const auto& s = c->_shape;
        feature = std::min(
            feature, s.kind == geom::Shape::Kind::Box ? std::min({s.half.x, s.half.y, s.half.z}) : s.radius);
    }
    int steps = 0;
    if (length > 0.f) {
        steps = 1;
        if (std::isfinite(feature)) {
            const float limit = std::max(feature * 0.5f, 0.01f);
            steps = static_cast<int>(std::clamp(std::ceil(length / limit), 1.f, float(kMaxSubsteps)));
        }
    }
    if (steps == 0) return Depenetrate(rb) || moved;
    for (int i = 0; i < steps; ++i) {
        const Vector3 move = target ? total / float(steps) : rb->_velocity * (dt / float(steps));
        if (move != Vector3(0.f)) {
            t->SetPosition(t->Position() + move);
            RefreshBody(rb);
            moved = true;
        }
        if (Depenetrate(rb)) moved = true;
    }
    return moved;
}

bool PhysicsWorld::Depenetrate(Rigidbody* rb) {
    if (rb->_attached.empty()) return false;
    Vector3 total(0.f);
    for (int iter = 0; iter < kPushIterations; ++iter) {
        bool pushed = false;
        for (std::size_t ci = 0; ci < rb->_attached.size(); ++ci) {
            Collider* c = rb->_attached[ci];
            if (c->_isTrigger) continue;
            // The step synced the lists, and no game code has run since.
            for (Collider* s : GatherNear(c->_aabb)) {
                if (s == c || s->_isTrigger) continue;
                Rigidbody* srb = CachedBody(s);
                if (srb == rb || (srb && !srb->_isKinematic)) continue;
                if (!LayersCollide(LayerOf(c), LayerOf(s))) continue;
                Vector3 n;
                float depth;
                if (!geom::Penetration(c->_shape, s->_shape, n, depth) || depth <= kSlop) continue;
                // Frozen axes cannot move: push along what is left of the normal.
                Vector3 along = FreezePosition(n, rb->_constraints);
                const float len = glm::length(along);
                if (len < 0.05f) continue;
                along /= len;
                const Vector3 push = along * std::min(depth / len, depth * 20.f);
                total += push;
                ++_gridVersion;
                for (auto* o : rb->_attached) {
                    o->_shape.Translate(push);
                    o->_aabb.min += push;
                    o->_aabb.max += push;
                }
                const float into = glm::dot(rb->_velocity, along);
                if (into < 0.f) rb->_velocity -= along * into;
                pushed = true;
            }
        }
        if (!pushed) break;
    }
    if (total == Vector3(0.f)) return false;
    Transform* t = rb->transform();
    t->SetPosition(t->Position() + total);
    for (auto* c : rb->_attached)
        c->_shapeDirty = true;
    RefreshBody(rb);
    return true;
}

void PhysicsWorld::FindTriggerPairs() {
    _pairs.clear();
    for (std::size_t di = 0; di < _dynamic.size(); ++di) {
        Collider* c = _dynamic[di];
        // The step synced the lists, and no game code has run since.
        Rigidbody* rb = CachedBody(c);
        for (Collider* s : GatherNear(c->_aabb)) {
            if (s == c) continue;
            Rigidbody* srb = CachedBody(s);
            if (srb == rb) continue;
            if (srb && s->_seq < c->_seq) continue; // two bodies: the pair is found from the older collider
            if (!c->_isTrigger && !s->_isTrigger) continue;
            if (!LayersCollide(LayerOf(c), LayerOf(s))) continue;
            if (!geom::Overlap(c->_shape, s->_shape)) continue;
            _pairs.emplace_back(c, s);
        }
    }
}

// ---- contacts and messages ----------------------------------------------------------------------

void PhysicsWorld::KillContact(std::size_t i) {
    Contact& k = _contacts[i];
    if (k.dead) return;
    k.dead = true;
    _contactIndex.erase({k.lo, k.hi});
}

void PhysicsWorld::CompactContacts() {
    std::erase_if(_contacts, [](const Contact& k) { return k.dead; });
    _contactIndex.clear();
    for (std::size_t i = 0; i < _contacts.size(); ++i)
        _contactIndex[{_contacts[i].lo, _contacts[i].hi}] = i;
}

void PhysicsWorld::DispatchContacts() {
    // Only the step calls this, and a step does not start inside another: the member lists are free.
    std::vector<ContactEvent>& events = _events;
    events.clear();
    for (auto [c, s] : _pairs) {
        const auto key = std::minmax(c->_seq, s->_seq);
        if (auto it = _contactIndex.find(key); it != _contactIndex.end()) {
            _contacts[it->second].seen = _stepCount;
            events.push_back({Message::Stay, it->second});
            continue;
        }
        Contact k;
        k.lo = key.first;
        k.hi = key.second;
        k.a = Handle<Collider>(c);
        k.b = Handle<Collider>(s);
        k.seen = _stepCount;
        _contactIndex.emplace(key, _contacts.size());
        events.push_back({Message::Enter, _contacts.size()});
        _contacts.push_back(std::move(k));
    }

    std::vector<ExitNote>& exits = _stepExits;
    exits.clear();
    for (std::size_t i = 0; i < _contacts.size(); ++i) {
        Contact& k = _contacts[i];
        if (k.dead || k.seen == _stepCount) continue;
        if (k.enteredA) exits.push_back({k.a, k.b});
        if (k.enteredB) exits.push_back({k.b, k.a});
        KillContact(i);
    }
    DeliverExits(exits);

    // Only this loop appends contacts, so indices stay valid while callbacks run;
    // a contact that ends during them is marked dead and skipped.
    for (const ContactEvent& e : events) {
        if (_contacts[e.contact].dead) continue;
        Collider* a = _contacts[e.contact].a.Get();
        Collider* b = _contacts[e.contact].b.Get();
        if (!a || !b) {
            KillContact(e.contact);
            continue;
        }
        if (e.message == Message::Enter) _contacts[e.contact].enteredA = true;
        Deliver(a, b, e.message, e.contact);
        if (_contacts[e.contact].dead) continue;
        a = _contacts[e.contact].a.Get();
        b = _contacts[e.contact].b.Get();
        if (!a || !b) continue;
        if (e.message == Message::Enter) _contacts[e.contact].enteredB = true;
        Deliver(b, a, e.message, e.contact);
    }
}

void PhysicsWorld::DeliverExits(const std::vector<ExitNote>& exits) {
    for (const auto& e : exits) {
        Collider* self = e.self.Get();
        Collider* other = e.other.Get();
        if (self && other) Deliver(self, other, Message::Exit, kNoContact);
    }
}

void PhysicsWorld::Deliver(Collider* self, Collider* other, Message m, std::size_t contact) {
    GameObject* own = self->gameObject();
    Rigidbody* rb = AttachedBody(self);
    GameObject* body = rb ? rb->gameObject() : nullptr;
    Handle<GameObject> targets[2] = {Handle<GameObject>(own),
                                     Handle<GameObject>(body && body != own ? body : nullptr)};
    const Handle<Collider> otherHandle(other);
    // A message may send messages (a collider disabled from a callback ends its contacts at once):
    // each level has its own list.
    struct Level {
        explicit Level(std::size_t& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        std::size_t& depth;
    } level(_deliverDepth);
    if (_receivers.size() < _deliverDepth) _receivers.emplace_back();
    std::vector<Handle<Component>>& receivers = _receivers[_deliverDepth - 1];
    for (const auto& target : targets) {
        GameObject* go = target.Get();
        if (!go || BeingDestroyed(go)) continue;
        receivers.clear();
        for (const auto& comp : go->Components())
            if (comp->PhaseMask() & PhaseTriggers) receivers.emplace_back(comp.get());
        for (const auto& h : receivers) {
            Component* comp = h.Get();
            if (!comp) continue;
            Collider* o = otherHandle.Get();
            if (!o) return;
            if (contact != kNoContact && _contacts[contact].dead) return;
            if (!target || BeingDestroyed(target.Get())) break;
            switch (m) {
            case Message::Enter:
                comp->OnTriggerEnter(*o);
                break;
            case Message::Stay:
                comp->OnTriggerStay(*o);
                break;
            case Message::Exit:
                comp->OnTriggerExit(*o);
                break;
            }
        }
    }
}

void PhysicsWorld::OnSceneUnloading() {
    Scene* outgoing = _engine.ActiveScene();
    std::vector<ExitNote> exits;
    for (std::size_t i = 0; i < _contacts.size(); ++i) {
        Contact& k = _contacts[i];
        if (k.dead) continue;
        Collider* a = k.a.Get();
        Collider* b = k.b.Get();
        const bool goneA = !a || a->gameObject()->GetScene() == outgoing;
        const bool goneB = !b || b->gameObject()->GetScene() == outgoing;
        if (!goneA && !goneB) continue;
        if (!goneA && k.enteredA && b) exits.push_back({k.a, k.b});
        if (!goneB && k.enteredB && a) exits.push_back({k.b, k.a});
        KillContact(i);
    }
    DeliverExits(exits);
}

} // namespace engine
