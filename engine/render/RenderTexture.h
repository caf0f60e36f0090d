#pragma once
// An off-screen image a camera draws into and a widget can show (by the texture's name). The
// engine keeps its description; the app owns the pixels.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class RenderTexture {
public:
    RenderTexture(std::string name, int width, int height);

    // By name on the current engine; Get creates a missing one with the given size.
    static RenderTexture& Get(std::string_view name, int width = 512, int height = 512);
    static RenderTexture* Find(std::string_view name);

    const std::string& name() const { return name_; }
    int width() const { return width_; }    // pixels
    int height() const { return height_; }  // pixels
    int depthBits() const { return depthBits_; }
    // Resizing a created texture recreates it. Sizes outside 1..8192 are ignored with a log line.
    void SetSize(int width, int height);
    void SetDepthBits(int bits);  // 0, 16 or 24

    // Created textures hold pixels in the app; a camera drawing into one creates it.
    bool Create();
    void Release();
    bool IsCreated() const { return created_; }
    // Bumped whenever the app must (re)build its copy: create, release, resize.
    uint32_t version() const { return version_; }

private:
    std::string name_;
    int width_;
    int height_;
    int depthBits_ = 24;
    bool created_ = false;
    uint32_t version_ = 1;
};

}  // namespace engine
