/*
 * Supplies the component, struct and enum types that scene files are loaded into, so tests can
 * compare field by field what a file says with what the objects hold. One component appends a line
 * to a shared list at each lifecycle callback, another is the target of references, and a third
 * gathers the field kinds. The event list belongs to no world and keeps its entries between them,
 * so a test that checks it has to clear it first.
 */
#pragma once
// Components the scene-file fixtures (tests/fixtures/io) are written against.
#include <string>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Engine.h"

namespace engine::iotest {

// Lifecycle callbacks land here as "label:Callback".
std::vector<std::string>& Events();

class IoProbe : public Behaviour {
public:
    // Prefix of this probe's events, so that entries from several probes in one list stay apart,
    // as in "first-a:Awake" and "keep:Awake".
    std::string label = "probe";
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* what) { Events().push_back(label + ":" + what); }
};

class IoTarget : public Behaviour {
public:
    int value = 0;
};

enum class IoMode : uint8_t { Idle, Run, Jump };

struct IoWaypoint {
    Vector3 position;
    // Stays 1 when a file gives a waypoint without it.
    float wait = 1;  // s
};

// One field of every kind the files know.
class IoKinds : public Behaviour {
public:
    bool flag = false;
    int count = 0;
    uint8_t small = 0;
    int64_t big = 0;
    float speed = 1;
    std::string label;
    Vector2 v2;
    Vector3 v3;
    Vector4 v4;
    Quaternion qEuler;
    Quaternion qRaw;
    Color tint = Color::white;
    Color hexTint = Color::white;
    AnimationCurve curve;
    IoMode mode = IoMode::Idle;
    IoMode modeNumber = IoMode::Idle;
    std::vector<int> numbers;
    std::vector<IoWaypoint> waypoints;
    IoWaypoint home;
    Ref<SceneObject> target;
    Ref<IoTarget> targetComp;
    Ref<IoTarget> targetByObject;
    Ref<Behaviour> byType;
    std::vector<Ref<SceneObject>> list;
    std::string prefabName;
};

}  // namespace engine::iotest
