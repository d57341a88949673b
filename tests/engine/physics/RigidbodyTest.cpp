// Rigid bodies: velocity, gravity and constraints, and being stopped by walls.
#include "PhysicsTestSupport.h"

#include "engine/content/Registry.h"
#include "engine/content/Template.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace engine;
using physics_test::PhysicsFixture;

namespace {

/// Sets the body's velocity every physics step, as a character controller does.
class Driver : public Component {
public:
    CF_COMPONENT_NAME("Driver")
    Vector3 velocity{0.f};
    // Runs ahead of each step's movement, so speed that a wall took away in the last step is put
    // back here. A velocity read after Step() is therefore what the collision left over, not the
    // value set here. The object must also carry a Rigidbody, as the result of GetComponent is
    // used unchecked.
    void FixedUpdate() override { GetComponent<Rigidbody>()->SetVelocity(velocity); }
};

// Gives the content tests a component with LayerMask fields, to be filled from the three forms a
// mask can take in JSON: a list of layer names, one name, or a number holding the bits.
class MaskHolder : public Component {
public:
    CF_COMPONENT_NAME("MaskHolder")
    LayerMask mask, single, bits;
    void Serialize(Fields& f) override { f("mask", mask)("single", single)("bits", bits); }
};
// Templates name this component by its type string, so it has to be registered before one can be
// instantiated. Driver needs no such line because the tests only add it from code.
CF_REGISTER_COMPONENT(MaskHolder);

// Shared setup for tests that move a body. The length of one physics step matters throughout: it
// is 0.02 seconds, so a speed of 5 covers 0.1 units per step.
struct Bodies : PhysicsFixture {
    // Null until Character() runs, and replaced by each further call. Tests that build their
    // bodies by hand leave it null and must not call Where().
    Rigidbody* rb = nullptr;
    Driver* driver = nullptr;

