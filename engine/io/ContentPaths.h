#pragma once
// Where content files live. Everything the game loads by name (scenes, prefabs) resolves under
// one content root: the repository's content/ folder, found from the working directory or the
// executable, unless set explicitly (a flag, a test, a tool).
#include <filesystem>
#include <string_view>

namespace engine {

// The content root in use. The first call searches: the working directory and its parents,
// then the executable's folder and its parents, for a "content" folder holding
// scenes/scenes.json; then the repository this was built from.
const std::filesystem::path& ContentRoot();
// An empty path restores the search. Process-wide; main thread only.
void SetContentRoot(std::filesystem::path root);

// Whether a content name (a scene or prefab name from a file, a flag or a script) is a plain
// relative name: letters, digits, spaces, '_', '-', '.', and '/' between folder names; no "..",
// no absolute path. Names from data never leave the content root.
bool IsSafeContentName(std::string_view name);

// ContentRoot()/scenes/<name>.json and ContentRoot()/prefabs/<name>.json.
std::filesystem::path ScenePath(std::string_view name);
std::filesystem::path PrefabPath(std::string_view name);

}  // namespace engine
