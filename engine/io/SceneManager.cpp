/*
 * Holds at most one pending scene load and carries it out when the FrameEnd hook runs. A request
 * stores the scene, a new scene id and, for a synchronous load, an already checked plan, so a bad
 * file is reported to the caller at once. An asynchronous load is planned and built by the hook
 * instead, within a budget per frame, and reports through a state shared with its handles. Both
 * kinds end in Switch, which finishes the new objects before it unloads the old scene, so a failed
 * build leaves the current scene in place.
 */
#include "engine/io/SceneManager.h"

#include <climits>
#include <set>

#include "engine/core/Log.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/SceneFile.h"
#include "engine/io/detail/FieldJson.h"

namespace engine {

using io_detail::Json;

// A default-made handle has no state, so a static empty string gives the returned reference
// something to refer to.
const std::string& AsyncOperation::error() const {
    static const std::string none;
    return state_ ? state_->error : none;
}

const std::string& AsyncOperation::scene() const {
    static const std::string none;
    return state_ ? state_->scene : none;
}

// A null `op` marks a synchronous load; OnFrameEnd tells the two kinds apart by it. Destroying
// this struct also destroys `build`, which undoes objects not yet activated.
struct SceneManager::Pending {
    SceneInfo info;
    std::shared_ptr<const ScenePlan> plan;  // an asynchronous load plans in its first step
    std::unique_ptr<SceneBuild> build;
    std::shared_ptr<detail::AsyncSceneState> op;  // asynchronous loads only
    int sceneId = 0;
};

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    hook_ = engine_.AddHook(
        Stage::FrameEnd, [this] { OnFrameEnd(); }, 0);
}

SceneManager::~SceneManager() {
    // The hook's lambda captures `this`, so it is removed before the members go. Cancel then marks
    // an unfinished load as done, since handles may outlive the manager.
    engine_.RemoveHook(hook_);
    Cancel("the engine shut down");
}

// --- The scene list --------------------------------------------------------------------------

const std::vector<SceneInfo>& SceneManager::scenes() {
    if (!listLoaded_) {
        // Set before the read, so a missing or broken file is tried and warned about once, not on
        // each call. The list then stays empty until another is set.
        listLoaded_ = true;
        const auto file = ContentRoot() / "scenes" / "scenes.json";
        std::string error;
        if (!LoadSceneList(file, error)) Log::Warning("Scene list: " + error);
    }
    return scenes_;
}

bool SceneManager::LoadSceneList(const std::filesystem::path& file, std::string& error) {
    const std::string where = file.string();
    std::string text, err;
    if (!io_detail::ReadTextFile(where, text, err)) return error = where + ": " + err, false;
    Json doc;
    if (!io_detail::ParseJson(text, doc, err)) return error = where + ": " + err, false;
    auto list = doc.is_object() ? doc.find("scenes") : doc.end();
    if (!doc.is_object() || list == doc.end() || !list->is_array())
        return error = where + ": expected {\"scenes\": [...]}", false;
    // Rows collect in a local vector that replaces scenes_ only after the last one passes, so a
    // fault halfway keeps the old list.
    std::vector<SceneInfo> scenes;
    std::set<std::string, std::less<>> seen;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& e = (*list)[i];
        // Messages count rows from 1 while buildIndex counts from 0: the first row is "scene #1"
        // with index 0.
        const std::string at = where + ": scene #" + std::to_string(i + 1);
        SceneInfo info;
        std::string fileName;
        if (e.is_string()) {
            info.name = e.get<std::string>();
            fileName = info.name + ".json";
        } else if (e.is_object() && e.contains("name") && e["name"].is_string()) {
            info.name = e["name"].get<std::string>();
            fileName = info.name + ".json";
            if (auto f = e.find("file"); f != e.end()) {
                if (!f->is_string()) return error = at + ": \"file\" must be a string", false;
                fileName = f->get<std::string>();
            }
        } else {
            return error = at + ": expected a scene name or {\"name\": ..., \"file\": ...}", false;
        }
        if (!IsSafeContentName(info.name) || !IsSafeContentName(fileName))
            return error = at + ": \"" + info.name + "\" is not a usable scene name or file", false;
        // Names must be unique because FindScene returns the first match. Two names may still
        // share one file.
        if (!seen.insert(info.name).second)
            return error = at + ": \"" + info.name + "\" is listed twice", false;
        info.file = file.parent_path() / fileName;
        info.buildIndex = int(scenes.size());
        scenes.push_back(std::move(info));
    }
    scenes_ = std::move(scenes);
    // Also set here, so that after an explicit load scenes() does not replace this list with the
    // default file.
    listLoaded_ = true;
    return true;
}

