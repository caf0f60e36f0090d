#pragma once
// Turns a WorldLayout into the world scene file (docs/scene-format.md). The output is the same
// bytes for the same layout and extras on every platform: numbers are written with our own
// fixed-point formatting (millimetres for positions), objects in a fixed order, ids counted up
// from kFirstGeneratedId.
//
// What the scene holds, in file order:
// - fixed objects: "Sun" (the directional light); "Main Camera" (tag MainCamera, at the spawn
//   view) with the orbit camera, its mouse look, the camera manager (whose game-over panel is
//   the extras object named "GameOver", null without one), colour grading and the audio
//   listener; "GameManager" (tag GameManager) with the input handler; "GlobalSet" (tag
//   GlobalSet) with the spawn parents "Vehicles" and "Pedestrians"; "Player", the Player prefab
//   at the spawn, respawning at Spawn/RespawnPoint; "CamTarget" (layer Player), the orbit
//   camera's pivot, which the player takes under itself when it starts;
// - every site of the layout as an empty anchor object under its group ("Spawn", "Shops", ...);
// - the water volumes ("Water/Lake", ...: tag Water, layer Water, a trigger from the bottom to
//   1 m above the surface, the surface drawn on the same object, and a child "WaterLevel" with a
//   thin trigger at the surface) and the out-of-bounds triggers beyond the boundary walls
//   (tag OutOfBounds);
// - every chunk of static geometry: one object with a BoxCollider per box and one MeshCollider
//   for its other solid shapes, and one Custom MeshRenderer per paint (on the object itself when
//   the chunk has one paint, else on children named after the paints);
// - the objects of the extras file, unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/worldgen/WorldLayout.h"

namespace worldgen {

// Ids below this belong to the extras file; the generator counts up from here.
constexpr int kFirstGeneratedId = 10000;

struct SceneStats {
    int objects = 0;
    int boxColliders = 0;
    int meshColliders = 0;
    int triggers = 0;
    int renderers = 0;
    int triangles = 0;  // drawn
    int anchors = 0;    // site objects
    size_t bytes = 0;
};

struct SceneOptions {
    uint64_t seed = kWorldSeed;
    // A scene file whose objects are copied into the world (hand-written objects that are not
    // generated: interface canvases, managers). Empty: none. Its ids must stay below
    // kFirstGeneratedId.
    std::string extrasFile;
};

// The scene text for `layout` plus the objects of `extrasJson` (the text of a scene file; empty
// for none, named `extrasName` in messages). false and a message naming the file and object on
// a bad extras file.
bool EmitScene(const WorldLayout& layout, const std::string& extrasJson,
               const std::string& extrasName, std::string& out, std::string& error,
               SceneStats* stats = nullptr);

// Builds the layout from options.seed, reads options.extrasFile, and emits the scene.
bool GenerateWorldScene(const SceneOptions& options, std::string& out, std::string& error,
                        SceneStats* stats = nullptr);

// Our fixed-point number text: rounded to `decimals` places, trailing zeros dropped, no "-0".
std::string FormatNumber(double value, int decimals = 3);

}  // namespace worldgen
