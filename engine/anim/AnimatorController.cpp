/*
 * Turns blend-tree parameters into clip weights and resolves hashes or names to indices in the
 * controller's lists. Nothing here changes the controller. The lookups are linear scans that give
 * the first match, or -1 when there is none.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>

namespace engine {

const char* ToString(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

// The caller provides room for one float per child; with no children, out is left untouched.
void BlendTree::ComputeWeights(float x, float y, float* out) const {
    const size_t n = children.size();
    if (n == 0) return;
    for (size_t i = 0; i < n; ++i)
        out[i] = 0;
    if (n == 1) {
        out[0] = 1;
        return;
    }
    // A NaN would fail every comparison below and spread into the weights, so non-finite input
    // counts as 0.
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    if (type == BlendTreeType::Simple1D) {
        if (x <= children.front().threshold) {
            out[0] = 1;
            return;
        }
        if (x >= children.back().threshold) {
            out[n - 1] = 1;
            return;
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            const float a = children[i].threshold, b = children[i + 1].threshold;
            // Thresholds ascend, so the first b above x closes the right segment. With thresholds
            // 0, 2, 6 and x = 3, t is 0.25 and the weights are 0, 0.75, 0.25.
            if (x >= b) continue;
            const float t = b > a ? (x - a) / (b - a) : 1.0f;
            out[i] = 1 - t;
            out[i + 1] = t;
            return;
        }
        out[n - 1] = 1;
        return;
    }
    // Gradient bands: each child's weight falls from 1 at its point to 0 at its neighbours'.
    const Vector2 p{x, y};
    float sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vector2 pi = children[i].position;
        float w = 1;
        for (size_t j = 0; j < n && w > 0; ++j) {
            if (j == i) continue;
            const Vector2 d = children[j].position - pi;
            const float len2 = d.sqrMagnitude();
            // Children at the same point ignore each other, which avoids dividing by zero; they
            // end up sharing the weight equally.
            if (len2 <= 0) continue;
            w = Mathf::Min(w, Mathf::Clamp01(1 - Vector2::Dot(p - pi, d) / len2));
        }
        out[i] = w;
        sum += w;
    }
    // The bands need not add up to 1, so they are normalised here.
    if (sum > 0) {
        for (size_t i = 0; i < n; ++i)
            out[i] /= sum;
        return;
    }
    // With every band at 0 the nearest child plays alone; on a tie the earlier one wins.
    size_t nearest = 0;
    float best = Mathf::Infinity;
    for (size_t i = 0; i < n; ++i) {
        const float d = (children[i].position - p).sqrMagnitude();
        if (d < best) best = d, nearest = i;
    }
    out[nearest] = 1;
}

int AnimatorController::FindParameter(int hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == hash) return int(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == layerName) return int(i);
    return -1;
}

int AnimatorController::FindState(int layer, int hash) const {
    if (layer < 0 || layer >= int(layers.size())) return -1;
    const auto& states = layers[size_t(layer)].states;
    // Full paths are tried across all states before any short name, so a short name shared by
    // several states gives the first of them.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].fullPathHash == hash) return int(i);
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == hash) return int(i);
    return -1;
}

}  // namespace engine
