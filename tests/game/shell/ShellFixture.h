#pragma once
// A headless world whose scene list points at the small scenes in tests/game/shell/fixtures.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/SceneManager.h"
#include "tests/support/World.h"

namespace game::testing {

inline std::filesystem::path ShellFixture(const char* file) {
    return std::filesystem::path(GAME_SOURCE_DIR) / "tests/game/shell/fixtures" / file;
}

struct ShellWorld {
    explicit ShellWorld(uint64_t seed = 1) : world(seed) {}

    engine::SceneManager& scenes() { return world.engine().GetSubsystem<engine::SceneManager>(); }
    // Scene names and the fixture files they load.
    void SetScenes(const std::vector<std::pair<std::string, std::string>>& list) {
        std::vector<engine::SceneInfo> infos;
        for (auto& [name, file] : list)
            infos.push_back({name, ShellFixture(file.c_str()), int(infos.size())});
        scenes().SetSceneList(std::move(infos));
    }

    engine::testing::World world;
};

}  // namespace game::testing
