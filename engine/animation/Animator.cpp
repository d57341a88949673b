/*
 * Keeps an animator's parameter values and the clock of its current state. Serialize checks the
 * loaded lists and records whether each one is closed. After that, setters go through Writable and
 * typed getters through Readable, which use that record to accept, create or refuse a name, while
 * Play does the same for states. OnEnable and OnDisable enter and remove the component in
 * AnimatorSystem, which calls Advance on each live entry once per update.
 */
#include "engine/animation/Animator.h"

#include "engine/content/Registry.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

const char* ParameterTypeName(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Float:
        return "Float";
    case AnimatorParameterType::Int:
        return "Int";
    case AnimatorParameterType::Bool:
        return "Bool";
    case AnimatorParameterType::Trigger:
        return "Trigger";
    }
    // Reached only by a value outside the enum, for example one made by a cast.
    return "?";
}

/// Advances the state time of every enabled animator once per frame, after Update.
class AnimatorSystem final : public EngineSystem {
public:
    explicit AnimatorSystem(Engine&) {}
    // Null when no engine is current, so callers must check before use; OnEnable and OnDisable
    // then simply skip registration.
    static AnimatorSystem* Current() {
        Engine* e = Engine::Current();
        return e ? e->GetSystem<AnimatorSystem>() : nullptr;
    }
    // Doesn't look for duplicates: an animator added twice would advance twice per frame, so each
    // Add needs its Remove.
    void Add(Animator* a) { _animators.emplace_back(a); }
    void Remove(Animator* a) {
        // Dead handles go in the same pass, so a destroyed animator can't linger here.
        std::erase_if(_animators, [a](const Handle<Animator>& h) { return !h || h.Get() == a; });
    }
    void OnUpdate(float dt) override {
        // Pruning comes before the loop because erasing inside it would invalidate the iterators.
        // Advance touches only the animator's own time, so the list stays unchanged while it is
        // walked.
        std::erase_if(_animators, [](const Handle<Animator>& h) { return !h; });
        for (auto& h : _animators)
            if (Animator* a = h.Get()) a->Advance(dt);
    }
    void OnShutdown() override { _animators.clear(); }

private:
    std::vector<Handle<Animator>> _animators;
};

} // namespace

void Animator::Serialize(Fields& f) {
    f("speed", speed)("parameters", parameters)("states", states)("defaultState", defaultState);
    if (!std::isfinite(speed)) f.Fail(f.Child("speed"), "must be a finite number");
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string at = f.Child("parameters[" + std::to_string(i) + "].name");
        if (parameters[i].name.empty()) f.Fail(at, "a parameter needs a name");
        // Compares only with earlier entries, so the error lands on the repeat: for names A, B, A
        // it is reported at parameters[2].
        for (std::size_t k = 0; k < i; ++k)
            if (parameters[k].name == parameters[i].name)
                f.Fail(at, "a second parameter named \"" + parameters[i].name + "\"");
    }
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string at = f.Child("states[" + std::to_string(i) + "]");
        if (states[i].name.empty()) f.Fail(at + ".name", "a state needs a name");
        if (!std::isfinite(states[i].length) || states[i].length < 0.f)
            f.Fail(at + ".length", "must be 0 or more seconds");
        for (std::size_t k = 0; k < i; ++k)
            if (states[k].name == states[i].name)
                f.Fail(at + ".name", "a second state named \"" + states[i].name + "\"");
    }
    if (!defaultState.empty() && !FindState(defaultState))
        f.Fail(f.Child("defaultState"), "no state named \"" + defaultState + "\"");
    // Taken from the lists as loaded, before any setter or Play can append to them. Entries added
    // at run time therefore never close a list that the content left open.
    _declared = !parameters.empty();
    _statesDeclared = !states.empty();
    for (auto& p : parameters) {
        p.floatValue = p.defaultFloat;
        p.intValue = p.defaultInt;
        // A trigger starts unset even if the content gives it a true defaultBool.
        p.boolValue = p.type == AnimatorParameterType::Trigger ? false : p.defaultBool;
    }
    // A named default wins, then the first state; with no states at all the current state is left
    // as it was.
    const State* start =
        defaultState.empty() ? (states.empty() ? nullptr : &states.front()) : FindState(defaultState);
    if (start) {
        _state = start->name;
        _stateLength = start->length;
        _stateTime = 0.f;
    }
}

void Animator::Awake() {
    // Covers states filled in by code without Serialize; if a state was already entered, it is
    // kept.
    if (_state.empty() && !states.empty()) {
        _state = states.front().name;
        _stateLength = states.front().length;
    }
}

void Animator::OnEnable() {
    if (auto* s = AnimatorSystem::Current()) s->Add(this);
}

void Animator::OnDisable() {
    if (auto* s = AnimatorSystem::Current()) s->Remove(this);
}

