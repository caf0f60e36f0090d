/*
 * Runs one game session from command-line flags to exit code and prints a JSON summary of the
 * state it ended in. RunGame hands the parsed flags to a Session, whose Setup installs log sink,
 * clock and preferences, creates the engine, reads the script, opens a frontend if needed and
 * loads the scene. Loop then keeps one order per frame: clock, due script lines, engine tick,
 * screenshots, open wait. Script lines and waits share the simulated time now_, the collected log
 * and the previous line's time. The installed services point into the Session, so its destructor
 * takes them down in a set order.
 */
#include "apps/game/runner/Runner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "apps/game/runner/RunnerOptions.h"
#include "apps/game/runner/Script.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/ContentPaths.h"
#include "engine/io/SceneManager.h"
#include "engine/io/StateDump.h"
#include "engine/services/Application.h"
#include "engine/services/Clock.h"
#include "engine/services/Preferences.h"
#include "engine/services/ServiceHooks.h"

#include "engine/core/Screen.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Input.h"
#include "engine/ui/OnScreenControls.h"
#include "engine/ui/UiSystem.h"

namespace runner {

namespace {

using Json = nlohmann::ordered_json;
using engine::Engine;
using engine::SceneObject;

constexpr double kFrameSeconds = 1.0 / 60.0;  // headless frame time, s
constexpr double kDefaultHeadlessSeconds = 5;
constexpr int kScreenWidth = 1280, kScreenHeight = 720;  // headless screen, pixels
constexpr double kEpsilon = 1e-9;                        // s: slack for frame-time sums

const char* CommandName(Command c) {
    switch (c) {
        case Command::Hold:
            return "hold";
        case Command::Release:
            return "release";
        case Command::Press:
            return "press";
        case Command::Touch:
            return "touch";
        case Command::Click:
            return "click";
        case Command::Type:
            return "type";
        case Command::Submit:
            return "submit";
        case Command::Set:
            return "set";
        case Command::PlaceAt:
        case Command::PlaceXyz:
            return "place";
        case Command::Call:
            return "call";
        case Command::ClockSet:
        case Command::ClockShift:
            return "clock";
        case Command::Reachability:
            return "reachability";
        case Command::Screenshot:
            return "screenshot";
        case Command::WaitLog:
        case Command::WaitActive:
        case Command::WaitScene:
            return "wait";
    }
    return "?";
}

// content/scenes/<name>.json exists (a scene not in the list is still loadable by name).
bool SceneFileExists(const std::string& name) {
    // The error_code overload makes a failed file query count as "no such scene" instead of
    // throwing, and the name check runs first, so no path is built from a name it refuses.
    std::error_code ec;
    return engine::IsSafeContentName(name) &&
           std::filesystem::is_regular_file(engine::ScenePath(name), ec);
}

void RegisterRenderDumps() {
    // A function-local static is initialised once per process, so several RunGame calls, as in
    // tests, register the two dumps a single time.
    static const bool once = [] {
        engine::RegisterSettingsDump("@quality", [](const Engine&, engine::StateWriter& w) {
            engine::QualitySettings::Dump(w);
        });
        engine::RegisterSettingsDump(
            "@screen", [](const Engine&, engine::StateWriter& w) { engine::Screen::Dump(w); });
        return true;
    }();
    (void)once;
}

// Holds one run. The log sink captures this, and Clock and Prefs get pointers to clock_ and
// store_, so a Session must stay where it was built until its destructor has uninstalled them.
// Counters and script position are not reset, which makes Run a one-time call.
class Session {
public:
    Session(const RunnerOptions& options, std::ostream& err, const FrontendFactory& factory)
        : o_(options), err_(err), factory_(factory) {}
    ~Session();

    // The exit code; the summary is written to `out` once the engine ran.
    int Run(std::ostream& out);

private:
    int Setup(std::string& error);
    int Spawn(std::string& error);  // --spawn, once the scene is loaded
    int Loop(std::string& error);
    bool RunDue(std::string& error);
    bool Execute(const ScriptLine& l, std::string& error);
    bool CheckWait(const ScriptLine& l, std::string& error, bool& done);
    void UpdateClock();
    void TakeScreenshots(bool due);
    SceneObject* Object(const std::string& path, const ScriptLine& l, std::string& error);
    void Place(SceneObject& o, const engine::Vector3& p, const engine::Quaternion& q);
    Json Summary(const std::string& error, int& code);
    std::string LineText(const ScriptLine& l) const {
        return "line " + std::to_string(l.line) + " (" + CommandName(l.command) + ")";
    }

