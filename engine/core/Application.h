#pragma once
// Facts about the running application and the screen.
#include "engine/math/Types.h"

#include <string>

namespace engine {

enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };
enum class RuntimePlatform { Headless, Desktop, WebGL };

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct ApplicationState {
    std::string productName = "Carry Factory";
    std::string version = "0.1.0";
    std::string persistentDataPath;
    RuntimePlatform platform = RuntimePlatform::Headless;
    NetworkReachability reachability = NetworkReachability::ViaLocalAreaNetwork;
    int targetFrameRate = 60;
    bool isFocused = true;
    bool isPaused = false;
    bool quitRequested = false;
    // Screen, in pixels; origin at the bottom left.
    int screenWidth = 1080;
    int screenHeight = 1920;
    float dpi = 440.f;
    Rect safeArea{0, 0, 1080, 1920};
};

class Application {
public:
    static const std::string& ProductName();
    static const std::string& Version();
    static const std::string& PersistentDataPath();
    static RuntimePlatform Platform();
    static NetworkReachability InternetReachability();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool IsFocused();
    static bool IsPaused();
    /// Asks the host (window or runner) to end the run; quit notifications follow.
    static void Quit();
};

class Screen {
public:
    static int Width();
    static int Height();
    /// Dots per inch; 0 when the platform cannot tell.
    static float Dpi();
    static Rect SafeArea();
};

} // namespace engine
