/*
 * Owns the scene objects and drives their life, from registration through activation and the
 * per-frame phases to destruction. Tick is the centre: it updates time, then runs hooks, pending
 * starts, fixed steps, updates, routines and late updates, and carries out queued destroys near
 * the end. Callbacks may change the very lists being walked, so removals mostly leave nulls or
 * cancelled entries, and additions wait in side lists until the walk is over. The phase lists,
 * start queue and routines hold raw component pointers, which must be dropped before a component
 * is freed; the destroy queues hold handles instead.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
Engine*& CurrentEngine() {
    static Engine* current = nullptr;
    return current;
}

// Lower execution order runs first; equal orders fall back to creation sequence, which keeps the
// result the same from run to run.
bool EntryLess(int order, uint64_t seq, int otherOrder, uint64_t otherSeq) {
    return order != otherOrder ? order < otherOrder : seq < otherSeq;
}

// Indexed by phase, so the entries must stay in the same order as the phase indices.
constexpr uint32_t kPhaseBits[] = {kFixedUpdate, kUpdate, kLateUpdate};
}  // namespace

// Engines can nest: the one that was current is remembered here and made current again by the
// destructor.
Engine::Engine() {
    previous_ = CurrentEngine();
    MakeCurrent();
    pendingStarts_.reserve(256);
    for (auto& p : phases_) p.entries.reserve(256);
}

Engine::~Engine() {
    MakeCurrent();
    shuttingDown_ = true;
    // Objects first: their OnDestroy may still talk to subsystems.
    for (size_t i = objects_.size(); i-- > 0;) {
        // DestroyNow empties slots and does not erase them, so counting down by index stays valid.
        // Children are skipped because they go with their root.
        SceneObject* o = objects_[i].get();
        if (o && !o->transform().parent()) DestroyNow(*o);
    }
    // Subsystems go last and in reverse order of their place in the list. Their destructors may
    // still call the engine, as AudioSystem does to remove its hook.
    objects_.clear();
    while (!subsystems_.empty()) subsystems_.pop_back();
    CurrentEngine() = previous_;
    ObjectTable::Current() = previous_ ? &previous_->table_ : nullptr;
}

Engine& Engine::Current() {
    assert(CurrentEngine() && "no engine");
    return *CurrentEngine();
}

Engine* Engine::CurrentOrNull() { return CurrentEngine(); }

void Engine::MakeCurrent() {
    CurrentEngine() = this;
    ObjectTable::Current() = &table_;
}

// --- Objects -------------------------------------------------------------------------------

SceneObject& Engine::Register(std::unique_ptr<SceneObject> owned, Transform* parent, bool asset) {
    // Taken before owned is moved into the list; the object itself does not move.
    SceneObject& o = *owned;
    o.registered_ = true;
    o.asset_ = asset;
    o.sequence_ = nextSequence_++;
    o.scene_ = activeScene_;
    table_.Add(&o);
    objects_.push_back(std::move(owned));
    ++objectCount_;
    AddToTagIndex(o);
    if (parent) o.transform().SetParent(parent, false);
    // Comes last because it may run Awake and OnEnable, which should find the object already in
    // the table, the tag index and its parent.
    RefreshActive(o);
    return o;
}

SceneObject& Engine::CreateObject(std::string name, Transform* parent) {
    return Register(std::make_unique<SceneObject>(std::move(name)), parent, false);
}

SceneObject& Engine::CreateAsset(std::string name, Transform* parent) {
    return Register(std::make_unique<SceneObject>(std::move(name)), parent, true);
}

namespace {
// Pairs each original's handle with its clone's, for objects and components alike. Lookup returns
// a null handle for anything outside the copied tree.
struct CloneMap {
    std::vector<std::pair<Handle, Handle>> pairs;  // original -> clone

    Handle Lookup(Handle h) const {
        for (auto& [from, to] : pairs)
            if (from == h) return to;
        return {};
    }
};

// Rewrites references inside one field value, descending through lists and structs to reach nested
// ones. The address must point at a value of exactly the given type.
void RemapValue(void* address, const ValueType& type, const CloneMap& map) {
    switch (type.kind) {
        case ValueKind::ObjectRef:
        case ValueKind::ComponentRef: {
            // Ref<T> is a single Handle.
            auto* h = static_cast<Handle*>(address);
            // A reference to something outside the copied tree has no entry and keeps pointing at
            // the same target.
            if (Handle to = map.Lookup(*h); !to.null()) *h = to;
            break;
        }
        case ValueKind::List:
            // Lists of plain values cannot contain references, so their elements are not visited.
            if (type.element->kind == ValueKind::ObjectRef ||
                type.element->kind == ValueKind::ComponentRef ||
                type.element->kind == ValueKind::List || type.element->kind == ValueKind::Struct) {
                size_t n = type.listSize(address);
                for (size_t i = 0; i < n; ++i)
                    RemapValue(type.listAt(address, i), *type.element, map);
            }
            break;
        case ValueKind::Struct:
            for (const FieldInfo& f : type.fields) RemapValue(f.Address(address), *f.type, map);
            break;
        default: break;
    }
}
}  // namespace

SceneObject& Engine::Instantiate(const SceneObject& original, Transform* parent) {
    return InstantiateImpl(original, parent, nullptr, nullptr);
}

SceneObject& Engine::Instantiate(const SceneObject& original, const Vector3& position,
                                 const Quaternion& rotation, Transform* parent) {
    return InstantiateImpl(original, parent, &position, &rotation);
}

SceneObject& Engine::InstantiateImpl(const SceneObject& original, Transform* parent,
                                     const Vector3* position, const Quaternion* rotation) {
    CloneMap map;
    std::vector<SceneObject*> made;
    // Build and register the copy without lifecycle calls, so references can be remapped first.
    std::function<SceneObject&(const SceneObject&, Transform*)> copy =
        [&](const SceneObject& src, Transform* into) -> SceneObject& {
        auto owned = std::make_unique<SceneObject>(src.name());
        SceneObject& o = *owned;
        o.tag_ = src.tag_;
        o.layer_ = src.layer_;
        o.activeSelf_ = src.activeSelf_;
        o.transform_.localPosition_ = src.transform_.localPosition_;
        o.transform_.localRotation_ = src.transform_.localRotation_;
        o.transform_.localScale_ = src.transform_.localScale_;
        o.registered_ = true;
        o.sequence_ = nextSequence_++;
        o.scene_ = activeScene_;
        table_.Add(&o);
        map.pairs.push_back({src.handle(), o.handle()});
        objects_.push_back(std::move(owned));
        ++objectCount_;
        AddToTagIndex(o);
        if (into) {
            o.transform_.parent_ = into;
            into->children_.push_back(&o.transform_);
        }
        for (auto& c : src.components_) {
            // A component type without a clone function is left out. It gets no map entry, so
            // references to it in the copy still point at the original's component.
            if (!c->type_->clone) {
                Log::Warning("Instantiate: " + src.name() + ": component " + c->type_->name +
                             " cannot be copied");
                continue;
            }
            auto cc = c->type_->clone(*c);
            cc->owner_ = &o;
            cc->type_ = c->type_;
            // Clones get fresh sequence numbers, so among equal execution orders they run after
            // components that already exist.
            cc->sequence_ = nextSequence_++;
            table_.Add(cc.get());
            map.pairs.push_back({c->handle(), cc->handle()});
            o.components_.push_back(std::move(cc));
        }
        made.push_back(&o);
        for (Transform* child : src.transform_.children_) copy(child->sceneObject(), &o.transform_);
        return o;
    };
    SceneObject& root = copy(original, nullptr);
    root.name_ += "(Clone)";
    // Remapping waits until the whole tree is copied, since a field may refer to an object copied
    // later, such as a parent pointing at its last child.
    for (SceneObject* o : made)
        for (auto& c : o->components_) {
            void* self = static_cast<Component*>(c.get());
            c->type_->ForEachField([&](const FieldInfo& f) {
                if (f.type->kind == ValueKind::ObjectRef || f.type->kind == ValueKind::ComponentRef ||
                    f.type->kind == ValueKind::List || f.type->kind == ValueKind::Struct)
                    RemapValue(f.Address(self), *f.type, map);
            });
        }
    if (parent) {
        root.transform_.parent_ = parent;
        parent->children_.push_back(&root.transform_);
    }
    // Placed before it wakes, so Awake sees its pose.
    if (position) root.transform_.SetPositionAndRotation(*position, *rotation);
    // The first point at which the copies' callbacks can run; by now references, parent and pose
    // are all in place.
    RefreshActive(root);
    return root;
}

void Engine::Destroy(SceneObject* object) {
    // A second request in the same frame is ignored. Nothing is torn down here: the object keeps
    // running until ProcessDestroys.
    if (!object || object->destroyPending_ || !object->registered_) return;
    object->destroyPending_ = true;
    destroyObjects_.push_back(object->handle());
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    component->destroyPending_ = true;
    destroyComponents_.push_back(component->handle());
}

void Engine::DestroyImmediate(SceneObject* object) {
    if (object && object->registered_) DestroyNow(*object);
}

void Engine::DontDestroyOnLoad(SceneObject& object) {
    // The mark goes on the root because RootObjects, and through it UnloadScene, looks only at the
    // scene of roots. The whole tree is therefore kept, not just this object.
    object.transform().root().sceneObject().scene_ = kDontDestroyScene;
}

void Engine::UnloadScene(int scene) {
    // Collected first, because destroying a root changes the object list that RootObjects walks.
    std::vector<SceneObject*> roots;
    RootObjects(scene, roots);
    for (SceneObject* r : roots) DestroyNow(*r);
}

void Engine::ProcessDestroys() {
    // OnDisable and OnDestroy may queue more destroys, which the next round picks up. The limit of
    // 16 rounds stops callbacks that keep queuing from hanging the frame; what is left waits for
    // the next call.
    for (int round = 0; round < 16 && (!destroyComponents_.empty() || !destroyObjects_.empty());
         ++round) {
        std::vector<Handle> comps, objs;
        // Swapped out so that requests made during this round land in fresh lists and do not
        // disturb the loops.
        comps.swap(destroyComponents_);
        objs.swap(destroyObjects_);
        // A handle that no longer resolves, for instance because its owner was destroyed earlier
        // in the round, is skipped.
        for (Handle h : comps)
            if (auto* c = static_cast<Component*>(table_.Get(h))) DestroyComponentNow(*c);
        for (Handle h : objs)
            if (auto* o = static_cast<SceneObject*>(table_.Get(h))) DestroyNow(*o);
    }
    // The object list is compacted here and nowhere else, so an index into it stays valid while
    // callbacks run.
    if (objectHoles_) {
        std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o; });
        objectHoles_ = false;
    }
}

// Works in passes over the whole tree: deactivate everything, call OnDestroy, detach from the
// parent, then free. Every OnDisable in the tree thus comes before the first OnDestroy, and during
// both the objects still exist.
void Engine::DestroyNow(SceneObject& root) {
    std::vector<SceneObject*> tree;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        tree.push_back(&o);
        for (Transform* c : o.transform_.children_) collect(c->sceneObject());
    };
    collect(root);
    for (SceneObject* o : tree) {
        // Set even on inactive objects, so that RefreshActive cannot wake them again while the
        // tree is being torn down.
        o->destroyPending_ = true;
        if (!o->activeInHierarchy_) continue;
        o->activeInHierarchy_ = false;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            StopAllRoutines(c);
            DeactivateComponent(c);
        }
    }
    // Only components that had Awake get OnDestroy. The flag is cleared before the call so that it
    // cannot run twice.
    for (SceneObject* o : tree)
        for (size_t i = 0; i < o->components_.size(); ++i)
            if (Component& c = *o->components_[i]; c.awoken_) {
                c.awoken_ = false;
                c.OnDestroy();
            }
    // The surviving parent must lose its pointer to this transform before the object is freed.
    if (Transform* p = root.transform_.parent_) {
        auto& sib = p->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &root.transform_));
        root.transform_.parent_ = nullptr;
    }
    // The tree was collected parent first, so going backwards frees descendants before their
    // ancestors.
    for (size_t i = tree.size(); i-- > 0;) Unregister(*tree[i]);
}

// Takes the object and its components out of the engine's lookups and then frees it, so o must not
// be used after the call. The components leave the phase lists and start queue first, since those
// store raw pointers.
void Engine::Unregister(SceneObject& o) {
    for (auto& c : o.components_) {
        StopAllRoutines(*c);
        LeavePhases(*c);
        if (c->startPending_) std::erase(pendingStarts_, c.get());
        table_.Remove(c.get());
    }
    RemoveFromTagIndex(o);
    table_.Remove(&o);
    o.registered_ = false;
    --objectCount_;
    for (auto& slot : objects_)
        if (slot.get() == &o) {
            // Leaves an empty slot, because a caller may be walking the list by index.
            slot.reset();
            objectHoles_ = true;
            break;
        }
}

// The same order as for a whole object: stop routines, OnDisable, OnDestroy, drop the engine's
// pointers, free. The last line destroys c.
void Engine::DestroyComponentNow(Component& c) {
    SceneObject& o = *c.owner_;
    StopAllRoutines(c);
    DeactivateComponent(c);
    if (c.awoken_) {
        c.awoken_ = false;
        c.OnDestroy();
    }
    LeavePhases(c);
    if (c.startPending_) std::erase(pendingStarts_, &c);
    table_.Remove(&c);
    std::erase_if(o.components_, [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
}

// --- Activation and lifecycle ----------------------------------------------------------------

void Engine::OnComponentAttached(SceneObject& object, Component& c) {
    // Numbered when attached, so components with equal execution order run in the order they were
    // added.
    c.sequence_ = nextSequence_++;
    table_.Add(&c);
    if (object.activeInHierarchy_) ActivateComponent(c);
}

void Engine::OnBehaviourEnabledChanged(Component& c) {
    // On an inactive object only the flag changes; RefreshActive acts on it once the object
    // becomes active.
    if (!c.owner_->activeInHierarchy_) return;
    if (c.enabled_) ActivateComponent(c);
    else DeactivateComponent(c);
}

// Recomputes whether the object is active and, only if that changed, notifies its components and
// then its children. A child with activeSelf_ false under a parent being switched on is already in
// its right state, so the walk stops there.
void Engine::RefreshActive(SceneObject& o) {
    const Transform* parent = o.transform_.parent_;
    bool should = o.activeSelf_ && !o.asset_ && !o.destroyPending_ &&
                  (!parent || parent->sceneObject().activeInHierarchy_);
    if (should == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = should;
    // Indexed, with the size read again each time, because a callback may add components to this
    // object.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        if (o.activeInHierarchy_ != should) break;  // a callback flipped it back
        Component& c = *o.components_[i];
        if (should) {
            ActivateComponent(c);
        } else {
            StopAllRoutines(c);
            DeactivateComponent(c);
        }
    }
    for (size_t i = 0; i < o.transform_.children_.size(); ++i)
        RefreshActive(o.transform_.children_[i]->sceneObject());
}

// Brings a component up in the order Awake, OnEnable, Start. Awake runs once and even for a
// disabled behaviour; the other two wait until it is enabled.
void Engine::ActivateComponent(Component& c) {
    if (!c.awoken_) {
        // Set before the call, so that activation triggered from inside Awake does not repeat it.
        c.awoken_ = true;
        c.Awake();
    }
    // Tested after Awake, which may have disabled the component, deactivated its object or already
    // caused OnEnable.
    if (!c.enabled_ || c.enableCalled_ || !c.owner_->activeInHierarchy_) return;
    c.enableCalled_ = true;
    c.OnEnable();
    if (!c.enableCalled_) return;  // disabled itself in OnEnable
    // A component joins the phases only after its Start, so a first activation is queued and a
    // later one joins directly.
    if (c.started_) EnterPhases(c);
    else QueueStart(c);
}

void Engine::DeactivateComponent(Component& c) {
    // Keeps OnDisable paired with OnEnable: without an earlier OnEnable there is nothing to undo.
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    LeavePhases(c);
    c.OnDisable();
}

void Engine::QueueStart(Component& c) {
    // A component switched off and on again before its Start is still in the queue and must not be
    // added twice.
    if (c.startPending_) return;
    c.startPending_ = true;
    pendingStarts_.push_back(&c);
}

void Engine::RunPendingStarts() {
    std::vector<Component*> batch;
    // Components activated by a Start are queued anew and start in the next round of the same
    // call. After 16 rounds the rest wait for the next frame.
    for (int round = 0; round < 16 && !pendingStarts_.empty(); ++round) {
        batch.swap(pendingStarts_);
        std::sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
            return EntryLess(a->type_->executionOrder, a->sequence_, b->type_->executionOrder,
                             b->sequence_);
        });
        for (size_t i = 0; i < batch.size(); ++i) {
            Component* c = batch[i];
            if (!c) continue;
            c->startPending_ = false;
            // Disabled while waiting. The pending flag is already cleared, so ActivateComponent
            // can queue it again.
            if (!c->enableCalled_) continue;  // started when it is next enabled
            c->started_ = true;
            c->Start();
            // Start may have disabled its own component, which then must not be listed.
            if (c->enableCalled_) EnterPhases(*c);
        }
        batch.clear();
    }
}

// Lists the component in each phase whose callback its type overrides. phaseMask_ records where it
// is listed, waiting entries included, and prevents duplicates.
void Engine::EnterPhases(Component& c) {
    for (int p = 0; p < kPhaseCount; ++p) {
        if (!(c.type_->callbacks & kPhaseBits[p]) || (c.phaseMask_ & kPhaseBits[p])) continue;
        c.phaseMask_ |= kPhaseBits[p];
        PhaseList& list = phases_[p];
        PhaseEntry e{c.type_->executionOrder, c.sequence_, &c};
        if (list.iterating) {
            // Inserting now would shift the entries RunPhase is walking, so the component first
            // runs in this phase's next pass.
            list.pending.push_back(e);
            continue;
        }
        auto at = std::upper_bound(list.entries.begin(), list.entries.end(), e,
                                   [](const PhaseEntry& a, const PhaseEntry& b) {
                                       return EntryLess(a.order, a.sequence, b.order, b.sequence);
                                   });
        list.entries.insert(at, e);
    }
}

void Engine::LeavePhases(Component& c) {
    for (int p = 0; p < kPhaseCount; ++p) {
        if (!(c.phaseMask_ & kPhaseBits[p])) continue;
        c.phaseMask_ &= ~kPhaseBits[p];
        PhaseList& list = phases_[p];
        // Still waiting to join, so it has no entry in the main list to clear.
        if (std::erase_if(list.pending, [&](const PhaseEntry& e) { return e.component == &c; }))
            continue;
        // The component can be null here because the comparison reads only order and sequence.
        PhaseEntry key{c.type_->executionOrder, c.sequence_, nullptr};
        auto at = std::lower_bound(list.entries.begin(), list.entries.end(), key,
                                   [](const PhaseEntry& a, const PhaseEntry& b) {
                                       return EntryLess(a.order, a.sequence, b.order, b.sequence);
                                   });
        if (at != list.entries.end() && at->component == &c) {
            // Emptied in place so the positions of other entries hold during a walk; RunPhase
            // removes the holes afterwards.
            at->component = nullptr;
            list.holes = true;
        }
    }
}

void Engine::RunPhase(PhaseIndex phase) {
    PhaseList& list = phases_[phase];
    list.iterating = true;
    // The list cannot grow during the walk, since additions go to pending, and removals only null
    // an entry. A component disabled by an earlier one is therefore skipped in this same pass.
    const size_t n = list.entries.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.entries[i].component;
        if (!c) continue;
        switch (phase) {
            case kFixedPhase: c->FixedUpdate(); break;
            case kUpdatePhase: c->Update(); break;
            case kLatePhase: c->LateUpdate(); break;
            default: break;
        }
    }
    list.iterating = false;
    if (list.holes) {
        std::erase_if(list.entries, [](const PhaseEntry& e) { return !e.component; });
        list.holes = false;
    }
    if (!list.pending.empty()) {
        std::vector<PhaseEntry> pending;
        pending.swap(list.pending);
        for (const PhaseEntry& e : pending) {
            // The bit was set when the entry was deferred; EnterPhases would skip the component if
            // it stayed set.
            e.component->phaseMask_ &= ~kPhaseBits[phase];
            EnterPhases(*e.component);
        }
        pending.clear();
        list.pending.swap(pending);  // keep the capacity
    }
}

// --- Frame loop ------------------------------------------------------------------------------

void Engine::Tick(float realDt) {
    MakeCurrent();
    // A NaN, infinite or negative frame time counts as zero, so the clocks never run backwards or
    // turn into NaN.
    if (!std::isfinite(realDt) || realDt < 0) realDt = 0;
    TimeState& t = time_;
    t.frameCount_++;
    // The cap limits scaled time and, through the accumulator, the number of fixed steps after a
    // long stall. Unscaled time keeps the full length.
    const float frameDt = std::min(realDt, TimeState::kMaximumDeltaTime);
    const float scale = t.timeScale();
    t.unscaledDeltaTime_ = realDt;
    t.unscaledTime_ += realDt;
    t.deltaTime_ = frameDt * scale;
    t.time_ += t.deltaTime_;

    RunHooks(Stage::FrameBegin);
    RunPendingStarts();

    // Frame and step lengths are rounded to whole microseconds first: a float frame of 0.04 s
    // is 39,999,999.1 ns, which would otherwise fall short of two 0.02 s steps.
    const int64_t frameUs = std::llround(double(frameDt) * 1e6);
    // Integer nanoseconds do not drift as a float sum would. A frame of 0.04 s at scale 1 adds
    // 40,000,000, which covers two steps of 20,000,000; at scale 0.5 it covers one.
    t.accumulatorNs_ += std::llround(double(frameUs) * 1000.0 * double(scale));
    const int64_t stepNs = std::llround(double(t.fixedDeltaTime_) * 1e6) * 1000;
    lastFixedSteps_ = 0;
    // Runs zero or more steps, and the remainder carries over. A 0.03 s frame with 0.02 s steps
    // runs one and keeps 10,000,000 ns for the next frame.
    while (t.accumulatorNs_ >= stepNs) {
        t.accumulatorNs_ -= stepNs;
        t.inFixedStep_ = true;
        t.fixedTime_ += t.fixedDeltaTime_;
        RunPhase(kFixedPhase);
        RunHooks(Stage::FixedAnimation);
        RunHooks(Stage::FixedPhysics);
        RunHooks(Stage::FixedEvents);
        t.inFixedStep_ = false;
        ++lastFixedSteps_;
    }

    RunPhase(kUpdatePhase);
    ResumeRoutines();
    RunHooks(Stage::Animation);
    RunPhase(kLatePhase);
    RunHooks(Stage::AfterLateUpdate);
    // Runs after the late updates and their hooks, so an object queued for destruction earlier in
    // the frame stays usable until here.
    ProcessDestroys();
    RunHooks(Stage::FrameEnd);
}

HookId Engine::AddHook(Stage stage, std::function<void()> fn, int order) {
    auto& list = hooks_[size_t(stage)];
    const uint64_t id = nextHookId_++;
    Hook h{id, order, std::move(fn)};
    // Ids only grow, so hooks of equal order run in the order they were added; a lower order runs
    // earlier.
    auto at = std::upper_bound(list.begin(), list.end(), h, [](const Hook& a, const Hook& b) {
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    list.insert(at, std::move(h));
    return {id};
}

void Engine::RemoveHook(HookId id) {
    for (auto& list : hooks_) std::erase_if(list, [&](const Hook& h) { return h.id == id.value; });
}

void Engine::RunHooks(Stage stage) {
    // Walks the stage's list directly, so a hook must not add or remove hooks of its own stage.
    for (auto& h : hooks_[size_t(stage)]) h.fn();
}

void Engine::SendApplicationPause(bool paused) {
    // Targets are gathered before any call, because a callback may create objects and so change
    // the list being walked.
    std::vector<Component*> targets;
    for (auto& o : objects_) {
        if (!o || !o->activeInHierarchy_) continue;
        for (auto& c : o->components_)
            if (c->enabled_ && (c->type_->callbacks & kOnApplicationPause)) targets.push_back(c.get());
    }
    for (Component* c : targets) c->OnApplicationPause(paused);
}

void Engine::SendApplicationQuit() {
    std::vector<Component*> targets;
    for (auto& o : objects_) {
        if (!o || !o->activeInHierarchy_) continue;
        for (auto& c : o->components_)
            if (c->enabled_ && (c->type_->callbacks & kOnApplicationQuit)) targets.push_back(c.get());
    }
    for (Component* c : targets) c->OnApplicationQuit();
}

// --- Routines --------------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Component& owner, Routine routine) {
    if (!routine.valid()) return {};
    if (!owner.owner_->activeInHierarchy_) {
        Log::Warning("StartRoutine: " + owner.name() + " is inactive; the routine does not run");
        return {};
    }
    const uint64_t id = nextRoutineId_++;
    routines_.push_back({id, &owner, std::move(routine)});
    // While this is set, stopping the routine only marks it cancelled, so its entry is not erased
    // while its own code runs.
    routines_.back().running = true;
    // The routine may start or stop others while it runs: find its entry again afterwards.
    bool alive = routines_.back().routine.Begin();
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [&](const RoutineEntry& r) { return r.id == id; });
    it->running = false;
    // A routine that finishes within Begin is dropped at once, and the caller gets an empty id.
    if (!alive) it->cancelled = true;
    // During ResumeRoutines the entry has to stay, since that loop goes by index; its final sweep
    // removes it.
    if (it->cancelled && !routinesIterating_) routines_.erase(it);
    return alive ? RoutineId{id} : RoutineId{};
}

void Engine::StopRoutine(RoutineId id) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].id != id.value) continue;
        // Erasing during the resume loop would shift later routines, and erasing a running one
        // would destroy it under its own code.
        if (routinesIterating_ || routines_[i].running) routines_[i].cancelled = true;
        else routines_.erase(routines_.begin() + std::ptrdiff_t(i));
        return;
    }
}

void Engine::StopAllRoutines(const Component& owner) {
    bool deferred = false;
    for (auto& r : routines_) {
        if (r.owner != &owner) continue;
        r.cancelled = true;
        // Cleared so that an entry outliving this call does not point at a component that may be
        // about to be freed.
        r.owner = nullptr;
        deferred = true;
    }
    if (deferred && !routinesIterating_) {
        // A routine that stops its own owner is still running and stays until StartRoutine or
        // ResumeRoutines removes it.
        std::erase_if(routines_, [](const RoutineEntry& r) { return r.cancelled && !r.running; });
    }
}

size_t Engine::routineCount() const {
    size_t n = 0;
    // Cancelled entries may linger until the next sweep, so they are not counted.
    for (auto& r : routines_)
        if (!r.cancelled) ++n;
    return n;
}

void Engine::ResumeRoutines() {
    routinesIterating_ = true;
    // Routines started during this pass lie beyond n and get their first Poll next frame; their
    // Begin has already run.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].cancelled) continue;
        routines_[i].running = true;
        bool alive = routines_[i].routine.Poll();
        routines_[i].running = false;
        if (!alive) routines_[i].cancelled = true;
    }
    routinesIterating_ = false;
    std::erase_if(routines_, [](const RoutineEntry& r) { return r.cancelled; });
}

// --- Look-ups --------------------------------------------------------------------------------

void Engine::AddToTagIndex(SceneObject& o) {
    for (auto& b : tags_)
        if (b.tag == o.tag_) {
            b.objects.push_back(&o);
            return;
        }
    tags_.push_back({o.tag_, {&o}});
}

void Engine::RemoveFromTagIndex(SceneObject& o) {
    for (auto& b : tags_)
        if (b.tag == o.tag_) {
            std::erase(b.objects, &o);
            return;
        }
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
    for (auto& b : tags_)
        if (b.tag == tag) {
            // Inactive objects stay in the index and are filtered here; the active one indexed
            // earliest wins.
            for (SceneObject* o : b.objects)
                if (o->activeInHierarchy_) return o;
            return nullptr;
        }
    return nullptr;
}

// Appends to out without clearing it, and leaves it untouched when nothing matches.
void Engine::FindObjectsWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    for (auto& b : tags_)
        if (b.tag == tag)
            for (SceneObject* o : b.objects)
                if (o->activeInHierarchy_) out.push_back(o);
}

SceneObject* Engine::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // For "/World/Door" the leading slash is gone, first is "World" and "Door" is looked up below
    // it. Without a slash the whole text is a name, which matches an active object at any depth.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& o : objects_) {
        if (!o || !o->activeInHierarchy_ || o->name_ != first) continue;
        if (slash == std::string_view::npos) return o.get();
        if (o->transform_.parent_) continue;  // a path starts at a root
        Transform* t = o->transform_.Find(path.substr(slash + 1));
        // If the rest of the path is missing or inactive under this root, the search goes on to
        // other roots of the same name.
        if (t && t->sceneObject().activeInHierarchy_) return &t->sceneObject();
    }
    return nullptr;
}

void Engine::ForEachObject(const std::function<void(SceneObject&)>& fn) const {
    // Indexed with a live size, so fn may create objects, and those are visited as well. Inactive
    // objects are included; assets are not.
    for (size_t i = 0; i < objects_.size(); ++i)
        if (SceneObject* o = objects_[i].get(); o && !o->asset_) fn(*o);
}

// Appends to out without clearing it, and includes inactive roots.
void Engine::RootObjects(int scene, std::vector<SceneObject*>& out) const {
    for (auto& o : objects_)
        if (o && !o->transform_.parent_ && o->scene_ == scene) out.push_back(o.get());
}

// --- Free functions --------------------------------------------------------------------------

SceneObject& Instantiate(const SceneObject& original, Transform* parent) {
    // These shortcuts act on whichever engine is current, so one must exist when they are called.
    return Engine::Current().Instantiate(original, parent);
}
SceneObject& Instantiate(const SceneObject& original, const Vector3& position,
                         const Quaternion& rotation, Transform* parent) {
    return Engine::Current().Instantiate(original, position, rotation, parent);
}
void Destroy(SceneObject* object) { Engine::Current().Destroy(object); }
void Destroy(Component* component) { Engine::Current().Destroy(component); }
void DontDestroyOnLoad(SceneObject& object) { Engine::Current().DontDestroyOnLoad(object); }
SceneObject* FindWithTag(std::string_view tag) { return Engine::Current().FindWithTag(tag); }
SceneObject* FindObject(std::string_view nameOrPath) { return Engine::Current().Find(nameOrPath); }

}  // namespace engine