    const RunnerOptions& o_;
    std::ostream& err_;
    const FrontendFactory& factory_;

    engine::PreferencesStore store_;
    engine::FixedClock clock_;
    bool fixedClock_ = false;
    engine::DateTime clockBase_;  // the device time at clockBaseTime_
    double clockBaseTime_ = 0;    // s of simulated time
    // Grows for the whole run and is never trimmed, because logMark_ and OpenWait::logFrom are
    // indexes into it.
    std::vector<std::string> log_;
    bool sinkSet_ = false;
    engine::Log::Sink previousSink_;
    // Optional so that Setup can create it after the services are installed and the destructor can
    // drop it before they go.
    std::optional<Engine> engine_;
    std::unique_ptr<Frontend> frontend_;
    std::string frontendError_;  // why screenshots cannot be taken

    std::vector<ScriptLine> script_;
    size_t next_ = 0;          // the next line to run
    double previousTime_ = 0;  // s: the time "+S" counts from
    size_t logMark_ = 0;       // log lines before the previous line ran
    struct OpenWait {
        // Index into script_, not the line number shown in messages.
        size_t line;
        double start;
        // First log_ entry that counts, so text logged by the line before the wait is found too.
        size_t logFrom;
    };
    // While this is set RunDue starts no further line.
    std::optional<OpenWait> wait_;
    std::vector<std::string> pendingShots_;
    double nextShot_ = 0;
    int shotCount_ = 0;
    bool shotFailed_ = false;

    int64_t frames_ = 0;
    double now_ = 0;  // s of unscaled simulated time
};

// Also runs after a failed Setup: resetting an empty engine_ does nothing, and the old sink goes
// back only if ours was set.
Session::~Session() {
    engine_.reset();  // objects go while the services they may use are still installed
    // Saved after the engine is gone, so entries written while objects are torn down reach the
    // file as well.
    store_.SaveIfDirty();
    engine::Prefs::Install(nullptr);
    engine::Clock::Install(nullptr);
    engine::Culture::SetCurrent(engine::Culture::Default());
    engine::Application::Reset();
    if (o_.content) engine::SetContentRoot({});
    // Last, so messages from the steps above still reach log_; the sink holds this and must not
    // outlive it.
    if (sinkSet_) engine::Log::SetSink(std::move(previousSink_));
}

int Session::Setup(std::string& error) {
    previousSink_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
        log_.emplace_back(line);
        if (o_.log) err_ << engine::ToString(level) << ": " << line << "\n";
    });
    sinkSet_ = true;
    if (o_.content) engine::SetContentRoot(*o_.content);
    // Controllers and clips come from the same content folder as the scenes.
    engine::AnimationAssets::SetContentRoot(engine::ContentRoot() / "anim");
    if (const auto clips = engine::ContentRoot() / "audio" / "clips.json"; exists(clips)) {
        std::string clipError;
        if (!engine::AudioClipTable::Current().Load(clips, clipError))
            engine::Log::Warning(clipError);
    }
    // Seeded before the engine and scene exist, so random numbers drawn while loading also follow
    // --seed.
    engine::Random::InitState(o_.seed);
    engine::Application::Reset();
    if (o_.offline)
        engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    // ParseFlags refuses a name that Culture::Find does not know, so the result can be
    // dereferenced here.
    if (!o_.culture.empty()) engine::Culture::SetCurrent(*engine::Culture::Find(o_.culture));

    // Headless runs never read the wall clock, so they repeat.
    fixedClock_ = o_.headless || o_.clock;
    if (fixedClock_) {
        clockBase_ = o_.clock ? *o_.clock : engine::FixedClock().Now();
        clock_.Set(clockBase_);
        engine::Clock::Install(&clock_);
    }

    // Loaded before the seeds are applied, so a --pref entry replaces a saved one with the same
    // key.
    store_.Load(engine::DefaultPrefsFile(o_.dataDir));
    engine::Prefs::Install(&store_);
    for (const PrefSeed& p : o_.prefs) {
        if (auto* i = std::get_if<std::int32_t>(&p.value))
            store_.SetInt(p.key, *i);
        else if (auto* f = std::get_if<float>(&p.value))
            store_.SetFloat(p.key, *f);
        else
            store_.SetString(p.key, std::get<std::string>(p.value));
    }