    /// A character on a floor: capsule of radius 0.5 and height 2 standing on its
    /// object's origin, height and tilt frozen.
    GameObject* Character(const Vector3& at) {
        auto* go = Object("Character", at);
        rb = go->AddComponent<Rigidbody>();
        // With y frozen the character neither sinks nor climbs, so tests may leave out the floor
        // and still compare x and z exactly. Rotation about y stays free.
        rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX |
                           RigidbodyConstraints::FreezeRotationZ);
        auto* capsule = go->AddComponent<CapsuleCollider>();
        // The capsule is 2 high, so a centre 1 above the origin puts its lower end at the object's
        // feet, at y 0.
        capsule->SetCenter({0, 1, 0});
        driver = go->AddComponent<Driver>();
        return go;
    }
    // The box is 1 thick and centred at y -0.5, which puts its top face at y 0.
    void Floor() { Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
    Vector3 Where() const { return rb->Position(); }
};

TEST_F(Bodies, CapsuleIsStoppedByAWallAndSlidesAlongIt) {
    Boot();
    Floor();
    Box("Wall", {3, 1.5f, 0}, {1, 3, 20}); // near face at x 2.5
    Character({0, 0, 0});
    driver->velocity = {5, 0, 0};
    // Unhindered, 30 steps of 0.1 would reach x 3. The wall's near face at 2.5 less the radius of
    // 0.5 gives 2.
    h->Step(30);
    EXPECT_NEAR(Where().x, 2.f, 1e-3f) << "one radius before the wall";
    EXPECT_EQ(Where().y, 0.f);
    EXPECT_NEAR(rb->Velocity().x, 0.f, 1e-3f) << "the part of the velocity into the wall is gone";

    // Pushing diagonally into the wall slides along it at the full sideways speed.
    driver->velocity = {5, 0, 5};
    // 20 steps of 0.1 give 2 units along z. Only the x part of the velocity is lost to the wall; z
    // must not be slowed by the contact.
    h->Step(20);
    EXPECT_NEAR(Where().x, 2.f, 1e-3f);
    EXPECT_NEAR(Where().z, 2.f, 1e-3f);
    EXPECT_NEAR(rb->Velocity().z, 5.f, 1e-4f);

    // Walking away is free.
    driver->velocity = {-5, 0, 0};
    // Four steps of 0.1 lead from x 2 back to 1.6. A contact that still held the body after it
    // turned away would show up as a smaller distance.
    h->Step(4);
    EXPECT_NEAR(Where().x, 1.6f, 1e-3f);
}

TEST_F(Bodies, FastCharacterDoesNotSkipThroughAThinWall) {
    Boot();
    Box("Wall", {3, 1.5f, 0}, {0.2f, 3, 20}); // near face at x 2.9
    Character({0, 0, 0});
    driver->velocity = {100, 0, 0}; // two units per step, ten times the wall's thickness
    // The first step ends at x 2 and the second would end at x 4, beyond the wall's far face at
    // 3.1. Testing only the end positions for overlap would miss the wall, so the path between
    // them has to be checked. The stop is at 2.9 - 0.5 = 2.4.
    h->Step(10);
    EXPECT_NEAR(Where().x, 2.4f, 1e-3f);
}

TEST_F(Bodies, CornerStopsBothAxes) {
    Boot();
    Box("WallX", {3, 1.5f, 0}, {1, 3, 20});
    Box("WallZ", {0, 1.5f, 3}, {20, 3, 1});
    Character({0, 0, 0});
    driver->velocity = {5, 0, 5};
    // Free movement would reach 4 on both axes. Each wall has its near face at 2.5, and resolving
    // one contact must not push the capsule back into the other wall.
    h->Step(40);
    EXPECT_NEAR(Where().x, 2.f, 1e-3f);
    EXPECT_NEAR(Where().z, 2.f, 1e-3f);
}

TEST_F(Bodies, TriggersAndOtherMovingBodiesDoNotBlock) {
    Boot();
    // The last argument makes the box a trigger. It stands where the solid walls of the other
    // tests stand, so a trigger that blocked would hold the character at x 2.
    Box("Zone", {3, 1.5f, 0}, {1, 3, 20}, true);
    auto* other = Object("Other", {5, 1, 0});
    other->AddComponent<Rigidbody>();
    other->AddComponent<SphereCollider>();
    Character({0, 0, 0});
    driver->velocity = {5, 0, 0};
    // 60 steps of 0.1 make 6 units, which takes the character through the zone and past the other
    // body at x 5. The full distance shows that neither slowed it, and the other body's unchanged
    // x shows that it was not pushed.
    h->Step(60);
    EXPECT_NEAR(Where().x, 6.f, 1e-3f);
    EXPECT_NEAR(other->transform()->Position().x, 5.f, 1e-6f);
}

TEST_F(Bodies, KinematicBodiesBlockAndPush) {
    Boot();
    auto* gate = Box("Gate", {3, 1.5f, 0}, {1, 3, 4});
    auto* gateBody = gate->gameObject()->AddComponent<Rigidbody>();
    // This is the only difference from the body in the test above: a body that is not kinematic
    // lets the character through, a kinematic one stops it.
    gateBody->SetIsKinematic(true);
    Character({0, 0, 0});
    driver->velocity = {5, 0, 0};
    h->Step(30);
    EXPECT_NEAR(Where().x, 2.f, 1e-3f) << "a kinematic body is an obstacle";

    // The driver keeps applying its last velocity, so it is set to zero here. Whatever the
    // character moves from now on comes from the gate.
    driver->velocity = {0, 0, 0};
    for (int i = 1; i <= 15; ++i) {
        // MovePosition gives a target for the next step, so each 0.1 move is followed by one step.
        // After 15 of them the gate's centre is at x 1.5 and its near face at 1, which leaves the
        // character at 1 - 0.5 = 0.5.
        gateBody->MovePosition({3.f - 0.1f * float(i), 1.5f, 0});
        h->Step();
    }
    EXPECT_NEAR(gate->transform()->Position().x, 1.5f, 1e-4f);
    EXPECT_NEAR(Where().x, 0.5f, 1e-3f) << "pushed ahead of the moving gate";
}

TEST_F(Bodies, GravityPullsBodiesOntoTheFloor) {
    Boot();
    auto* ball = Sphere("Ball", {0, 2, 0}, 0.5f);
    auto* body = ball->gameObject()->AddComponent<Rigidbody>();
    body->SetUseGravity(true);
    // There is no floor yet, so these ten steps are pure free fall. The sum 1 + 2 + ... + 10 is
    // 55, and the ball drops 9.81 * 0.0004 * 55, about 0.216 units.
    h->Step(10);
    // Velocity first, then position: y = 2 - g dt^2 (1 + 2 + ... + 10).
    EXPECT_NEAR(body->Position().y, 2.f - 9.81f * 0.0004f * 55.f, 1e-4f);
    EXPECT_NEAR(body->Velocity().y, -9.81f * 0.2f, 1e-4f);

    // The floor is added while the ball is falling. Two more seconds are ample for the remaining
    // 1.3 units, and the ball comes to rest with its centre one radius above y 0.
    Floor();
    h->Step(100);
    EXPECT_NEAR(body->Position().y, 0.5f, 1e-3f);
    EXPECT_NEAR(body->Velocity().y, 0.f, 1e-5f) << "resting on the floor";

    // The body keeps its gravity flag, so it stays at exactly 3 only because the world's gravity
    // is now zero. The velocity is cleared as well, to leave nothing else that could move it.
    Physics::SetGravity({0, 0, 0});
    body->SetVelocity({0, 0, 0});
    body->SetPosition({0, 3, 0});
    h->Step(10);
    EXPECT_EQ(body->Position().y, 3.f);
}

TEST_F(Bodies, ConstraintsHoldFrozenAxes) {
    Boot();
    auto* go = Object("Spinner", {0, 1, 0});
    auto* body = go->AddComponent<Rigidbody>();
    body->SetUseGravity(true);
    // Without angular drag the 2 radians per second last for the whole second, which the sine and
    // cosine below depend on.
    body->SetAngularDrag(0.f);
    body->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX |
                         RigidbodyConstraints::FreezeRotationZ);
    // The y part of this velocity, and the pull of gravity, both act on a frozen axis and must
    // vanish. The x part is free and covers 1 unit in 50 steps.
    body->SetVelocity({1, 3, 0});
    body->SetAngularVelocity({1, 2, 3});
    h->Step(50);
    EXPECT_EQ(body->Position().y, 1.f);
    EXPECT_EQ(body->Velocity().y, 0.f);
    EXPECT_NEAR(body->Position().x, 1.f, 1e-4f);
    // Of the spin (1, 2, 3) only the y part survives, because rotation about x and z is frozen.
    // The frozen parts are removed from the velocity itself, not just left out of the rotation.
    EXPECT_EQ(body->AngularVelocity(), Vector3(0, 2, 0));
    // Two radians about y in one second, and no tilt.
    const Vector3 forward = body->Rotation() * Vectors::Forward;
    EXPECT_NEAR(forward.x, std::sin(2.f), 1e-4f);
    EXPECT_NEAR(forward.y, 0.f, 1e-5f);
    EXPECT_NEAR(forward.z, std::cos(2.f), 1e-4f);
}

