/*
 * Draws the scene through each active camera, those aimed at textures first and then those on the
 * screen. Solid meshes go straight to the GPU with the lit program; grid, lines, particles and
 * trigger boxes are collected as coloured vertices in one shared list, which a flush draws with
 * the flat program and empties. Custom meshes and texture targets are made on first use and
 * rebuilt when their source changes. Init has to succeed before Render, and the post effects then
 * rework the picture in the framebuffer bound at that time.
 */
#include "apps/game/render/SceneRenderer.h"

#include <algorithm>
#include <cstddef>

#include "apps/game/render/Meshes.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostEffects.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace app {

using namespace engine;

namespace {

// Attribute locations 0 to 2 have to match the ones Upload sets. The world position is passed on
// because the fragment stage needs it for the view direction and the fog distance.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

// Lambert sun + ambient, a faint rim so grey boxes keep their edges, exponential fog. Normals are
// turned towards the viewer, so meshes read the same whatever their winding.
const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uTextured;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
out vec4 frag;
void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPos - vWorld;
    if (dot(n, toEye) < 0.0) n = -n;
    vec3 base = uColor.rgb;
    if (uTextured == 1) {
        vec2 uv = vUv * uUvScale + uUvOffset;
        float check = mod(floor(uv.x * 4.0) + floor(uv.y * 4.0), 2.0);
        base *= mix(0.72, 1.0, check);
    }
    float diffuse = max(dot(n, -normalize(uSunDir)), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 lit = base * (uAmbient * (0.6 + 0.4 * sky) + uSunColor * diffuse);
    float fog = 1.0 - exp(-uFogDensity * length(toEye));
    frag = vec4(mix(lit, uFogColor, clamp(fog, 0.0, 1.0)), uColor.a);
}
)";

// Positions arrive in world space, so there is no model matrix. The locations match the colour
// vertex array set up in Init.
const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vUv = aUv;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Unlit colour for lines, the grid and particles (round: a soft disc over the quad).
const char* kFlatFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
in vec3 vWorld;
uniform int uRound;
uniform float uFade;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 frag;
void main() {
    vec4 c = vColor;
    if (uRound == 1) {
        float d = length(vUv - vec2(0.5)) * 2.0;
        c.a *= clamp(1.0 - d, 0.0, 1.0) * 1.5;
        if (c.a <= 0.003) discard;
    }
    float dist = length(uCameraPos - vWorld);
    if (uFade > 0.0) c.a *= clamp(1.0 - dist / uFade, 0.0, 1.0);
    float fog = 1.0 - exp(-uFogDensity * dist);
    frag = vec4(mix(c.rgb, uFogColor, clamp(fog, 0.0, 1.0)), c.a);
}
)";

// One triangle over the screen; the grading and the vignette are plain per-pixel maths.
const char* kPostVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Exposure counts in powers of two and contrast pivots on mid grey: with exposure 1 and contrast
// 1.2, 0.3 becomes 0.6 and then 0.62. The graded colour is clamped before uContribution blends it
// with the original. For the vignette, d is 0 in the centre, about 0.71 at the middle of an edge
// and 1 in the corners, so darkening starts at 0.45 and is full in the corners.
const char* kPostFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSource;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform float uContribution;
uniform float uVignette;
uniform vec3 uVignetteColor;
out vec4 frag;
void main() {
    vec3 c = texture(uSource, vUv).rgb;
    vec3 g = c * exp2(uExposure);
    g = (g - 0.5) * uContrast + 0.5;
    float luma = dot(g, vec3(0.299, 0.587, 0.114));
    g = mix(vec3(luma), g, uSaturation);
    c = mix(c, clamp(g, 0.0, 1.0), uContribution);
    float d = length(vUv - 0.5) * 1.41421;
    c = mix(c, uVignetteColor, uVignette * smoothstep(0.45, 1.0, d));
    frag = vec4(c, 1.0);
}
)";

// Makes just the names that are still 0, so a second call with the same ones replaces the contents
// in place.
void Upload(const MeshData& m, GLuint& vao, GLuint& vbo, GLuint& ebo) {
    if (!vao) glGenVertexArrays(1, &vao);
    if (!vbo) glGenBuffers(1, &vbo);
    if (!ebo) glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(MeshVertex)),
                 m.vertices.data(), GL_STATIC_DRAW);
    // The element buffer binding is stored in the vertex array. It must be bound while the array
    // is, and DrawMesh then needs nothing but the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, px));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, nx));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(MeshVertex, u));
    glBindVertexArray(0);
}

