#include "game/Production/MoneyArea.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/Audio/AudioManager.h"
#include "game/Audio/VibrationManager.h"
#include "game/Framework/MyPrefs.h"
#include "game/Money/MoneySystem.h"
#include "game/Pooling/PoolingSystem.h"
#include "game/Production/MoneyObject.h"

#include <algorithm>
#include <limits>

using Wexa::Utilities::MyPrefs;

namespace {
int ToObjectPrice(std::int64_t price) {
    if (price > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (price < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(price);
}
} // namespace

void MoneyArea::Serialize(engine::Fields& f) {
    f("moneyFormation", moneyFormation)("moneySize", moneySize);
}

void MoneyArea::Start() {
    if (!_initialized) Init();
}

void MoneyArea::Init() {
    if (_initialized) return;
    _initialized = true;
    auto* formation = moneyFormation.Get();
    if (!formation) {
        engine::Log::Error("MoneyArea \"" + Name() +
                           "\": no moneyFormation is set; the pile cannot be laid out");
    } else {
        formation->Init(moneySize, PileLimit);
    }

    int count = MyPrefs::GetInt(CountKey, 0);
    if (count < 0) {
        engine::Log::Error("MoneyArea: the stored \"" + std::string(CountKey) + "\" is " +
                           std::to_string(count) + "; the pile starts empty");
        count = 0;
    }
    const std::string text = MyPrefs::GetString(PriceKey, "");
    BigInteger total = 0;
    if (!text.empty()) {
        if (auto parsed = MoneySystem::ParseAmount(text)) {
            total = *parsed;
        } else {
            // Only this area writes the key; keep what was there where it can be found again.
            const std::string backupKey = std::string(PriceKey) + std::string(MoneySystem::UnreadableSuffix);
            if (MyPrefs::GetString(backupKey, "").empty()) MyPrefs::SetString(backupKey, text);
            engine::Log::Error("MoneyArea: the stored \"" + std::string(PriceKey) + "\" is \"" + text +
                               "\", not a decimal amount; it is kept under \"" + backupKey +
                               "\" and the pile is rebuilt with no value");
        }
    }
    std::int64_t price = 0;
    int remainder = 0;
    if (count > 0 && total > 0) {
        const BigInteger limit = std::numeric_limits<std::int64_t>::max();
        const std::int64_t t =
            total > limit ? std::numeric_limits<std::int64_t>::max() : total.convert_to<std::int64_t>();
        price = t / count;
        remainder = static_cast<int>(t % count);
    }
    _totalMoneyPrice = 0;
    // The stored total rarely divides evenly: the first objects carry one more each, so the pile
    // is worth exactly what was stored.
    AddMoney(remainder, price + 1);
    AddMoney(count - remainder, price);
}

void MoneyArea::AddMoney(int count, std::int64_t price) {
    if (!_initialized) Init();
    auto* formation = moneyFormation.Get();
    const int value = ToObjectPrice(price);
    // Summed in 64 bits and added to the big total once: at most 2^31 objects of at most 2^31 each.
    std::int64_t added = 0;
    // Room for a large batch at once (a restored pile), but never an exact fit for a small one: a
    // machine pays out a coin or two at a time, and growing to the exact size each time would copy
    // the whole list at every payout.
    if (count > 0) {
        const std::size_t wanted = _moneyList.size() + static_cast<std::size_t>(std::min(count, PileLimit));
        if (wanted > _moneyList.capacity()) _moneyList.reserve(std::max(wanted, 2 * _moneyList.capacity()));
    }
    for (int i = 0; i < count; ++i) {
        auto* pooled = Kaldor::Pooling::PoolingSystem::GetPoolObject(MoneyObject::PoolTag);
        MoneyObject* money = pooled ? pooled->GetComponent<MoneyObject>() : nullptr;
        if (!money) {
            if (pooled) {
                engine::Log::Error("MoneyArea: the \"MoneyObject\" pool's template has no MoneyObject");
                pooled->Deactivate();
            }
            break;
        }
        const MoneyFormation::Point* point = formation ? formation->GetPoint(money->ItemObj()) : nullptr;
        if (point)
            money->Init(formation->PileHolder(), point->position, value);
        else {
            if (formation) money->transform()->SetPosition(formation->transform()->Position());
            money->Init(nullptr, value);
        }
        _moneyList.emplace_back(money);
        added += value;
    }
    _totalMoneyPrice += added;
    MyPrefs::SetInt(CountKey, static_cast<int>(_moneyList.size()));
    MyPrefs::SetString(PriceKey, _totalMoneyPrice.str());
}

void MoneyArea::SendMoney(engine::Transform* target) {
    BigInteger sum = 0;
    for (auto& handle : _moneyList) {
        MoneyObject* money = handle.Get();
        if (!money) continue;
        sum += money->Price();
        money->SendMoney(target);
    }
    _moneyList.clear();
    // Credit and empty the stored pile in one frame batch: from here on the coins' value lives in
    // the balance only, whatever joins the pile while they fly.
    MoneySystem::EarnMoney(sum);
    _totalMoneyPrice = 0;
    _inFlight += sum;
    MyPrefs::SetInt(CountKey, 0);
    MyPrefs::SetString(PriceKey, _totalMoneyPrice.str());
    if (auto* formation = moneyFormation.Get()) formation->RemoveAll();
    Kaldor::Vibrations::VibrationManager::PlayVibration(MoneyVibrationKey);
    Kaldor::Audio::AudioManager::PlaySFX(MoneySfxKey);
    _onCollected.Invoke(sum);
}

void MoneyArea::UpdateTotalPrice(int price) {
    _inFlight -= price;
    if (_inFlight < 0) _inFlight = 0;
}

void MoneyArea::OnTriggerStay(engine::Collider& other) {
    if (_moneyList.empty() || !other.CompareTag("Player")) return;
    SendMoney(other.transform());
}

std::vector<MoneyObject*> MoneyArea::Objects() const {
    std::vector<MoneyObject*> out;
    for (auto& h : _moneyList)
        if (auto* m = h.Get()) out.push_back(m);
    return out;
}

CF_REGISTER_COMPONENT(MoneyArea);