TEST_F(Bodies, MovesAndForces) {
    Boot();
    auto* go = Object("Body", {0, 0, 0});
    auto* body = go->AddComponent<Rigidbody>();
    body->SetMass(2.f);
    body->MovePosition({1, 2, 3});
    body->MoveRotation(Mathf::Euler(0, 90, 0));
    // The position and rotation asked for above are reached in this step. The exact zero velocity
    // below also relies on a new body having gravity off.
    h->Step();
    EXPECT_EQ(body->Position(), Vector3(1, 2, 3));
    EXPECT_NEAR(Mathf::Angle(body->Rotation(), Mathf::Euler(0, 90, 0)), 0.f, 1e-3f);
    EXPECT_EQ(body->Velocity(), Vector3(0.f)) << "a move is not a velocity";

    // Impulse and VelocityChange alter the velocity at once, without a step. An impulse is divided
    // by the mass, 2 / 2 = 1, while a velocity change ignores it and adds the full 1 on y.
    body->AddForce({2, 0, 0}, ForceMode::Impulse);
    EXPECT_EQ(body->Velocity(), Vector3(1, 0, 0));
    body->AddForce({0, 1, 0}, ForceMode::VelocityChange);
    EXPECT_EQ(body->Velocity(), Vector3(1, 1, 0));
    // A Force is saved up for the next step: 10 / 2 = 5 units/s^2 over 0.02 seconds adds 0.1 to
    // the velocity. It must be cleared afterwards, or the second step would give 1.2.
    body->AddForce({10, 0, 0}, ForceMode::Force); // 5 units/s^2 for one step
    h->Step();
    EXPECT_NEAR(body->Velocity().x, 1.1f, 1e-5f);
    h->Step();
    EXPECT_NEAR(body->Velocity().x, 1.1f, 1e-5f) << "a force lasts one step";

    body->SetVelocity({10, 0, 0});
    body->SetDrag(1.f);
    // Drag divides the velocity by 1 + drag * dt, here 1.02, giving about 9.804. Multiplying by 1
    // - drag * dt would give 9.8, which the tolerance tells apart.
    h->Step();
    EXPECT_NEAR(body->Velocity().x, 10.f / 1.02f, 1e-4f);

    // The capture starts here so that the count covers just the two setters. Each refuses its
    // value, logs one error and keeps the old one: a mass must be above zero and a drag must not
    // be negative.
    LogCapture log;
    body->SetMass(0.f);
    body->SetDrag(-1.f);
    EXPECT_EQ(body->Mass(), 2.f);
    EXPECT_EQ(body->Drag(), 1.f);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST_F(Bodies, ACollidersBodyFollowsReparenting) {
    Boot();
    auto* crate = Box("Crate", {0.3f, 1, 0}, {0.5f, 0.5f, 0.5f}); // inside the character's capsule
    auto* character = Character({0, 0, 0});
    driver->velocity = {5, 0, 0};
    EXPECT_EQ(crate->attachedRigidbody(), nullptr);
    // Picked up: from now on the crate is part of the character, which it does not push.
    crate->transform()->SetParent(character->transform(), true);
    EXPECT_EQ(crate->attachedRigidbody(), rb);
    // The character covers 10 * 0.1 = 1 unit, and the crate keeps its offset of 0.3. If the crate
    // still counted as an obstacle, the overlap would push the character off this path.
    h->Step(10);
    EXPECT_NEAR(Where().x, 1.f, 1e-4f);
    EXPECT_NEAR(crate->transform()->Position().x, 1.3f, 1e-4f);
    // Put down where it is: a static obstacle again, and the character is pushed out of it.
    crate->transform()->SetParent(nullptr, true);
    EXPECT_EQ(crate->attachedRigidbody(), nullptr);
    // With no velocity of its own, the character can only be moved by being pushed out of the
    // crate. The crate's near face is at 1.3 - 0.25 = 1.05, and one radius before that is 0.55.
    driver->velocity = {0, 0, 0};
    h->Step();
    EXPECT_NEAR(Where().x, 1.3f - 0.25f - 0.5f, 1e-3f);
}

// The world keeps each collider's body between steps and finds it by walking up the parents with a
// quick test per parent; with more bodies than that test has room for, some parents pass it without
// holding a body. After every kind of change, every collider's body must still be the one a plain
// search up its parents finds.
TEST_F(Bodies, EveryCollidersBodyMatchesAPlainSearchAfterEachChange) {
    Boot();
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    for (int i = 0; i < 80; ++i) { // more bodies than bits in the quick test
        // Bodies stand 3 units apart with colliders of radius 0.25, so they do not touch and
        // contacts play no part in the test.
        GameObject* go = Object("Body" + std::to_string(i), {float(i) * 3.f, 0, 0});
        auto* body = go->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        bodies.push_back(body);
        auto* c = go->AddComponent<SphereCollider>();
        c->SetRadius(0.25f);
        colliders.push_back(c);
    }
    // A crate and a chain of plain objects with a collider at the bottom.
    colliders.push_back(Box("Crate", {0, 5, 0}, {0.5f, 0.5f, 0.5f}));
    GameObject* top = Object("Top", {0, 10, 0});
    GameObject* mid = Object("Mid", {0, 10, 0});
    mid->transform()->SetParent(top->transform(), true);
    colliders.push_back(Box("Bottom", {0, 10, 0}, {0.5f, 0.5f, 0.5f}));
    colliders.back()->transform()->SetParent(mid->transform(), true);
    // Indices 0 to 79 are the bodies' own spheres, so the crate, added right after them, is number
    // 80.
    Transform* crate = colliders[80]->transform();

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The changes run in order and build on each other: each case starts from the hierarchy the
    // one before left. Inserting or moving a case changes what the later ones test. The lambdas
    // capture by reference and index the vector when they run, so they also cope with the body
    // added along the way.
    const Case cases[] = {
        {"nothing changed", [] {}},
        {"a crate picked up by a body", [&] { crate->SetParent(bodies[7]->transform(), true); }},
        {"the crate handed on to a body under another body",
         [&] {
             // The crate now has two bodies above it, and the nearer one, number 12, must win.
             // Disabling that body in the next case makes the search go on up to number 40.
             bodies[12]->transform()->SetParent(bodies[40]->transform(), true);
             crate->SetParent(bodies[12]->transform(), true);
         }},
        {"the inner body disabled: the crate moves with the outer one",
         [&] { bodies[12]->SetEnabled(false); }},
        {"the inner body enabled again", [&] { bodies[12]->SetEnabled(true); }},
        {"a chain without a body put under a body",
         [&] { top->transform()->SetParent(bodies[79]->transform(), true); }},
        {"that body's object deactivated and activated",
         [&] {
             bodies[79]->gameObject()->SetActive(false);
             bodies[79]->gameObject()->SetActive(true);
         }},
        {"a body added to the middle of the chain",
         [&] { bodies.push_back(mid->AddComponent<Rigidbody>()); }},
        {"the first body disabled (the last one takes its place in the list)",
         [&] { bodies[0]->SetEnabled(false); }},
        {"everything put down",
         [&] {
             crate->SetParent(nullptr, true);
             top->transform()->SetParent(nullptr, true);
             bodies[12]->transform()->SetParent(nullptr, true);
         }},
        {"every body disabled",
         [&] {
             // Includes the body that was added to the middle of the chain, since that case put it
             // in the same list. No collider may find a body after this.
             for (auto* b : bodies)
                 b->SetEnabled(false);
         }},
    };
    for (const Case& c : cases) {
        c.change();
        // The first round asks straight after the change, when an answer kept from the last step
        // may be stale. The second asks again once a step has run.
        for (int round = 0; round < 2; ++round) { // before the next step, and after it
            for (const Collider* col : colliders)
                EXPECT_EQ(col->attachedRigidbody(), PhysicsWorld::FindBody(col))
                    << c.what << ": " << col->Name() << (round ? " after a step" : "");
            h->Step();
        }
    }
}

// After a reparenting anywhere, the world builds its lists of the colliders that move with a body
// again, and looks up only the colliders whose transforms (or parents) changed since the last build.
// After each kind of change, the lists must be what a plain search over every collider gives, in the
// world's order of colliders.
TEST_F(Bodies, CollidersWithBodiesAreListedAsAPlainSearchFindsThemAfterEachChange) {
    Boot();
    GameObject* character = Character({0, 0, 0});
    Rigidbody* characterBody = rb;
    BoxCollider* crate = Box("Crate", {2, 1, 0}, {0.5f, 0.5f, 0.5f});
    Box("Wall", {6, 1, 0}, {1, 2, 4});
    // A chain of three objects, colliders on the middle and the bottom only.
    GameObject* top = Object("Top", {0, 4, 4});
    BoxCollider* mid = Box("Mid", {0, 4, 4}, {0.5f, 0.5f, 0.5f});
    mid->transform()->SetParent(top->transform(), true);
    SphereCollider* bottom = Sphere("Bottom", {0, 3, 4}, 0.25f);
    bottom->transform()->SetParent(mid->transform(), true);
    GameObject* holder = Object("Holder", {-4, 0, 0});
    Transform* spareA = Object("SpareA", {9, 9, 9})->transform();
    Transform* spareB = Object("SpareB", {9, 9, 9})->transform();
    Transform* t = crate->transform();

    // Joining the names in list order makes one comparison check both the members and their order,
    // and a failure prints readable names instead of pointers.
    auto names = [](const std::vector<Collider*>& list) {
        std::string out;
        for (const Collider* c : list)
            out += c->Name() + " ";
        return out;
    };
    auto expectLists = [&](const std::string& what) {
        // A reparenting of an object without colliders makes the next sync build the lists again.
        spareA->SetParent(spareA->Parent() ? nullptr : spareB, true);
        World().SyncTransforms();
        std::vector<Collider*> moving;
        std::vector<Rigidbody*> bodies;
        // The expected list is built by walking all colliders in the world's order and searching
        // up from each one, without using the lists under test. Bodies are gathered once each, so
        // that every body found to own a collider is compared below.
        for (Collider* c : World().Colliders())
            if (Rigidbody* found = PhysicsWorld::FindBody(c)) {
                moving.push_back(c);
                if (std::find(bodies.begin(), bodies.end(), found) == bodies.end()) bodies.push_back(found);
            }
        EXPECT_EQ(names(World().CollidersWithBodies()), names(moving)) << what;
        for (Rigidbody* body : bodies) {
            std::vector<Collider*> own;
            for (Collider* c : World().Colliders())
                if (PhysicsWorld::FindBody(c) == body) own.push_back(c);
            EXPECT_EQ(names(PhysicsWorld::CollidersOf(*body)), names(own)) << what << ", body " << body->Name();
        }
        for (const Collider* c : World().Colliders())
            EXPECT_EQ(c->attachedRigidbody(), PhysicsWorld::FindBody(c)) << what << ": " << c->Name();
    };

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // As in the test above, the cases are cumulative and their order matters. The driver's
    // velocity is never set, so the character does not walk off by itself between them.
    const Case cases[] = {
        {"nothing changed", [] {}},
        {"a crate picked up", [&] { t->SetParent(character->transform(), true); }},
        {"a chain whose colliders were not touched put under the character",
         [&] { top->transform()->SetParent(character->transform(), true); }},
        {"the bottom moved, then the chain put down before anything read where it is",
         [&] {
             bottom->transform()->SetLocalPosition({0, -2, 0});
             top->transform()->SetParent(nullptr, true);
         }},
        {"the middle moved and its child read by someone else, then the chain picked up again",
         [&] {
             mid->transform()->SetLocalPosition({0, 0.5f, 0});
             (void)bottom->transform()->Position();
             top->transform()->SetParent(character->transform(), true);
         }},
        {"the middle handed on to the crate, under the same body",
         [&] { mid->transform()->SetParent(t, true); }},
        {"the character put under a plain object", [&] { character->transform()->SetParent(holder->transform()); }},
        {"a body with a collider of its own on that object",
         [&] {
             // The character's own body is nearer to its colliders, so only the new box belongs to
             // the holder's body at first. Disabling the character's body in the next case hands
             // its colliders over.
             holder->AddComponent<BoxCollider>();
             holder->AddComponent<Rigidbody>()->SetUseGravity(false);
         }},
        {"the character's own body disabled: its colliders move with the holder's",
         [&] { characterBody->SetEnabled(false); }},
        {"and enabled again", [&] { characterBody->SetEnabled(true); }},
        {"the crate's collider disabled, the crate put down, the collider enabled",
         [&] {
             crate->SetEnabled(false);
             t->SetParent(nullptr, true);
             crate->SetEnabled(true);
         }},
        {"the crate's collider disabled after it was found to move with the character",
         [&] {
             t->SetParent(character->transform(), true);
             EXPECT_EQ(crate->attachedRigidbody(), characterBody);
             crate->SetEnabled(false);
         }},
        {"the crate put down while its collider is out, and the lists built without it",
         [&] { t->SetParent(nullptr, true); }},
        {"its collider enabled after a reparenting elsewhere was seen but before the next sync",
         [&] {
             // The spare object has no parent at this point and goes under the holder. Asking for
             // a body right after it lets the world notice that change while the crate's collider
             // is still out, so the collider comes back with an answer that may be older than its
             // own reparenting.
             spareB->SetParent(spareB->Parent() ? nullptr : holder->transform(), true);
             (void)bottom->attachedRigidbody();
             crate->SetEnabled(true);
         }},
        {"reparented without keeping the world placement", [&] { t->SetParent(character->transform(), false); }},
        {"put down at a given place", [&] { t->SetParentAndPosition(nullptr, {3, 1, 3}); }},
        {"the crate's object deactivated, picked up and activated",
         [&] {
             crate->gameObject()->SetActive(false);
             t->SetParent(character->transform(), true);
             crate->gameObject()->SetActive(true);
         }},
        {"the middle made a root while the crate above it moves",
         [&] {
             // The middle object has been a child of the crate since it was handed on. Both
             // changes fall between two syncs, and the middle must end up without a body while the
             // crate keeps the character's.
             t->SetLocalPosition({0, 2, 0});
             mid->transform()->SetParent(nullptr, true);
         }},
        {"the middle collider destroyed", [&] { Object::Destroy(mid->gameObject()); }},
        {"every body disabled",
         [&] {
             characterBody->SetEnabled(false);
             holder->GetComponent<Rigidbody>()->SetEnabled(false);
         }},
    };
    for (const Case& c : cases) {
        // The lists are checked twice per case: right after the change, and again after a step has
        // run its own sync.
        c.change();
        expectLists(c.what);
        h->Step();
        expectLists(std::string(c.what) + ", after a step");
    }
}

TEST_F(Bodies, LayersTheProjectKeepsApartDoNotMeet) {
    // Layers can be paired by name or by number, and a layer may be paired with itself, as 9 is
    // here. The names are given in one order and queried in the other, so the setting has to be
    // symmetric.
    Boot(R"("layers": {"Item": 8, "Player": 9}, "ignoreLayerCollisions": [["Player", "Item"], [9, 9]])");
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 9));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 9));
    // The item spans x 1.75 to 2.25 and reaches up to y 0.5, right in the character's way. If the
    // layers still met, the character would be held at 1.25.
    Box("Item", {2, 0.25f, 0}, {0.5f, 0.5f, 0.5f})->gameObject()->SetLayer(8);
    Box("Wall", {4, 1.5f, 0}, {1, 3, 20});
    Character({0, 0, 0})->SetLayer(9);
    driver->velocity = {5, 0, 0};
    h->Step(30);
    EXPECT_NEAR(Where().x, 3.f, 1e-3f) << "walks through the item, stops at the wall";
}

