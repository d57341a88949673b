#include "game/Services/AdService.h"

#include "engine/content/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/Framework/ProcessState.h"
#include "game/Services/GameAdService.h"

namespace Kaldor::Services {

namespace {

/// Owns the engine's ad service and ticks it after the frame's Update calls.
class AdServiceSystem final : public engine::EngineSystem {
public:
    explicit AdServiceSystem(engine::Engine& e) : owner(&e) {}
    ~AdServiceSystem() override;
    void OnUpdate(float) override {
        if (service) service->Tick(engine::Time::UnscaledDeltaTime());
    }
    void OnShutdown() override { Set(nullptr); }
    void Set(std::shared_ptr<IAdService> s) {
        service = std::move(s);
        game = dynamic_cast<GameAdService*>(service.get());
    }

    const engine::Engine* owner;
    std::shared_ptr<IAdService> service;
    /// The service as our own, null when it is another (a test's).
    GameAdService* game = nullptr;
};
CF_REGISTER_SYSTEM(AdServiceSystem, 350);

// The system last found, so that the several asks a frame skip the engine's search of its
// systems. It is forgotten when that system goes, so while it is set its engine is alive and
// telling engines apart by address is sound.
AdServiceSystem* s_found = nullptr;

AdServiceSystem::~AdServiceSystem() {
    if (s_found == this) s_found = nullptr;
}

AdServiceSystem& System() {
    const engine::Engine& current = engine::Engine::Get();
    if (!s_found || s_found->owner != &current) s_found = current.GetSystem<AdServiceSystem>();
    return *s_found;
}

void ForgetFoundSystem() {
    s_found = nullptr;
}
[[maybe_unused]] const bool foundRegistered = ProcessState::Register("AdServices", &ForgetFoundSystem);

/// The engine's service, our own created on first use.
AdServiceSystem& Created() {
    auto& system = System();
    if (!system.service) {
        std::string error;
        auto asset = engine::Resources::LoadAsset(GameAdService::SettingsPath, &error,
                                                  [] { return std::make_unique<AdServiceSettings>(); });
        auto settings = std::dynamic_pointer_cast<AdServiceSettings>(asset);
        if (!settings) {
            engine::Log::Error("Ad service settings unusable, the built-in ones apply: " +
                               (error.empty() ? "\"" + std::string(GameAdService::SettingsPath) +
                                                    "\" is no AdServiceSettings"
                                              : error));
            settings = std::make_shared<AdServiceSettings>();
        }
        system.Set(std::make_shared<GameAdService>(*settings));
    }
    return system;
}

struct MuteState {
    bool muted = false;
};
MuteState& Mute() {
    static MuteState state;
    return state;
}

} // namespace

std::shared_ptr<IAdService> AdServices::CurrentShared() {
    return Created().service;
}

IAdService& AdServices::Current() {
    return *Created().service;
}

GameAdService* AdServices::Game() {
    return Created().game;
}

void AdServices::Use(std::shared_ptr<IAdService> service) {
    System().Set(std::move(service));
}

bool AdSoundMute::IsMuted() {
    return Mute().muted;
}

void AdSoundMute::SetMuted(bool muted) {
    auto& m = Mute();
    if (m.muted == muted) return;
    m.muted = muted;
    _onMutedChanged.Invoke(muted);
}

namespace {
void ResetMute() {
    Mute() = MuteState{};
}
[[maybe_unused]] const bool stateRegistered = ProcessState::Register("AdSoundMute", &ResetMute);
} // namespace

} // namespace Kaldor::Services
