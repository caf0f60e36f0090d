#pragma once
// The scene list and scene switching. One scene is active at a time: loading another destroys
// the objects of the active scene (OnDisable, OnDestroy) except those kept with
// DontDestroyOnLoad, then wakes the new scene's objects; their Start runs before the next
// frame's updates. The switch happens at the end of a frame (Stage::FrameEnd), after deferred
// destroys.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Routine.h"

namespace engine {

class ScenePlan;
class SceneBuild;

// One row of the scene list.
struct SceneInfo {
    std::string name;            // "MainMenu"
    std::filesystem::path file;  // the scene file
    int buildIndex = -1;         // position in the list; -1 for a file outside it
};

namespace detail {
struct AsyncSceneState {
    std::string scene;
    float progress = 0;  // 0..1
    bool done = false;
    bool succeeded = false;
    std::string error;
};
}  // namespace detail

// The handle of a scene load spread over frames. Awaitable in a routine:
//   AsyncOperation op = LoadSceneAsync("World");
//   co_await op;  // resumes in the first routine pass after the switch (or the failure)
class AsyncOperation {
public:
    AsyncOperation() = default;
    explicit AsyncOperation(std::shared_ptr<const detail::AsyncSceneState> state)
        : state_(std::move(state)) {}

    bool valid() const { return bool(state_); }
    // Share of the load done, 0..1; 1 once the new scene is active.
    float progress() const { return state_ ? state_->progress : 0.0f; }
    // The load ended: the scene switched, or it failed (then error() says why).
    bool isDone() const { return !state_ || state_->done; }
    bool succeeded() const { return state_ && state_->succeeded; }
    const std::string& error() const;
    const std::string& scene() const;

    WaitUntil operator co_await() const {
        auto s = state_;
        return WaitUntil{[s] { return !s || s->done; }};
    }

private:
    std::shared_ptr<const detail::AsyncSceneState> state_;
};

class SceneManager : public Subsystem {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager() override;

    // --- The scene list -------------------------------------------------------------------
    // ContentRoot()/scenes/scenes.json, read on first use unless a list was set.
    const std::vector<SceneInfo>& scenes();
    // Reads a list file: {"scenes": ["Splash", {"name": "World", "file": "World.json"}]}; a
    // plain name stands for <name>.json beside the list. false and a message on a fault (the
    // list is unchanged).
    bool LoadSceneList(const std::filesystem::path& file, std::string& error);
    void SetSceneList(std::vector<SceneInfo> scenes);
    // nullptr when the list has no such scene.
    const SceneInfo* FindScene(std::string_view name);
    const SceneInfo* SceneAt(int buildIndex);

    // --- Switching ------------------------------------------------------------------------
    // Reads and checks the scene now and switches at the end of this frame. false, with the
    // message (also logged), when the name is unknown or the file is bad; the current scene
    // stays. A later request replaces an earlier one not yet carried out.
    bool LoadScene(std::string_view name, std::string* error = nullptr);
    bool LoadScene(int buildIndex, std::string* error = nullptr);
    // A scene file outside the list (tools and tests); the scene is named after the file.
    bool LoadSceneFile(const std::filesystem::path& file, std::string* error = nullptr);
    // Switches at once (start-up, tools, tests): never from inside a component callback.
    bool LoadSceneNow(std::string_view name, std::string* error = nullptr);
    bool LoadSceneFileNow(const std::filesystem::path& file, std::string* error = nullptr);
    // Loads over the following frames, `asyncBudget` units of work per frame (an object made
    // or a component filled), and switches at the end of the frame the load completes in.
    // An unknown name gives an operation that is already done, with the error.
    AsyncOperation LoadSceneAsync(std::string_view name);

    // Work units an asynchronous load does per frame (at least 1).
    int asyncBudget() const { return asyncBudget_; }
    void SetAsyncBudget(int unitsPerFrame) { asyncBudget_ = unitsPerFrame < 1 ? 1 : unitsPerFrame; }

    // The active scene: its name ("" before the first load) and the engine's scene id.
    const std::string& activeSceneName() const { return activeName_; }
    int activeSceneId() const { return engine_.activeScene(); }
    // The scene name of an engine scene id ("" when unknown).
    std::string SceneName(int sceneId) const;
    // A switch is requested or an asynchronous load is under way.
    bool loading() const { return pending_ != nullptr; }
    // How many switches have happened.
    int loadCount() const { return loadCount_; }

private:
    struct Pending;
    bool Request(const SceneInfo& info, bool async, std::shared_ptr<detail::AsyncSceneState> op,
                 std::string* error);
    bool Switch(Pending& p, std::string& error);
    void OnFrameEnd();
    void Cancel(const std::string& why);
    bool Fail(const std::string& message, std::string* error);

    Engine& engine_;
    HookId hook_;
    std::vector<SceneInfo> scenes_;
    bool listLoaded_ = false;
    std::unique_ptr<Pending> pending_;
    std::string activeName_;
    std::vector<std::pair<int, std::string>> names_;  // scene id -> name
    int asyncBudget_ = 64;
    int loadCount_ = 0;
};

// The current engine's scene manager, the way game code calls it.
bool LoadScene(std::string_view name);
bool LoadScene(int buildIndex);
AsyncOperation LoadSceneAsync(std::string_view name);
const std::string& ActiveSceneName();

}  // namespace engine
