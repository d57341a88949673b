#include "engine/render/DrawList.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderComponents.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <glm/gtc/matrix_inverse.hpp>

namespace engine {

void DrawList::Clear() {
    for (auto& b : batches)
        b.instances.clear();
    shadows.clear();
    sprites.clear();
    texts.clear();
    light.reset();
}

MeshBatch& DrawList::BatchFor(const MeshShape& shape) {
    auto it = _index.find(shape);
    if (it != _index.end()) return batches[it->second];
    _index.emplace(shape, batches.size());
    batches.push_back({shape, {}});
    return batches.back();
}

std::size_t DrawList::InstanceCount() const {
    std::size_t n = 0;
    for (auto& b : batches)
        n += b.instances.size();
    return n;
}

std::size_t DrawList::ActiveBatchCount() const {
    return static_cast<std::size_t>(std::count_if(batches.begin(), batches.end(),
                                                  [](const MeshBatch& b) { return !b.instances.empty(); }));
}

namespace {

/// lround's rounding (half away from zero) without the library call. NaN and values past
/// what a key can hold all land in one bucket, as they did with lround.
std::int64_t RoundToKey(float x) {
    const double d = x;
    if (!(std::abs(d) < 4.0e15)) return INT64_MIN;
    return static_cast<std::int64_t>(d + (d < 0.0 ? -0.5 : 0.5));
}

template <class T>
void Prefetch(const T* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

} // namespace

/// Walks the scene into a draw list. Friends with DrawList for its scratch.
struct DrawListGather {
    DrawList& out;
    std::vector<DrawList::ShadowCaster>& casters;
    std::vector<DrawList::ShadowReceiver>& receivers;
    /// The batch of the last mesh: neighbours in a tree often share a shape (a pile, a stack).
    std::size_t lastBatch = SIZE_MAX;

    MeshBatch& BatchFor(const MeshShape& shape) {
        if (lastBatch < out.batches.size() && out.batches[lastBatch].shape == shape)
            return out.batches[lastBatch];
        MeshBatch& b = out.BatchFor(shape);
        lastBatch = static_cast<std::size_t>(&b - out.batches.data());
        return b;
    }

    void Mesh(const MeshRenderer& r, const Matrix4x4& objectToWorld) {
        // objectToWorld * MeshToLocal() with the zero terms of the mesh's translate-and-scale left
        // out; what remains is added in the order the full product adds it.
        const Vector3& s = r.size;
        const Vector3& c = r.center;
        Matrix4x4 model;
        model[0] = objectToWorld[0] * s.x;
        model[1] = objectToWorld[1] * s.y;
        model[2] = objectToWorld[2] * s.z;
        model[3] =
            objectToWorld[0] * c.x + objectToWorld[1] * c.y + objectToWorld[2] * c.z + objectToWorld[3];
        const glm::mat3 m3(model);
        const float det = glm::determinant(m3);
        if (!std::isfinite(det) || std::abs(det) < 1e-12f) {
            // Flattened to nothing (a zero size or scale): only a plane may still show.
            if (r.mesh != MeshKind::Plane) return;
        }
        glm::mat3 basis = m3;
        if (std::abs(det) < 1e-12f) {
            // A plane given no thickness: its normal still points along its own up.
            basis[1] = glm::normalize(glm::cross(basis[2], basis[0]));
            if (!std::isfinite(basis[1].x)) return;
        }
        const glm::mat3 normal = glm::inverseTranspose(basis);
        BatchFor(r.Shape()).instances.push_back({model, normal, r.color});

        // World-space box around the unit mesh.
        const Vector3 center(model[3]);
        Vector3 half(0.f);
        for (int i = 0; i < 3; ++i)
            half += 0.5f * glm::abs(Vector3(model[i]));
        if (r.mesh == MeshKind::Plane) {
            if (r.receiveShadow)
                receivers.push_back(
                    {center.x - half.x, center.x + half.x, center.z - half.z, center.z + half.z, center.y});
            return;
        }
        if (r.castShadow) casters.push_back({center, half});
    }

