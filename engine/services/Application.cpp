/*
 * Holds the application facts that the game reads and the app or tests set, in one
 * ApplicationState reached through State(). Setters overwrite a field and getters read it back;
 * OpenURL only records and logs. Quit raises a flag that stays up until Reset.
 */
#include "engine/services/Application.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

struct ApplicationState {
    bool quitRequested = false;
    std::vector<std::string> openedURLs;
    Platform platform = Platform::Desktop;
    DeviceInfo device;
    NetworkReachability reachability = NetworkReachability::ViaLocalAreaNetwork;
    int targetFrameRate = -1;
};

ApplicationState& State() {
    // Built on first use, so calls made during static initialisation elsewhere already find the
    // defaults.
    static ApplicationState state;
    return state;
}

}  // namespace

void Application::Quit() {
    // Repeated calls log once, because the flag is tested before it is set.
    if (!State().quitRequested) Log::Info("Application: quit requested");
    State().quitRequested = true;
}

bool Application::quitRequested() {
    return State().quitRequested;
}

void Application::OpenURL(std::string_view url) {
    State().openedURLs.emplace_back(url);
    Log::Info("OpenURL " + std::string(url));
}

const std::vector<std::string>& Application::openedURLs() {
    return State().openedURLs;
}

Platform Application::platform() {
    return State().platform;
}
void Application::SetPlatform(Platform platform) {
    State().platform = platform;
}

const DeviceInfo& Application::device() {
    return State().device;
}
void Application::SetDevice(const DeviceInfo& device) {
    State().device = device;
}

NetworkReachability Application::internetReachability() {
    return State().reachability;
}
void Application::SetInternetReachability(NetworkReachability reachability) {
    State().reachability = reachability;
}

int Application::targetFrameRate() {
    return State().targetFrameRate;
}
void Application::SetTargetFrameRate(int fps) {
    State().targetFrameRate = fps;
}

void Application::Reset() {
    // Assigning in place keeps references from device() and openedURLs() valid; they then show the
    // defaults.
    State() = ApplicationState{};
}

}  // namespace engine
