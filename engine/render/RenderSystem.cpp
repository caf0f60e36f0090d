/*
 * Tracks the enabled render components and works out once per pass which renderers some camera can
 * see. Components add and remove themselves; a removal only nulls the list entry, and
 * RunVisibility squeezes the holes out before it walks the lists. The pass gathers camera
 * frustums, tests each renderer's bounds against them and records changes as edges, then Dispatch
 * turns the edges into callbacks. Edges hold handles instead of pointers because a callback may
 * destroy a renderer whose edge is still waiting.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"

namespace engine {

RenderSystem::RenderSystem(Engine& engine) : engine_(&engine) {
    cameras_.reserve(16);
    renderers_.reserve(4096);
    lights_.reserve(16);
    particles_.reserve(64);
    frustums_.reserve(16);
    edges_.reserve(4096);
    pendingInvisible_.reserve(256);
    tagScratch_.reserve(16);
    // The hook captures this, so the destructor has to remove it before the object goes away, and
    // the engine must still exist then.
    hook_ = engine.AddHook(Stage::AfterLateUpdate, [this] { RunVisibility(); });
}

RenderSystem::~RenderSystem() {
    engine_->RemoveHook(hook_);
}

RenderSystem& RenderSystem::Current() {
    return Engine::Current().GetSubsystem<RenderSystem>();
}

RenderSystem* RenderSystem::CurrentOrNull() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->FindSubsystem<RenderSystem>() : nullptr;
}

// --- Registration ----------------------------------------------------------------------------

namespace {
template <class T>
void Add(std::vector<T*>& list, T& item) {
    // Adding twice keeps one entry. An item removed and added again goes to the back, since its
    // old slot is now null.
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}
template <class T>
void Remove(std::vector<T*>& list, T& item, bool& holes) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it == list.end()) return;
    // A hole, not an erase: the app or the pass may be walking the list.
    *it = nullptr;
    holes = true;
}
}  // namespace

template <class T>
void RenderSystem::Compact(std::vector<T*>& list, bool& holes) {
    if (!holes) return;
    // Shifts the entries and so breaks a walk in progress; RunVisibility calls it before its own
    // loops. The order of the remaining entries is kept.
    std::erase(list, nullptr);
    holes = false;
}

void RenderSystem::AddCamera(Camera& c) {
    Add(cameras_, c);
}
void RenderSystem::RemoveCamera(Camera& c) {
    Remove(cameras_, c, cameraHoles_);
}
void RenderSystem::AddLight(Light& l) {
    Add(lights_, l);
}
void RenderSystem::RemoveLight(Light& l) {
    Remove(lights_, l, lightHoles_);
}
void RenderSystem::AddParticleSystem(ParticleSystem& p) {
    Add(particles_, p);
}
void RenderSystem::RemoveParticleSystem(ParticleSystem& p) {
    Remove(particles_, p, particleHoles_);
}

// The renderer must not be in the list already: RemoveRenderer clears a single entry, so a second
// one would keep pointing at it.
void RenderSystem::AddRenderer(Renderer& r) {
    // Appending without a search: a renderer is added once per enable and removed on disable.
    renderers_.push_back(&r);
}

void RenderSystem::RemoveRenderer(Renderer& r) {
    // Recently enabled renderers are at the back, and those are the ones that come and go.
    for (size_t i = renderers_.size(); i-- > 0;) {
        if (renderers_[i] != &r) continue;
        renderers_[i] = nullptr;
        rendererHoles_ = true;
        break;
    }
    // The flag drops at once, but OnBecameInvisible waits for the next pass. The handle lets that
    // pass notice a renderer destroyed in the meantime.
    if (r.visible_) {
        r.visible_ = false;
        pendingInvisible_.push_back(r.handle());
    }
}

// --- Look-ups --------------------------------------------------------------------------------

Camera* RenderSystem::mainCamera() {
    tagScratch_.clear();
    engine_->FindObjectsWithTag("MainCamera", tagScratch_);
    for (SceneObject* o : tagScratch_)
        for (auto& c : o->components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->isActiveAndEnabled())
                return cam;
    return nullptr;
}

Light* RenderSystem::sun() const {
    for (Light* l : lights_)
        if (l && l->type == LightType::Directional) return l;
    return nullptr;
}

RenderTexture& RenderSystem::GetTexture(std::string_view name, int width, int height) {
    if (RenderTexture* t = FindTexture(name)) return *t;
    // The size counts only on creation; an existing texture keeps its own. Holding textures by
    // pointer keeps returned references valid when the vector grows.
    textures_.push_back(std::make_unique<RenderTexture>(std::string(name), width, height));
    return *textures_.back();
}

RenderTexture* RenderSystem::FindTexture(std::string_view name) const {
    for (auto& t : textures_)
        if (t->name() == name) return t.get();
    return nullptr;
}

// --- Visibility ------------------------------------------------------------------------------

namespace {
// Outside when the box lies wholly behind one plane (normals point inwards).
bool BoxInFrustum(const Bounds& b, const Plane* planes) {
    for (int i = 0; i < 6; ++i) {
        const Plane& p = planes[i];
        // Half the box's length along the plane normal. With normal (1, 0, 0) and extents (2, 1,
        // 1) it is 2: a centre 1.5 behind the plane still reaches across, one 3 behind does not. A
        // box outside near a frustum corner can still pass, so the test errs towards visible.
        const float r = Mathf::Abs(p.normal.x) * b.extents.x +
                        Mathf::Abs(p.normal.y) * b.extents.y + Mathf::Abs(p.normal.z) * b.extents.z;
        if (p.GetDistanceToPoint(b.center) + r < 0) return false;
    }
    return true;
}
}  // namespace

void RenderSystem::RunVisibility() {
    // With the holes gone, the loops below can use each pointer without a null check.
    Compact(cameras_, cameraHoles_);
    Compact(lights_, lightHoles_);
    Compact(particles_, particleHoles_);
    Compact(renderers_, rendererHoles_);

    frustums_.clear();
    for (Camera* c : cameras_) {
        if (!c->countsForVisibility) continue;
        Frustum f;
        c->CalculateFrustumPlanes(f.planes);
        f.cullingMask = uint32_t(c->cullingMask);
        frustums_.push_back(f);
    }
    lastCountingCameras_ = int(frustums_.size());

    edges_.clear();
    // Queued ahead of this pass's edges, so a renderer disabled and enabled again between passes
    // hears invisible before visible.
    for (Handle h : pendingInvisible_)
        edges_.push_back({h, false});
    pendingInvisible_.clear();

    const size_t nf = frustums_.size();
    for (Renderer* r : renderers_) {
        bool seen = false;
        // With no counting camera, nothing is seen and renderers that were visible get an
        // invisible edge.
        if (nf != 0) {
            // Layer 5 gives bit 32. The unsigned type keeps the shift for layer 31 well defined.
            const uint32_t layerBit = 1u << uint32_t(r->sceneObject().layer());
            const Bounds b = r->bounds();
            for (size_t i = 0; i < nf && !seen; ++i)
                seen =
                    (frustums_[i].cullingMask & layerBit) && BoxInFrustum(b, frustums_[i].planes);
        }
        if (seen == r->visible_) continue;
        // Flags for the whole list are settled before the first callback runs, so callbacks see
        // the finished result of this pass.
        r->visible_ = seen;
        edges_.push_back({r->handle(), seen});
    }

    // Callbacks last: they may enable, disable or destroy renderers.
    for (size_t i = 0; i < edges_.size(); ++i)
        Dispatch(edges_[i]);
}

void RenderSystem::Dispatch(const Edge& edge) {
    Renderer* r = Ref<Renderer>::FromHandle(edge.renderer).get();
    if (!r) return;  // destroyed by an earlier callback
    // Only an edge still true when its turn comes: an earlier callback may have changed it.
    if (edge.visible && !r->visible_) return;
    SceneObject& o = r->sceneObject();
    // An object deactivated since the edge was recorded gets no callback.
    if (!o.activeInHierarchy()) return;
    const auto& comps = o.components();
    // Indexed, with the size read again each time, because a callback may add components and
    // invalidate iterators.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component& c = *comps[i];
        if (!(c.type().callbacks & kOnVisibility) || !c.isActiveAndEnabled()) continue;
        if (edge.visible)
            c.OnBecameVisible();
        else
            c.OnBecameInvisible();
    }
}

}  // namespace engine