    /// Gathers what `go` and its subtree draw (when `draw` and active) and returns how many
    /// drawing components the subtree holds, active or not. A subtree that has not changed shape
    /// since it was last counted is taken from its count: skipped when it holds nothing, not
    /// looked into when it is not drawn.
    std::uint32_t Walk(GameObject* go, bool draw) {
        GameObject::DrawScan& scan = go->DrawScanCache();
        const std::uint64_t version = go->TreeVersion();
        const bool known = scan.version == version;
        draw = draw && go->ActiveInHierarchy();
        if (known && (!draw || scan.inSubtree == 0)) return scan.inSubtree;

        std::uint32_t here = 0;
        if (!known || scan.here > 0) {
            Transform* t = go->transform();
            bool haveMatrix = false;
            Matrix4x4 world(1.f);
            for (const auto& c : go->Components()) {
                Component* comp = c.get();
                if (comp == t) continue;
                auto* mr = ComponentAs<MeshRenderer>(comp);
                auto* sr = mr ? nullptr : ComponentAs<SpriteRenderer>(comp);
                auto* dl = mr || sr ? nullptr : ComponentAs<DirectionalLight>(comp);
                auto* tm = mr || sr || dl ? nullptr : ComponentAs<TextMesh>(comp);
                if (!mr && !sr && !dl && !tm) continue;
                ++here;
                if (!draw || !comp->IsActiveAndEnabled()) continue;
                if (!haveMatrix) {
                    world = t->LocalToWorldMatrix();
                    haveMatrix = true;
                }
                if (mr) {
                    Mesh(*mr, world);
                } else if (sr) {
                    out.sprites.push_back({world, sr->sprite, sr->color, sr->size, sr->pivot, sr->flipX,
                                           sr->flipY, sr->faceCamera, sr->sortingOrder});
                } else if (dl) {
                    if (!out.light) out.light = LightDraw{t->Forward(), dl->color, dl->intensity};
                } else if (!tm->text.empty()) {
                    out.texts.push_back({world, tm->text, tm->color, tm->LineHeight(), tm->lineSpacing,
                                         tm->anchor, tm->alignment, tm->faceCamera, tm->sortingOrder,
                                         tm->outline});
                }
            }
        }
        std::uint32_t total = here;
        // Siblings are scattered over the heap: ask for the next one's object while this one's
        // subtree is walked, and for the one after's transform, so each visit finds its data
        // on its way rather than waiting for it.
        const std::vector<Transform*>& children = go->transform()->Children();
        const std::size_t n = children.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 2 < n) Prefetch(children[i + 2]);
            if (i + 1 < n) Prefetch(children[i + 1]->gameObject());
            total += Walk(children[i]->gameObject(), draw);
        }
        if (!known) scan = {version, total, here};
        return total;
    }

    void Shadows(const DrawListOptions& o, std::vector<DrawList::BlobSpot>& spots, std::uint32_t& build) {
        // Blobs of casters stacked over one spot (a carried stack, a pile of money)
        // merge into one, so a tall stack does not paint a black hole.
        if (casters.empty()) return;
        std::size_t size = 16;
        while (size < 2 * casters.size())
            size *= 2;
        if (spots.size() < size) {
            spots.assign(size, {0, 0, 0});
            build = 0;
        } else {
            size = spots.size();
        }
        if (++build == 0) { // wrapped: forget every older build's spots
            for (DrawList::BlobSpot& s : spots)
                s.build = 0;
            build = 1;
        }
        const std::size_t mask = size - 1;
        for (const DrawList::ShadowCaster& c : casters) {
            const float bottom = c.center.y - c.half.y;
            float surface = -INFINITY;
            if (o.floorHeight <= bottom + 0.05f) surface = o.floorHeight;
            for (const DrawList::ShadowReceiver& r : receivers)
                if (c.center.x >= r.minX && c.center.x <= r.maxX && c.center.z >= r.minZ &&
                    c.center.z <= r.maxZ && r.y <= bottom + 0.05f && r.y > surface)
                    surface = r.y;
            if (!std::isfinite(surface)) continue; // nothing below it
            const float height = std::max(0.f, bottom - surface);
            const float fade = o.shadowFadeHeight > 0.f ? std::min(1.f, height / o.shadowFadeHeight) : 0.f;
            const float strength = 1.f + (o.minShadowStrength - 1.f) * fade;
            ShadowBlob blob{{c.center.x, surface, c.center.z},
                            c.half.x * o.shadowScale,
                            c.half.z * o.shadowScale,
                            strength};
            const std::int64_t qx = RoundToKey(c.center.x * 4.f);
            const std::int64_t qz = RoundToKey(c.center.z * 4.f);
            const std::int64_t qy = RoundToKey(surface * 20.f);
            constexpr std::int64_t bits = 0x1FFFFF; // 21 bits per axis
            const std::int64_t key = ((qx & bits) << 42) | ((qz & bits) << 21) | (qy & bits);
            const std::uint64_t hash = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
            std::size_t at = static_cast<std::size_t>(hash >> 32) & mask;
            while (spots[at].build == build && spots[at].key != key)
                at = (at + 1) & mask;
            DrawList::BlobSpot& spot = spots[at];
            if (spot.build == build) {
                ShadowBlob& b = out.shadows[spot.blob];
                b.radiusX = std::max(b.radiusX, blob.radiusX);
                b.radiusZ = std::max(b.radiusZ, blob.radiusZ);
                b.strength = std::max(b.strength, blob.strength);
                continue;
            }
            spot = {key, static_cast<std::uint32_t>(out.shadows.size()), build};
            out.shadows.push_back(blob);
        }
    }
};

void BuildDrawList(const std::vector<GameObject*>& roots, DrawList& out, const DrawListOptions& options) {
    out.Clear();
    out._casters.clear();
    out._receivers.clear();
    DrawListGather g{out, out._casters, out._receivers};
    for (GameObject* root : roots)
        if (root) g.Walk(root, true);
    g.Shadows(options, out._spots, out._build);
}

void BuildDrawList(DrawList& out, const DrawListOptions& options) {
    BuildDrawList(Engine::Get().AllRoots(), out, options);
}

} // namespace engine
