// The components the runner fixtures (tests/fixtures/runner) are written against.
#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/SceneManager.h"
#include "engine/services/Application.h"
#include "engine/services/Clock.h"
#include "engine/services/Preferences.h"
#include "engine/ui/Input.h"

namespace engine::runnertest {

// Reads the input each frame and moves along x with "Horizontal"; its operations stand for a
// game's (damage, settings, a scene change) and report what the services say.
class RunnerProbe : public Behaviour {
public:
    float speed = 2;          // m/s at full Horizontal
    bool wander = false;      // drift each frame by the simulation random stream
    Ref<SceneObject> reveal;  // activated once hits reach 100
    std::string lastClock;    // the device time at the last ReportClock ("G" pattern)
    std::string lastNet;      // "up" or "down" at the last ReportNet
    std::string name;         // from SetName
    float volume = 0;         // from SetVolume
    int hits = 0;             // damage taken

    void Update() override {
        horizontal_ = Input::GetAxisRaw("Horizontal");
        if (Input::GetButtonDown("Jump")) ++jumps_;
        if (Input::GetKey(KeyCode::F5)) ++keyFrames_;
        touches_ = std::max(touches_, Input::touchCount());
        if (Input::touchCount() > 0) lastTouch_ = Input::GetTouch(0).position;
        Vector3 step{horizontal_ * speed * Time::deltaTime(), 0, 0};
        if (wander)
            step = step + Vector3{Random::Range(-1.0f, 1.0f), 0, Random::Range(-1.0f, 1.0f)} * 0.1f;
        transform().Translate(step, Space::World);
    }

    void Damage(int amount) {
        hits += amount;
        Prefs::SetInt("Hits", hits);
        Log::Info("Damage " + std::to_string(hits));
        if (hits >= 100 && reveal) reveal->SetActive(true);
    }
    void SetVolume(float v) { volume = v; }
    void SetName(std::string n) { name = std::move(n); }
    void ReportClock() { lastClock = Format(Clock::CurrentTime(), "G"); }
    void ReportNet() { lastNet = Application::isNetworkReachable() ? "up" : "down"; }
    void Go(std::string scene) { LoadScene(scene); }

    void DumpState(StateWriter& w) const override {
        w.Number("horizontal", horizontal_);
        w.Number("jumps", jumps_);
        w.Number("keyFrames", keyFrames_);
        w.Number("touches", touches_);
        w.Vec3("lastTouch", lastTouch_.x, lastTouch_.y, 0);
    }

private:
    float horizontal_ = 0;
    int jumps_ = 0;
    int keyFrames_ = 0;
    int touches_ = 0;
    Vector2 lastTouch_;
};

ENGINE_REGISTER_COMPONENT(RunnerProbe) {
    t.Field("speed", &RunnerProbe::speed);
    t.Field("wander", &RunnerProbe::wander);
    t.Field("reveal", &RunnerProbe::reveal);
    t.Field("lastClock", &RunnerProbe::lastClock);
    t.Field("lastNet", &RunnerProbe::lastNet);
    t.Field("name", &RunnerProbe::name);
    t.Field("volume", &RunnerProbe::volume);
    t.Field("hits", &RunnerProbe::hits);
    t.Method("Damage", &RunnerProbe::Damage);
    t.Method("SetVolume", &RunnerProbe::SetVolume);
    t.Method("SetName", &RunnerProbe::SetName);
    t.Method("ReportClock", &RunnerProbe::ReportClock);
    t.Method("ReportNet", &RunnerProbe::ReportNet);
    t.Method("Go", &RunnerProbe::Go);
}

}  // namespace engine::runnertest
