/*
 * Builds a placeholder scene from primitive meshes and world texts, lets one character be dragged
 * about in it, and paints a matching screen overlay. BuildDemoScene creates the objects and gives
 * the character a DemoWalker. On each update the walker reads the touch or mouse, records the drag
 * in g_joystick and moves the character; DrawDemoUI reads that record to paint the stick. The
 * global is the only link between the two, so the overlay shows the drag as the last walker update
 * left it.
 */
#include "apps/carry-factory/DemoScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Batch2D.h"
#include "engine/render/RenderComponents.h"

#include <cmath>
#include <glm/geometric.hpp>

namespace carry {

using namespace engine;

namespace {

// The positions are raw pointer coordinates and mean something only while held is true.
struct JoystickState {
    bool held = false;
    Vector2 origin{0.f}, at{0.f};
} g_joystick;

/// Moves its object along the floor in the direction the primary pointer is
/// dragged from where it went down, like a floating joystick.
class DemoWalker : public Component {
public:
    CF_COMPONENT_NAME("DemoWalker")
    float speed = 4.f;

    // A touch wins over the mouse; with neither, the character stands still. The origin is set
    // only on the frame the pointer goes down, so later frames measure the whole drag from there,
    // not the step since the previous frame.
    void Update() override {
        bool held = false;
        Vector2 at{0.f};
        if (Input::TouchCount() > 0) {
            const Touch t = Input::GetTouch(0);
            held = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
            at = t.position;
            if (t.phase == TouchPhase::Began) _origin = at;
        } else if (Input::GetMouseButton(0)) {
            held = true;
            at = Input::MousePosition();
            if (Input::GetMouseButtonDown(0)) _origin = at;
        }
        // Published before the early returns, so that letting go also reaches the overlay and
        // takes the stick off the screen.
        g_joystick = {held, _origin, at};
        if (!held) return;
        const Vector2 d = at - _origin;
        // Dead zone: a shorter drag neither moves nor turns the character. It also keeps a zero
        // vector away from normalize, which would put NaN into the position.
        if (glm::length(d) < 4.f) return;
        // Only the direction counts: drags of (30, 40) and (300, 400) both give (0.6, 0.8), so the
        // walk has the same speed for any drag length.
        const Vector2 dir = glm::normalize(d);
        // Screen up is world forward for a camera behind the floor's near edge.
        const Vector3 move(dir.x, 0.f, dir.y);
        transform()->SetPosition(transform()->Position() + move * speed * Time::DeltaTime());
        transform()->SetForward(move);
    }

private:
    Vector2 _origin{0.f};
};

// The position is local to the parent, when there is one, and marks the middle of the object's
// base: a box 1.6 high gets its centre 0.8 up. Planes are centred on their pivot instead.
GameObject* Mesh(const char* name, MeshKind kind, Vector3 position, Vector3 size, Color color,
                 Transform* parent = nullptr) {
    auto* go = new GameObject(name);
    if (parent) go->transform()->SetParent(parent, false);
    go->transform()->SetLocalPosition(position);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = kind;
    r->size = size;
    r->center = {0.f, size.y * 0.5f, 0.f}; // resting on its pivot
    r->color = color;
    if (kind == MeshKind::Plane) {
        r->center = Vector3(0.f);
        r->castShadow = false;
    }
    return go;
}

// Pastel palette.
constexpr Color Floor{0.93f, 0.90f, 0.84f, 1.f};
constexpr Color Pad{0.78f, 0.90f, 0.96f, 1.f};
constexpr Color Pink{1.00f, 0.70f, 0.73f, 1.f};
constexpr Color Mint{0.66f, 0.90f, 0.78f, 1.f};
constexpr Color Lemon{1.00f, 0.90f, 0.55f, 1.f};
constexpr Color Lilac{0.78f, 0.72f, 0.95f, 1.f};
constexpr Color Sky{0.55f, 0.76f, 1.00f, 1.f};
constexpr Color Money{0.45f, 0.82f, 0.50f, 1.f};

} // namespace

void BuildDemoScene(int boxes) {
    Mesh("Floor", MeshKind::Plane, {0, 0, 2}, {12, 1, 22}, Floor);
    // Lifted by 0.02, because two planes at the same height would flicker through each other.
    Mesh("Pad", MeshKind::Plane, {-3, 0.02f, 4}, {3, 1, 3}, Pad);

    // A machine: a body, a chute and a stack of items beside it.
    Mesh("Machine", MeshKind::Box, {3, 0, 5}, {2.4f, 1.6f, 2.f}, Lilac);
    Mesh("Chute", MeshKind::Cylinder, {3, 1.6f, 5}, {0.9f, 0.6f, 0.9f}, Sky);
    for (int i = 0; i < 5; ++i)
        Mesh("Item", MeshKind::Box, {1.2f, 0.45f * static_cast<float>(i), 3}, {0.6f, 0.4f, 0.6f},
             i % 2 ? Lemon : Pink);

    // The character: a capsule with a stack on its back.
    GameObject* hero = Mesh("Character", MeshKind::Capsule, {0, 0, 0}, {0.8f, 1.8f, 0.8f}, Sky);
    hero->SetTag("Player"); // the smoke test follows it
    hero->AddComponent<DemoWalker>();
    Mesh("Nose", MeshKind::Box, {0, 1.3f, 0.38f}, {0.3f, 0.15f, 0.15f}, {0.25f, 0.3f, 0.45f, 1.f},
         hero->transform());
    for (int i = 0; i < 4; ++i)
        Mesh("Carried", MeshKind::Box, {0, 0.6f + 0.42f * static_cast<float>(i), -0.55f},
             {0.55f, 0.38f, 0.55f}, i % 2 ? Mint : Pink, hero->transform());

    // Money pile and an upgrade pad text.
    for (int i = 0; i < 6; ++i)
        Mesh("Coin", MeshKind::Coin,
             {-3.f + 0.45f * static_cast<float>(i % 3), 0.12f * static_cast<float>(i / 3), 4},
             {0.4f, 0.1f, 0.4f}, Lemon);
    auto* label = new GameObject("Label");
    label->transform()->SetPosition({-3.f, 1.5f, 4.f});
    auto* text = label->AddComponent<TextMesh>();
    text->text = "MAX";
    text->fontSize = 60;
    text->characterSize = 0.1f;
    text->color = {0.30f, 0.30f, 0.45f, 1.f};
    text->faceCamera = true;

    auto* sign = new GameObject("Sign");
    sign->transform()->SetPosition({3.f, 2.9f, 5.f});
    auto* sprite = sign->AddComponent<SpriteRenderer>();
    sprite->size = {1.6f, 0.6f};
    sprite->color = {1.f, 0.97f, 0.88f, 0.9f};
    sprite->faceCamera = true;
    auto* percent = new GameObject("Percent");
    percent->transform()->SetParent(sign->transform(), false);
    auto* pt = percent->AddComponent<TextMesh>();
    pt->text = "75%";
    pt->fontSize = 40;
    pt->characterSize = 0.1f;
    pt->color = {0.35f, 0.6f, 0.4f, 1.f};
    pt->faceCamera = true;
    pt->sortingOrder = 1;

    // The measurement grid: boxes and coins over the floor in view.
    if (boxes > 0) {
        // Rounding the root up makes a square that holds every object: 10 boxes give 4 columns and
        // a step of 2.5. Object 9 then lands in row 2, column 1, at x -1.25 and z 3.25. The grid
        // stays within x -5 to 5 and z -3 to 7 for any count.
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(boxes))));
        const float step = 10.f / static_cast<float>(columns);
        const Color palette[] = {Pink, Mint, Lemon, Lilac, Sky};
        for (int i = 0; i < boxes; ++i) {
            const int row = i / columns, col = i % columns;
            const float x = (static_cast<float>(col) + 0.5f) * step - 5.f;
            const float z = (static_cast<float>(row) + 0.5f) * step - 3.f;
            const float s = step * 0.7f;
            if (i % 2 == 0)
                Mesh("GridBox", MeshKind::Box, {x, 0, z}, {s, s, s}, palette[i % 5]);
            else
                Mesh("GridCoin", MeshKind::Coin, {x, 0, z}, {s, s * 0.3f, s}, Money);
        }
    }
}

