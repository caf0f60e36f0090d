#pragma once
// What the runner reports about the world: dumps of objects and engine settings, and a state
// hash that two runs of the same script and seed share.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class SceneObject;
class StateWriter;
class PreferencesStore;

// An object by name or by path from a root ("Main Camera/Pivot"), inactive ones included (an
// active match wins, then creation order). Assets are never found.
SceneObject* FindObjectByPath(const Engine& engine, std::string_view path);

// One object as a JSON object (one line): "path", "activeSelf", "active" (in the hierarchy),
// "position" (world, m), "rotation" (world Euler angles, degrees), "scale" (lossy), and
// "components": each with its "type", its serialised "fields" (object references as paths,
// component references as "path#Type") and the "state" its DumpState writes.
std::string DumpObject(const SceneObject& object);

// Dumps of engine settings by name ("@time" is built in; the app adds "@quality", "@screen").
using SettingsDumper = std::function<void(const Engine&, StateWriter&)>;
// Replaces an earlier dumper of the same name.
void RegisterSettingsDump(std::string name, SettingsDumper dumper);
// The JSON object text of a settings dump; false for an unknown name.
bool DumpSettings(const Engine& engine, std::string_view name, std::string& json);
std::vector<std::string> SettingsDumpNames();

// 64-bit FNV-1a over a canonical byte stream: each object's name, active flags and world pose in
// creation order (assets excluded), then each saved entry in key order with its type. -0 and 0,
// and every NaN, hash alike. The same state gives the same hash on every platform.
uint64_t StateHash(const Engine& engine, const PreferencesStore& store);
// 16 lowercase hex digits.
std::string HashHex(uint64_t hash);

}  // namespace engine
