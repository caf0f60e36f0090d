#pragma once
// The player's intents of the current frame, sampled once per frame from the on-screen controls
// (touch builds) or the keyboard and mouse (desktop), on the object tagged "GameManager". Every
// controller reads these values; none queries the devices itself.
#include "engine/core/Component.h"

namespace game {

class InputHandler : public engine::Behaviour {
public:
    bool isMobileControl = false;  // true: on-screen controls; false: keyboard and mouse

    float horizontal = 0;       // move/steer, -1 left .. 1 right
    float vertical = 0;         // move/throttle, -1 back .. 1 forward
    float lookX = 0;            // horizontal look delta this frame
    float lookY = 0;            // vertical look delta this frame
    bool fire = false;          // fire held
    bool fireDown = false;      // fire pressed this frame
    bool action = false;        // the context action (touch: pressed this frame; keys: F held)
    bool phone = false;         // phone pressed this frame
    bool aim = false;           // touch: latched; keys: right button pressed this frame
    bool run = false;           // sprint held (touch "Fire3"; not written on keyboard)
    bool jump = false;          // touch: pressed this frame; keys: Space held
    bool weaponDrawer = false;  // latched weapon-drawer switch
    float elevationAxis = 0;    // extra up/down axis

    // Presses as seen from the physics step: set when the frame's value turns true and kept
    // until one fixed step has seen it, so a press in a frame with no fixed step still reaches a
    // fixed-step reader, and a frame with two steps does not deliver it twice.
    bool actionSinceFixedStep() const { return action_.value; }
    bool jumpSinceFixedStep() const { return jump_.value; }
    bool fireDownSinceFixedStep() const { return fireDown_.value; }
    bool phoneSinceFixedStep() const { return phone_.value; }
    bool aimSinceFixedStep() const { return aim_.value; }

    // The handler of the scene (on the object tagged "GameManager"), or nullptr.
    static InputHandler* Find();

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    struct FixedPulse {
        bool value = false;
        bool seen = false;      // a fixed step has run since it was set
        bool previous = false;  // the frame value of the last refresh
        void Latch(bool frameValue) {
            if (frameValue && !previous) {
                value = true;
                seen = false;
            }
            previous = frameValue;
        }
        void Step() {
            if (seen) value = false;
            seen = value;
        }
    };
    void SampleTouch();
    void SampleKeyboard();

    FixedPulse action_, jump_, fireDown_, phone_, aim_;
};

}  // namespace game