    engine_.emplace();
    Engine& e = *engine_;
    engine::InstallServiceHooks(e);
    RegisterRenderDumps();
    e.GetSubsystem<engine::InputSystem>();
    e.GetSubsystem<engine::UiSystem>();
    if (o_.touch) engine::OnScreenControls::SetEnabled(true);
    if (o_.headless) engine::Screen::SetPlatformSize(kScreenWidth, kScreenHeight);

    // The script and the window before the scene: a bad line or a missing window fails fast.
    bool wantShots = o_.screenshotEvery > 0;
    if (o_.script) {
        std::ifstream in(*o_.script, std::ios::binary);
        // The comma operator stores the message and then yields the exit code as the return value;
        // the same form is used below and, with false, in Execute.
        if (!in)
            return error = "--script " + o_.script->string() + ": cannot open the file",
                   kExitBadInput;
        std::stringstream ss;
        ss << in.rdbuf();
        std::string why;
        if (!ParseScript(ss.str(), script_, why))
            return error = o_.script->string() + ": " + why, kExitBadInput;
        // The whole script is scanned before the frontend opens, so a headless run pays for an
        // offscreen surface only when it has a screenshot line or --screenshot-every.
        for (const ScriptLine& l : script_)
            wantShots = wantShots || l.command == Command::Screenshot;
    }
    if (!o_.headless) {
        if (!factory_)
            return error =
                       "this build has no game window (configured with GAME_APP=OFF); run with "
                       "--headless",
                   kExitFailure;
        std::string why;
        frontend_ = factory_({false, o_.touch, kScreenWidth, kScreenHeight}, why);
        if (!frontend_) {
            error = "cannot open a window: " + why;
            if (why.find("--headless") == std::string::npos)
                error += "\nhint: use --headless to run without a window";
            return kExitFailure;
        }
    } else if (wantShots) {
        // A headless run goes on without a frontend. The reason is kept, and TakeScreenshots
        // reports it when the first picture is due.
        if (!factory_)
            frontendError_ = "this build has no game window (GAME_APP=OFF) to draw with";
        else if (!(frontend_ =
                       factory_({true, o_.touch, kScreenWidth, kScreenHeight}, frontendError_)))
            frontendError_ = "cannot draw offscreen: " + frontendError_;
    }

    engine::SceneManager& scenes = e.GetSubsystem<engine::SceneManager>();
    std::string why;
    // More than five characters are required, so a bare ".json" counts as a scene name while
    // "a.json" is a file path.
    const bool isFile =
        o_.scene.size() > 5 && o_.scene.compare(o_.scene.size() - 5, 5, ".json") == 0;
    if (isFile) {
        if (!scenes.LoadSceneFileNow(o_.scene, &why))
            return error = "--scene: " + why, kExitBadInput;
    } else {
        std::string name = o_.scene;
        if (name.empty()) {
            const engine::SceneInfo* first = scenes.SceneAt(0);
            if (!first)
                return error = "no scene to start in: " +
                               (engine::ContentRoot() / "scenes" / "scenes.json").string() +
                               " lists none (or cannot be read)",
                       kExitBadInput;
            name = first->name;
        } else if (!scenes.FindScene(name)) {
            // A scene file not (yet) in the list, such as a test lab: content/scenes/<name>.json.
            if (SceneFileExists(name)) {
                if (!scenes.LoadSceneFileNow(engine::ScenePath(name), &why))
                    return error = "--scene: " + why, kExitBadInput;
                return Spawn(error);
            }
            std::string names;
            for (const auto& s : scenes.scenes())
                names += (names.empty() ? "" : ", ") + s.name;
            return error = "--scene: no scene \"" + name + "\" in the scene list (" +
                           (names.empty() ? "empty" : names) + ") nor a file " +
                           engine::ScenePath(name).string(),
                   kExitBadInput;
        }
        if (!scenes.LoadSceneNow(name, &why)) return error = "--scene: " + why, kExitBadInput;
    }

    return Spawn(error);
}

