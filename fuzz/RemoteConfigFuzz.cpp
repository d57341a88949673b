// The remote configuration document and its values: every accessor answers (a value or its
// default) whatever the document holds, and ad spacings never fall below their floor.
#include "FuzzSupport.h"
#include "game/Framework/ProcessState.h"
#include "game/Services/RemoteConfigService.h"
#include "game/Services/RemoteManager.h"

#include <cmath>
#include <cstdlib>

using Kaldor::Services::RemoteConfigService;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::QuietLog();
    const std::string doc(fuzzing::Text(data, size));
    ProcessState::Reset("RemoteConfigService");
    RemoteConfigService::SetDocumentSource({[&doc] { return std::optional<std::string>(doc); }, "fuzz"});
    RemoteManager::GetStartMoney();
    RemoteManager::GetRateUsTime();
    RemoteManager::GetOfferShowDuration();
    RemoteManager::GetOfferFirstTime();
    RemoteManager::GetOfferSpawnFrequency();
    RemoteManager::GetBoosterDuration();
    if (!std::isfinite(RemoteManager::GetCollectSpeedRatio())) std::abort();
    if (!std::isfinite(RemoteManager::GetCharacterSpeedRatio())) std::abort();
    RemoteManager::GetInterstitialWithButtons();
    RemoteManager::GetInterstitialFirstTime();
    if (RemoteManager::GetInterstitialNormalFrequency() < RemoteManager::MinInterstitialSpacing) std::abort();
    if (RemoteManager::GetInterstitialRewardedFrequency() < RemoteManager::MinInterstitialSpacing) std::abort();
    RemoteManager::GetResetInterstitialTimer();
    RemoteManager::GetRewardedFirstTime();
    if (RemoteManager::GetRewardedFrequency() < RemoteManager::MinRewardedSpacing) std::abort();
    RemoteManager::GetQuickSellPopUpDuration();
    RemoteManager::GetQuickSellFirstShowTime();
    RemoteManager::GetQuickSellNeededStackCount();
    // The value readers on their own, on the raw text.
    RemoteManager::ParseInt(doc);
    if (auto f = RemoteManager::ParseFloat(doc); f && !std::isfinite(*f)) std::abort();
    ProcessState::Reset("RemoteConfigService");
    return 0;
}
