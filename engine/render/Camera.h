#pragma once
// A camera: a view of the world looking along its object's +z, drawn to the screen or into a
// render texture, and (unless it is a minimap-style camera) one of the views that make renderers
// visible.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
public:
    float fieldOfView = 60;      // full vertical angle of a perspective view, degrees
    float nearClipPlane = 0.3f;  // nearest drawn distance along the view axis, m
    float farClipPlane = 1000;   // farthest drawn distance along the view axis, m
    bool orthographic = false;
    float orthographicSize = 5;       // half the view height of an orthographic camera, m
    float depth = 0;                  // drawing order: lower first, so the highest ends on top
    std::string targetTexture;        // render texture name; empty draws to the screen
    int cullingMask = -1;             // layers drawn and tested for visibility (bit i = layer i)
    bool countsForVisibility = true;  // minimap and world-map cameras do not
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;  // Skybox: the weather's sky colour
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};            // SolidColor clear colour
    // Part of the target drawn into, normalised: x, y (from the bottom left), width, height.
    Vector4 viewportRect{0, 0, 1, 1};

    // The first enabled camera on an active object tagged "MainCamera", or nullptr.
    static Camera* main();

    // The target texture by name, or nullptr for the screen (created 512×512 when missing).
    RenderTexture* targetTextureObject() const;
    void SetTargetTexture(const RenderTexture* texture);

    // Size of the drawn area in pixels: the viewport rect of the target texture or the screen.
    float pixelWidth() const;
    float pixelHeight() const;
    // Bottom-left corner of the drawn area on its target, pixels.
    Vector2 pixelOrigin() const;
    // Width over height of the drawn area.
    float aspect() const;

    // View from world (position and rotation only; scale is ignored), view looking along +z.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    // Clip from view, OpenGL clip space (see Matrix4x4::Perspective).
    Matrix4x4 projectionMatrix() const;

    // Screen points are pixels from the bottom left of the target with z the distance in front of
    // the camera along its view axis, m. Viewport points are the same in 0..1 over the drawn area.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane through the point (z ignored).
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    // The six planes of the view volume in world space, normals pointing inwards: left, right,
    // bottom, top, near, far.
    void CalculateFrustumPlanes(Plane planes[6]) const;

    void OnEnable() override;
    void OnDisable() override;
    void DumpState(StateWriter& out) const override;

private:
    float safeNear() const;
    float safeFar() const;
};

}  // namespace engine
