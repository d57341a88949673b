/*
 * Reads the build list from Project.json and switches scenes for the static SceneManager calls.
 * LoadScene and LoadSceneAsync only record a request, which OnFrameEnd carries out later, while
 * LoadSceneNow goes straight to Switch. Switch hands the engine a function that builds the objects
 * from the scene's JSON, then calls the scene-loaded listeners. Parsed scene files are kept
 * between loads.
 */
#include "engine/scene/SceneManager.h"

#include "engine/content/Fields.h"
#include "engine/content/Json.h"
#include "engine/content/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace engine {

struct BuildEntry {
    std::string name; // file name without folder ("Game")
    std::string path; // content path ("Scenes/Game")
};

class SceneManagerSystem final : public EngineSystem {
public:
    explicit SceneManagerSystem(Engine& e) : _engine(e) { ReadProject(); }

    // A pending LoadScene goes first, then only the oldest asynchronous load advances, so queued
    // loads run one after another.
    void OnFrameEnd() override {
        if (_pendingSync >= 0) {
            const int index = _pendingSync;
            // Cleared before the switch, so a LoadScene made by a listener during it stays pending
            // for the next frame end.
            _pendingSync = -1;
            Switch(index);
        }
        if (_async.empty()) return;
        // This copy of the shared pointer keeps the operation alive after it leaves the queue
        // below.
        auto op = _async.front();
        if (op->_progress < 0.9f) {
            // Reading happens during these frames; a scene is read within three.
            ++op->_framesLoading;
            // Progress runs 0.3, 0.6, 0.9. The check below sees the new value, so with activation
            // allowed the switch comes at the third frame end.
            op->_progress = std::min(0.9f, 0.3f * static_cast<float>(op->_framesLoading));
        }
        if (op->_progress >= 0.9f && op->_allowActivation) {
            _async.erase(_async.begin());
            Switch(op->_buildIndex);
            op->_progress = 1.f;
            op->_done = true;
            // Moved out before the calls, so the list being walked cannot change. As _done is
            // already set, a callback that calls OnCompleted again has its function run directly.
            auto callbacks = std::move(op->_completed);
            for (auto& c : callbacks) c(*op);
        }
    }

    // Takes the bare name or the full path. When two folders hold a scene of the same name, the
    // bare name finds the earlier one in the build list.
    int IndexOf(std::string_view name) const {
        for (std::size_t i = 0; i < _build.size(); ++i)
            if (_build[i].name == name || _build[i].path == name) return static_cast<int>(i);
        return -1;
    }

    // An index outside the list is refused before the engine is asked to switch. Later errors make
    // the result false, but the listeners still run.
    bool Switch(int index) {
        if (index < 0 || index >= static_cast<int>(_build.size())) {
            Log::Error("Scene index " + std::to_string(index) + " is not in the build list (" +
                       std::to_string(_build.size()) + " scenes)");
            return false;
        }
        const auto& entry = _build[static_cast<std::size_t>(index)];
        const auto file = _engine.ContentRoot() / (entry.path + ".json");
        bool ok = true;
        // The function captures locals by reference, so it may only run within this call.
        _engine.SwitchScene(entry.name, entry.path, index, [&]() {
            try {
                // Holding the shared document here keeps j valid even if the cache entry is
                // replaced meanwhile.
                const std::shared_ptr<const Json> read = ReadScene(file);
                const Json& j = *read;
                ContentContext ctx(file.string());
                Fields f(j, "", ctx, ReferenceScope{{}, true});
                if (!j.is_object()) f.Fail("(top)", "a scene must be a JSON object");
                auto objects = j.find("objects");
                if (objects == j.end() || !objects->is_array()) f.Fail("objects", "a scene needs an \"objects\" array");
                std::string name;
                f("name", name);
                f.CheckUnknown({"objects"});
                for (std::size_t i = 0; i < objects->size(); ++i) {
                    // Remembers where the deferred work stood, so that a failing entry can drop
                    // what it queued itself and leave the work of earlier entries in place.
                    const std::size_t mark = _engine.DeferredMark();
                    try {
                        BuildObjectEntry((*objects)[i], file.string(), "objects[" + std::to_string(i) + "]", ctx,
                                         nullptr);
                    } catch (const ContentError& e) {
                        // One broken entry does not take the rest of the scene with it.
                        Log::Error(e.what());
                        _engine.DiscardDeferredSince(mark);
                        ok = false;
                    }
                }
                try {
                    // Comes after the loop, so that deferred references can reach objects built
                    // later in the list.
                    ctx.ResolveDeferred();
                } catch (const ContentError& e) {
                    Log::Error(e.what());
                    ok = false;
                }
            } catch (const ContentError& e) {
                Log::Error(e.what());
                ok = false;
            }
            return ok;
        });
        // Walks a copy, so a listener may add or remove listeners. One removed during the walk is
        // still called this time.
        auto listeners = _loaded;
        for (auto& [id, f] : listeners) f(*_engine.ActiveScene(), LoadSceneMode::Single);
        return ok;
    }

