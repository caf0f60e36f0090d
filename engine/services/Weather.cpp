/*
 * Holds a list of weather presets and the index of the one in use, and gives the app one shared
 * system to ask. The constructors keep the list from being empty and SetPreset lets only valid
 * indices through, so current() can index without a check. Current() chooses between the installed
 * system and a built-in one on every call, so Install takes effect at once.
 */
#include "engine/services/Weather.h"

#include "engine/core/Log.h"

namespace engine {

// Built on the first call and shared. Each default-constructed system copies it, so a system's own
// list is separate from this one.
const std::vector<WeatherPreset>& WeatherSystem::BuiltInPresets() {
    // clang-format off
    static const std::vector<WeatherPreset> presets = {
        // name         sky                    fog                    fog/m    sun    ambient                rain   snow
        {"Sunny",      {0.45f, 0.65f, 0.95f}, {0.75f, 0.82f, 0.92f}, 0.0005f, 1.00f, {0.55f, 0.55f, 0.60f}, false, false},
        {"Cloudy",     {0.55f, 0.63f, 0.75f}, {0.72f, 0.75f, 0.80f}, 0.0010f, 0.80f, {0.50f, 0.52f, 0.55f}, false, false},
        {"Cloudy 2",   {0.52f, 0.57f, 0.65f}, {0.68f, 0.70f, 0.74f}, 0.0015f, 0.65f, {0.47f, 0.48f, 0.51f}, false, false},
        {"Cloudy 3",   {0.48f, 0.51f, 0.56f}, {0.63f, 0.65f, 0.68f}, 0.0020f, 0.50f, {0.44f, 0.45f, 0.47f}, false, false},
        {"Cloudy 4",   {0.42f, 0.44f, 0.47f}, {0.58f, 0.59f, 0.61f}, 0.0030f, 0.35f, {0.40f, 0.40f, 0.42f}, false, false},
        {"Foggy",      {0.70f, 0.72f, 0.74f}, {0.78f, 0.79f, 0.80f}, 0.0200f, 0.40f, {0.50f, 0.50f, 0.52f}, false, false},
        {"Light Rain", {0.45f, 0.48f, 0.52f}, {0.55f, 0.57f, 0.60f}, 0.0040f, 0.40f, {0.38f, 0.39f, 0.42f}, true,  false},
        {"Rain",       {0.33f, 0.35f, 0.38f}, {0.45f, 0.46f, 0.49f}, 0.0080f, 0.25f, {0.30f, 0.31f, 0.34f}, true,  false},
        {"Light Snow", {0.72f, 0.75f, 0.80f}, {0.82f, 0.84f, 0.88f}, 0.0040f, 0.55f, {0.55f, 0.57f, 0.62f}, false, true},
        {"Heavy Snow", {0.66f, 0.68f, 0.72f}, {0.80f, 0.81f, 0.84f}, 0.0120f, 0.35f, {0.50f, 0.51f, 0.55f}, false, true},
        {"Storm",      {0.18f, 0.19f, 0.22f}, {0.28f, 0.29f, 0.32f}, 0.0100f, 0.15f, {0.20f, 0.21f, 0.24f}, true,  false},
        {"Evening",    {0.85f, 0.52f, 0.35f}, {0.80f, 0.60f, 0.48f}, 0.0010f, 0.45f, {0.45f, 0.36f, 0.32f}, false, false},
        {"Night",      {0.02f, 0.03f, 0.08f}, {0.05f, 0.06f, 0.10f}, 0.0020f, 0.05f, {0.08f, 0.09f, 0.14f}, false, false},
    };
    // clang-format on
    return presets;
}

WeatherSystem::WeatherSystem() : presets_(BuiltInPresets()) {}

WeatherSystem::WeatherSystem(std::vector<WeatherPreset> presets) : presets_(std::move(presets)) {
    // The current preset must always exist.
    if (presets_.empty()) {
        Log::Warning("Weather: an empty preset list; using the built-in presets");
        // current_ is still 0 here, which is a valid index once the built-in list is in place.
        presets_ = BuiltInPresets();
    }
}

void WeatherSystem::SetPreset(int index) {
    // With the 13 built-in presets, 12 is accepted while 13 and -1 are refused, and the log gives
    // the range as 0..12.
    if (index < 0 || index >= presetCount()) {
        Log::Warning("Weather: preset " + std::to_string(index) + " does not exist (0.." +
                     std::to_string(presetCount() - 1) + "); the weather stays " + current().name);
        return;
    }
    current_ = index;
}

// Case matters, and the first match wins when two presets share a name.
int WeatherSystem::FindPreset(std::string_view name) const {
    for (int i = 0; i < presetCount(); ++i) {
        if (presets_[std::size_t(i)].name == name) return i;
    }
    return -1;
}

namespace {
// Returns a reference to the pointer itself, so Install can assign through it.
WeatherSystem*& InstalledWeather() {
    static WeatherSystem* system = nullptr;
    return system;
}
}  // namespace

WeatherSystem& WeatherSystem::Current() {
    static WeatherSystem builtIn;
    // The built-in system lives on while another is installed, so its chosen preset is still there
    // after Install(nullptr).
    WeatherSystem* system = InstalledWeather();
    return system ? *system : builtIn;
}

void WeatherSystem::Install(WeatherSystem* system) {
    InstalledWeather() = system;
}

}  // namespace engine
