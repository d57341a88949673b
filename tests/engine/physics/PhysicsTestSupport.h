/*
 * Boot writes a project file into the fixture's temporary folder and starts an engine on it; the
 * static builders then make an object, place it, add one collider and return that collider for
 * further changes. A test calls Boot before it uses World(), which dereferences the current world
 * and so needs a running engine. TearDown ends the engine while the folder still exists.
 */
#pragma once
// A headless engine on a throw-away content folder, stepped one physics step per
// frame, and helpers that build collider objects in code.
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Headless.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace physics_test {

using namespace engine;

/// Counts and records the trigger messages its object receives.
class TriggerLog : public Component {
public:
    CF_COMPONENT_NAME("TriggerLog")
    int enter = 0, stay = 0, exit = 0;
    std::vector<std::string> events; // "Enter:Other@step"
    // Points at a step counter kept by the test and read at each message, so it must outlive the
    // messages. While it is null, events carry no "@step" part.
    long long* stepClock = nullptr;

    void OnTriggerEnter(Collider& other) override { Note("Enter", other, enter); }
    void OnTriggerStay(Collider& other) override { Note("Stay", other, stay); }
    void OnTriggerExit(Collider& other) override { Note("Exit", other, exit); }

private:
    // The counter comes in by reference, so one routine serves the three messages. An enter by
    // "Crate" at step 3 is recorded as "Enter:Crate@3".
    void Note(const char* what, Collider& other, int& counter) {
        ++counter;
        std::string e = what;
        e += ':';
        e += other.Name();
        if (stepClock) {
            e += '@';
            e += std::to_string(*stepClock);
        }
        events.push_back(std::move(e));
    }
};

struct PhysicsFixture : ::testing::Test {
    testing_support::TempDir dir;
    std::unique_ptr<Headless> h;

    /// Writes Project.json (with optional extra keys) and boots an engine whose every
    /// frame is exactly one physics step of 0.02 s.
    void Boot(const std::string& extraProjectKeys = "", const std::string& scenes = "[]") {
        // The extra keys are spliced in as bare JSON members, without braces. The comma is added
        // only when there are some, since JSON allows no trailing comma.
        dir.Write("Project.json", R"({"productName": "Physics Test", "scenes": )" + scenes +
                                      (extraProjectKeys.empty() ? "" : ", " + extraProjectKeys) + "}");
        HeadlessOptions o;
        o.contentRoot = dir.Path();
        o.frameTime = 0.02f;
        // The new engine is built before the assignment destroys an old one, so a test that boots
        // again resets h first.
        h = std::make_unique<Headless>(o);
        h->Boot();
    }
    // Left empty so that a test can call Boot with its own project keys; a derived fixture may
    // boot here instead.
    void SetUp() override {}
    void TearDown() override { h.reset(); }

    PhysicsWorld& World() { return *PhysicsWorld::Current(); }

    static GameObject* Object(const std::string& name, const Vector3& position) {
        auto* go = new GameObject(name);
        go->transform()->SetPosition(position);
        return go;
    }
    static BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size,
                            bool trigger = false) {
        auto* c = Object(name, position)->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return c;
    }
    static SphereCollider* Sphere(const std::string& name, const Vector3& position, float radius,
                                  bool trigger = false) {
        auto* c = Object(name, position)->AddComponent<SphereCollider>();
        c->SetRadius(radius);
        c->SetIsTrigger(trigger);
        return c;
    }
    // The direction is the long axis: 0 for x, 1 for y, 2 for z. The height includes both caps, so
    // radius 0.5 and height 3 leave 2 units between the cap centres.
    static CapsuleCollider* Capsule(const std::string& name, const Vector3& position, float radius,
                                    float height, int direction = 1, bool trigger = false) {
        auto* c = Object(name, position)->AddComponent<CapsuleCollider>();
        c->SetRadius(radius);
        c->SetHeight(height);
        c->SetDirection(direction);
        c->SetIsTrigger(trigger);
        return c;
    }
};

} // namespace physics_test
