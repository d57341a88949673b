#pragma once
#include <string_view>

/// Creates the framework's base object ("Base", with the managers on it) before
/// the first scene loads, and keeps it alive across scene loads.
class BaseInitializer {
public:
    static constexpr std::string_view BasePath = "KaldorBase/Initializer/Base";
    /// Run once per application run by the engine's start-up hook.
    static void Execute();
};

/// Names the framework's resource layout (documentation for content authors;
/// nothing reads it at run time).
class ResourcesFoldersInitializer {
public:
    static constexpr std::string_view BasePath = "Assets/Resources/KaldorBase/";
    static constexpr std::string_view FolderPaths[] = {"Audio/Music", "Audio/SFX", "DebugColoring",
                                                       "Initializer", "Pooling",   "Vibration"};
};
