/*
 * Turns a camera's settings into the pixel area, matrices, rays and planes used to draw through it
 * and to convert points between world, viewport and screen. The fields are public and may hold
 * unusable values, so the maths reads them through helpers that replace non-finite numbers and
 * clamp ranges. Nothing is cached: each call works from the current fields, transform and target
 * size, so a change shows at the next call. Screen conversions are the viewport ones plus the
 * origin and size of the drawn area. While enabled, the camera is registered with the current
 * RenderSystem.
 */
#include "engine/render/Camera.h"

#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Camera) {
    RegisterEnum<CameraClearFlags>("CameraClearFlags",
                                   {{"Skybox", CameraClearFlags::Skybox},
                                    {"SolidColor", CameraClearFlags::SolidColor},
                                    {"Depth", CameraClearFlags::Depth},
                                    {"Nothing", CameraClearFlags::Nothing}});
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    t.Field("orthographic", &Camera::orthographic);
    t.Field("orthographicSize", &Camera::orthographicSize);
    t.Field("depth", &Camera::depth);
    t.Field("targetTexture", &Camera::targetTexture);
    t.Field("cullingMask", &Camera::cullingMask);
    t.Field("countsForVisibility", &Camera::countsForVisibility);
    t.Field("clearFlags", &Camera::clearFlags);
    t.Field("backgroundColor", &Camera::backgroundColor);
    t.Field("viewportRect", &Camera::viewportRect);
}

namespace {
constexpr float kMinNear = 0.001f;  // m

float Finite(float v, float fallback) {
    return Mathf::IsFinite(v) ? v : fallback;
}
// Kept strictly between 0 and 180 degrees: at 0 the view has no height, and at 180 the tangent of
// the half angle runs to infinity.
float SafeFov(float fov) {
    return Mathf::Clamp(Finite(fov, 60), 0.01f, 179.0f);
}
}  // namespace

// Gives nullptr rather than failing when no engine exists, so callers have to check the result.
Camera* Camera::main() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetSubsystem<RenderSystem>().mainCamera() : nullptr;
}

void Camera::OnEnable() {
    RenderSystem::Current().AddCamera(*this);
}
void Camera::OnDisable() {
    RenderSystem::Current().RemoveCamera(*this);
}

RenderTexture* Camera::targetTextureObject() const {
    if (targetTexture.empty()) return nullptr;
    return &RenderSystem::Current().GetTexture(targetTexture);
}

// Keeps only the name, not the pointer; the texture is looked up again at each use. Null stores an
// empty name, which selects the screen.
void Camera::SetTargetTexture(const RenderTexture* texture) {
    targetTexture = texture ? texture->name() : std::string();
}

// --- The drawn area ----------------------------------------------------------------------------

namespace {
struct TargetSize {
    float width, height;
};

// Uses FindTexture, not GetTexture, so measuring a camera does not go through the call that
// creates a missing texture. Until a texture of that name is found, the size is the screen's.
TargetSize TargetOf(const Camera& c) {
    if (!c.targetTexture.empty())
        if (RenderTexture* t = RenderSystem::Current().FindTexture(c.targetTexture))
            return {float(t->width()), float(t->height())};
    const ScreenState& s = Screen::State();
    return {float(s.width), float(s.height)};
}

// The viewport rect clipped to the target, so a bad rect never gives a zero-size view.
Vector4 ClippedRect(const Vector4& r) {
    const float x = Mathf::Clamp01(Finite(r.x, 0)), y = Mathf::Clamp01(Finite(r.y, 0));
    // The size is limited to what is left beyond the corner: x = 0.75 with a width of 0.5 gives
    // 0.25, ending exactly at the target's edge.
    const float w = Mathf::Clamp(Finite(r.z, 1), 0.0f, 1 - x);
    const float h = Mathf::Clamp(Finite(r.w, 1), 0.0f, 1 - y);
    return {x, y, w, h};
}
}  // namespace

float Camera::pixelWidth() const {
    // A 1920-pixel target with a rect width of 0.5 gives 960. The floor of one pixel keeps
    // aspect() and ScreenToViewportPoint from dividing by zero when the rect is empty.
    const float w = TargetOf(*this).width * ClippedRect(viewportRect).z;
    return w >= 1 ? w : 1;
}

float Camera::pixelHeight() const {
    const float h = TargetOf(*this).height * ClippedRect(viewportRect).w;
    return h >= 1 ? h : 1;
}