void SceneManager::SetSceneList(std::vector<SceneInfo> scenes) {
    // Indices are renumbered from the position in the vector; whatever the caller put in
    // buildIndex is overwritten.
    for (size_t i = 0; i < scenes.size(); ++i)
        scenes[i].buildIndex = int(i);
    scenes_ = std::move(scenes);
    listLoaded_ = true;
}

// May read the default list on first use. The pointer leads into scenes_, so it is good only until
// the list is replaced.
const SceneInfo* SceneManager::FindScene(std::string_view name) {
    for (const SceneInfo& s : scenes())
        if (s.name == name) return &s;
    return nullptr;
}

const SceneInfo* SceneManager::SceneAt(int buildIndex) {
    const auto& list = scenes();
    return buildIndex >= 0 && buildIndex < int(list.size()) ? &list[size_t(buildIndex)] : nullptr;
}

std::string SceneManager::SceneName(int sceneId) const {
    for (auto& [id, name] : names_)
        if (id == sceneId) return name;
    return {};
}

// --- Switching -------------------------------------------------------------------------------

bool SceneManager::Fail(const std::string& message, std::string* error) {
    Log::Error(message);
    if (error) *error = message;
    return false;
}

// Ends the pending load, if there is one. The shared state is marked done with the reason before
// the reset, so a routine awaiting the handle resumes and finds the error.
void SceneManager::Cancel(const std::string& why) {
    if (!pending_) return;
    if (pending_->op && !pending_->op->done) {
        pending_->op->done = true;
        pending_->op->error = why;
    }
    pending_.reset();  // destroys whatever an asynchronous load had made (never active)
}

bool SceneManager::Request(const SceneInfo& info, bool async,
                           std::shared_ptr<detail::AsyncSceneState> op, std::string* error) {
    std::shared_ptr<const ScenePlan> plan;
    // Planning comes before Cancel: if the file is bad, an earlier request stays pending. An
    // asynchronous request skips this, so it cannot fail here and its faults show up later in the
    // handle.
    if (!async) {
        std::string err;
        plan = PlanSceneFile(info.file, err);
        if (!plan) return Fail("LoadScene " + info.name + ": " + err, error);
    }
    Cancel("replaced by a later load of " + info.name);
    pending_ = std::make_unique<Pending>();
    pending_->info = info;
    pending_->plan = std::move(plan);
    pending_->op = std::move(op);
    pending_->sceneId = engine_.NewSceneId();
    return true;
}

bool SceneManager::LoadScene(std::string_view name, std::string* error) {
    const SceneInfo* info = FindScene(name);
    if (!info)
        return Fail("LoadScene: no scene \"" + std::string(name) + "\" in the scene list", error);
    return Request(*info, false, nullptr, error);
}

bool SceneManager::LoadScene(int buildIndex, std::string* error) {
    const SceneInfo* info = SceneAt(buildIndex);
    if (!info)
        return Fail("LoadScene: no scene at index " + std::to_string(buildIndex) +
                        " (the list has " + std::to_string(scenes().size()) + ")",
                    error);
    return Request(*info, false, nullptr, error);
}

// The stem becomes the scene name: "levels/Cave.json" loads as "Cave", with index -1 because it is
// not a row of the list.
bool SceneManager::LoadSceneFile(const std::filesystem::path& file, std::string* error) {
    return Request({file.stem().string(), file, -1}, false, nullptr, error);
}

bool SceneManager::LoadSceneNow(std::string_view name, std::string* error) {
    const SceneInfo* info = FindScene(name);
    if (!info)
        return Fail("LoadScene: no scene \"" + std::string(name) + "\" in the scene list", error);
    const SceneInfo copy = *info;
    if (!Request(copy, false, nullptr, error)) return false;
    std::string err;
    if (!Switch(*pending_, err)) {
        pending_.reset();
        return Fail(err, error);
    }
    pending_.reset();
    return true;
}