// The 3x3 that carries normals (inverse transpose of the model's upper part), column-major.
void NormalMatrix(const Matrix4x4& model, float out[9]) {
    // Keeps normals at right angles to a surface under uneven scale: with scale (2, 1, 1) the x
    // part is halved, not doubled. The lengths this changes are put right by the shader's
    // normalize.
    const Matrix4x4 n = model.inverse().transpose();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c * 3 + r] = n(r, c);
}

// Expects six planes with normals pointing into the view. r is how far the box reaches along a
// plane's normal: a centre 3 behind the plane with r = 2 is out, with r = 4 it stays. A box beyond
// a corner of the view may pass without being visible, which costs a draw but loses nothing.
bool BoxVisible(const Bounds& b, const Plane* planes) {
    for (int i = 0; i < 6; ++i) {
        const Plane& p = planes[i];
        const float r = Mathf::Abs(p.normal.x) * b.extents.x +
                        Mathf::Abs(p.normal.y) * b.extents.y + Mathf::Abs(p.normal.z) * b.extents.z;
        if (p.GetDistanceToPoint(b.center) + r < 0) return false;
    }
    return true;
}

bool DrawnBy(const Camera& camera, const SceneObject& o) {
    // Layer 3 tests bit 3, so a mask of 8 shows it. The unsigned cast keeps a negative mask, such
    // as -1 for all layers, from shifting in sign bits.
    return (uint32_t(camera.cullingMask) >> uint32_t(o.layer())) & 1u;
}

}  // namespace

SceneRenderer::SceneRenderer() {
    // Starting capacities, not limits. No GL call is made here, so the object can be built before
    // there is a context; Init needs one.
    colorVerts_.reserve(16384);
    transparent_.reserve(256);
    cameras_.reserve(16);
}

// The GL context has to be current still. The checks for 0 let an object whose Init stopped
// halfway be destroyed too.
SceneRenderer::~SceneRenderer() {
    for (Gpu& g : primitives_)
        Release(g);
    for (auto& [id, m] : custom_)
        Release(m.gpu);
    for (auto& [name, t] : targets_) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
    }
    if (colorVbo_) glDeleteBuffers(1, &colorVbo_);
    if (colorVao_) glDeleteVertexArrays(1, &colorVao_);
    // The copy's texture is made together with its framebuffer, so one test covers both.
    if (postCopy_.fbo) {
        glDeleteFramebuffers(1, &postCopy_.fbo);
        glDeleteTextures(1, &postCopy_.color);
    }
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (post_) glDeleteProgram(post_);
    if (lit_) glDeleteProgram(lit_);
    if (flat_) glDeleteProgram(flat_);
}

void SceneRenderer::Release(Gpu& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ebo) glDeleteBuffers(1, &g.ebo);
    // Back to zero names, so a second Release does nothing and Upload would make new objects.
    g = Gpu();
}

