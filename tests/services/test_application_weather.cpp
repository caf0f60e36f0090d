/*
 * Checks two services that keep global state: the Application values a game reads and sets, and
 * the weather presets with their current choice. Application is changed step by step and then
 * Reset, which must bring the defaults back. Most weather checks use their own WeatherSystem, and
 * the last one swaps the shared instance in and out. A scoped log capture lets the tests count and
 * read what the services write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/Weather.h"

namespace engine {
namespace {

// Collects log lines for as long as it lives and then puts the former sink back. The sink holds a
// pointer to this object, so it must not be copied or moved, and nested captures must end in
// reverse order.
class LogCapture {
public:
    LogCapture() {
        previous_ =
            Log::SetSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { Log::SetSink(std::move(previous_)); }
    std::vector<std::string> lines;

private:
    Log::Sink previous_;
};

TEST(Application, StateIsSettableAndResets) {
    Application::Reset();
    LogCapture log;
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());

    Application::OpenURL("market://details?id=com.example.game");
    Application::OpenURL("https://example.com/privacy");
    EXPECT_EQ(Application::openedURLs(),
              (std::vector<std::string>{"market://details?id=com.example.game",
                                        "https://example.com/privacy"}));
    // Searching the lines, instead of comparing the whole log, lets other messages appear without
    // breaking the test.
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "OpenURL https://example.com/privacy"),
              log.lines.end());

    EXPECT_EQ(Application::platform(), Platform::Desktop);
    Application::SetPlatform(Platform::Phone);
    EXPECT_TRUE(Application::isMobilePlatform());

    DeviceInfo phone;
    phone.deviceModel = "Test Phone";
    phone.graphicsDeviceName = "Adreno (TM) 640";
    phone.systemMemoryMB = 6144;
    phone.maxTextureSize = 8192;
    Application::SetDevice(phone);
    EXPECT_EQ(Application::deviceModel(), "Test Phone");
    EXPECT_EQ(Application::graphicsDeviceName(), "Adreno (TM) 640");
    EXPECT_EQ(Application::systemMemoryMB(), 6144);
    EXPECT_EQ(Application::maxTextureSize(), 8192);

    EXPECT_EQ(Application::internetReachability(), NetworkReachability::ViaLocalAreaNetwork);
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_FALSE(Application::isNetworkReachable());
    Application::SetTargetFrameRate(30);
    EXPECT_EQ(Application::targetFrameRate(), 30);

    Application::Reset();
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_TRUE(Application::openedURLs().empty());
    EXPECT_EQ(Application::platform(), Platform::Desktop);
    // Compared with a fresh DeviceInfo, so a changed default model name does not break the test.
    EXPECT_EQ(Application::deviceModel(), DeviceInfo{}.deviceModel);
    EXPECT_TRUE(Application::isNetworkReachable());
    EXPECT_EQ(Application::targetFrameRate(), -1);
}

TEST(Weather, BuiltInPresetsKeepTheirOrder) {
    // The chat commands switch by these indexes.
    const std::vector<std::string> kOrder = {
        "Sunny", "Cloudy",     "Cloudy 2",   "Cloudy 3", "Cloudy 4", "Foggy", "Light Rain",
        "Rain",  "Light Snow", "Heavy Snow", "Storm",    "Evening",  "Night",
    };
    WeatherSystem w;
    // ASSERT, because the loop indexes kOrder by preset number and would run past its end if there
    // were more presets.
    ASSERT_EQ(w.presetCount(), int(kOrder.size()));
    for (int i = 0; i < w.presetCount(); ++i) {
        SCOPED_TRACE(kOrder[std::size_t(i)]);
        EXPECT_EQ(w.preset(i).name, kOrder[std::size_t(i)]);
        // Name and index must lead back to each other; a duplicate name would make the lookup
        // return a different index.
        EXPECT_EQ(w.FindPreset(kOrder[std::size_t(i)]), i);
        const WeatherPreset& p = w.preset(i);
        EXPECT_GE(p.fogDensity, 0.0f);
        EXPECT_GE(p.sunIntensity, 0.0f);
        for (float c : {p.skyColor.r, p.skyColor.g, p.skyColor.b, p.fogColor.r, p.ambientColor.b}) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f);
        }
    }
    EXPECT_TRUE(w.preset(w.FindPreset("Rain")).rain);
    EXPECT_TRUE(w.preset(w.FindPreset("Storm")).rain);
    EXPECT_TRUE(w.preset(w.FindPreset("Heavy Snow")).snow);
    EXPECT_FALSE(w.preset(0).rain);
    EXPECT_EQ(w.FindPreset("Hail"), -1);
}

TEST(Weather, SetPresetIgnoresIndexesOutsideTheList) {
    WeatherSystem w;
    EXPECT_EQ(w.currentPreset(), 0);
    w.SetPreset(10);
    EXPECT_EQ(w.current().name, "Storm");
    // The bad values are one below the first index, one past the last (13 for the built-in list)
    // and one far outside.
    for (int bad : {-1, w.presetCount(), 1000}) {
        // A new capture for each value, so the count of one line holds for each call separately.
        LogCapture log;
        w.SetPreset(bad);
        EXPECT_EQ(w.currentPreset(), 10);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(std::to_string(bad)), std::string::npos) << log.lines[0];
    }

    // A scene's own list; an empty one would leave no current preset.
    WeatherPreset only;
    only.name = "Only";
    WeatherSystem custom({only});
    EXPECT_EQ(custom.presetCount(), 1);
    EXPECT_EQ(custom.current().name, "Only");
    LogCapture log;
    // An empty list falls back to the built-in presets and logs one line; the default constructor
    // used for comparison logs none.
    WeatherSystem empty(std::vector<WeatherPreset>{});
    EXPECT_EQ(empty.presetCount(), WeatherSystem().presetCount());
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Weather, Facade) {
    // Kept before the swap, so the end of the test can prove that null restores the same object
    // and not a new one.
    WeatherSystem& builtIn = WeatherSystem::Current();
    WeatherSystem mine;
    WeatherSystem::Install(&mine);
    WeatherSystem::Current().SetPreset(5);
    EXPECT_EQ(mine.currentPreset(), 5);
    // The local system is about to be destroyed, so it has to be uninstalled first.
    WeatherSystem::Install(nullptr);
    EXPECT_EQ(&WeatherSystem::Current(), &builtIn);
}

}  // namespace
}  // namespace engine