void Animator::WarnOnce(std::string_view name, const std::string& message) const {
    // insert reports true only for a new name, which limits the log to one line. Parameters and
    // states share this set, so a name already warned about as one stays quiet as the other.
    if (_warned.insert(std::string(name)).second) Log::Warning("Animator on \"" + Name() + "\": " + message);
}

const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

bool Animator::HasParameter(std::string_view name) const {
    return FindParameter(name) != nullptr;
}

// The pointer leads into the parameters vector, and a later creation may move its storage. Use it
// at once, as the setters do, and don't keep it.
Animator::Parameter* Animator::Writable(std::string_view name, AnimatorParameterType type) {
    if (auto* p = const_cast<Parameter*>(FindParameter(name))) {
        if (p->type == type) return p;
        WarnOnce(name, "parameter \"" + std::string(name) + "\" is a " + ParameterTypeName(p->type) +
                           ", not a " + ParameterTypeName(type) + "; the value is ignored");
        return nullptr;
    }
    if (_declared) {
        WarnOnce(name, "no parameter \"" + std::string(name) + "\"; the value is ignored");
        return nullptr;
    }
    // The new entry starts from zero defaults; the calling setter then writes its value through
    // the returned pointer.
    Parameter p;
    p.name = std::string(name);
    p.type = type;
    parameters.push_back(std::move(p));
    return &parameters.back();
}

// Reading never creates a parameter. With an open list an unknown name gives null without a
// warning, and the getters turn null into 0 or false.
const Animator::Parameter* Animator::Readable(std::string_view name, AnimatorParameterType type) const {
    const Parameter* p = FindParameter(name);
    if (!p) {
        if (_declared) WarnOnce(name, "no parameter \"" + std::string(name) + "\"");
        return nullptr;
    }
    // The exception runs one way: GetBool may read a trigger, but SetBool on a trigger is refused
    // by Writable.
    const bool boolish = type == AnimatorParameterType::Bool && p->type == AnimatorParameterType::Trigger;
    if (p->type != type && !boolish) {
        WarnOnce(name, "parameter \"" + std::string(name) + "\" is a " + ParameterTypeName(p->type) +
                           ", not a " + ParameterTypeName(type));
        return nullptr;
    }
    return p;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (auto* p = Writable(name, AnimatorParameterType::Float)) p->floatValue = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Readable(name, AnimatorParameterType::Float);
    return p ? p->floatValue : 0.f;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (auto* p = Writable(name, AnimatorParameterType::Int)) p->intValue = value;
}
int Animator::GetInteger(std::string_view name) const {
    const Parameter* p = Readable(name, AnimatorParameterType::Int);
    return p ? p->intValue : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (auto* p = Writable(name, AnimatorParameterType::Bool)) p->boolValue = value;
}
bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Readable(name, AnimatorParameterType::Bool);
    return p && p->boolValue;
}
void Animator::SetTrigger(std::string_view name) {
    if (auto* p = Writable(name, AnimatorParameterType::Trigger)) p->boolValue = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (auto* p = Writable(name, AnimatorParameterType::Trigger)) p->boolValue = false;
}
// Searches directly instead of through Readable, so polling for an unknown or differently typed
// name returns false without a warning. Setting a trigger twice before consuming it still yields
// true only once.
bool Animator::ConsumeTrigger(std::string_view name) {
    auto* p = const_cast<Parameter*>(FindParameter(name));
    if (!p || p->type != AnimatorParameterType::Trigger || !p->boolValue) return false;
    p->boolValue = false;
    return true;
}

const Animator::State* Animator::FindState(std::string_view name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    const State* s = FindState(stateName);
    if (!s && _statesDeclared) {
        WarnOnce(stateName, "no state \"" + std::string(stateName) + "\"; Play is ignored");
        return;
    }
    if (!s) {
        // Length 0 marks the clip's duration as unknown, so NormalizedTime stays 0 in this state.
        // The pointer is taken after push_back because growth may move the elements.
        states.push_back(State{std::string(stateName), 0.f, true});
        s = &states.back();
    }
    _state = s->name;
    _stateLength = s->length;
    // With length 0.8, a start of 0.25 gives 0.2 s and 1.5 gives 1.2 s, since values above 1
    // aren't wrapped. Negative, infinite or NaN input starts at 0.
    _stateTime = std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.f) * s->length : 0.f;
}

float Animator::CurrentStateLength() const {
    return _stateLength;
}

float Animator::NormalizedTime() const {
    // The test avoids dividing by zero; 2 s spent in a 0.8 s state gives 2.5.
    return _stateLength > 0.f ? _stateTime / _stateLength : 0.f;
}

void Animator::Advance(float deltaTime) {
    // Time isn't clamped or wrapped here, and the state's loop flag isn't consulted. A negative
    // speed passes loading and runs the time backwards, even below 0.
    if (!_state.empty()) _stateTime += deltaTime * speed;
}

CF_REGISTER_COMPONENT(engine::Animator);
CF_REGISTER_SYSTEM(AnimatorSystem, 500);

} // namespace engine