int Session::Spawn(std::string& error) {
    if (o_.spawn.empty()) return kExitOk;
    Engine& e = *engine_;
    SceneObject* player = e.FindWithTag("Player");
    if (!player) return error = "--spawn: no active object is tagged \"Player\"", kExitBadInput;
    SceneObject* at = engine::FindObjectByPath(e, o_.spawn);
    if (!at) return error = "--spawn: no object at \"" + o_.spawn + "\"", kExitBadInput;
    Place(*player, at->transform().position(), at->transform().rotation());
    return kExitOk;
}

// With a base of 12:00:00 taken at 1.0 s, now_ = 2.5 sets 12:00:01. kEpsilon keeps a frame time
// that falls a hair below a whole second from showing the second before.
void Session::UpdateClock() {
    if (!fixedClock_) return;
    // Whole seconds of simulated time since the base; the device clock has 1 s steps.
    const auto elapsed = int64_t(std::floor(now_ - clockBaseTime_ + kEpsilon));
    clock_.Set(clockBase_.AddSeconds(elapsed));
}

SceneObject* Session::Object(const std::string& path, const ScriptLine& l, std::string& error) {
    SceneObject* o = engine::FindObjectByPath(*engine_, path);
    if (!o) error = LineText(l) + ": no object at \"" + path + "\"";
    return o;
}

// Moves the transform and then stops the physics bodies found under it; without that, speed from
// before the move would carry the object on from its new place.
void Session::Place(SceneObject& o, const engine::Vector3& p, const engine::Quaternion& q) {
    o.transform().SetPositionAndRotation(p, q);
    std::vector<engine::PhysicsBody*> bodies;
    o.GetComponentsInChildren<engine::PhysicsBody>(bodies, true);
    for (engine::PhysicsBody* b : bodies) {
        b->SetVelocity(engine::Vector3::zero);
        b->SetAngularVelocity(engine::Vector3::zero);
    }
}

