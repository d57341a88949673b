#pragma once
// Window coordinates to engine screen pixels, and small touch identifiers.
// Shared by the desktop and browser hosts, and kept free of SDL and the browser
// so the rules can be read (and checked) on their own.
#include "engine/math/Types.h"

#include <cstdint>
#include <vector>

namespace engine::pointers {

/// A window position (origin top-left, window units) in screen pixels (origin
/// bottom-left) of a drawable of `screen` pixels. High-density displays have
/// more drawable pixels than window units.
inline Vector2 WindowToScreen(Vector2 windowPos, Vector2 windowSize, Vector2 screenSize) {
    const float sx = windowSize.x > 0.f ? screenSize.x / windowSize.x : 1.f;
    const float sy = windowSize.y > 0.f ? screenSize.y / windowSize.y : 1.f;
    return {windowPos.x * sx, (windowSize.y - windowPos.y) * sy};
}

/// A touch position given as 0..1 of the window (origin top-left) in screen pixels.
inline Vector2 NormalizedToScreen(Vector2 normalized, Vector2 screenSize) {
    return {normalized.x * screenSize.x, (1.f - normalized.y) * screenSize.y};
}

/// Gives each finger on the screen the smallest free id from 0, as touches have
/// on phones: the first finger down is 0, and an id is reused once its finger lifts.
class FingerIds {
public:
    /// The id of a finger that went down (the same id if it is already down).
    int Acquire(std::int64_t finger) {
        if (int id = Find(finger); id >= 0) return id;
        for (std::size_t i = 0; i < _slots.size(); ++i)
            if (!_used[i]) {
                _slots[i] = finger;
                _used[i] = true;
                return static_cast<int>(i);
            }
        _slots.push_back(finger);
        _used.push_back(true);
        return static_cast<int>(_slots.size() - 1);
    }
    /// The id of a finger that is down, -1 when it is not.
    int Find(std::int64_t finger) const {
        for (std::size_t i = 0; i < _slots.size(); ++i)
            if (_used[i] && _slots[i] == finger) return static_cast<int>(i);
        return -1;
    }
    /// Frees the finger's id; returns it (-1 when the finger was not down).
    int Release(std::int64_t finger) {
        const int id = Find(finger);
        if (id >= 0) _used[static_cast<std::size_t>(id)] = false;
        return id;
    }
    /// Ids of the fingers that are down.
    std::vector<int> Active() const {
        std::vector<int> ids;
        for (std::size_t i = 0; i < _slots.size(); ++i)
            if (_used[i]) ids.push_back(static_cast<int>(i));
        return ids;
    }
    void Clear() {
        _slots.clear();
        _used.clear();
    }

private:
    std::vector<std::int64_t> _slots;
    std::vector<bool> _used;
};

} // namespace engine::pointers
