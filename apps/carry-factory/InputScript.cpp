/*
 * Turns text into pointer events tied to frame numbers. ParseInputScript reads a whole script and
 * MakeDrag generates one drag; both append to the caller's list, so their results can be combined.
 * Only the parser sorts the list.
 */
#include "apps/carry-factory/InputScript.h"

#include <algorithm>
#include <sstream>

namespace carry {

// Events read before a bad line stay in the output, so the caller should drop the list on failure.
bool ParseInputScript(std::string_view text, std::string_view name, std::vector<ScriptedEvent>& out,
                      std::string* error) {
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string action;
        long long frame = 0;
        float x = 0.f, y = 0.f;
        if (!(words >> frame)) {
            // Counting the carriage return as blank lets files with Windows line endings through.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue; // blank
        } else if (words >> action >> x >> y) {
            std::string rest;
            ScriptedEvent e{ScriptedEvent::Action::Move, frame, {x, y}};
            // Positions are fractions of the window: anything outside 0..1 (or not a number)
            // would press off screen.
            bool ok = !(words >> rest) && frame >= 0 && x >= 0.f && x <= 1.f && y >= 0.f && y <= 1.f;
            if (action == "down")
                e.action = ScriptedEvent::Action::Down;
            else if (action == "up")
                e.action = ScriptedEvent::Action::Up;
            else if (action != "move")
                ok = false;
            if (ok) {
                out.push_back(e);
                continue;
            }
        }
        if (error)
            *error = std::string(name) + ":" + std::to_string(number) +
                     ": expected \"<frame> down|move|up <x> <y>\" (frame 0 or more, x and y from 0 to 1), got \"" + line + "\"";
        return false;
    }
    // Stable, so events on the same frame keep their order and a down written before a move stays
    // before it.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    return true;
}

bool MakeDrag(std::string_view spec, long long startFrame, int frames, std::vector<ScriptedEvent>& out,
              std::string* error) {
    std::string s(spec);
    std::replace(s.begin(), s.end(), ',', ' ');
    std::istringstream in(s);
    float v[4];
    std::string rest;
    if (!(in >> v[0] >> v[1] >> v[2] >> v[3]) || (in >> rest)) {
        if (error)
            *error =
                "--drag: expected x1,y1,x2,y2 (fractions of the window), got \"" + std::string(spec) + "\"";
        return false;
    }
    const engine::Vector2 a(v[0], v[1]), b(v[2], v[3]);
    out.push_back({ScriptedEvent::Action::Down, startFrame, a});
    // At least one move is made, so zero frames jumps to the end on the next frame. With start 20
    // and 30 frames, the press is on 20, the halfway point on 35 and the end on 50.
    const int n = std::max(1, frames);
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        out.push_back({ScriptedEvent::Action::Move, startFrame + i, a + (b - a) * t});
    }
    return true;
}

} // namespace carry
