/*
 * Keeps the preset list and the settings in use, and lets callers pick a preset or change single
 * values. Reads and writes go through State(), which finds the current engine's copy or a shared
 * fallback. SetQualityLevel copies a whole preset into current and so discards single settings
 * made before it; set the level first and adjust afterwards. The single setters change current
 * alone and leave the presets and the level index as they were.
 */
#include "engine/render/QualitySettings.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"

namespace engine {

// Row values are matched to the QualityLevel fields by position, and several neighbours are plain
// ints that would swap without an error, so a field added or moved there must be followed in each
// row.
const std::vector<QualityLevel>& QualitySettings::BuiltInLevels() {
    using SR = ShadowResolution;
    using SQ = ShadowQuality;
    // name, shadows, distance m, resolution, cascades, mip limit, MSAA, LOD bias, lights, vsync
    static const std::vector<QualityLevel> levels = {
        {"Very Low", SQ::Disable, 15, SR::Low, 0, 1, 0, 0.3f, 0, 0},
        {"Low", SQ::HardOnly, 20, SR::Low, 0, 0, 0, 0.4f, 0, 0},
        {"Medium", SQ::HardOnly, 20, SR::Low, 0, 0, 0, 0.7f, 1, 1},
        {"High", SQ::All, 40, SR::Medium, 2, 0, 0, 1.0f, 2, 1},
        {"Very High", SQ::All, 70, SR::High, 2, 0, 4, 1.5f, 3, 1},
        {"Ultra", SQ::All, 150, SR::High, 4, 0, 8, 2.0f, 4, 1},
    };
    return levels;
}

// The list is copied, so each state owns its presets. Starting index 3 selects High: shadows to 40
// m, 2 cascades.
QualityState::QualityState() : levels(QualitySettings::BuiltInLevels()) {
    level = QualitySettings::kDefaultLevel;
    current = levels[size_t(level)];
}

QualityState& QualitySettings::State() {
    if (Engine* e = Engine::CurrentOrNull()) return e->GetSubsystem<RenderSystem>().quality();
    // Settings made while no engine is current land here and are not carried over to an engine
    // that starts later.
    static QualityState fallback;
    return fallback;
}

int QualitySettings::GetQualityLevel() {
    return State().level;
}
int QualitySettings::levelCount() {
    return int(State().levels.size());
}
const QualityLevel& QualitySettings::current() {
    return State().current;
}

void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
    QualityState& s = State();
    // Checked before anything is written, so a refused index leaves level and current in step.
    if (index < 0 || index >= int(s.levels.size())) {
        Log::Warning("QualitySettings.SetQualityLevel: no level " + std::to_string(index) +
                     " (0.." + std::to_string(int(s.levels.size()) - 1) + "); kept " +
                     std::to_string(s.level));
        return;
    }
    s.level = index;
    s.current = s.levels[size_t(index)];
}

void QualitySettings::IncreaseLevel() {
    // At the top this does nothing and logs nothing: with six levels, 5 + 1 < 6 fails before
    // SetQualityLevel can warn.
    if (GetQualityLevel() + 1 < levelCount()) SetQualityLevel(GetQualityLevel() + 1);
}

void QualitySettings::DecreaseLevel() {
    if (GetQualityLevel() > 0) SetQualityLevel(GetQualityLevel() - 1);
}

std::vector<std::string> QualitySettings::names() {
    std::vector<std::string> out;
    for (const QualityLevel& l : State().levels)
        out.push_back(l.name);
    return out;
}

namespace {
// The largest allowed value not above v (the smallest when v is below all of them).
int RoundDownTo(int v, std::initializer_list<int> allowed) {
    // The list must be non-empty and ascending, since the last value that fits wins: 7 in {0, 2,
    // 4, 8} passes 0, 2 and 4 and gives 4, while -1 fits none and gives 0.
    int best = *allowed.begin();
    for (int a : allowed)
        if (a <= v) best = a;
    return best;
}
}  // namespace

void QualitySettings::SetShadows(ShadowQuality q) {
    State().current.shadows = q;
}
void QualitySettings::SetShadowDistance(float metres) {
    // NaN and infinity keep the old distance; a negative one becomes 0.
    if (Mathf::IsFinite(metres)) State().current.shadowDistance = Mathf::Max(0.0f, metres);
}
void QualitySettings::SetShadowResolution(ShadowResolution r) {
    State().current.shadowResolution = r;
}
void QualitySettings::SetShadowCascades(int cascades) {
    State().current.shadowCascades = RoundDownTo(cascades, {0, 2, 4});
}
void QualitySettings::SetTextureMipLimit(int levels) {
    State().current.textureMipLimit = Mathf::Clamp(levels, 0, 3);
}
void QualitySettings::SetAntiAliasing(int samples) {
    State().current.antiAliasing = RoundDownTo(samples, {0, 2, 4, 8});
}
void QualitySettings::SetLodBias(float bias) {
    // Zero and negative biases are ignored like non-finite ones, not clamped.
    if (Mathf::IsFinite(bias) && bias > 0) State().current.lodBias = bias;
}
void QualitySettings::SetPixelLightCount(int count) {
    State().current.pixelLightCount = Mathf::Max(0, count);
}
void QualitySettings::SetVSyncCount(int count) {
    State().current.vSyncCount = Mathf::Clamp(count, 0, 4);
}

void QualitySettings::Dump(StateWriter& out) {
    const QualityState& s = State();
    const QualityLevel& c = s.current;
    // Both tables are indexed by enum value, so their order must follow the enum declarations.
    static const char* kShadows[] = {"Disable", "HardOnly", "All"};
    static const char* kResolution[] = {"Low", "Medium", "High", "VeryHigh"};
    out.Number("level", s.level);
    // The name of the preset last applied, even when single settings have since moved current away
    // from it.
    out.String("name", s.levels[size_t(s.level)].name);
    out.String("shadows", kShadows[int(c.shadows)]);
    out.Number("shadowDistance", c.shadowDistance);
    out.String("shadowResolution", kResolution[int(c.shadowResolution)]);
    out.Number("shadowCascades", c.shadowCascades);
    out.Number("textureMipLimit", c.textureMipLimit);
    out.Number("antiAliasing", c.antiAliasing);
    out.Number("lodBias", c.lodBias);
    out.Number("pixelLightCount", c.pixelLightCount);
    out.Number("vSyncCount", c.vSyncCount);
}

}  // namespace engine