TEST_F(Bodies, MovePositionIsStoppedByWalls) {
    Boot();
    Box("Wall", {3, 1.5f, 0}, {1, 3, 20});
    Character({0, 0, 0});
    rb->MovePosition({5, 0, 0});
    // The target at x 5 lies beyond the wall, yet the move ends at its near face less the radius,
    // 2.5 - 0.5 = 2. A move is stopped on its way like a velocity, not carried out as a teleport.
    h->Step();
    EXPECT_NEAR(Where().x, 2.f, 1e-3f);
}

TEST_F(PhysicsFixture, BodiesAndCollidersFromContent) {
    dir.Write("Templates/Character.json", R"({"name": "Character", "layer": 9, "components": [
        {"type": "Rigidbody", "mass": 2, "drag": 0.5, "useGravity": true,
         "constraints": ["FreezePositionY", "FreezeRotationX", "FreezeRotationZ"]},
        {"type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.4, "height": 1.8, "direction": 1},
        {"type": "SphereCollider", "isTrigger": true, "radius": 2},
        {"type": "BoxCollider", "enabled": false, "size": [1, 2, 3]},
        {"type": "MaskHolder", "mask": ["Item", "Wall"], "single": "Item", "bits": 4294967295}]})");
    Boot(R"("layers": {"Item": 8, "Wall": 9})");
    EXPECT_EQ(Application::ProductName(), "Physics Test") << "the project file with layers still reads";
    auto t = Template::Load("Templates/Character");
    ASSERT_TRUE(t);
    GameObject* go = Instantiate(*t, Vector3(0, 0, 0), IdentityRotation());
    ASSERT_NE(go, nullptr);
    auto* body = go->GetComponent<Rigidbody>();
    EXPECT_EQ(body->Mass(), 2.f);
    EXPECT_EQ(body->Drag(), 0.5f);
    EXPECT_TRUE(body->UseGravity());
    EXPECT_EQ(body->Constraints(), RigidbodyConstraints::FreezePositionY |
                                       RigidbodyConstraints::FreezeRotationX |
                                       RigidbodyConstraints::FreezeRotationZ);
    auto* capsule = go->GetComponent<CapsuleCollider>();
    EXPECT_EQ(capsule->Radius(), 0.4f);
    EXPECT_EQ(capsule->Height(), 1.8f);
    EXPECT_EQ(capsule->attachedRigidbody(), body);
    EXPECT_TRUE(go->GetComponent<SphereCollider>()->IsTrigger());
    // The capsule and the trigger sphere make two: a trigger counts as a collider in the world
    // although it does not block.
    EXPECT_EQ(World().ColliderCount(), 2u) << "the disabled box is not in the world";
    auto* masks = go->GetComponent<MaskHolder>();
    // Two names combine into one mask, 256 + 512 = 768, and a lone string gives a mask with a
    // single bit. The number 4294967295 is taken as 32 raw bits, so as a signed int it equals ~0.
    EXPECT_EQ(masks->mask.value, (1 << 8) | (1 << 9));
    EXPECT_EQ(masks->single.value, 1 << 8);
    EXPECT_EQ(masks->bits.value, ~0);
    EXPECT_TRUE(masks->mask.Contains(9));
    EXPECT_FALSE(masks->mask.Contains(0));
}

