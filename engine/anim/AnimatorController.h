#pragma once
// A controller is data: parameters, layers, each with a state machine flattened into a list of
// states (sub-machines survive as the dotted full paths of their states), transitions, blend
// trees and the behaviours attached to states. Loaded from JSON by AnimationAssets; shared,
// read-only, by every Animator that uses it.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationTypes.h"
#include "engine/core/Value.h"

namespace engine {

struct StateBehaviourType;

enum class AnimatorParameterType : uint8_t { Float, Int, Bool, Trigger };
const char* ToString(AnimatorParameterType type);

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;  // also a trigger's initial state
};

enum class ConditionMode : uint8_t {
    If,        // bool or trigger set
    IfNot,     // bool clear
    Greater,   // float or int above the threshold
    Less,      // float or int below the threshold
    Equals,    // int equal to the threshold
    NotEqual,  // int different from the threshold
};

struct AnimatorCondition {
    int parameter = -1;  // index into AnimatorController::parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int destination = -1;                       // state index in the layer
    std::vector<AnimatorCondition> conditions;  // all must hold
    // The source must reach exitTime (normalised) first. Below 1 on a looping state it is
    // reached once per pass.
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;  // cross-fade length: s when fixedDuration, else source passes
    bool fixedDuration = true;
    float offset = 0;                 // normalised time the destination starts at
    bool canTransitionToSelf = true;  // any-state transitions: may restart the current state
};

enum class BlendTreeType : uint8_t {
    Simple1D,    // children on a line by threshold; the two around the parameter blend
    Freeform2D,  // children at points of a plane, gradient-band weights
};

struct BlendTreeChild {
    int clip = -1;        // index into AnimatorController::clips
    float threshold = 0;  // 1D position
    Vector2 position;     // 2D position
};

struct BlendTree {
    BlendTreeType type = BlendTreeType::Simple1D;
    int parameterX = -1;                   // float parameter
    int parameterY = -1;                   // float parameter (2D only)
    std::vector<BlendTreeChild> children;  // 1D: sorted by threshold

    // Writes one weight per child (summing to 1) into out. Allocation-free.
    void ComputeWeights(float x, float y, float* out) const;
};

// A behaviour attached to a state and the field values the file gave it.
struct StateBehaviourSpec {
    const StateBehaviourType* type = nullptr;
    std::vector<std::pair<int, Value>> values;  // field index in type->fields, value
};

struct AnimatorState {
    std::string name;      // short name
    std::string fullPath;  // "Base Layer.No Weapon.Walking.Start Walking Blend Tree"
    std::string tag;
    int nameHash = 0;
    int fullPathHash = 0;
    int tagHash = 0;
    float speed = 1;               // playback factor
    int speedParameter = -1;       // float parameter multiplying speed, or -1
    int clip = -1;                 // index into AnimatorController::clips, or -1
    int blendTree = -1;            // index into AnimatorLayer::blendTrees, or -1
    std::vector<int> transitions;  // indices into AnimatorLayer::transitions, in priority order
    std::vector<StateBehaviourSpec> behaviours;
};

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1;  // 0..1; the base layer always counts as 1
    bool ikPass = false;      // OnAnimatorIK(layer) is called for this layer
    int defaultState = -1;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions;  // checked before the current state's own
    std::vector<BlendTree> blendTrees;
};

class AnimatorController {
public:
    std::string name;
    std::string sourceFile;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    std::vector<std::shared_ptr<const AnimationClip>> clips;  // those its states use
    int maxBlendChildren = 1;  // the most children of any blend tree (at least 1)
    int totalBehaviours = 0;   // behaviours attached to all states of all layers

    int FindParameter(int hash) const;
    int FindLayer(std::string_view layerName) const;
    // By full-path or short-name hash; the first match in state order. -1 when absent.
    int FindState(int layer, int hash) const;
};

}  // namespace engine
