// scenecheck [--content DIR]: checks every scene and prefab of a content folder (default: the
// repository's content/). Exit code 0 when all load, 1 on faults, 2 on bad arguments.
#include <iostream>
#include <string>

#include "engine/core/Log.h"
#include "engine/io/ContentCheck.h"
#include "engine/io/ContentPaths.h"

int main(int argc, char** argv) {
    std::filesystem::path root;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--content" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::cout << "Usage: scenecheck [--content DIR]\n"
                         "Builds every scene (scenes/*.json and the list scenes/scenes.json) and "
                         "every prefab\n(prefabs/**.json) of the content folder as the game "
                         "loads them, and prints each fault.\n";
            return 0;
        } else {
            std::cerr << "scenecheck: unknown argument \"" << a << "\" (see --help)\n";
            return 2;
        }
    }
    if (root.empty()) root = engine::ContentRoot();
    // Loading logs nothing the report does not already say.
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    const engine::ContentReport report = engine::CheckContent(root);
    for (const std::string& e : report.errors)
        std::cerr << e << "\n";
    std::cout << "scenecheck: " << root.string() << ": " << report.scenes << " scenes, "
              << report.prefabs << " prefabs, "
              << (report.ok() ? std::string("all load")
                              : std::to_string(report.errors.size()) + " with faults")
              << "\n";
    return report.ok() ? 0 : 1;
}
