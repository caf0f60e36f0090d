/*
 * Keeps the size, depth and created state of a named texture, without its pixels. A real change
 * raises version_, while a call that changes nothing leaves it, so comparing versions shows when a
 * copy is out of date. Get and Find go through the render system, and Find does not create one.
 */
#include "engine/render/RenderTexture.h"

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
constexpr int kMaxSize = 8192;  // pixels

bool ValidSize(int w, int h) {
    return w >= 1 && h >= 1 && w <= kMaxSize && h <= kMaxSize;
}
}  // namespace

RenderTexture::RenderTexture(std::string name, int width, int height)
    : name_(std::move(name)), width_(512), height_(512) {
    // Starting from 512x512 gives SetSize a size to keep when the requested one is refused.
    SetSize(width, height);
}

RenderTexture& RenderTexture::Get(std::string_view name, int width, int height) {
    return RenderSystem::Current().GetTexture(name, width, height);
}

RenderTexture* RenderTexture::Find(std::string_view name) {
    RenderSystem* rs = RenderSystem::CurrentOrNull();
    return rs ? rs->FindTexture(name) : nullptr;
}

void RenderTexture::SetSize(int width, int height) {
    if (!ValidSize(width, height)) {
        Log::Warning("RenderTexture " + name_ + ": size " + std::to_string(width) + "x" +
                     std::to_string(height) + " outside 1.." + std::to_string(kMaxSize) +
                     "; kept " + std::to_string(width_) + "x" + std::to_string(height_));
        return;
    }
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    ++version_;
}

void RenderTexture::SetDepthBits(int bits) {
    // Rounds down to a supported depth: 32 gives 24, 20 gives 16, and 8 or a negative gives 0.
    const int b = bits >= 24 ? 24 : (bits >= 16 ? 16 : 0);
    if (b == depthBits_) return;
    depthBits_ = b;
    ++version_;
}

bool RenderTexture::Create() {
    if (!created_) {
        created_ = true;
        ++version_;
    }
    return true;
}

void RenderTexture::Release() {
    // Releasing twice raises the version once; name, size and depth stay for a later Create.
    if (!created_) return;
    created_ = false;
    ++version_;
}

}  // namespace engine
