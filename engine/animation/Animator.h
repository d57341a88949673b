#pragma once
// The animation parameters of a character or prop, and the state it is in. It holds no
// curves: game code sets parameters and picks states, and the renderer reads them to
// pose the model. The current state's time advances with scaled game time × speed
// after the frame's Update calls.
//
//   {"type": "Animator", "speed": 1,
//    "parameters": [ {"name": "Velocity", "type": "Float"}, {"name": "Jump", "type": "Trigger"} ],
//    "states": [ {"name": "Idle", "length": 1.2}, {"name": "Run", "length": 0.8} ], "defaultState": "Idle"}
//
// Unknown names. When the content declares parameters, that list is the whole set: a
// name that is not on it (usually a typo) is ignored with one warning per name. An
// animator that declares none creates each parameter, with the setter's type, on its
// first Set. The same rule holds for states and Play. Setting a parameter through the
// wrong type's setter is ignored with one warning per name.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

class Animator final : public Component {
public:
    CF_COMPONENT_NAME("Animator")

    struct Parameter {
        std::string name;
        AnimatorParameterType type = AnimatorParameterType::Float;
        float defaultFloat = 0.f;
        int defaultInt = 0;
        bool defaultBool = false;
        // Current values (one of them is used, by type; triggers use boolValue).
        float floatValue = 0.f;
        int intValue = 0;
        bool boolValue = false;
        void Serialize(Fields& f) {
            f("name", name)("type", type)("defaultFloat",
                                          defaultFloat)("defaultInt", defaultInt)("defaultBool", defaultBool);
        }
    };
    struct State {
        std::string name;
        /// Seconds of the state's clip at speed 1 (0 when unknown).
        float length = 0.f;
        bool loop = true;
        void Serialize(Fields& f) { f("name", name)("length", length)("loop", loop); }
    };

    /// Multiplies the advance of state time.
    float speed = 1.f;
    std::vector<Parameter> parameters;
    std::vector<State> states;
    /// State entered when the animator is created; empty means the first state.
    std::string defaultState;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    /// Also reads whether a trigger is set.
    bool GetBool(std::string_view name) const;
    /// Sets a trigger; it stays set until ResetTrigger or ConsumeTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// Returns whether the trigger was set, and clears it (for whoever acts on triggers).
    bool ConsumeTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const;
    const Parameter* FindParameter(std::string_view name) const;

    /// Enters a state from normalizedTime × its length (the state restarts if it is current).
    void Play(std::string_view stateName, float normalizedTime = 0.f);
    const std::string& CurrentState() const { return _state; }
    /// Seconds spent in the current state (× speed).
    float CurrentStateTime() const { return _stateTime; }
    float CurrentStateLength() const;
    /// CurrentStateTime / length; grows past 1 (loops count whole turns); 0 for length 0.
    float NormalizedTime() const;
    /// Called by the animation system after the frame's Update calls.
    void Advance(float deltaTime);

private:
    /// The parameter to write, created when undeclared; null (after a warning) when refused.
    Parameter* Writable(std::string_view name, AnimatorParameterType type);
    const Parameter* Readable(std::string_view name, AnimatorParameterType type) const;
    void WarnOnce(std::string_view name, const std::string& message) const;
    const State* FindState(std::string_view name) const;

    bool _declared = false;       // the content listed parameters
    bool _statesDeclared = false; // the content listed states
    std::string _state;
    float _stateTime = 0.f;
    float _stateLength = 0.f;
    mutable std::set<std::string, std::less<>> _warned;
};

} // namespace engine

CF_ENUM_NAMES(engine::AnimatorParameterType, {"Float", engine::AnimatorParameterType::Float},
              {"Int", engine::AnimatorParameterType::Int}, {"Bool", engine::AnimatorParameterType::Bool},
              {"Trigger", engine::AnimatorParameterType::Trigger});
