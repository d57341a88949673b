// While a full-screen ad is on screen the game's own sound goes quiet, as ad
// networks expect: the listener's master volume drops to zero and comes back after.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "game/Services/AdService.h"

namespace {
void SetVolumeForAd(bool muted) {
    engine::AudioListener::SetVolume(muted ? 0.f : 1.f);
}
// Every engine start connects it again; the channel keeps one subscription.
void ConnectAdMuteToAudio() {
    Kaldor::Services::AdSoundMute::OnMutedChanged().RemoveListener(&SetVolumeForAd);
    Kaldor::Services::AdSoundMute::OnMutedChanged().AddListener(&SetVolumeForAd);
}
} // namespace

CF_STARTUP_HOOK("AdSoundOutput", 5, &ConnectAdMuteToAudio);
