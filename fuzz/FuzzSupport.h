#pragma once
// Shared by the fuzz targets: a quiet log, and a headless engine whose content root is a scratch
// folder that sees the game's content (so what a fuzzed file refers to resolves) and takes the
// fuzzed files.
#include "engine/core/Log.h"
#include "engine/runtime/Headless.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzing {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Log lines are expected by the thousand; nothing reaches the console.
inline void QuietLog() {
    engine::Log::SetConsoleEnabled(false);
}

/// A scratch folder (in memory where the system has one), removed at exit.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "cf-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A content root under the scratch folder: the game's Templates and Resources/KaldorBase linked
/// in, Resources/Fuzz and Templates/Fuzz free for the fuzzed files.
inline std::filesystem::path ContentRoot() {
    namespace fs = std::filesystem;
    const fs::path root = ScratchDir() / "content";
    if (!fs::exists(root)) {
        const fs::path game = engine::DefaultContentRoot();
        fs::create_directories(root / "Resources");
        fs::create_directories(root / "Templates");
        for (const auto& e : fs::directory_iterator(game / "Templates"))
            fs::create_directory_symlink(e.path(), root / "Templates" / e.path().filename());
        fs::create_directory_symlink(game / "Resources" / "KaldorBase", root / "Resources" / "KaldorBase");
        WriteFile(root / "Project.json", R"({"productName": "Carry Factory", "scenes": []})");
    }
    return root;
}

/// One headless engine for the whole run, on ContentRoot(), without the start-up hooks.
inline engine::Headless& Engine() {
    static std::unique_ptr<engine::Headless> headless = [] {
        QuietLog();
        engine::HeadlessOptions o;
        o.contentRoot = ContentRoot();
        o.runStartupHooks = false;
        auto h = std::make_unique<engine::Headless>(o);
        h->Boot();
        return h;
    }();
    return *headless;
}

} // namespace fuzzing