// Each component below has one thing wrong with it. The template still loads; the error comes out
// when it is instantiated, which must return null and name both the file and the text given in the
// case.
TEST_F(PhysicsFixture, BadContentIsReportedWithFileAndField) {
    struct Case {
        std::string component, expect;
    };
    const Case cases[] = {
        {R"({"type": "SphereCollider", "radius": -1})", "radius"},
        {R"({"type": "BoxCollider", "size": [1, -2, 1]})", "size"},
        {R"({"type": "CapsuleCollider", "direction": 3})", "direction"},
        {R"({"type": "Rigidbody", "mass": 0})", "mass"},
        {R"({"type": "Rigidbody", "constraints": ["FreezeUp"]})", "FreezeUp"},
        {R"({"type": "Rigidbody", "constraints": 1})", "constraints"},
        {R"({"type": "MaskHolder", "mask": ["Item", "Nope"]})", "no layer is named \"Nope\""},
        {R"({"type": "MaskHolder", "mask": true})", "mask"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        dir.Write("Templates/Bad" + std::to_string(i) + ".json",
                  R"({"name": "Bad", "components": [)" + cases[i].component + "]}");
    // In the list form a name's position is its layer number, so Item is layer 8. It has to exist
    // here, so that the mask case fails on Nope alone.
    Boot(R"("layers": ["Default", "", "", "", "", "", "", "", "Item"])");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].component);
        // A fresh capture for each case, so that an error logged by an earlier one cannot satisfy
        // the checks.
        LogCapture log;
        auto t = Template::Load("Templates/Bad" + std::to_string(i));
        ASSERT_TRUE(t);
        EXPECT_EQ(Instantiate(*t), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Bad" + std::to_string(i))) << log.Text();
        EXPECT_TRUE(log.Contains(LogLevel::Error, cases[i].expect)) << log.Text();
    }
    // A failed instantiation must not leave colliders behind, even though the objects were partly
    // described by valid content.
    EXPECT_EQ(World().ColliderCount(), 0u);
}

