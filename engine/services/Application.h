#pragma once
// The application as the game sees it: quitting, opening links, the platform, device and GPU
// facts, network reachability. Statics over one state that tests set and Reset(); the app fills
// in the real device at start. Main thread only.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Platform { Phone, Desktop };

enum class NetworkReachability {
    NotReachable,
    ViaCarrierDataNetwork,  // mobile data
    ViaLocalAreaNetwork,    // Wi-Fi or cable
};

// Device and GPU facts. The defaults describe a plain, fixed device so headless runs repeat on
// every machine.
struct DeviceInfo {
    std::string deviceModel = "Headless Device";
    std::string operatingSystem = "Linux";
    int systemMemoryMB = 4096;         // MB of RAM
    int processorCount = 4;            // logical cores
    int processorFrequencyMHz = 2000;  // MHz
    std::string processorType = "Generic CPU";
    std::string graphicsDeviceName = "Headless GPU";
    std::string graphicsDeviceVendor = "None";
    std::string graphicsDeviceVersion = "OpenGL 3.3";  // the graphics API and its version
    int graphicsMemoryMB = 1024;                       // MB of video memory
    int graphicsShaderLevel = 35;                      // shader model x 10 (35 = 3.5)
    int maxTextureSize = 4096;                         // pixels along one side
};

class Application {
public:
    // Asks the app to end after this frame; the engine loop reads quitRequested().
    static void Quit();
    static bool quitRequested();

    // Records the URL and logs "OpenURL <url>"; the app prints it (nothing is launched).
    static void OpenURL(std::string_view url);
    static const std::vector<std::string>& openedURLs();

    static Platform platform();  // Desktop by default
    static void SetPlatform(Platform platform);
    static bool isMobilePlatform() { return platform() == Platform::Phone; }

    static const DeviceInfo& device();
    static void SetDevice(const DeviceInfo& device);
    static const std::string& deviceModel() { return device().deviceModel; }
    static int systemMemoryMB() { return device().systemMemoryMB; }
    static int processorCount() { return device().processorCount; }
    static const std::string& graphicsDeviceName() { return device().graphicsDeviceName; }
    static int graphicsMemoryMB() { return device().graphicsMemoryMB; }
    static int graphicsShaderLevel() { return device().graphicsShaderLevel; }
    static int maxTextureSize() { return device().maxTextureSize; }

    static NetworkReachability internetReachability();  // ViaLocalAreaNetwork by default
    static void SetInternetReachability(NetworkReachability reachability);
    static bool isNetworkReachable() {
        return internetReachability() != NetworkReachability::NotReachable;
    }

    // Frames per second the app aims for; -1 = the platform's default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Back to the defaults: no quit, no URLs, desktop, the default device, LAN, -1 fps.
    static void Reset();
};

}  // namespace engine