    void ReadProject() {
        const auto file = _engine.ContentRoot() / "Project.json";
        if (_engine.ContentRoot().empty() || !std::filesystem::exists(file)) return;
        try {
            const Json j = ReadJsonFile(file);
            ContentContext ctx(file.string());
            Fields f(j, "", ctx, ReferenceScope{});
            std::vector<std::string> scenes;
            std::string product = _engine.App().productName;
            std::string version = _engine.App().version;
            int fps = _engine.App().targetFrameRate;
            float fixed = _engine.TimeData().fixedDeltaTime;
            float maxDelta = _engine.TimeData().maximumDeltaTime;
            f("productName", product)("version", version)("scenes", scenes)("targetFrameRate", fps)(
                "fixedDeltaTime", fixed)("maximumDeltaTime", maxDelta);
            f.CheckUnknown({"referenceResolution", "layers", "ignoreLayerCollisions"});
            // Settings are stored only after all fields have been read, so a content error on the
            // way leaves them and the build list untouched.
            _engine.App().productName = product;
            _engine.App().version = version;
            _engine.App().targetFrameRate = fps;
            if (fixed > 0.f) _engine.TimeData().fixedDeltaTime = fixed;
            if (maxDelta > 0.f) _engine.TimeData().maximumDeltaTime = maxDelta;
            for (auto& s : scenes) {
                const auto slash = s.rfind('/');
                _build.push_back({slash == std::string::npos ? s : s.substr(slash + 1), s});
            }
        } catch (const ContentError& e) {
            Log::Error(e.what());
        }
    }

    // A scene file is read and parsed again only when it has changed on disk since the last load:
    // the game scene is loaded at every level and reading it was a part of every load. Its time and
    // size show a change only once the time is clearly older than the read: some file systems keep
    // whole seconds (the web build's, FAT), so a file rewritten within the second it was read, to the
    // same size, keeps both. A file read that young keeps its text and is compared byte for byte.
    std::shared_ptr<const Json> ReadScene(const std::filesystem::path& file) {
        std::error_code error;
        const auto time = std::filesystem::last_write_time(file, error);
        const auto size = error ? 0 : std::filesystem::file_size(file, error);
        if (error) return std::make_shared<const Json>(ReadJsonFile(file)); // reports what is wrong
        auto& kept = _read[file.string()];
        const bool settled = std::filesystem::file_time_type::clock::now() - time > std::chrono::seconds(3);
        // Example: a file written at 0 s and loaded at 1 s is parsed and its text kept. A load at
        // 10 s reads and compares it, keeps the parsed document and drops the text. A load at 20 s
        // returns here without reading.
        if (kept.json && kept.time == time && kept.size == size && !kept.young) return kept.json;
        std::string text;
        if (!ReadText(file, text)) return std::make_shared<const Json>(ReadJsonFile(file));
        if (!kept.json || kept.time != time || kept.size != size || text != kept.text)
            kept.json = std::make_shared<const Json>(ParseJsonText(text, file.string()));
        // Reached only when parsing succeeded. If it throws, the old stamp stays and the next load
        // reads the file again.
        kept.time = time;
        kept.size = size;
        kept.young = !settled;
        kept.text = settled ? std::string() : std::move(text);
        return kept.json;
    }
    // Binary mode keeps the bytes as they are on disk for the comparison.
    static bool ReadText(const std::filesystem::path& file, std::string& text) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    }
    struct ReadFile {
        std::shared_ptr<const Json> json;
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool young = false;
        std::string text; // while young
    };

    Engine& _engine;
    std::map<std::string, ReadFile> _read;
    std::vector<BuildEntry> _build;
    int _pendingSync = -1;
    std::vector<std::shared_ptr<AsyncOperation>> _async;
    std::map<int, std::function<void(Scene&, LoadSceneMode)>> _loaded;
    int _nextListener = 1;
};
CF_REGISTER_SYSTEM(SceneManagerSystem, 800);

namespace {
// The pointer is used unchecked, so the calls below need an engine that already holds this system.
SceneManagerSystem& Sys() { return *Engine::Get().GetSystem<SceneManagerSystem>(); }
} // namespace

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> f) {
    if (_done)
        f(*this);
    else
        _completed.push_back(std::move(f));
}

// A later call in the same frame replaces the earlier one, and a negative index withdraws the
// request.
void SceneManager::LoadScene(int buildIndex) { Sys()._pendingSync = buildIndex; }

void SceneManager::LoadScene(std::string_view name) {
    const int i = Sys().IndexOf(name);
    if (i < 0) {
        Log::Error("Scene '" + std::string(name) + "' is not in the build list");
        return;
    }
    LoadScene(i);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    op->_buildIndex = buildIndex;
    Sys()._async.push_back(op);
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    const int i = Sys().IndexOf(name);
    if (i < 0) Log::Error("Scene '" + std::string(name) + "' is not in the build list");
    // An unknown name still yields an operation, with index -1. Switch refuses that index, yet the
    // operation completes and its callbacks run.
    return LoadSceneAsync(i);
}

Scene* SceneManager::GetActiveScene() { return Engine::Get().ActiveScene(); }
int SceneManager::SceneCountInBuildSettings() { return static_cast<int>(Sys()._build.size()); }
int SceneManager::BuildIndexOf(std::string_view name) { return Sys().IndexOf(name); }

int SceneManager::AddSceneLoaded(std::function<void(Scene&, LoadSceneMode)> f) {
    auto& s = Sys();
    // Ids start at 1 and are not reused. The map is ordered by id, so listeners run in the order
    // they were added.
    const int id = s._nextListener++;
    s._loaded.emplace(id, std::move(f));
    return id;
}

void SceneManager::RemoveSceneLoaded(int id) { Sys()._loaded.erase(id); }

// Leaves a pending LoadScene and queued operations in place; they still run at a later frame end.
bool SceneManager::LoadSceneNow(int buildIndex) { return Sys().Switch(buildIndex); }

} // namespace engine