// Runs one line that is not a wait. Input and widget errors, missing objects and wrong arguments
// give false with a message that starts with the line, and RunDue passes it up to end the run.
bool Session::Execute(const ScriptLine& l, std::string& error) {
    Engine& e = *engine_;
    const std::string at = LineText(l);
    switch (l.command) {
        case Command::Hold:
            if (!engine::Input::ScriptHold(l.name, l.amount))
                return error = at + ": unknown input name \"" + l.name + "\"", false;
            return true;
        case Command::Release:
            if (!engine::Input::ScriptRelease(l.name))
                return error = at + ": unknown input name \"" + l.name + "\"", false;
            return true;
        case Command::Press:
            if (!engine::Input::ScriptPress(l.name))
                return error = at + ": unknown input name \"" + l.name + "\"", false;
            return true;
        case Command::Touch: {
            using P = engine::TouchPhase;
            const P phase = l.touch == TouchKind::Down   ? P::Began
                            : l.touch == TouchKind::Move ? P::Moved
                            : l.touch == TouchKind::Up   ? P::Ended
                                                         : P::Canceled;
            engine::Input::ScriptTouch(l.finger, phase, {l.position.x, l.position.y});
            return true;
        }
        case Command::Click:
        case Command::Type:
        case Command::Submit:
        case Command::Set: {
            engine::WidgetResult r;
            if (l.command == Command::Click)
                r = engine::ClickWidget(l.name, l.u, l.v);
            else if (l.command == Command::Type)
                r = engine::TypeIntoWidget(l.name, l.value);
            else if (l.command == Command::Submit)
                r = engine::SubmitWidget(l.name);
            else
                r = engine::SetWidgetValue(l.name, l.value);
            if (!r.ok)
                return error = at + ": " + (r.error.empty() ? "the widget refused" : r.error),
                       false;
            return true;
        }
        case Command::PlaceAt: {
            SceneObject* o = Object(l.name, l, error);
            // The target is looked up only if the object was found, so error keeps the name of the
            // first one missing.
            SceneObject* t = o ? Object(l.target, l, error) : nullptr;
            if (!o || !t) return false;
            // The offset is added in world axes and is not turned by the target's rotation.
            Place(*o, t->transform().position() + l.position, t->transform().rotation());
            return true;
        }
        case Command::PlaceXyz: {
            SceneObject* o = Object(l.name, l, error);
            if (!o) return false;
            Place(*o, l.position,
                  l.yaw ? engine::Quaternion::Euler(0, *l.yaw, 0) : o->transform().rotation());
            return true;
        }
        case Command::Call: {
            SceneObject* o = Object(l.name, l, error);
            if (!o) return false;
            const engine::TypeInfo* type = engine::TypeRegistry::Find(l.target);
            if (!type) return error = at + ": unknown component type \"" + l.target + "\"", false;
            engine::Component* c = o->GetComponent(*type);
            if (!c)
                return error = at + ": \"" + l.name + "\" has no " + l.target + " component", false;
            const engine::MethodInfo* m = c->type().FindMethod(l.operation);
            if (!m) {
                std::string names;
                for (const engine::TypeInfo* t = &c->type(); t; t = t->base)
                    for (const auto& mi : t->methods)
                        names += (names.empty() ? "" : ", ") + mi.name;
                return error = at + ": " + c->type().name + " has no operation \"" + l.operation +
                               "\" (" + (names.empty() ? "it has none" : names) + ")",
                       false;
            }
            // std::monostate in the variant means the line gave no argument. Both mismatches are
            // refused here, so Invoke gets a real argument exactly when the method takes one.
            const bool hasArg = !std::holds_alternative<std::monostate>(l.argument);
            if (m->takesArgument && !hasArg)
                return error = at + ": " + l.target + "." + l.operation + " needs an argument",
                       false;
            if (!m->takesArgument && hasArg)
                return error = at + ": " + l.target + "." + l.operation + " takes no argument",
                       false;
            m->Invoke(*c, l.argument);
            return true;
        }
        case Command::ClockSet:
        case Command::ClockShift:
            if (!fixedClock_) {
                // A window run on the system clock switches to a clock the script controls.
                fixedClock_ = true;
                // Read before clock_ is installed, while CurrentTime still gives the system clock;
                // afterwards it would read clock_ itself.
                clockBase_ = engine::Clock::CurrentTime();
                clockBaseTime_ = now_;
                engine::Clock::Install(&clock_);
            }
            // Setting restarts the count at now_; shifting moves the base and leaves the count
            // alone. With base 12:00:00 at 0 s, a +4h shift at 8 s gives 16:00:08.
            if (l.command == Command::ClockSet) {
                clockBase_ = l.clock;
                clockBaseTime_ = now_;
            } else {
                clockBase_ = clockBase_.AddSeconds(l.shift);
            }
            UpdateClock();
            return true;
        case Command::Reachability:
            engine::Application::SetInternetReachability(l.reachability);
            return true;
        case Command::Screenshot:
            // Just queued: the picture is written after the coming tick, so it shows the effect of
            // the lines before it.
            pendingShots_.push_back(l.name);
            return true;
        case Command::WaitLog:
        case Command::WaitActive:
        case Command::WaitScene:
            break;
    }
    (void)e;
    return true;
}

// Tests the condition of the open wait once, without blocking; RunDue calls it as the wait opens
// and Loop after each tick. wait_ must be set, because the log case reads it.
bool Session::CheckWait(const ScriptLine& l, std::string& error, bool& done) {
    done = false;
    switch (l.command) {
        case Command::WaitLog:
            for (size_t i = wait_->logFrom; i < log_.size() && !done; ++i)
                done = log_[i].find(l.name) != std::string::npos;
            return true;
        case Command::WaitActive: {
            // A missing object counts as not active yet, so the script may wait for one that is
            // created later.
            SceneObject* o = engine::FindObjectByPath(*engine_, l.name);
            done = o && o->activeInHierarchy();
            return true;
        }
        case Command::WaitScene: {
            auto& scenes = engine_->GetSubsystem<engine::SceneManager>();
            // An unknown scene fails at once instead of using up the timeout.
            if (!scenes.FindScene(l.name) && !SceneFileExists(l.name))
                return error = LineText(l) + ": no scene \"" + l.name + "\" in the scene list",
                       false;
            done = scenes.activeSceneName() == l.name && !scenes.loading();
            return true;
        }
        default:
            return true;
    }
}