// Stops at the first program that fails, with its message in error; the meshes and buffers further
// down are not made in that case.
bool SceneRenderer::Init(std::string& error) {
    lit_ = gl::BuildProgram(kLitVertex, kLitFragment, error);
    if (!lit_) return false;
    flat_ = gl::BuildProgram(kFlatVertex, kFlatFragment, error);
    if (!flat_) return false;
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    // The braces fill the fields by position, so this list has to keep the order of their
    // declaration; a swap would send values to the wrong uniforms without a compile error.
    lu_ = {u(lit_, "uModel"),      u(lit_, "uViewProj"),  u(lit_, "uNormalMat"),
           u(lit_, "uColor"),      u(lit_, "uSunDir"),    u(lit_, "uSunColor"),
           u(lit_, "uAmbient"),    u(lit_, "uCameraPos"), u(lit_, "uFogColor"),
           u(lit_, "uFogDensity"), u(lit_, "uTextured"),  u(lit_, "uUvScale"),
           u(lit_, "uUvOffset")};
    fu_ = {u(flat_, "uViewProj"),  u(flat_, "uRound"),    u(flat_, "uFade"),
           u(flat_, "uCameraPos"), u(flat_, "uFogColor"), u(flat_, "uFogDensity")};

    post_ = gl::BuildProgram(kPostVertex, kPostFragment, error);
    if (!post_) return false;
    pu_ = {u(post_, "uSource"),       u(post_, "uExposure"),     u(post_, "uContrast"),
           u(post_, "uSaturation"),   u(post_, "uContribution"), u(post_, "uVignette"),
           u(post_, "uVignetteColor")};
    // The post pass has no vertex data, but a core profile refuses to draw without a bound vertex
    // array.
    glGenVertexArrays(1, &emptyVao_);

    // The loop index is both the enum value and the slot that MeshFor looks up, so the six
    // built-in shapes have to be values 0 to 5, with Custom outside them.
    for (int t = 0; t < 6; ++t) {
        const MeshData m = BuildPrimitive(PrimitiveType(t));
        Gpu& g = primitives_[t];
        Upload(m, g.vao, g.vbo, g.ebo);
        g.count = GLsizei(m.indices.size());
    }

    glGenVertexArrays(1, &colorVao_);
    glGenBuffers(1, &colorVbo_);
    // The array remembers the layout and the buffer's name. FlushColor replaces just the buffer's
    // contents, so the attributes are set this once.
    glBindVertexArray(colorVao_);
    glBindBuffer(GL_ARRAY_BUFFER, colorVbo_);
    const GLsizei stride = sizeof(ColorVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ColorVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ColorVertex, r));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(ColorVertex, u));
    glBindVertexArray(0);
    return true;
}

// --- Meshes and targets ----------------------------------------------------------------------

const SceneRenderer::Gpu* SceneRenderer::MeshFor(const MeshRenderer& r) {
    if (r.mesh != PrimitiveType::Custom) return &primitives_[int(r.mesh)];
    // Index in the high half, generation in the low: index 5 with generation 2 gives 0x500000002.
    // Renderers that share an index at different generations so get separate entries.
    const uint64_t key = (uint64_t(r.handle().index) << 32) | r.handle().generation;
    CustomMesh& m = custom_[key];
    // Marks the mesh as in use for the clean-up at the end of Render.
    m.lastUsed = frame_;
    // The data pointer is compared, not followed, so a stale one does no harm. Edits made in
    // place, and changes to the triangles alone, show up through the version.
    if (!m.gpu.vao || m.data != r.vertices.data() || m.size != r.vertices.size() ||
        m.version != r.meshVersion()) {
        const MeshData data = BuildCustomMesh(r.vertices, r.triangles);
        Upload(data, m.gpu.vao, m.gpu.vbo, m.gpu.ebo);
        m.gpu.count = GLsizei(data.indices.size());
        m.data = r.vertices.data();
        m.size = r.vertices.size();
        m.version = r.meshVersion();
    }
    // Null when no triangle was usable; the callers skip the draw. The empty result stays cached
    // like another mesh and is not rebuilt each frame.
    return m.gpu.count ? &m.gpu : nullptr;
}

SceneRenderer::Target* SceneRenderer::TargetFor(const RenderTexture& rt) {
    // Targets are kept by name, so two render textures with the same name would share one entry.
    auto it = targets_.find(rt.name());
    if (it == targets_.end()) it = targets_.emplace(rt.name(), Target()).first;
    Target& t = it->second;
    // Nothing has changed since the storage was made, which is the usual case.
    if (t.fbo && t.version == rt.version() && t.width == rt.width() && t.height == rt.height())
        return &t;
    // Names are made once and later changes replace the storage behind them, so a texture id
    // handed out by TextureOf stays valid through a resize.
    if (!t.fbo) {
        glGenFramebuffers(1, &t.fbo);
        glGenTextures(1, &t.color);
        glGenRenderbuffers(1, &t.depth);
    }
    t.width = rt.width();
    t.height = rt.height();
    t.version = rt.version();
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // The default minifying filter expects mipmaps; without this the texture would be incomplete
    // and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width, t.height);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t.depth);
    // Logged once per rebuild rather than per frame, as the stored size and version lead to the
    // early return from then on.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Warning("render texture " + rt.name() + ": the GPU refused its framebuffer");
    return &t;
}

GLuint SceneRenderer::TextureOf(std::string_view name) const {
    // 0, GL's name for no texture, until a camera has drawn to a target of that name.
    auto it = targets_.find(name);
    return it == targets_.end() ? 0 : it->second.color;
}

