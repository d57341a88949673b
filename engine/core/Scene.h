#pragma once
#include <string>
#include <vector>

namespace engine {

class GameObject;

/// A loaded scene: its root objects in order. The objects kept alive across
/// loads live in a scene of their own ("DontDestroyOnLoad").
class Scene {
public:
    const std::string& Name() const { return _name; }
    /// Position in the build list, -1 for scenes outside it.
    int BuildIndex() const { return _buildIndex; }
    const std::string& Path() const { return _path; }
    bool IsLoaded() const { return _loaded; }
    const std::vector<GameObject*>& RootObjects() const { return _roots; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string _name;
    std::string _path;
    int _buildIndex = -1;
    bool _loaded = false;
    std::vector<GameObject*> _roots;
};

} // namespace engine
