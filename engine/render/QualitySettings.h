#pragma once
// Quality levels: named presets of shadow, texture, anti-aliasing and detail settings. Setting a
// level applies its preset; single settings can then be changed on their own.
#include <string>
#include <vector>

namespace engine {

class StateWriter;

enum class ShadowResolution { Low, Medium, High, VeryHigh };
enum class ShadowQuality { Disable, HardOnly, All };

struct QualityLevel {
    std::string name;
    ShadowQuality shadows = ShadowQuality::All;
    float shadowDistance = 70;  // shadows are drawn up to this distance from the camera, m
    ShadowResolution shadowResolution = ShadowResolution::Medium;
    int shadowCascades = 2;   // 0 (one map), 2 or 4
    int textureMipLimit = 0;  // mip levels skipped: 0 full size, 1 half, 2 quarter, 3 eighth
    int antiAliasing = 2;     // multisample count: 0, 2, 4 or 8
    float lodBias = 1;        // > 1 keeps detailed meshes further away
    int pixelLightCount = 2;  // per-pixel lights per object
    int vSyncCount = 1;       // 0 off, 1 every vertical blank, 2 every second one
};

struct QualityState {
    QualityState();
    std::vector<QualityLevel> levels;  // the presets, lowest first
    int level = 0;                     // index into levels
    QualityLevel current;              // the settings in use
};

// Statics over the current engine's quality settings.
class QualitySettings {
public:
    // The built-in presets: 0 Very Low, 1 Low, 2 Medium, 3 High, 4 Very High, 5 Ultra. The default
    // level is 3.
    static const std::vector<QualityLevel>& BuiltInLevels();
    static constexpr int kDefaultLevel = 3;

    static int GetQualityLevel();
    // Applies the preset; an index outside the list is ignored with a log line.
    // applyExpensiveChanges is accepted for callers that pass it (every change applies at once).
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static void IncreaseLevel();
    static void DecreaseLevel();
    static int levelCount();
    static std::vector<std::string> names();
    static const QualityLevel& current();

    // Single settings; values out of range are clamped, NaN ignored.
    static void SetShadows(ShadowQuality q);
    static void SetShadowDistance(float metres);
    static void SetShadowResolution(ShadowResolution r);
    static void SetShadowCascades(int cascades);  // 0, 2 or 4 (others round down)
    static void SetTextureMipLimit(int levels);   // 0..3
    static void SetAntiAliasing(int samples);     // 0, 2, 4 or 8 (others round down)
    static void SetLodBias(float bias);           // > 0
    static void SetPixelLightCount(int count);    // >= 0
    static void SetVSyncCount(int count);         // 0..4

    // Level, name and every setting, for the runner's dumps.
    static void Dump(StateWriter& out);

    static QualityState& State();
};

}  // namespace engine