// --- Frame -----------------------------------------------------------------------------------

void SceneRenderer::Render(Engine& engine, const SceneLighting& light, int width, int height) {
    // The frame number is what the ages of custom meshes are measured against.
    ++frame_;
    lastDrawn_ = 0;
    GLint screenFbo = 0;
    // The caller may have its own framebuffer bound, as in an offscreen run, so the binding is
    // read instead of taking 0 for the screen.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFbo);
    RenderSystem& rs = engine.GetSubsystem<RenderSystem>();

    cameras_.clear();
    for (const Camera* c : rs.cameras())
        if (c && c->isActiveAndEnabled()) cameras_.push_back(c);
    // Lower depth draws first and ends up underneath. The stable sort keeps cameras of equal depth
    // in their listed order, so overlapping ones do not swap between frames.
    std::stable_sort(cameras_.begin(), cameras_.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    // glClear ignores the viewport but obeys the scissor, so this is what keeps a camera covering
    // part of the picture from wiping the rest.
    glEnable(GL_SCISSOR_TEST);
    // Texture targets first, so the screen (and its widgets) show this frame's pictures.
    for (const Camera* c : cameras_) {
        if (c->targetTexture.empty()) continue;
        RenderTexture* rt = c->targetTextureObject();
        rt->Create();
        Target* t = TargetFor(*rt);
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        const Vector2 o = c->pixelOrigin();
        DrawCamera(engine, *c, light, int(o.x), int(o.y), int(c->pixelWidth()),
                   int(c->pixelHeight()));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(screenFbo));
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    // Covers areas that no camera draws, and gives cameras that clear only depth, or nothing, a
    // defined picture to start from.
    glClearColor(light.sky.r, light.sky.g, light.sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Camera* c : cameras_) {
        if (!c->targetTexture.empty()) continue;
        const Vector2 o = c->pixelOrigin();
        DrawCamera(engine, *c, light, int(o.x), int(o.y), int(c->pixelWidth()),
                   int(c->pixelHeight()));
    }
    // Otherwise the last camera's rectangle would go on cutting whatever is drawn next, the post
    // pass included.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(screenFbo));

    // Emptied even with the triggers hidden, so old labels do not linger after switching them off.
    labels_.clear();
    const Camera* main = rs.mainCamera();
    // Labels are in screen coordinates, which would mean nothing for a main camera that draws to a
    // texture.
    if (showTriggers && main && main->targetTexture.empty()) {
        colliders_.clear();
        engine.FindObjectsOfType<Collider>(colliders_);
        for (const Collider* c : colliders_) {
            if (!c->isTrigger || !c->enabled()) continue;
            const Vector3 p = main->WorldToScreenPoint(c->bounds().center);
            // A point behind the camera projects to a screen position too, so its z has to be
            // checked.
            if (p.z > 0) labels_.push_back({c->name(), p.x, p.y});
        }
    }

    // Custom meshes of renderers gone for a while.
    for (auto it = custom_.begin(); it != custom_.end();) {
        // A mesh last used in frame 100 goes in frame 221. Culled and disabled renderers do not
        // refresh their mark, so theirs go as well and are built again when they come back.
        if (frame_ - it->second.lastUsed > 120) {
            Release(it->second.gpu);
            it = custom_.erase(it);
        } else {
            ++it;
        }
    }
}

void SceneRenderer::DrawMesh(const Gpu& mesh, const Matrix4x4& model, const Color& color,
                             const Material* material) {
    // Expects the lit program in use with the camera's uniforms already set; what follows is what
    // differs from mesh to mesh.
    float normal[9];
    NormalMatrix(model, normal);
    glUniformMatrix4fv(lu_.model, 1, GL_FALSE, model.m);
    glUniformMatrix3fv(lu_.normalMat, 1, GL_FALSE, normal);
    glUniform4f(lu_.color, color.r, color.g, color.b, color.a);
    // The texture's name only switches the checker pattern on; no image is sampled. Scale and
    // offset can stay stale for plain meshes, because the shader does not read them then.
    const bool textured = material && !material->texture.empty();
    glUniform1i(lu_.textured, textured ? 1 : 0);
    if (textured) {
        glUniform2f(lu_.uvScale, material->textureScale.x, material->textureScale.y);
        glUniform2f(lu_.uvOffset, material->textureOffset.x, material->textureOffset.y);
    }
    glBindVertexArray(mesh.vao);
    // The null pointer is an offset of 0 into the element buffer held by the vertex array.
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
}

void SceneRenderer::DrawCamera(Engine& engine, const Camera& camera, const SceneLighting& light,
                               int vx, int vy, int vw, int vh) {
    // Draws into the framebuffer the caller has bound, with the scissor test on. The order below
    // matters: solid meshes fill the depth buffer that the later, blended layers are tested
    // against.
    glViewport(vx, vy, vw, vh);
    glScissor(vx, vy, vw, vh);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:
            glClearColor(light.sky.r, light.sky.g, light.sky.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::SolidColor: {
            const Color& b = camera.backgroundColor;
            glClearColor(b.r, b.g, b.b, b.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::Depth:
            // Colours stay, so this camera's objects lie over the earlier pictures whatever their
            // distance.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }

    // Applied from right to left: world to camera, then camera to clip space.
    const Matrix4x4 viewProj = camera.projectionMatrix() * camera.worldToCameraMatrix();
    Plane planes[6];
    camera.CalculateFrustumPlanes(planes);
    // Kept in a member because AddLines needs it to turn its ribbons.
    cameraPos_ = camera.transform().position();
    const Color fogColor = light.fog;

    // The whole state is set again for each camera, as the post pass and other drawing in between
    // may have changed it. Culling stays off because windings are mixed: Cap, for one, uses the
    // same winding facing up and down.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    glUseProgram(lit_);
    glUniformMatrix4fv(lu_.viewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(lu_.sunDir, light.sunDirection.x, light.sunDirection.y, light.sunDirection.z);
    glUniform3f(lu_.sunColor, light.sunColor.r, light.sunColor.g, light.sunColor.b);
    glUniform3f(lu_.ambient, light.ambient.r, light.ambient.g, light.ambient.b);
    glUniform3f(lu_.cameraPos, cameraPos_.x, cameraPos_.y, cameraPos_.z);
    glUniform3f(lu_.fogColor, fogColor.r, fogColor.g, fogColor.b);
    glUniform1f(lu_.fogDensity, light.fogDensity);

    transparent_.clear();
    RenderSystem& rs = engine.GetSubsystem<RenderSystem>();
    for (const Renderer* r : rs.renderers()) {
        // The cheap tests come first; the cast and the bounds test follow for what is left.
        if (!r || !r->isActiveAndEnabled() || !DrawnBy(camera, r->sceneObject())) continue;
        auto* mr = dynamic_cast<const MeshRenderer*>(r);
        if (!mr) continue;  // lines are drawn below
        if (!BoxVisible(r->bounds(), planes)) continue;
        // The margin lets an alpha of 1 with a little rounding error count as solid. Solid meshes
        // need no sorting, since the depth test settles what is in front.
        if (r->material.color.a < 0.999f) {
            // Squared distance sorts the same as distance and saves the root. It is taken to the
            // object's position, not its nearest surface.
            transparent_.push_back({r, (r->transform().position() - cameraPos_).sqrMagnitude()});
            continue;
        }
        // Asked for after culling, so a custom mesh is not built until it comes into view.
        if (const Gpu* g = MeshFor(*mr)) {
            DrawMesh(*g, r->transform().localToWorldMatrix(), r->material.color, &r->material);
            ++lastDrawn_;
        }
    }

    // The ground grid and the lines, then everything see-through far to near.
    glUseProgram(flat_);
    // A program keeps its uniforms while another is in use, so these still hold when the flat
    // program returns for the particles.
    glUniformMatrix4fv(fu_.viewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(fu_.cameraPos, cameraPos_.x, cameraPos_.y, cameraPos_.z);
    glUniform3f(fu_.fogColor, fogColor.r, fogColor.g, fogColor.b);
    glUniform1f(fu_.fogDensity, light.fogDensity);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The grid counts as part of layer 0, so a camera that masks that layer out does not get it.
    if (camera.cullingMask & 1) {
        // Faded with distance: far lines would crowd into a dark band at the horizon.
        const float extent = AddGrid(cameraPos_, camera.farClipPlane);
        // A far plane of 1000 gives an extent of 200 and lines that have vanished at 100. For an
        // orthographic camera 0 turns the fade off.
        glUniform1f(fu_.fade, camera.orthographic ? 0.0f : extent * 0.5f);
        // Has to come before the fade is reset: the vertices are drawn at the flush, with the
        // uniforms of that moment.
        FlushColor(GL_LINES, false);
        glUniform1f(fu_.fade, 0);
    }
    AddLines(engine, camera);
    FlushColor(GL_TRIANGLES, false);

    if (!transparent_.empty()) {
        // Blending mixes with what is already there, so farther surfaces have to be drawn before
        // the nearer ones.
        std::sort(
            transparent_.begin(), transparent_.end(),
            [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
        glUseProgram(lit_);
        // Still tested against the solid scene but not written, so one see-through surface cannot
        // hide another by its depth.
        glDepthMask(GL_FALSE);
        for (const Transparent& t : transparent_)
            if (const Gpu* g = MeshFor(static_cast<const MeshRenderer&>(*t.renderer))) {
                // The cast to MeshRenderer in the loop is sound because just renderers that passed
                // the dynamic_cast above are put in this list.
                DrawMesh(*g, t.renderer->transform().localToWorldMatrix(),
                         t.renderer->material.color, &t.renderer->material);
                ++lastDrawn_;
            }
        glDepthMask(GL_TRUE);
    }

    glUseProgram(flat_);
    // Particles are not sorted; if they wrote depth, the clear corners of one quad would cut holes
    // into those behind it.
    glDepthMask(GL_FALSE);
    AddParticles(engine, camera);
    glUniform1i(fu_.round, 1);
    FlushColor(GL_TRIANGLES, true);
    glUniform1i(fu_.round, 0);
    // Depth writes must be back on before the next camera, since glClear leaves the depth buffer
    // alone while they are off.
    glDepthMask(GL_TRUE);

    if (showTriggers) {
        // Over everything, so a volume inside a wall still shows.
        glDisable(GL_DEPTH_TEST);
        AddTriggers(engine);
        FlushColor(GL_LINES, false);
        glEnable(GL_DEPTH_TEST);
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}

// --- Colour geometry -------------------------------------------------------------------------

void SceneRenderer::FlushColor(GLenum mode, bool round) {
    // An empty list makes the flush a no-op. Otherwise the flat program has to be in use, or the
    // uniform below would go to another one.
    if (colorVerts_.empty()) return;
    glUniform1i(fu_.round, round ? 1 : 0);
    glBindVertexArray(colorVao_);
    glBindBuffer(GL_ARRAY_BUFFER, colorVbo_);
    // New storage for each flush lets the driver keep the old data for draws still in progress
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colorVerts_.size() * sizeof(ColorVertex)),
                 colorVerts_.data(), GL_STREAM_DRAW);
    glDrawArrays(mode, 0, GLsizei(colorVerts_.size()));
    // Keeps the capacity, so later batches rarely allocate.
    colorVerts_.clear();
}

float SceneRenderer::AddGrid(const Vector3& around, float farPlane) {
    // A far plane of 5 still gives 20, one of 1000 is held at 200, which bounds the number of
    // lines.
    const float extent = Mathf::Clamp(farPlane, 20.0f, 200.0f);  // m
    // The centre moves in steps of ten: x = 37.5 gives 30 and x = -3 gives -10. The lines
    // therefore stay put in the world while the camera moves.
    const float cx = std::floor(around.x / 10) * 10, cz = std::floor(around.z / 10) * 10;
    const int n = int(extent);
    // Two lines, or four vertices, per step: 401 steps and 1604 vertices at the full extent.
    for (int i = -n; i <= n; ++i) {
        // Both centres are multiples of ten, so the test on cx serves the z lines as well. A
        // negative multiple of ten also leaves a remainder of 0.
        const bool major = (int(cx) + i) % 10 == 0;
        const float a = major ? 0.35f : 0.14f;
        const float x = cx + float(i), z = cz + float(i);
        // Slightly above zero, so the lines do not flicker against a floor at height 0.
        colorVerts_.push_back({x, 0.01f, cz - extent, 0.1f, 0.1f, 0.12f, a, 0, 0});
        colorVerts_.push_back({x, 0.01f, cz + extent, 0.1f, 0.1f, 0.12f, a, 0, 0});
        colorVerts_.push_back({cx - extent, 0.01f, z, 0.1f, 0.1f, 0.12f, a, 0, 0});
        colorVerts_.push_back({cx + extent, 0.01f, z, 0.1f, 0.1f, 0.12f, a, 0, 0});
    }
    return extent;
}

void SceneRenderer::AddLines(Engine& engine, const Camera& camera) {
    RenderSystem& rs = engine.GetSubsystem<RenderSystem>();
    for (const Renderer* r : rs.renderers()) {
        // A null entry gives a null result, so it needs no check of its own.
        auto* line = dynamic_cast<const LineRenderer*>(r);
        // Fewer than two points make no segment, and a single one would divide by zero in n - 1
        // below.
        if (!line || !line->isActiveAndEnabled() || line->positionCount() < 2 ||
            !DrawnBy(camera, line->sceneObject()))
            continue;
        const int n = line->positionCount();
        // A loop has one more segment, back to the start: with four points, s = 3 joins point 3 to
        // point 0 through the % n.
        const int segments = line->loop ? n : n - 1;
        for (int s = 0; s < segments; ++s) {
            const Vector3 a = line->WorldPoint(s), b = line->WorldPoint((s + 1) % n);
            // Position along the line from 0 to 1: four points lie at 0, 1/3, 2/3 and 1. A loop's
            // closing segment gets 1 at both ends, so it keeps the end width and colour instead of
            // running past them.
            const float ta = float(s) / float(n - 1),
                        tb = float(std::min(s + 1, n - 1)) / float(n - 1);
            const float wa = Mathf::Lerp(line->startWidth, line->endWidth, ta) * 0.5f;
            const float wb = Mathf::Lerp(line->startWidth, line->endWidth, tb) * 0.5f;
            const Color ca =
                Color::Lerp(line->startColor, line->endColor, ta) * line->material.color;
            const Color cb =
                Color::Lerp(line->startColor, line->endColor, tb) * line->material.color;
            // A ribbon facing the camera.
            Vector3 side = Vector3::Cross(b - a, (a + b) * 0.5f - cameraPos_).normalized();
            // The cross product vanishes for a segment of no length or one pointing straight at
            // the camera; without a fallback the ribbon would have no width.
            if (side == Vector3::zero) side = Vector3::up;
            const Vector3 p[4] = {a - side * wa, a + side * wa, b + side * wb, b - side * wb};
            const Color* cs[4] = {&ca, &ca, &cb, &cb};
            // Two triangles, with the shared corners written twice because the colour buffer is
            // drawn without indices. The zero texture coordinates go unread while uRound is 0.
            for (int k : {0, 1, 2, 0, 2, 3})
                colorVerts_.push_back(
                    {p[k].x, p[k].y, p[k].z, cs[k]->r, cs[k]->g, cs[k]->b, cs[k]->a, 0, 0});
        }
    }
}

void SceneRenderer::AddParticles(Engine& engine, const Camera& camera) {
    // The camera's own axes make the quads parallel to the picture plane, and one pair serves all
    // particles.
    const Quaternion rot = camera.transform().rotation();
    const Vector3 right = rot * Vector3::right, up = rot * Vector3::up;
    for (const ParticleSystem* ps : engine.GetSubsystem<RenderSystem>().particleSystems()) {
        if (!ps || !ps->isActiveAndEnabled() || !DrawnBy(camera, ps->sceneObject())) continue;
        for (const Particle& p : ps->particles()) {
            // The size is the full edge: a particle of size 2 reaches 1 to either side of its
            // position.
            const float h = p.size * 0.5f;
            const Vector3 c[4] = {p.position - right * h - up * h, p.position + right * h - up * h,
                                  p.position + right * h + up * h, p.position - right * h + up * h};
            // The shader makes its disc from these: the centre, (0.5, 0.5), has d = 0, and the
            // middle of an edge d = 1, where the alpha reaches 0.
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k : {0, 1, 2, 0, 2, 3})
                colorVerts_.push_back({c[k].x, c[k].y, c[k].z, p.color.r, p.color.g, p.color.b,
                                       p.color.a, uv[k][0], uv[k][1]});
        }
    }
}

void SceneRenderer::AddTriggers(Engine& engine) {
    // A scratch list shared with the labels in Render, so it is emptied before use.
    colliders_.clear();
    engine.FindObjectsOfType<Collider>(colliders_);
    for (const Collider* c : colliders_) {
        if (!c->isTrigger || !c->enabled()) continue;
        // The bounds are drawn, not the collider's own shape, so a round one shows as the box
        // around it.
        const Bounds b = c->bounds();
        const Vector3 lo = b.min(), hi = b.max();
        const Color col{1, 0.2f, 0.9f, 0.9f};
        // Corners 0 to 3 go round the bottom and 4 to 7 lie above them in the same order; the edge
        // table depends on this.
        const Vector3 corner[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z},
                                   {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                                   {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        // Four edges round the bottom, four round the top and four uprights, as 24 line ends per
        // box.
        const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& e : edges)
            for (int k : e)
                colorVerts_.push_back(
                    {corner[k].x, corner[k].y, corner[k].z, col.r, col.g, col.b, col.a, 0, 0});
        // A cross through the centre marks small volumes too.
        for (int axis = 0; axis < 3; ++axis) {
            Vector3 d;
            d[axis] = b.extents[axis];
            for (const Vector3& p : {b.center - d, b.center + d})
                colorVerts_.push_back({p.x, p.y, p.z, col.r, col.g, col.b, col.a, 0, 0});
        }
    }
}

// --- Post effects --------------------------------------------------------------------------

void SceneRenderer::ApplyPostEffects(Engine& engine, int width, int height) {
    const Camera* main = engine.GetSubsystem<RenderSystem>().mainCamera();
    // The effects come from the main camera's object but apply to the whole picture, so this
    // belongs after Render.
    if (!main) return;
    const SceneObject& o = main->sceneObject();
    const auto* grading = o.GetComponent<ColorGrading>();
    const auto* mobile = o.GetComponent<MobilePostProcessing>();
    // From here a null pointer means the effect is off, whether its component is missing or
    // disabled.
    if (grading && !grading->enabled()) grading = nullptr;
    if (mobile && (!mobile->enabled() || !mobile->vignette)) mobile = nullptr;
    // With nothing to apply, the copy and the full-screen pass are saved.
    if (!grading && !mobile) return;
    // A NaN or infinity in a setting would spread over the whole picture, so the neutral value
    // takes its place. It goes inside the clamps because a NaN fails their comparisons.
    auto finite = [](float v, float fallback) { return Mathf::IsFinite(v) ? v : fallback; };

    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    // The shader reads a copy: a texture cannot be read and written in one pass.
    Target& copy = postCopy_;
    // The copy is kept between frames and gets new storage only when the size changes.
    if (!copy.fbo || copy.width != width || copy.height != height) {
        if (!copy.fbo) {
            glGenFramebuffers(1, &copy.fbo);
            glGenTextures(1, &copy.color);
        }
        copy.width = width;
        copy.height = height;
        glBindTexture(GL_TEXTURE_2D, copy.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, copy.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.color, 0);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(target));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy.fbo);
    // Source and destination have the same size, so each pixel is copied unfiltered.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Sets the read and draw bindings together, which puts the caller's framebuffer back for the
    // pass and for afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));

    glViewport(0, 0, width, height);
    // The triangle has to replace every pixel; the scene's depth could reject it, and blending
    // would mix in the old picture.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(post_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, copy.color);
    // The sampler takes the unit's number, 0 for GL_TEXTURE0, not the texture's name.
    glUniform1i(pu_.source, 0);
    // With a vignette alone, a contribution of 0 passes the picture through ungraded; with grading
    // alone, a vignette of 0 leaves the edges as they are.
    glUniform1f(pu_.exposure, grading ? finite(grading->exposure, 0) : 0);
    glUniform1f(pu_.contrast, grading ? finite(grading->contrast, 1) : 1);
    glUniform1f(pu_.saturation, grading ? finite(grading->saturation, 1) : 1);
    glUniform1f(pu_.contribution, grading ? Mathf::Clamp01(finite(grading->contribution, 1)) : 0);
    glUniform1f(pu_.vignette, mobile ? Mathf::Clamp01(finite(mobile->vignetteAmount, 0)) : 0);
    const Color vc = mobile ? mobile->vignetteColor : Color::black;
    glUniform3f(pu_.vignetteColor, vc.r, vc.g, vc.b);
    glBindVertexArray(emptyVao_);
    // The vertex shader makes the corners (-1, -1), (3, -1) and (-1, 3) from the vertex number.
    // They reach past the screen, so one triangle fills it without a diagonal seam.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace app
