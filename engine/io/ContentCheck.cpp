/*
 * Test-builds a content folder's scenes and prefabs and collects the errors. CheckContent points
 * the content root at the folder, builds the listed scenes, then scene files the list does not
 * name, then prefabs, all in one temporary engine. A failure is recorded and the check moves on,
 * so one run reports on many files.
 */
#include "engine/io/ContentCheck.h"

#include <algorithm>
#include <climits>
#include <set>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/SceneFile.h"
#include "engine/io/SceneManager.h"

namespace engine {

namespace {
namespace fs = std::filesystem;

// Files under `dir` ending in .json, sorted so reports read the same on every machine.
std::vector<fs::path> JsonFiles(const fs::path& dir, bool recursive) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A missing folder gives an empty list, not an error.
    if (!fs::is_directory(dir, ec)) return files;
    auto add = [&](const fs::directory_entry& e) {
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    };
    if (recursive)
        for (auto& e : fs::recursive_directory_iterator(dir, ec))
            add(e);
    else
        for (auto& e : fs::directory_iterator(dir, ec))
            add(e);
    std::sort(files.begin(), files.end());
    return files;
}

void Build(Engine& engine, const std::shared_ptr<const ScenePlan>& plan, SceneBuild::Mode mode,
           std::vector<std::string>& errors) {
    SceneBuild build(engine, plan, engine.NewSceneId(), mode);
    std::string error;
    if (!build.Step(INT_MAX, error)) errors.push_back(error);
    // Runs after success as well as failure, since the build is only a test and its objects are
    // not kept.
    build.Abort();
}
}  // namespace

ContentReport CheckContent(const fs::path& root) {
    ContentReport report;
    // A copy is needed: ContentRoot() returns a reference to storage that SetContentRoot may
    // overwrite.
    const fs::path previous = ContentRoot();
    SetContentRoot(root);
    {
        // The enclosing block destroys the engine before the previous root is restored.
        Engine engine;
        SceneManager& scenes = engine.GetSubsystem<SceneManager>();
        std::set<fs::path> checked;
        std::string error;
        if (!scenes.LoadSceneList(root / "scenes" / "scenes.json", error)) {
            report.errors.push_back(error);
        } else {
            for (const SceneInfo& s : scenes.scenes()) {
                // Normalized so that "scenes/./a.json" and "scenes/a.json" compare equal and the
                // second pass does not build a scene twice. If the list fails to load, the set
                // stays empty and that pass covers every scene file in the folder.
                checked.insert(s.file.lexically_normal());
                ++report.scenes;
                if (auto plan = PlanSceneFile(s.file, error))
                    Build(engine, plan, SceneBuild::Mode::Scene, report.errors);
                else
                    report.errors.push_back(error);
            }
        }
        for (const fs::path& file : JsonFiles(root / "scenes", false)) {
            if (file.filename() == "scenes.json" || checked.count(file.lexically_normal()))
                continue;
            ++report.scenes;
            if (auto plan = PlanSceneFile(file, error))
                Build(engine, plan, SceneBuild::Mode::Scene, report.errors);
            else
                report.errors.push_back(error);
        }
        const fs::path prefabs = root / "prefabs";
        for (const fs::path& file : JsonFiles(prefabs, true)) {
            ++report.prefabs;
            // Prefabs are planned by name: prefabs/ui/Button.json becomes "ui/Button", with
            // forward slashes on every platform.
            std::string name =
                file.lexically_relative(prefabs).replace_extension().generic_string();
            if (auto plan = PlanPrefab(name, error))
                Build(engine, plan, SceneBuild::Mode::Asset, report.errors);
            else
                report.errors.push_back(error);
        }
    }
    SetContentRoot(previous);
    return report;
}

}  // namespace engine
