#pragma once
// The grey-box renderer: every enabled renderer drawn with its material colour, lit by the sun and
// the weather's ambient light and fogged by the weather, over the sky colour and a ground grid;
// lines and particles as simple geometry; cameras into the screen or their render textures; the
// trigger volumes in the debug view.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/game/render/Gl.h"
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace engine {
class Camera;
class Collider;
class RenderSystem;
class RenderTexture;
}  // namespace engine

namespace app {

struct SceneLighting {
    engine::Vector3 sunDirection{0.3f, -0.8f, 0.5f};  // the way the light travels, unit
    engine::Color sunColor = engine::Color::white;    // colour × intensity
    engine::Color ambient{0.35f, 0.37f, 0.42f, 1};
    engine::Color sky{0.45f, 0.62f, 0.85f, 1};
    engine::Color fog{0.7f, 0.75f, 0.8f, 1};
    float fogDensity = 0;  // 1/m
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Needs a current GL 3.3 context.
    bool Init(std::string& error);

    bool showTriggers = false;  // the debug view (F3)

    // Draws every enabled camera: those with a target texture into it first, then the screen
    // cameras by depth into the bound framebuffer of width × height pixels. Without any camera the
    // screen shows the sky.
    void Render(engine::Engine& engine, const SceneLighting& light, int width, int height);

    // The main camera's colour grading and the phone build's vignette, over the finished scene in
    // the bound framebuffer (width × height). The other post effects stay settings only.
    void ApplyPostEffects(engine::Engine& engine, int width, int height);

    // The GL texture holding a render texture's pixels (0 when no camera has drawn into it yet).
    GLuint TextureOf(std::string_view renderTextureName) const;

    // How many renderers the last frame drew (all cameras).
    int lastDrawn() const { return lastDrawn_; }

    // In the debug view: where each trigger volume's centre lies on the screen (pixels from the
    // bottom left, as the main camera sees it), for its name label.
    struct TriggerLabel {
        std::string name;
        float x, y;
    };
    const std::vector<TriggerLabel>& triggerLabels() const { return labels_; }

private:
    struct Gpu {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;
    };
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
        uint32_t version = 0;
    };
    struct CustomMesh {
        Gpu gpu;
        const void* data = nullptr;
        size_t size = 0;
        uint32_t version = 0;
        uint32_t lastUsed = 0;
    };
    struct ColorVertex {
        float x, y, z;
        float r, g, b, a;
        float u, v;
    };

    void DrawCamera(engine::Engine& engine, const engine::Camera& camera,
                    const SceneLighting& light, int vx, int vy, int vw, int vh);
    void DrawMesh(const Gpu& mesh, const engine::Matrix4x4& model, const engine::Color& color,
                  const engine::Material* material);
    const Gpu* MeshFor(const engine::MeshRenderer& r);
    Target* TargetFor(const engine::RenderTexture& rt);
    void FlushColor(GLenum mode, bool round);
    // The ground grid around a point; returns its half extent, m.
    float AddGrid(const engine::Vector3& around, float farPlane);
    void AddLines(engine::Engine& engine, const engine::Camera& camera);
    void AddParticles(engine::Engine& engine, const engine::Camera& camera);
    void AddTriggers(engine::Engine& engine);
    void Release(Gpu& g);

    GLuint lit_ = 0, flat_ = 0, post_ = 0;
    struct PostUniforms {
        GLint source, exposure, contrast, saturation, contribution, vignette, vignetteColor;
    } pu_{};
    Target postCopy_;
    GLuint emptyVao_ = 0;
    struct LitUniforms {
        GLint model, viewProj, normalMat, color, sunDir, sunColor, ambient, cameraPos, fogColor,
            fogDensity, textured, uvScale, uvOffset;
    } lu_{};
    struct FlatUniforms {
        GLint viewProj, round, fade, cameraPos, fogColor, fogDensity;
    } fu_{};
    Gpu primitives_[7];
    std::map<uint64_t, CustomMesh> custom_;  // by renderer handle
    std::map<std::string, Target, std::less<>> targets_;
    GLuint colorVao_ = 0, colorVbo_ = 0;
    std::vector<ColorVertex> colorVerts_;
    struct Transparent {
        const engine::Renderer* renderer;
        float distance;
    };
    std::vector<Transparent> transparent_;
    std::vector<const engine::Camera*> cameras_;
    std::vector<engine::Collider*> colliders_;
    std::vector<TriggerLabel> labels_;
    uint32_t frame_ = 0;
    int lastDrawn_ = 0;
    // Per-camera state used while drawing.
    engine::Vector3 cameraPos_;
};

}  // namespace app