// Runs lines until one lies in the future or opens a wait that does not hold yet. Lines go
// strictly in file order, so one that is not yet due holds back those after it, and one whose time
// has passed, perhaps during a wait, runs at once.
bool Session::RunDue(std::string& error) {
    while (!wait_ && next_ < script_.size()) {
        const ScriptLine& l = script_[next_];
        const double due = l.relative ? previousTime_ + l.time : l.time;
        if (due > now_ + kEpsilon) return true;
        ++next_;
        if (l.isWait()) {
            wait_ = OpenWait{next_ - 1, now_, logMark_};
            bool done;
            if (!CheckWait(l, error, done)) return false;
            if (done) {
                wait_.reset();
                // A +S line after a wait counts from the moment it ended, and the next log wait
                // ignores everything logged until now.
                previousTime_ = now_;
                logMark_ = log_.size();
            }
            continue;
        }
        // Taken before Execute, so a wait log that follows also finds what this line logged.
        const size_t before = log_.size();
        if (!Execute(l, error)) return false;
        // The time written in the script, not now_, so rounding to frames does not add up: three
        // "+0.01" lines from 0 are due at 0.01, 0.02 and 0.03 and run, at 60 frames a second,
        // before the frames at 0.0167, 0.0333 and 0.0333.
        previousTime_ = due;
        logMark_ = before;
    }
    return true;
}

void Session::TakeScreenshots(bool due) {
    std::vector<std::filesystem::path> files;
    for (const std::string& name : pendingShots_)
        files.push_back(o_.out / (name + ".png"));
    pendingShots_.clear();
    if (due) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%04d.png", shotCount_++);
        files.push_back(o_.out / name);
    }
    if (files.empty()) return;
    if (!frontend_) {
        if (!shotFailed_) err_ << "screenshots are unavailable: " << frontendError_ << "\n";
        shotFailed_ = true;
        return;
    }
    // Loop has drawn already in a window; headless runs draw here, only on frames that need a
    // picture.
    if (o_.headless) frontend_->Draw(*engine_);
    for (const auto& f : files) {
        std::string why;
        if (!frontend_->Screenshot(f, why)) {
            err_ << "screenshot " << f.string() << ": " << why << "\n";
            shotFailed_ = true;
        }
    }
}

int Session::Loop(std::string& error) {
    const bool windowed = !o_.headless;
    // Seconds to run, empty for no limit. In headless runs it becomes a frame count, where the
    // subtracted 1e-6 keeps a division error from adding a frame; 0.01 s is 0.6 frames and runs as
    // 1.
    std::optional<double> limit = o_.seconds;
    if (!limit && !o_.script && o_.headless) limit = kDefaultHeadlessSeconds;
    // A whole number of frames: --seconds 5 is 300 frames.
    const int64_t frameLimit =
        limit && o_.headless ? int64_t(std::ceil(*limit / kFrameSeconds - 1e-6)) : -1;
    int framesAfterScript = -1;
    nextShot_ = o_.screenshotEvery;
    auto lastFrame = std::chrono::steady_clock::now();

    for (;;) {
        if (frameLimit >= 0 && frames_ >= frameLimit) break;
        if (windowed && limit && now_ + kEpsilon >= *limit) break;
        UpdateClock();
        if (!RunDue(error)) return kExitBadInput;
        if (o_.script && !o_.seconds && next_ == script_.size() && !wait_) {
            // The script is over: one more frame lets its last line take effect.
            if (framesAfterScript >= 1) break;
            if (framesAfterScript < 0) framesAfterScript = 0;
        }

        double dt = kFrameSeconds;
        if (windowed) {
            if (!frontend_->PumpEvents(*engine_)) break;
            const auto t = std::chrono::steady_clock::now();
            // A stall counts as at most 0.25 s, so a 2 s freeze gives one moderate step instead of
            // a huge one; now_ then advances by the same 0.25 s.
            dt = std::min(std::chrono::duration<double>(t - lastFrame).count(), 0.25);
            lastFrame = t;
        }
        engine_->Tick(float(dt));
        ++frames_;
        // In headless runs the time is computed from the frame count, not summed, so rounding
        // errors do not pile up and equal runs get equal times.
        now_ = windowed ? now_ + dt : double(frames_) * kFrameSeconds;
        if (framesAfterScript >= 0) ++framesAfterScript;

        const bool shotDue = o_.screenshotEvery > 0 && now_ + kEpsilon >= nextShot_;
        // Moves on one interval per frame, so a frame writes at most one periodic picture.
        if (shotDue) nextShot_ += o_.screenshotEvery;
        if (windowed) frontend_->Draw(*engine_);
        TakeScreenshots(shotDue);

        // Checked after the tick, so a condition met in this frame ends the wait now, and success
        // wins over a timeout reached in the same frame. A 2 s timeout from 4.0 s fails at the
        // first frame end past 6.0.
        if (wait_) {
            const ScriptLine& l = script_[wait_->line];
            bool done;
            if (!CheckWait(l, error, done)) return kExitBadInput;
            if (done) {
                wait_.reset();
                previousTime_ = now_;
                logMark_ = log_.size();
            } else if (now_ - wait_->start > l.timeout + kEpsilon) {
                error =
                    LineText(l) + ": timed out after " + Json(l.timeout).dump() + " s: " + l.text;
                return kExitTimeout;
            }
        }
        if (engine::Application::quitRequested()) break;
        if (windowed) std::this_thread::sleep_until(lastFrame + std::chrono::microseconds(16667));
    }
    // Reached by each break above: time limit, closed window or quit request among them. An open
    // wait makes the run fail, while lines not yet due do not.
    if (wait_) {
        const ScriptLine& l = script_[wait_->line];
        error = LineText(l) + ": still waiting when the run ended at " + Json(now_).dump() +
                " s: " + l.text;
        return kExitTimeout;
    }
    return kExitOk;
}

