// worldgen: writes the bundled world scene (content/scenes/World.json) from a seed. See --help.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "engine/io/ContentPaths.h"
#include "tools/worldgen/WorldScene.h"

namespace {

// The numbers here are plain text: a change to kWorldSeed or kFirstGeneratedId does not reach
// them, so the default seed and the id limit must be edited here too.
const char* kHelp =
    "Usage: worldgen [options]\n"
    "\n"
    "Generates the world scene: a grey-box Indian city of about 1.5 km x 1.5 km (a street grid\n"
    "with a ring road, pavements, blocks of buildings with shop fronts, a market square, a park\n"
    "with a lake and a river, a hill with a road and a helipad, an animal park, an army depot,\n"
    "a ramp park, open ground and boundary walls), with the named anchor objects the game's\n"
    "systems fill (spawn, parked vehicles, shops, missions, animals, traversal points).\n"
    "The same seed always gives the same bytes.\n"
    "\n"
    "Options:\n"
    "  --seed N        the seed (default: the committed world's, 1947)\n"
    "  --out FILE      where to write (default: <content>/scenes/World.json)\n"
    "  --stdout        write the scene to standard output instead\n"
    "  --extras FILE   copy the objects of this scene file into the world (default:\n"
    "                  <content>/scenes/WorldExtras.json when it exists); its ids must stay\n"
    "                  below 10000\n"
    "  --no-extras     copy no extras\n"
    "  --check         write nothing: exit 0 when the output file already holds exactly what\n"
    "                  would be written, 1 when it differs\n"
    "  --content DIR   the content folder (default: the repository's content/)\n"
    "  --help          this text\n"
    "\n"
    "Exit codes: 0 done (or up to date), 1 a failure or a difference, 2 a bad argument.\n";

// Reads in binary, so line endings arrive untranslated and --check can compare byte for byte. An
// empty file counts as read and gives an empty string; false means the file could not be opened,
// and then `out` is left as it was.
bool ReadFile(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

// Parses every argument before doing any work, settles the paths, builds the whole scene in
// memory, then prints it, compares it or writes it. Since generation comes before output, a
// failure there leaves an existing scene file untouched. Bad arguments return 2; later failures
// return 1.
int main(int argc, char** argv) {
    worldgen::SceneOptions options;
    std::string out, extras, content;
    bool toStdout = false, check = false, noExtras = false, extrasGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the current option and moves `i` on, so the loop doesn't read
        // that value as an option. It captures `i` by reference for this reason. When an option is
        // repeated, the last value wins.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                std::cerr << "worldgen: " << a << " needs a value (see --help)\n";
                return false;
            }
            v = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--seed") {
            std::string v;
            if (!value(v)) return 2;
            try {
                size_t used = 0;
                options.seed = std::stoull(v, &used, 10);
                // stoull stops at the first character that is no digit and accepts a minus sign by
                // wrapping round. For "12abc" it returns 12 with `used` 2 against a size of 5, and
                // "-1" would become 2^64-1; both are turned into the same error as text with no
                // number or one too large.
                if (used != v.size() || v[0] == '-') throw std::invalid_argument(v);
            } catch (const std::exception&) {
                std::cerr << "worldgen: --seed wants a whole number from 0 to 2^64-1, got \"" << v
                          << "\"\n";
                return 2;
            }
        } else if (a == "--out") {
            if (!value(out)) return 2;
        } else if (a == "--extras") {
            if (!value(extras)) return 2;
            // Kept apart from the path itself, so the option counts as given whatever its value.
            extrasGiven = true;
        } else if (a == "--content") {
            if (!value(content)) return 2;
        } else if (a == "--stdout") {
            toStdout = true;
        } else if (a == "--no-extras") {
            noExtras = true;
        } else if (a == "--check") {
            check = true;
        } else {
            std::cerr << "worldgen: unknown argument \"" << a << "\" (see --help)\n";
            return 2;
        }
    }
    // Tested after the loop so that the order of the two options doesn't matter.
    if (noExtras && extrasGiven) {
        std::cerr << "worldgen: --extras and --no-extras contradict each other\n";
        return 2;
    }
    // Must come before ContentRoot() is asked, since the default output and extras paths are both
    // built from its answer.
    if (!content.empty()) engine::SetContentRoot(content);
    const std::filesystem::path root = engine::ContentRoot();
    if (out.empty()) out = (root / "scenes" / "World.json").string();
    if (!noExtras) {
        std::error_code ec;
        const std::filesystem::path def = root / "scenes" / "WorldExtras.json";
        // A path given by hand is passed on without a look at the disk, while the default is used
        // only if it exists. With `ec`, a failed lookup doesn't throw and counts as no file. An
        // empty name means no extras.
        options.extrasFile =
            extrasGiven ? extras : (std::filesystem::exists(def, ec) ? def.string() : "");
    }

    // Times generation alone, not the writing; the steady clock is unaffected by changes to the
    // system time.
    const auto start = std::chrono::steady_clock::now();
    std::string text, error;
    worldgen::SceneStats stats;
    if (!worldgen::GenerateWorldScene(options, text, error, &stats)) {
        std::cerr << "worldgen: " << error << "\n";
        return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // With --stdout the scene itself owns standard output, so the summary goes to standard error
    // and a redirected file holds only the scene.
    std::ostream& info = toStdout ? std::cerr : std::cout;
    const std::string summary =
        std::to_string(stats.objects) + " objects, " + std::to_string(stats.anchors) +
        " anchors, " + std::to_string(stats.boxColliders) + " box and " +
        std::to_string(stats.meshColliders) + " mesh colliders, " + std::to_string(stats.triggers) +
        " triggers, " + std::to_string(stats.renderers) + " renderers, " +
        std::to_string(stats.triangles) + " triangles, " + std::to_string(stats.bytes / 1024) +
        " KiB";

    if (toStdout) {
        std::cout << text;
    } else if (check) {
        std::string existing;
        if (!ReadFile(out, existing)) {
            std::cerr << "worldgen: " << out << ": cannot be read\n";
            return 1;
        }
        // Exact comparison, so a single changed byte or line ending counts as a difference.
        if (existing != text) {
            std::cerr << "worldgen: " << out << " differs from what seed " << options.seed
                      << " generates: run tools/worldgen and commit the result\n";
            return 1;
        }
        info << "worldgen: " << out << " is up to date (" << summary << ")\n";
        return 0;
    } else {
        // Through a temporary file, so a failed write never leaves half a scene.
        const std::string tmp = out + ".tmp";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            f << text;
            // Closing flushes what is still buffered, so the test below also catches errors that
            // appear only then, such as a full disk. A failed open ends up there too, for example
            // when the folder doesn't exist, as none is created.
            f.close();
            if (!f) {
                std::cerr << "worldgen: " << tmp << ": cannot be written\n";
                std::remove(tmp.c_str());
                return 1;
            }
        }
        std::error_code ec;
        // Replaces an existing file. The temporary name is the output name plus ".tmp", which
        // keeps both in one folder.
        std::filesystem::rename(tmp, out, ec);
        if (ec) {
            std::cerr << "worldgen: " << out << ": cannot be replaced: " << ec.message() << "\n";
            std::remove(tmp.c_str());
            return 1;
        }
    }
    info << "worldgen: seed " << options.seed << ": " << summary << " in " << int(ms) << " ms"
         << (toStdout ? "" : " -> " + out) << "\n";
    return 0;
}