void DrawDemoUI(Batch2D& batch) {
    const float w = static_cast<float>(batch.Width()), h = static_cast<float>(batch.Height());
    // Sizes follow the height alone: at 960 high the unit is 0.5 and the badge is 170 wide.
    const float unit = h / 1920.f; // the reference screen is 1080 x 1920
    // Level badge at the top centre.
    const Rect badge{w * 0.5f - 170.f * unit, h - 150.f * unit, 340.f * unit, 96.f * unit};
    batch.ImageSliced(badge, "builtin/RoundedRect", {1.f, 1.f, 1.f, 0.92f}, 40.f * unit, 24.f / 64.f);
    batch.Text("LEVEL 1", badge.Center(), 52.f * unit, {0.35f, 0.35f, 0.5f, 1.f},
               TextAnchorPoint::MiddleCenter);
    if (!g_joystick.held) return;
    const float r = 160.f * unit, knob = 70.f * unit;
    Vector2 d = g_joystick.at - g_joystick.origin;
    // The knob stops at the rim while the recorded drag keeps its full length. Normalizing only
    // past the rim also spares a press without movement from a division by zero.
    if (glm::length(d) > r) d = glm::normalize(d) * r;
    const Vector2 o = g_joystick.origin, k = o + d;
    batch.Image({o.x - r, o.y - r, 2 * r, 2 * r}, "builtin/Circle", {0.f, 0.f, 0.f, 0.18f});
    batch.Image({o.x - r, o.y - r, 2 * r, 2 * r}, "builtin/Ring", {1.f, 1.f, 1.f, 0.9f});
    batch.Image({k.x - knob, k.y - knob, 2 * knob, 2 * knob}, "builtin/Circle", {1.f, 1.f, 1.f, 0.95f});
}

} // namespace carry
