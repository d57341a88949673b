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
    explicit AdServiceSystem(engine::Engine&) {}
    void OnUpdate(float) override {
        if (service) service->Tick(engine::Time::UnscaledDeltaTime());
    }
    void OnShutdown() override { service.reset(); }
    std::shared_ptr<IAdService> service;
};
CF_REGISTER_SYSTEM(AdServiceSystem, 350);

AdServiceSystem& System() {
    return *engine::Engine::Get().GetSystem<AdServiceSystem>();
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
        system.service = std::make_shared<GameAdService>(*settings);
    }
    return system.service;
}

IAdService& AdServices::Current() {
    return *CurrentShared();
}

void AdServices::Use(std::shared_ptr<IAdService> service) {
    System().service = std::move(service);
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