Vector2 Camera::pixelOrigin() const {
    const TargetSize t = TargetOf(*this);
    const Vector4 r = ClippedRect(viewportRect);
    return {t.width * r.x, t.height * r.y};
}

float Camera::aspect() const {
    return pixelWidth() / pixelHeight();
}

// Stays above zero because perspective depth needs it, and because ViewportPointToRay takes its
// direction from the camera position to a point on this plane.
float Camera::safeNear() const {
    const float n = Finite(nearClipPlane, 0.3f);
    return n > kMinNear ? n : kMinNear;
}

float Camera::safeFar() const {
    const float n = safeNear();
    const float f = Finite(farClipPlane, 1000);
    // Keeps the far plane beyond the near one so the projection's depth range is never empty. With
    // near 0.3 and far 0.2, the result is 0.3003 + 0.01 = 0.3103.
    return f > n * 1.001f ? f : n * 1.001f + 0.01f;
}

// --- Matrices ----------------------------------------------------------------------------------

Matrix4x4 Camera::cameraToWorldMatrix() const {
    const Transform& t = transform();
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // The inverse of cameraToWorldMatrix, built directly: with unit scale, undoing the pose means
    // moving the camera to the origin first, then applying the inverse rotation.
    return Matrix4x4::Rotate(Quaternion::Inverse(t.rotation())) *
           Matrix4x4::Translate(-t.position());
}

Matrix4x4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic) {
        float s = Finite(orthographicSize, 5);
        if (s < 1e-4f) s = 1e-4f;
        // The size is a half height: 5 at an aspect of 2 shows 10 m by 20 m.
        return Matrix4x4::Ortho(-s * a, s * a, -s, s, safeNear(), safeFar());
    }
    return Matrix4x4::Perspective(SafeFov(fieldOfView), a, safeNear(), safeFar());
}

// --- Conversions -------------------------------------------------------------------------------

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4::FromPoint(view);
    float w = clip.w;
    // A point in the camera plane projects to infinity; keep the side it is on.
    if (Mathf::Abs(w) < 1e-7f) w = w < 0 ? -1e-7f : 1e-7f;
    // Maps clip -1..1 to 0..1. z is the distance along the view axis, not the clip depth, so the
    // result can go straight back into ViewportToWorldPoint; it is negative behind the camera.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const float z = viewport.z;
    // Half the view's height at distance z. A 60 degree perspective view at z = 10 gives 10 · tan
    // 30° ≈ 5.77 m, so viewport y = 1 lies 5.77 m above the axis and 0.5 on it. An orthographic
    // view has the same height at any distance.
    const float halfHeight = orthographic
                                 ? Finite(orthographicSize, 5)
                                 : z * std::tan(SafeFov(fieldOfView) * Mathf::Deg2Rad * 0.5f);
    const Vector3 view{(viewport.x * 2 - 1) * halfHeight * aspect(),
                       (viewport.y * 2 - 1) * halfHeight, z};
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    const Vector2 o = pixelOrigin();
    return {(screen.x - o.x) / pixelWidth(), (screen.y - o.y) / pixelHeight(), screen.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    const Vector2 o = pixelOrigin();
    return {o.x + viewport.x * pixelWidth(), o.y + viewport.y * pixelHeight(), viewport.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Vector3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, safeNear()});
    // Orthographic rays are parallel, so only their origin varies with the point; perspective rays
    // fan out from the camera position.
    if (orthographic) return Ray(onNear, transform().forward());
    return Ray(onNear, onNear - transform().position());
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::CalculateFrustumPlanes(Plane planes[6]) const {
    const Matrix4x4 m = projectionMatrix() * worldToCameraMatrix();
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A point is inside when -w <= x, y, z <= w in clip space. Each inequality is a sum or
    // difference of matrix rows, for example x >= -w is (r3 + r0) · p >= 0, which is why the
    // normals point inwards.
    const Vector4 rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        const Vector3 n = rows[i].xyz();
        const float len = n.magnitude();
        Plane p;
        // Dividing the whole row by the normal's length makes plane distances come out in metres.
        // A zero-length normal leaves the default Plane instead of dividing by zero.
        if (len > 0) {
            p.normal = n / len;
            p.distance = rows[i].w / len;
        }
        planes[i] = p;
    }
}

void Camera::DumpState(StateWriter& out) const {
    out.Bool("enabled", enabled());
    out.Number("fieldOfView", fieldOfView);
    out.Number("farClipPlane", farClipPlane);
    out.String("targetTexture", targetTexture);
    if (orthographic) out.Number("orthographicSize", orthographicSize);
}

}  // namespace engine