TEST_F(PhysicsFixture, BadLayerNamesInTheProjectAreReported) {
    // Has to exist before Boot(), because the project's layers are read and reported during it.
    LogCapture log;
    Boot(R"("layers": {"Item": 8, "Floor": 40, "Wall": "nine"})");
    EXPECT_EQ(LayerMask::NameToLayer("Item"), 8);
    // A bad entry is dropped by itself: 40 is outside the 32 bits of a mask and "nine" is not a
    // number, but Item is still defined. A name without a layer gives -1.
    EXPECT_EQ(LayerMask::NameToLayer("Floor"), -1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "layers.Floor")) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "layers.Wall")) << log.Text();
    // The first run is ended before the second Boot(), and the log is cleared so that the count at
    // the end covers the second project alone.
    h.reset();

    log.Clear();
    Boot(R"("layers": ["Default", "Item", "Item"], "ignoreLayerCollisions": [["Item", "Nope"], [1], "x"])");
    // When a name appears twice the first layer keeps it, so the answer is 1 and not 2.
    EXPECT_EQ(LayerMask::NameToLayer("Item"), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "already used by layer 1")) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ignoreLayerCollisions[0][1]: no layer is named \"Nope\""))
        << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ignoreLayerCollisions[1]")) << log.Text();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ignoreLayerCollisions[2]")) << log.Text();
    // One error for each mistake: the repeated name, the unknown name in the first pair, the pair
    // with one entry, and the entry that is no pair at all. An exact count also catches a mistake
    // being reported twice.
    EXPECT_EQ(log.Count(LogLevel::Error), 4) << "the project file itself still reads: " << log.Text();
}

} // namespace
