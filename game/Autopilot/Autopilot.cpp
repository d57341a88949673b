#include "game/Autopilot/Autopilot.h"

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/runtime/Headless.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/Input/JoystickInput.h"
#include "game/Production/Player.h"
#include "game/Services/GameAdService.h"
#include "game/Upgrades/InGameOffer.h"
#include "game/Upgrades/OfferManager.h"
#include "game/Upgrades/OfferPopUp.h"
#include "game/Upgrades/PlayerPopUp.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <iterator>

namespace Autoplay {

using Kaldor::Joystick::JoystickInput;

namespace {
// Item piles on the map are brought up to date at least this often (and whenever an item goes).
constexpr float ObstacleRefreshSeconds = 1.f;
// How far the joystick finger keeps from the quick-sell pop-up on the screen.
constexpr float QuickSellMarginPixels = 60.f;

/// The centre of a shown screen element, or nothing while it is hidden or not laid out.
std::optional<Vector2> ScreenCenter(const engine::GameObject* go) {
    if (!go || !go->ActiveInHierarchy()) return std::nullopt;
    const auto* rect = go->GetComponent<engine::RectTransform>();
    if (!rect) return std::nullopt;
    const Vector2 c = rect->ScreenRect().Center();
    if (c.x < 0.f || c.y < 0.f) return std::nullopt;
    return c;
}
} // namespace

PointerSink PointerOf(engine::Headless& headless) {
    engine::Headless* h = &headless;
    return {[h](int id, Vector2 p) { h->TouchDown(id, p); }, [h](int id, Vector2 p) { h->TouchMove(id, p); },
            [h](int id, Vector2 p) { h->TouchUp(id, p); }};
}

PointerSink PointerOf(engine::InputState& input) {
    engine::InputState* in = &input;
    using Kind = engine::RawPointerEvent::Kind;
    return {[in](int id, Vector2 p) {
                in->Push({Kind::Down, id, p});
            },
            [in](int id, Vector2 p) {
                in->Push({Kind::Move, id, p});
            },
            [in](int id, Vector2 p) {
                in->Push({Kind::Up, id, p});
            }};
}

Autopilot::Autopilot(PointerSink pointer) : Autopilot(std::move(pointer), Options{}) {}

Autopilot::Autopilot(PointerSink pointer, Options options)
    : _options(options), _brain(options.brain), _steering(options.steering), _driver(pointer, options.driver),
      _pointer(std::move(pointer)) {
    _driver.SetAnchor(options.anchor);
}

std::optional<Vector2> Autopilot::FindClearAnchor(Vector2 preferred, float radius, AnchorCandidates* kept) {
    const auto* events = engine::EventSystem::Current();
    const auto* joystick = JoystickInput::Instance();
    const auto* area = joystick ? joystick->joystickAreaImage.Get() : nullptr;
    if (!events || !area) return std::nullopt;
    const engine::GameObject* target = area->gameObject();

    const float w = static_cast<float>(engine::Screen::Width());
    const float h = static_cast<float>(engine::Screen::Height());
    // The quick-sell pop-up over the character takes any first press on it, the joystick's too.
    // The camera follows the character in the physics step, before the pop-up tests the press,
    // so the press keeps a margin from where the pop-up is now.
    const auto* player = Player::Instance();
    const auto* quickSell = player ? player->GetComponent<PlayerPopUp>() : nullptr;
    static constexpr float D = 0.70710678f;
    static constexpr Vector2 around[] = {{0, 0}, {1, 0},  {-1, 0}, {0, 1},  {0, -1},
                                         {D, D}, {D, -D}, {-D, D}, {-D, -D}};
    constexpr std::size_t Around = std::size(around);
    // A point is clear when every one of its tests passes, so the order of the tests does not
    // change the answer. The test that failed last is asked first: neighbouring candidates are
    // mostly covered by the same thing, which then costs one hit test instead of several.
    // (The tests that need no hit test, the screen's edges, go before all others.)
    std::size_t failedLast = 0;
    auto passes = [&](Vector2 p, std::size_t k) { return events->Raycast(p + around[k] * radius) == target; };
    auto clear = [&](Vector2 p) {
        if (quickSell && quickSell->IsActive())
            for (const Vector2 d : around)
                if (quickSell->PressTakesButton(p + d * QuickSellMarginPixels)) return false;
        for (const Vector2 d : around) {
            const Vector2 q = p + d * radius;
            if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h) return false;
        }
        if (!passes(p, failedLast)) return false;
        for (std::size_t k = 0; k < Around; ++k)
            if (k != failedLast && !passes(p, k)) {
                failedLast = k;
                return false;
            }
        return true;
    };
    if (clear(preferred)) return preferred;

