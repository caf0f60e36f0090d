#pragma once
// The rendering model of one engine: the enabled cameras, renderers, lights and particle systems,
// the render textures by name, the screen and quality settings, and the visibility pass that runs
// after late update (also headless) and calls OnBecameVisible/OnBecameInvisible on the edges.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/render/QualitySettings.h"
#include "engine/core/Screen.h"

namespace engine {

class Camera;
class Renderer;
class Light;
class ParticleSystem;
class RenderTexture;

class RenderSystem : public Subsystem {
public:
    explicit RenderSystem(Engine& engine);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // The current engine's, created on first use.
    static RenderSystem& Current();
    // The current engine's if it has one yet (no engine or no render system: nullptr).
    static RenderSystem* CurrentOrNull();

    Engine& engine() const { return *engine_; }

    // Enabled components on active objects, in the order they were enabled. Null entries are
    // holes left by components disabled during this frame; skip them.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Renderer*>& renderers() const { return renderers_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }

    // The first enabled camera on an active object tagged "MainCamera" (creation order).
    Camera* mainCamera();
    // The first enabled directional light, or nullptr.
    Light* sun() const;

    // Render textures by name (a camera's target, an image's sprite). Get creates a missing one
    // with the given size in pixels.
    RenderTexture& GetTexture(std::string_view name, int width = 512, int height = 512);
    RenderTexture* FindTexture(std::string_view name) const;
    const std::vector<std::unique_ptr<RenderTexture>>& textures() const { return textures_; }

    QualityState& quality() { return quality_; }

    // The visibility pass (the engine runs it after late update; benchmarks call it directly).
    void RunVisibility();
    // How many counting cameras the last pass tested against.
    int lastCountingCameras() const { return lastCountingCameras_; }

    // Internal: called by the components when they are enabled and disabled.
    void AddCamera(Camera& c);
    void RemoveCamera(Camera& c);
    void AddRenderer(Renderer& r);
    void RemoveRenderer(Renderer& r);
    void AddLight(Light& l);
    void RemoveLight(Light& l);
    void AddParticleSystem(ParticleSystem& p);
    void RemoveParticleSystem(ParticleSystem& p);

private:
    struct Edge {
        Handle renderer;
        bool visible;
    };
    struct Frustum {
        Plane planes[6];
        uint32_t cullingMask;
    };
    void Dispatch(const Edge& edge);
    template <class T>
    static void Compact(std::vector<T*>& list, bool& holes);

    Engine* engine_;
    HookId hook_;
    std::vector<Camera*> cameras_;
    std::vector<Renderer*> renderers_;
    std::vector<Light*> lights_;
    std::vector<ParticleSystem*> particles_;
    bool cameraHoles_ = false, rendererHoles_ = false, lightHoles_ = false, particleHoles_ = false;
    std::vector<Frustum> frustums_;
    std::vector<Edge> edges_;
    std::vector<Handle> pendingInvisible_;  // renderers disabled while visible
    std::vector<SceneObject*> tagScratch_;
    std::vector<std::unique_ptr<RenderTexture>> textures_;
    QualityState quality_;
    int lastCountingCameras_ = 0;
};

}  // namespace engine
