#pragma once
// The animation asset table: clips and controllers loaded from JSON files (content/anim/*.json,
// format in docs/animation-format.md), found by name. Loading is where errors are caught: a bad
// file is reported with the file, the element path and the line, and adds nothing.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"

namespace engine {

class AnimationFileLoader;

// Clips and controllers by name. The process-wide table is AnimationAssets; a library of its
// own serves validation.
class AnimationLibrary {
public:
    // Parses the file (and the files it includes) and adds its clips and controllers. On an error
    // nothing is added and `error` says "file:line: element: what".
    bool LoadFile(const std::filesystem::path& file, std::string& error);
    // The same for text in memory; `sourceName` names it in errors and includes resolve against
    // its folder.
    bool LoadText(std::string_view text, const std::filesystem::path& sourceName,
                  std::string& error);

    std::shared_ptr<const AnimatorController> FindController(std::string_view name) const;
    std::shared_ptr<const AnimationClip> FindClip(std::string_view name) const;
    // Names in sorted order.
    std::vector<std::string> ControllerNames() const;
    std::vector<std::string> ClipNames() const;
    void Clear();

private:
    friend class AnimationFileLoader;
    template <class T>
    using Table = std::map<std::string, std::shared_ptr<const T>, std::less<>>;
    bool Merge(AnimationLibrary& staged, std::string& error);

    Table<AnimationClip> clips_;
    Table<AnimatorController> controllers_;
};

class AnimationAssets {
public:
    // Loads a file into the table; a name already loaded from the same file is replaced (running
    // animators keep the controller they have), one from another file is an error.
    static bool LoadFile(const std::filesystem::path& file, std::string& error);
    static bool LoadText(std::string_view text, const std::filesystem::path& sourceName,
                         std::string& error);
    // Every *.json directly in the folder, in name order; stops at the first bad file.
    static bool LoadDirectory(const std::filesystem::path& folder, std::string& error);
    // Loads the file and returns the controller named like the file (else its first one); null
    // with the error logged when the file is bad or has no controller.
    static std::shared_ptr<const AnimatorController> LoadController(
        const std::filesystem::path& file);

    // A name not yet loaded is looked for once as <content root>/<name>.json; failures are
    // logged once and give null.
    static std::shared_ptr<const AnimatorController> FindController(std::string_view name);
    static std::shared_ptr<const AnimationClip> FindClip(std::string_view name);

    // Folder of the controller files, "content/anim" (from the working directory) by default.
    static void SetContentRoot(const std::filesystem::path& folder);
    static const std::filesystem::path& contentRoot();

    static AnimationLibrary& library();
    static void Clear();
};

// For tools/scenecheck: parses the file (with its includes) and checks every reference (clips,
// states, parameters, behaviour types and fields). Touches no table. False with the error.
bool ValidateAnimationFile(const std::filesystem::path& file, std::string& error);

}  // namespace engine