    AnchorCandidates fresh;
    AnchorCandidates& candidates = kept ? *kept : fresh;
    if (candidates.points.empty() || candidates.width != w || candidates.height != h ||
        candidates.preferred != preferred) {
        candidates.width = w;
        candidates.height = h;
        candidates.preferred = preferred;
        candidates.points.clear();
        for (int i = 1; i < 20; ++i)
            for (int j = 1; j < 20; ++j)
                candidates.points.push_back(
                    {w * static_cast<float>(i) / 20.f, h * static_cast<float>(j) / 20.f});
        std::stable_sort(candidates.points.begin(), candidates.points.end(), [&](Vector2 a, Vector2 b) {
            return glm::distance(a, preferred) < glm::distance(b, preferred);
        });
    }
    for (const Vector2 p : candidates.points)
        if (clear(p)) return p;
    return std::nullopt;
}

int Autopilot::ChooseUpgradeZone(const WorldView& view, UpgradePolicy* policy) {
    if (!policy) return -1;
    int best = -1;
    float bestDistance = 0.f;
    for (std::size_t i = 0; i < view.upgradeZones.size(); ++i) {
        if (!policy->Choose(view.upgradeZones[i].offers, view.money)) continue;
        const float d = glm::distance(view.playerPosition, view.upgradeZones[i].area.center);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

bool Autopilot::BuyUpgrades() {
    if (_tapDown) {
        // Pressed last frame: release over the same point, which clicks the button.
        if (_pointer.up) _pointer.up(_options.tapPointerId, _tapPoint);
        _tapDown = false;
        _tapCooldown = 3; // the purchase and the panel's refresh show in the next frames
        return true;
    }
    if (_intent.task != Task::BuyUpgrade || _upgradeZone < 0) return false;
    const UpgradeZoneView& zone = _view.upgradeZones[static_cast<std::size_t>(_upgradeZone)];
    if (!zone.panelOpen || !zone.area.Contains(_view.playerPosition)) return false;
    if (_tapCooldown > 0) {
        --_tapCooldown;
        return true;
    }
    const auto choice =
        _options.upgradePolicy ? _options.upgradePolicy->Choose(zone.offers, _view.money) : std::nullopt;
    if (!choice || *choice >= zone.buttonPoints.size()) return false;
    const Vector2 point = zone.buttonPoints[*choice];
    if (point.x < 0.f || point.y < 0.f) return true; // not laid out yet
    _tapPoint = point;
    _tapDown = true;
    ++_upgradeTaps;
    if (_pointer.down) _pointer.down(_options.tapPointerId, point);
    return true;
}

void Autopilot::PressAt(Vector2 point) {
    _tapPoint = point;
    _tapDown = true;
    _offerTapDown = true;
    if (_pointer.down) _pointer.down(_options.tapPointerId, point);
}

bool Autopilot::TakeOffers() {
    using Kaldor::Services::GameAdService;
    if (_offerCooldown > 0) --_offerCooldown;
    if (_offerTapDown) {
        // Pressed last frame: release over the same point, which clicks it.
        if (_pointer.up) _pointer.up(_options.tapPointerId, _tapPoint);
        _tapDown = false;
        _offerTapDown = false;
        _offerCooldown = 3; // what the tap opened or closed shows in the next frames
        return true;
    }
    // A full-screen ad: the rewarded one pays only when watched to its end, so wait, then close.
    auto* ads = dynamic_cast<GameAdService*>(&Kaldor::Services::AdServices::Current());
    if (ads && ads->Placement()) {
        if (_tapDown || _offerCooldown > 0 || !ads->Placement()->CountdownDone()) return true;
        const auto* placement = engine::GameObject::Find("GlobalCanvas/Placement/Close");
        const auto* close = placement ? placement->GetComponent<engine::Button>() : nullptr;
        if (close && close->IsInteractable())
            if (const auto at = ScreenCenter(placement)) PressAt(*at);
        return true;
    }
    if (_tapDown) return false; // a tap of the upgrade panel runs
    if (_offerCooldown > 0) return true;

    // The offer's pop-up is open: accept it.
    if (auto* popUp = OfferPopUp::Instance(); popUp && popUp->IsPopUpShowing()) {
        const auto* button = popUp->button.Get();
        if (button && button->IsActiveAndEnabled() && button->IsInteractable())
            if (const auto at = ScreenCenter(button->gameObject())) {
                PressAt(*at);
                ++_offerTaps;
                return true;
            }
    }
    // Quick sell over the character: a press on the pop-up in the world.
    if (auto* player = Player::Instance()) {
        const auto* quick = player->GetComponent<PlayerPopUp>();
        const auto* holder = quick ? quick->holder.Get() : nullptr;
        const auto* camera = engine::Camera::Main();
        if (quick && quick->IsActive() && holder && holder->ActiveInHierarchy() && camera) {
            const engine::Vector3 s = camera->WorldToScreenPoint(holder->transform()->Position());
            if (s.z > 0.f && s.x >= 0.f && s.y >= 0.f && s.x < static_cast<float>(engine::Screen::Width()) &&
                s.y < static_cast<float>(engine::Screen::Height())) {
                // The pop-up answers the first finger on the screen: lift the joystick's first.
                if (_driver.IsPressed()) return true;
                PressAt({s.x, s.y});
                ++_offerTaps;
                return true;
            }
        }
    }
    // A live offer on the floor: walk onto it when nothing more pressing (a level's end) is on.
    if (auto* offers = OfferManager::Instance();
        offers && _intent.task != Task::ExitDoor && _intent.task != Task::Finished) {
        const InGameOffer* nearest = nullptr;
        float best = 0.f;
        for (const InGameOffer* o : offers->LiveOffers()) {
            const engine::Vector3 p = o->transform()->Position();
            const float d = glm::distance(_view.playerPosition, Vector2(p.x, p.z));
            if (!nearest || d < best) {
                nearest = o;
                best = d;
            }
        }
        if (nearest) {
            const engine::Vector3 p = nearest->transform()->Position();
            _intent = Intent{};
            _intent.task = Task::Idle;
            _intent.move = true;
            _intent.target = Vector2(p.x, p.z);
            _intent.arriveRadius = 0.3f;
        }
    }
    return false;
}

void Autopilot::NewLevel() {
    _driver.Release();
    if (_tapDown && _pointer.up) _pointer.up(_options.tapPointerId, _tapPoint);
    _tapDown = false;
    _offerTapDown = false;
    _tapCooldown = 0;
    _offerCooldown = 0;
    _brain.Reset();
    _steering.Reset();
    // An autopilot that buys nothing keeps off the pads that sell on contact.
    _navigator.SetGrid(_probe.BuildNavGrid(!_options.upgradePolicy));
    _itemsAtRefresh = static_cast<std::size_t>(-1);
    _sinceObstacles = ObstacleRefreshSeconds;
}

void Autopilot::RefreshTemporaryObstacles() {
    if (_view.items.size() == _itemsAtRefresh && _sinceObstacles < ObstacleRefreshSeconds) return;
    _navigator.Grid().SetTemporary(_probe.ItemObstacles(_view), _probe.ItemObstacleRadius());
    if (_view.items.size() != _itemsAtRefresh) _navigator.Invalidate();
    _itemsAtRefresh = _view.items.size();
    _sinceObstacles = 0.f;
}

void Autopilot::Tick(float dt) {
    _probe.Observe(_view);
    // A new level object (the next level, or the same one loaded again): a fresh start.
    engine::GameObject* level = _view.levelRunning ? SceneProbe::CurrentLevel() : nullptr;
    if (level != _levelObject.Get()) {
        _levelObject = engine::Handle<engine::GameObject>(level);
        _level = level ? SceneProbe::CurrentLevelNumber() : 0;
        if (level) NewLevel();
    }

    _upgradeZone = ChooseUpgradeZone(_view, _options.upgradePolicy.get());
    _brain.SetUpgradeZone(_upgradeZone);
    _intent = _brain.Decide(_view);
    if (!_view.levelRunning) {
        _driver.Release();
        return;
    }
    _sinceObstacles += dt;
    RefreshTemporaryObstacles();
    if (_options.takeOffers && TakeOffers()) {
        _driver.Apply(Vector2(0.f), _view.joystickHeld); // stand still while tapping
        return;
    }
    if (BuyUpgrades()) {
        _driver.Apply(Vector2(0.f), _view.joystickHeld); // stand still while tapping
        return;
    }

    const Vector2 position = _view.playerPosition;
    const Vector2 waypoint = _navigator.Waypoint(position, _intent, dt);
    Vector2 push = _steering.Push(position, _intent, waypoint, dt);
    if (_steering.JustGotStuck()) _navigator.Invalidate();

    if (glm::length(push) > 0.f && !_driver.IsPressed()) {
        const auto* joystick = JoystickInput::Instance();
        const float radius = joystick ? joystick->MaxRadius() : 0.f;
        const auto anchor = FindClearAnchor(_options.anchor, radius, &_anchorCandidates);
        _anchorBlocked = !anchor;
        if (anchor) {
            _driver.SetAnchor(*anchor);
            _driver.SetRadius(radius);
        } else {
            push = Vector2(0.f); // nowhere to put a finger down this frame
        }
    }
    _driver.Apply(push, _view.joystickHeld);
}

} // namespace Autoplay