Json Session::Summary(const std::string& error, int& code) {
    Engine& e = *engine_;
    Json s = Json::object();
    s["scene"] = e.GetSubsystem<engine::SceneManager>().activeSceneName();
    s["frames"] = frames_;
    s["seconds"] = now_;
    // The store's own file format gives each entry its type and exact value.
    const Json saved = Json::parse(engine::SerializePreferences(store_.entries()), nullptr, false);
    // The parse above does not throw; bad text gives a discarded value that is not an object, and
    // prefs becomes {}.
    s["prefs"] = saved.is_object() && saved.contains("entries") ? saved["entries"] : Json::object();
    s["hash"] = engine::HashHex(engine::StateHash(e, store_));
    if (!o_.dumps.empty()) {
        Json dumps = Json::object();
        for (const std::string& path : o_.dumps) {
            std::string text;
            // ParseFlags refuses an empty --dump value, so there is a first character to test.
            if (path[0] == '@') {
                if (engine::DumpSettings(e, path, text)) {
                    dumps[path] = Json::parse(text, nullptr, false);
                    continue;
                }
                std::string names;
                for (const auto& n : engine::SettingsDumpNames())
                    names += (names.empty() ? "" : ", ") + n;
                dumps[path] = {{"error", "unknown settings (" + names + ")"}};
            } else if (SceneObject* o = engine::FindObjectByPath(e, path)) {
                dumps[path] = Json::parse(engine::DumpObject(*o), nullptr, false);
                continue;
            } else {
                dumps[path] = {{"error", "no object at this path"}};
            }
            err_ << "--dump " << path << ": " << dumps[path]["error"].get<std::string>() << "\n";
            if (code == kExitOk) code = kExitBadInput;
        }
        s["dumps"] = std::move(dumps);
    }
    if (!error.empty()) s["error"] = error;
    return s;
}

// A failed Setup ends with the message alone; once Loop has run, the summary is printed even when
// it failed.
int Session::Run(std::ostream& out) {
    std::string error;
    int code = Setup(error);
    if (code != kExitOk) {
        err_ << error << "\n";
        return code;
    }
    code = Loop(error);
    if (!error.empty()) err_ << error << "\n";
    // Before the summary, so what quit handlers store or change is part of it.
    engine::ApplicationQuitting(*engine_);
    // Tested before Summary, so a failed screenshot takes precedence over a bad --dump path.
    if (code == kExitOk && shotFailed_) code = kExitFailure;
    const Json summary = Summary(error, code);
    // Indent -1 gives a single line, and replace puts U+FFFD in place of invalid UTF-8, where the
    // default would throw.
    out << summary.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    return code;
}

}  // namespace

int RunGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const FrontendFactory& openDisplay) {
    RunnerOptions options;
    std::string error;
    if (!ParseFlags(args, options, error)) {
        err << "game: " << error << "\n";
        return kExitBadInput;
    }
    // Checked after parsing is complete, so a bad flag next to --help is still an error.
    if (options.help) {
        out << HelpText();
        return kExitOk;
    }
    // Its destructor runs after Run has returned the code, so preferences are saved after the
    // summary has been written.
    Session session(options, err, openDisplay);
    return session.Run(out);
}

}  // namespace runner
