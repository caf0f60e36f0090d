#pragma once
// Sky and weather: a list of presets and the one in use. The app draws the current preset's
// colours and fog; the game switches presets by index (the chat commands rely on the order of
// the built-in list). Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Linear RGB, each channel 0..1.
struct SkyColor {
    float r = 0, g = 0, b = 0;
};

struct WeatherPreset {
    std::string name;
    SkyColor skyColor;  // sky and clear colour
    SkyColor fogColor;
    float fogDensity = 0;    // exponential fog density, 1/m
    float sunIntensity = 1;  // directional light intensity, 1 = full sun
    SkyColor ambientColor;   // ambient light
    bool rain = false;       // rain particles and wet look
    bool snow = false;       // snow particles
};

class WeatherSystem {
public:
    // The built-in presets, in this order: 0 Sunny, 1 Cloudy, 2 Cloudy 2, 3 Cloudy 3,
    // 4 Cloudy 4, 5 Foggy, 6 Light Rain, 7 Rain, 8 Light Snow, 9 Heavy Snow, 10 Storm,
    // 11 Evening, 12 Night. Starts at 0.
    WeatherSystem();
    // A scene's own list (at least one preset).
    explicit WeatherSystem(std::vector<WeatherPreset> presets);

    int presetCount() const { return int(presets_.size()); }
    // i must be in 0..presetCount()-1.
    const WeatherPreset& preset(int i) const { return presets_[std::size_t(i)]; }
    int currentPreset() const { return current_; }
    const WeatherPreset& current() const { return presets_[std::size_t(current_)]; }
    // An index outside the list is ignored with a log line.
    void SetPreset(int index);
    // The index of the preset with that exact name, or -1.
    int FindPreset(std::string_view name) const;

    static const std::vector<WeatherPreset>& BuiltInPresets();

    // The installed system, or a built-in one when none is installed.
    static WeatherSystem& Current();
    // nullptr restores the built-in system. The facade does not own `system`.
    static void Install(WeatherSystem* system);

private:
    std::vector<WeatherPreset> presets_;
    int current_ = 0;
};

}  // namespace engine
