#include "engine/render/DrawList.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_inverse.hpp>
#include <unordered_map>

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

struct Caster {
    Vector3 center, half;
};
struct Receiver {
    float minX, maxX, minZ, maxZ, y;
};

struct Gather {
    DrawList& out;
    std::vector<Caster> casters;
    std::vector<Receiver> receivers;

    void Mesh(const MeshRenderer& r, const Matrix4x4& objectToWorld) {
        const Matrix4x4 model = objectToWorld * r.MeshToLocal();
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
        out.BatchFor(r.Shape()).instances.push_back({model, normal, r.color});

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
        for (Transform* child : go->transform()->Children())
            total += Walk(child->gameObject(), draw);
        if (!known) scan = {version, total, here};
        return total;
    }

    void Shadows(const DrawListOptions& o) {
        // Blobs of casters stacked over one spot (a carried stack, a pile of money)
        // merge into one, so a tall stack does not paint a black hole.
        std::unordered_map<std::int64_t, std::size_t> seen;
        seen.reserve(casters.size());
        for (const Caster& c : casters) {
            const float bottom = c.center.y - c.half.y;
            float surface = -INFINITY;
            if (o.floorHeight <= bottom + 0.05f) surface = o.floorHeight;
            for (const Receiver& r : receivers)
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
            const auto qx = static_cast<std::int64_t>(std::lround(c.center.x * 4.f));
            const auto qz = static_cast<std::int64_t>(std::lround(c.center.z * 4.f));
            const auto qy = static_cast<std::int64_t>(std::lround(surface * 20.f));
            constexpr std::int64_t bits = 0x1FFFFF; // 21 bits per axis
            const std::int64_t key = ((qx & bits) << 42) | ((qz & bits) << 21) | (qy & bits);
            if (auto it = seen.find(key); it != seen.end()) {
                ShadowBlob& b = out.shadows[it->second];
                b.radiusX = std::max(b.radiusX, blob.radiusX);
                b.radiusZ = std::max(b.radiusZ, blob.radiusZ);
                b.strength = std::max(b.strength, blob.strength);
                continue;
            }
            seen.emplace(key, out.shadows.size());
            out.shadows.push_back(blob);
        }
    }
};

} // namespace

void BuildDrawList(const std::vector<GameObject*>& roots, DrawList& out, const DrawListOptions& options) {
    out.Clear();
    Gather g{out, {}, {}};
    for (GameObject* root : roots)
        if (root) g.Walk(root, true);
    g.Shadows(options);
}

void BuildDrawList(DrawList& out, const DrawListOptions& options) {
    BuildDrawList(Engine::Get().AllRoots(), out, options);
}

} // namespace engine
