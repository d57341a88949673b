#pragma once
// Scenes and the build list. content/Project.json names the product and the
// scenes of the build in order (index 0 is the start scene):
//   { "productName": "Carry Factory", "scenes": ["Scenes/Start", "Scenes/Game"] }
// A scene file is { "objects": [ object entries as in templates ] }.
//
// LoadScene switches at the end of the current frame. LoadSceneAsync reads the
// scene over the following frames; its progress stops at 0.9 while scene
// activation is held, and the switch happens at the end of the frame in which
// activation is allowed. In both cases the old scene's objects are destroyed
// (except those kept alive), the new ones are created and enabled, the
// scene-loaded listeners run, and Start comes at the next frame.
#include "engine/core/EngineSystem.h"
#include "engine/core/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AsyncOperation {
public:
    float Progress() const { return _progress; }
    bool IsDone() const { return _done; }
    bool AllowSceneActivation() const { return _allowActivation; }
    void SetAllowSceneActivation(bool allow) { _allowActivation = allow; }
    /// Called once when the operation completes (at once if it already has).
    void OnCompleted(std::function<void(AsyncOperation&)> f);

private:
    friend class SceneManagerSystem;
    friend class SceneManager;
    float _progress = 0.f;
    bool _done = false;
    bool _allowActivation = true;
    int _buildIndex = -1;
    int _framesLoading = 0;
    std::vector<std::function<void(AsyncOperation&)>> _completed;
};

enum class LoadSceneMode { Single };

class SceneManager {
public:
    static void LoadScene(int buildIndex);
    static void LoadScene(std::string_view name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static Scene* GetActiveScene();
    static int SceneCountInBuildSettings();
    /// Build index of a scene name, -1 when it is not in the build list.
    static int BuildIndexOf(std::string_view name);

    /// Scene-loaded listeners; the returned id removes one.
    static int AddSceneLoaded(std::function<void(Scene&, LoadSceneMode)> f);
    static void RemoveSceneLoaded(int id);

    /// Loads at once (boot and tools). Returns false if the scene has errors.
    static bool LoadSceneNow(int buildIndex);
};

} // namespace engine
