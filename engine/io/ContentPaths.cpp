/*
 * Locates the content folder and turns scene and prefab names into file paths below it. A root
 * given to SetContentRoot wins; otherwise the first ContentRoot() call searches the disk and the
 * answer is kept for the rest of the run.
 */
#include "engine/io/ContentPaths.h"

#include <optional>
#include <system_error>

namespace engine {

namespace {
namespace fs = std::filesystem;

std::optional<fs::path>& Override() {
    static std::optional<fs::path> root;
    return root;
}

bool IsContentDir(const fs::path& dir) {
    std::error_code ec;
    // Requiring the scene list keeps an unrelated folder that happens to be called "content" from
    // being picked.
    return fs::is_regular_file(dir / "scenes" / "scenes.json", ec);
}

std::optional<fs::path> SearchUp(fs::path from) {
    std::error_code ec;
    from = fs::weakly_canonical(from, ec);
    if (ec) return std::nullopt;
    // From /work/game/build this tries /work/game/build/content, then /work/game/content, and so
    // on up. The top folder is its own parent, which ends the loop.
    for (fs::path p = from;; p = p.parent_path()) {
        if (IsContentDir(p / "content")) return p / "content";
        if (p == p.parent_path()) break;
    }
    return std::nullopt;
}

fs::path Search() {
    std::error_code ec;
    if (auto r = SearchUp(fs::current_path(ec))) return *r;
    // Covers a start from an unrelated working directory. Where this link cannot be read, ec is
    // set and the step is skipped.
    if (fs::path exe = fs::read_symlink("/proc/self/exe", ec); !ec)
        if (auto r = SearchUp(exe.parent_path())) return *r;
#ifdef GAME_CONTENT_DIR
    return fs::path(GAME_CONTENT_DIR);
#else
    return fs::path("content");
#endif
}
}  // namespace

const fs::path& ContentRoot() {
    static fs::path searched;
    if (Override()) return *Override();
    // Searched once, so a later change of working directory does not move the root.
    if (searched.empty()) searched = Search();
    return searched;
}

void SetContentRoot(fs::path root) {
    if (root.empty())
        Override().reset();
    else
        Override() = std::move(root);
}

bool IsSafeContentName(std::string_view name) {
    // Refusing a slash at either end here means the loop below meets an empty part only for a
    // doubled slash, as in "a//b".
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        std::string_view part = name.substr(start, slash - start);
        // Checked per part, so "ui/../x" fails while "ui/v1.2" passes.
        if (part.empty() || part == "." || part == ".." || part.front() == ' ' ||
            part.back() == ' ')
            return false;
        for (char c : part) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ' ';
            if (!ok) return false;
        }
        start = slash + 1;
    }
    return true;
}

fs::path ScenePath(std::string_view name) {
    // The extension is appended, not replaced, so dots in a name survive: "town/v1.2" gives
    // scenes/town/v1.2.json.
    return ContentRoot() / "scenes" / (std::string(name) + ".json");
}

fs::path PrefabPath(std::string_view name) {
    return ContentRoot() / "prefabs" / (std::string(name) + ".json");
}

}  // namespace engine