bool SceneManager::LoadSceneFileNow(const std::filesystem::path& file, std::string* error) {
    if (!LoadSceneFile(file, error)) return false;
    std::string err;
    if (!Switch(*pending_, err)) {
        pending_.reset();
        return Fail(err, error);
    }
    pending_.reset();
    return true;
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<detail::AsyncSceneState>();
    op->scene = std::string(name);
    const SceneInfo* info = FindScene(name);
    // An unknown name leaves a load that is already pending untouched, as Request is not reached.
    if (!info) {
        op->done = true;
        op->error = "LoadSceneAsync: no scene \"" + std::string(name) + "\" in the scene list";
        Log::Error(op->error);
        return AsyncOperation(op);
    }
    Request(*info, true, op, nullptr);
    return AsyncOperation(op);
}

bool SceneManager::Switch(Pending& p, std::string& error) {
    // A synchronous load has no build yet and makes all its objects in the Step below. An
    // asynchronous one arrives here fully built, so that Step has no work left.
    if (!p.build) p.build = std::make_unique<SceneBuild>(engine_, p.plan, p.sceneId);
    if (!p.build->Step(INT_MAX, error)) {
        error = "LoadScene " + p.info.name + ": " + error;
        return false;
    }
    const int old = engine_.activeScene();
    // OnDestroy handlers may still make objects in the old scene: those go too.
    std::vector<SceneObject*> roots;
    // UnloadScene runs handlers that can add new roots, so the scene is checked again after each
    // pass. The limit of four stops handlers that keep making objects from holding the loop
    // forever.
    for (int round = 0; round < 4; ++round) {
        roots.clear();
        engine_.RootObjects(old, roots);
        if (roots.empty()) break;
        engine_.UnloadScene(old);
    }
    std::erase_if(names_, [&](const auto& n) { return n.first == old; });
    // The scene id and name change before Activate, so Awake and OnEnable handlers that ask for
    // the active scene get the new one.
    engine_.SetActiveScene(p.sceneId);
    names_.emplace_back(p.sceneId, p.info.name);
    activeName_ = p.info.name;
    ++loadCount_;
    p.build->Activate();
    if (p.op) {
        p.op->progress = 1;
        p.op->done = true;
        p.op->succeeded = true;
    }
    Log::Info("Scene " + p.info.name + " loaded");
    return true;
}

void SceneManager::OnFrameEnd() {
    if (!pending_) return;
    Pending& p = *pending_;
    std::string error;
    if (!p.op) {
        if (!Switch(p, error)) Fail(error, nullptr);
        pending_.reset();
        return;
    }
    int budget = asyncBudget_;
    if (!p.plan) {
        p.plan = PlanSceneFile(p.info.file, error);
        if (!p.plan) {
            // The message is put together before Cancel because Cancel destroys the Pending that
            // `p` refers to; `p` must not be used after it.
            const std::string message = "LoadSceneAsync " + p.info.name + ": " + error;
            Cancel(message);
            Log::Error(message);
            return;
        }
        p.build = std::make_unique<SceneBuild>(engine_, p.plan, p.sceneId);
        // Planning uses one unit of the frame's budget: with 64, 63 are left for the build. With a
        // budget of 1 nothing is left, and building starts in the next frame.
        --budget;
    }
    if (budget > 0 && !p.build->Step(budget, error)) {
        const std::string message = "LoadSceneAsync " + p.info.name + ": " + error;
        Cancel(message);
        Log::Error(message);
        return;
    }
    // Planning and activation count as one unit each, so the progress moves from the start and
    // reaches 1 only with the switch.
    const double total = double(p.build->totalUnits()) + 2;
    // With 10 build units the total is 12: 1/12 after planning, 11/12 once built, and Switch then
    // sets 1.
    p.op->progress = float((1 + double(p.build->doneUnits())) / total);
    if (p.build->built()) {
        // Runs in the same frame as the last build step, so the finished objects do not wait
        // inactive for another frame.
        if (!Switch(p, error)) {
            Cancel(error);
            Log::Error(error);
            return;
        }
        pending_.reset();
    }
}

// --- Free functions --------------------------------------------------------------------------

bool LoadScene(std::string_view name) {
    return Engine::Current().GetSubsystem<SceneManager>().LoadScene(name);
}
bool LoadScene(int buildIndex) {
    return Engine::Current().GetSubsystem<SceneManager>().LoadScene(buildIndex);
}
AsyncOperation LoadSceneAsync(std::string_view name) {
    return Engine::Current().GetSubsystem<SceneManager>().LoadSceneAsync(name);
}
// The reference is to the manager's own string, whose text changes at the next switch; copy it to
// keep the old name.
const std::string& ActiveSceneName() {
    return Engine::Current().GetSubsystem<SceneManager>().activeSceneName();
}

}  // namespace engine
