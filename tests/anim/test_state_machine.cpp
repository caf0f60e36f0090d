// The Animator's state machine driven the way game code drives it: parameters, triggers,
// transitions, names, normalised time, damping, events, behaviours, enable and disable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Math.h"
#include "tests/anim/AnimTestSupport.h"

namespace engine {
namespace {

using testing::AddAnimator;
using testing::StateName;

// Records the named messages clips and behaviours send.
struct MessageLog : Behaviour {
    // One formatted entry per call, in call order, so tests can compare a message and its argument
    // as a single string.
    std::vector<std::string> lines;
    void FootStep(int foot) { lines.push_back("FootStep " + std::to_string(foot)); }
    void JumpTakeOff() { lines.push_back("JumpTakeOff"); }
    // The float is cut to a whole number, so a value of 1.0 is logged as "JumpLand 1".
    void JumpLand(float f) { lines.push_back("JumpLand " + std::to_string(int(f))); }
    void OnWave(std::string s) { lines.push_back("OnWave " + s); }
    void OnJumpStart(int v) { lines.push_back("start " + std::to_string(v)); }
    void OnJumpAir(int v) { lines.push_back("air " + std::to_string(v)); }
    void OnJumpEnd(int v) { lines.push_back("end " + std::to_string(v)); }
    // Matches whole lines, not prefixes: "FootStep 0" and "FootStep 1" are counted apart, and a
    // message has to be asked for with its argument.
    int Count(std::string_view line) const {
        int n = 0;
        for (const std::string& l : lines)
            n += l == line;
        return n;
    }
};
// Clip events and state behaviours name their target as text, so a method must be listed here
// under that text to be found. The methods differ in parameter type (none, int, float, string),
// which puts each of those argument kinds through the call.
ENGINE_REGISTER_COMPONENT(MessageLog) {
    t.Method("FootStep", &MessageLog::FootStep);
    t.Method("JumpTakeOff", &MessageLog::JumpTakeOff);
    t.Method("JumpLand", &MessageLog::JumpLand);
    t.Method("OnWave", &MessageLog::OnWave);
    t.Method("OnJumpStart", &MessageLog::OnJumpStart);
    t.Method("OnJumpAir", &MessageLog::OnJumpAir);
    t.Method("OnJumpEnd", &MessageLog::OnJumpEnd);
}

// gtest builds a new fixture object for each test, so the world and the log pointer start afresh
// and no animator state carries over from one test to the next.
class StateMachine : public ::testing::Test {
protected:
    void SetUp() override { testing::LoadSample(); }
    // The log goes on the animator's own scene object, where the messages are delivered. Root
    // motion is switched off so the transform stays put unless a test turns it on again. A second
    // call in one test would point log at the newer component.
    Animator& Sample() {
        Animator& a = AddAnimator(world, "Sample");
        log = &a.sceneObject().AddComponent<MessageLog>();
        a.applyRootMotion = false;
        return a;
    }
    testing::World world;
    MessageLog* log = nullptr;
};

// Each case gets its own world and runs act after one update, when the default state Idle has
// already been entered. The time then played decides which side of a transition is seen: the 1 s
// jump plus its 0.1 s fade is over by 1.16 s, but at 0.9 s the exit time has not come.
TEST_F(StateMachine, TransitionsFireOnConditionsExitTimeAndTriggers) {
    struct Case {
        const char* name;
        void (*act)(Animator&);
        float seconds;  // played after act
        const char* expect;
    };
    const Case cases[] = {
        {"float above its threshold, after the cross-fade",
         [](Animator& a) { a.SetFloat("Speed", 0.6f); }, 0.3f, "Base Layer.Locomotion"},
        {"float below its threshold", [](Animator& a) { a.SetFloat("Speed", 0.05f); }, 0.3f,
         "Base Layer.Idle"},
        {"trigger", [](Animator& a) { a.SetTrigger("Jump"); }, 0.02f, "Base Layer.Jump"},
        {"trigger reset before the update",
         [](Animator& a) {
             a.SetTrigger("Jump");
             a.ResetTrigger("Jump");
         },
         0.1f, "Base Layer.Idle"},
        {"bool into a sub-machine's default state",
         [](Animator& a) { a.SetBool("StartWalk", true); }, 0.02f,
         "Base Layer.No Weapon.Walking.Start Walking Blend Tree"},
        {"int greater", [](Animator& a) { a.SetInteger("WeaponTier", 2); }, 0.02f,
         "Base Layer.Aim"},
        {"exit time at the clip's end, then a 0.1 s cross-fade",
         [](Animator& a) { a.SetTrigger("Jump"); }, 1.16f, "Base Layer.Idle"},
        {"exit time not reached yet", [](Animator& a) { a.SetTrigger("Jump"); }, 0.9f,
         "Base Layer.Jump"},
        {"any-state transition", [](Animator& a) { a.SetBool("ClimbUp", true); }, 0.02f,
         "Base Layer.ClimbUp"},
        {"exit time below 1 out of a sub-machine",
         [](Animator& a) { a.SetBool("StartWalk", true); }, 1.24f, "Base Layer.Locomotion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World w;
        Animator& a = AddAnimator(w, "Sample");
        w.Step(1);
        c.act(a);
        w.StepSeconds(c.seconds);
        EXPECT_EQ(StateName(a), c.expect);
    }
}

// A trigger set in a state that has no use for it is kept, not dropped at the end of the update.
// It is cleared only when a transition that tests it is taken.
TEST_F(StateMachine, TriggerStaysSetUntilATransitionConsumesIt) {
    Animator& a = Sample();
    a.SetInteger("WeaponTier", 1);
    world.Step(1);
    ASSERT_EQ(StateName(a), "Base Layer.Aim");
    a.SetTrigger("Jump");  // Aim has no transition on it
    world.Step(10);
    EXPECT_TRUE(a.GetBool("Jump"));
    a.SetInteger("WeaponTier", 0);
    // One update takes one step along the chain: Aim to Idle here, and Idle to Jump in the next,
    // although the trigger was already set when Idle was entered.
    world.Step(1);  // back to Idle; the trigger is still waiting
    EXPECT_EQ(StateName(a), "Base Layer.Idle");
    EXPECT_TRUE(a.GetBool("Jump"));
    world.Step(1);
    EXPECT_EQ(StateName(a), "Base Layer.Jump");
    EXPECT_FALSE(a.GetBool("Jump"));  // consumed by the transition
    // Long enough for the 1 s jump and the 0.1 s fade back. A trigger left set would have started
    // another jump by now.
    world.StepSeconds(1.2f);
    EXPECT_EQ(StateName(a), "Base Layer.Idle");  // and it does not jump again
}

TEST_F(StateMachine, AnAnyStateTransitionDoesNotRestartItsOwnDestination) {
    Animator& a = Sample();
    a.SetBool("ClimbUp", true);  // stays true: the any-state transition keeps holding
    world.Step(1);
    ASSERT_EQ(StateName(a), "Base Layer.ClimbUp");
    // The condition holds during each of these updates. If the transition were taken again each
    // time, the normalised time would stay near 0 instead of reaching 0.5.
    world.StepSeconds(1.0f);  // half the 2 s climb
    EXPECT_EQ(StateName(a), "Base Layer.ClimbUp");
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.5f, 1e-3f);
}

TEST_F(StateMachine, ZeroDurationTransitionMakesTheNewStateCurrentAtOnce) {
    Animator& a = Sample();
    world.Step(5);
    a.SetTrigger("Jump");
    world.Step(1);
    EXPECT_EQ(StateName(a), "Base Layer.Jump");
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_FALSE(a.GetNextStateInfo(0).valid());
    // The update that takes the transition does not also advance the new state, so it is seen at
    // exactly 0 here and moves on from the next update.
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).normalizedTime, 0.0f);
    // A timed one keeps the old state current while it fades.
    a.SetFloat("Speed", 0.0f);
    // Lets the jump end and its fade to Idle finish, so that the next transition starts from a
    // settled state.
    world.StepSeconds(1.2f);
    ASSERT_EQ(StateName(a), "Base Layer.Idle");
    a.SetFloat("Speed", 0.7f);
    // One update starts the 0.25 s fade without finishing it: Idle is still current, Locomotion is
    // next, and the transition info describes the fade between them.
    world.Step(1);
    EXPECT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a.GetNextStateInfo(0).IsName("Locomotion"));
    const AnimatorTransitionInfo t = a.GetAnimatorTransitionInfo(0);
    EXPECT_TRUE(t.active);
    EXPECT_FLOAT_EQ(t.duration, 0.25f);
}

TEST_F(StateMachine, IsNameTakesTheFullPathOrTheShortName) {
    Animator& a = Sample();
    a.SetBool("StartWalk", true);
    world.Step(1);
    const AnimatorStateInfo info = a.GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Base Layer.No Weapon.Walking.Start Walking Blend Tree"));
    EXPECT_TRUE(info.IsName("Start Walking Blend Tree"));
    EXPECT_TRUE(info.IsName(Animator::StringToHash("Start Walking Blend Tree")));
    // Only the whole path or its last part counts as a name. A sub-machine on the way is not the
    // state, and a path that leaves out the machines in between does not match either.
    EXPECT_FALSE(info.IsName("Walking"));
    EXPECT_FALSE(info.IsName("Base Layer.Start Walking Blend Tree"));
    EXPECT_FALSE(info.IsName(""));
    EXPECT_TRUE(info.IsTag(""));
    // Play acts at once: the state info read on the next line is already that of Jump, with no
    // update in between.
    a.Play("Jump");
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsTag("Airborne"));
    // Here "null" is the plain name of a state on layer 1, \"Upper Body\", and not a sign that the
    // layer has no state.
    EXPECT_TRUE(a.GetCurrentStateInfo(1).IsName("null"));
    EXPECT_TRUE(a.GetCurrentStateInfo(1).IsName("Upper Body.null"));
}

TEST_F(StateMachine, NormalizedTimeKeepsGrowingPastOne) {
    testing::LoadFixture("HoldFixture", R"({"clips": [
        {"name": "HoldOnce", "length": 0.5},
        {"name": "HoldLoop", "length": 2, "loop": true}],
      "controllers": [{"name": "Hold", "parameters": [{"name": "Go", "type": "trigger"}],
        "layers": [{"name": "Base", "stateMachine": {"states": [
          {"name": "Once", "clip": "HoldOnce", "speed": 2,
           "transitions": [{"to": "Loop", "conditions": [{"parameter": "Go"}]}]},
          {"name": "Loop", "clip": "HoldLoop"}]}}]}]})");
    Animator& a = AddAnimator(world, "Hold");
    world.StepSeconds(1.0f);  // 0.5 s clip at speed 2: four passes
    // The info is a copy taken at this moment. It does not follow the animator, which is why it is
    // fetched again after the later steps.
    AnimatorStateInfo info = a.GetCurrentStateInfo(0);
    EXPECT_NEAR(info.normalizedTime, 4.0f, 1e-3f);
    // The length is that of the clip itself, 0.5 s, not the 0.25 s a pass takes at speed 2. The
    // speed is reported on its own.
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    EXPECT_FLOAT_EQ(info.speed, 2.0f);
    EXPECT_FALSE(info.loop);
    a.SetTrigger("Go");
    // The transition gets an update of its own, so the 3 s that follow are counted from the start
    // of Loop: 3 s over a 2 s clip is 1.5 passes.
    world.Step(1);
    world.StepSeconds(3.0f);
    info = a.GetCurrentStateInfo(0);
    EXPECT_TRUE(info.loop);
    EXPECT_NEAR(info.normalizedTime, 1.5f, 1e-3f);
    a.speed = 2;  // the animator's own factor
    // 1 s at twice the speed plays 2 s of the 2 s clip, one more pass: 1.5 becomes 2.5.
    world.StepSeconds(1.0f);
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 2.5f, 1e-3f);
}

TEST_F(StateMachine, DampedSetFloatConvergesLikeSmoothDamp) {
    Animator& a = Sample();
    // The reference carries its velocity from call to call. The animator has to keep one for the
    // parameter in the same way, or the two would part after the first step.
    float reference = 0, velocity = 0;
    for (int i = 0; i < 60; ++i) {
        a.SetFloat("Speed", 1.0f, 0.1f, 0.02f);
        reference = Mathf::SmoothDamp(reference, 1.0f, velocity, 0.1f, Mathf::Infinity, 0.02f);
        ASSERT_FLOAT_EQ(a.GetFloat("Speed"), reference) << "step " << i;
    }
    EXPECT_NEAR(a.GetFloat("Speed"), 1.0f, 1e-3f);
    // A plain set drops the damping's speed: the next damped call starts from rest.
    a.SetFloat("Speed", 0.0f);
    a.SetFloat("Speed", 1.0f, 0.1f, 0.02f);
    // Zero velocity stands for the start from rest. Speed kept from the loop above would give a
    // different first value.
    float v = 0;
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), Mathf::SmoothDamp(0, 1, v, 0.1f, Mathf::Infinity, 0.02f));
    // Zero damp time sets at once; bad input is ignored.
    a.SetFloat("Speed", 0.3f, 0.0f, 0.02f);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.3f);
    a.SetFloat("Speed", std::numeric_limits<float>::quiet_NaN());
    a.SetFloat("Speed", 1.0f, 0.1f, std::numeric_limits<float>::infinity());
    // One check for both bad calls, a NaN value and an infinite time step. A stored NaN would fail
    // it too, since NaN equals nothing.
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.3f);
}

TEST_F(StateMachine, EventsFireOncePerPassAlsoWhenAFrameJumpsOverThem) {
    struct Case {
        const char* name;
        float dt;
        int frames;  // 2 s in all: two passes of the 1 s walk
    };
    // In each case dt times frames is 2 s, for example 0.4 * 5. The 0.25 s frames put events on a
    // frame boundary, where an event must belong to just one of the two frames that meet there;
    // the 2 s frame has to send both passes' events from a single update.
    const Case cases[] = {
        {"50 frames per second", 0.02f, 100},
        {"10 frames per second", 0.1f, 20},
        {"frames landing on the events", 0.25f, 8},
        {"frames longer than the gap between events", 0.4f, 5},
        {"one update over both passes", 2.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::World w;
        Animator& a = AddAnimator(w, "Sample");
        auto& events = a.sceneObject().AddComponent<MessageLog>();
        a.SetFloat("Speed", 0.5f);  // all walk
        a.Play("Locomotion");
        // Advance is called directly so that each call is one animator update of exactly dt, even
        // when dt is 2 s.
        for (int i = 0; i < c.frames; ++i)
            a.Advance(c.dt);
        EXPECT_EQ(events.Count("FootStep 0"), 2);
        EXPECT_EQ(events.Count("FootStep 1"), 2);
        // Two feet times two passes. The total also rules out any other message, which the two
        // counts alone would miss.
        EXPECT_EQ(events.lines.size(), 4u);
    }
}

TEST_F(StateMachine, EventsAtTheClipsEndsAndOnWeightedLayersOnly) {
    Animator& a = Sample();
    world.Step(1);
    a.SetTrigger("Wave");  // layer 1 has weight 0: its clip's events stay silent
    a.SetTrigger("Jump");
    // Covers the 1 s jump and its fade, so the events at both ends of the clip have had their
    // turn.
    world.StepSeconds(1.5f);
    EXPECT_EQ(log->Count("JumpTakeOff"), 1);  // at time 0
    EXPECT_EQ(log->Count("JumpLand 1"), 1);   // at time 1, while fading out
    EXPECT_EQ(log->Count("OnWave hello"), 0);
    a.SetLayerWeight(1, 1.0f);
    a.SetTrigger("Wave");
    world.StepSeconds(1.5f);
    // One message after two waves: raising the weight does not bring back the one that stayed
    // silent while the layer weighed 0.
    EXPECT_EQ(log->Count("OnWave hello"), 1);
}

// Records its callbacks into one list shared by every instance.
struct RecordingBehaviour : StateMachineBehaviour {
    // The list is created on first use and lives until the program ends, so a test must clear it
    // before it starts recording.
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> j;
        return j;
    }
    // Filled from the controller's JSON. The fixture gives it the name of the state it sits on,
    // which lets Note check the state info against it.
    std::string label;
    int calls = 0;  // per instance
    // Writes entries such as "One:A:enter#1": object, label, callback, and the running number over
    // all callbacks of this instance, so a first update after an enter is #2. "!name" is added
    // when the info belongs to another state, "!layer" when the layer is not 0.
    void Note(const char* what, Animator& a, const AnimatorStateInfo& info, int layer) {
        ++calls;
        const bool nameOk = info.IsName(label);
        Journal().push_back(a.sceneObject().name() + ":" + label + ":" + what + "#" +
                            std::to_string(calls) + (nameOk ? "" : "!name") +
                            (layer == 0 ? "" : "!layer"));
    }
    void OnStateEnter(Animator& a, const AnimatorStateInfo& i, int l) override {
        Note("enter", a, i, l);
    }
    void OnStateUpdate(Animator& a, const AnimatorStateInfo& i, int l) override {
        Note("update", a, i, l);
    }
    void OnStateExit(Animator& a, const AnimatorStateInfo& i, int l) override {
        Note("exit", a, i, l);
    }
};
// The registered type name is what "type" in a controller's "behaviours" refers to, and each field
// listed here can be set beside it in the JSON.
ENGINE_REGISTER_STATE_BEHAVIOUR(RecordingBehaviour) {
    b.Field("label", &RecordingBehaviour::label);
}

TEST_F(StateMachine, BehavioursGetEnterUpdateExitInOrderPerAnimator) {
    testing::LoadFixture("BehaviourFixture", R"({"clips": [{"name": "Half", "length": 0.5}],
      "controllers": [{"name": "Behaviours", "layers": [{"name": "Base", "stateMachine": {"states": [
        {"name": "A", "clip": "Half", "behaviours": [{"type": "RecordingBehaviour", "label": "A"}],
         "transitions": [{"to": "B", "exitTime": 1, "duration": 0.1}]},
        {"name": "B", "clip": "Half", "behaviours": [{"type": "RecordingBehaviour", "label": "B"}],
         "transitions": [{"to": "A", "exitTime": 1}]}]}}]}]})");
    auto& journal = RecordingBehaviour::Journal();
    journal.clear();
    AddAnimator(world, "Behaviours", "One");
    AddAnimator(world, "Behaviours", "Two");
    // A ends at 0.5 s and its 0.1 s fade is over before 0.7 s, while B, also 0.5 s long, has not
    // finished. So A is entered and left once, which the order checks below depend on.
    world.StepSeconds(0.7f);
    // Position of the first entry that starts with the prefix, or -1 if there is none. rfind with
    // position 0 can only match at the start.
    auto index = [&](const std::string& prefix) {
        for (size_t i = 0; i < journal.size(); ++i)
            if (journal[i].rfind(prefix, 0) == 0) return int(i);
        return -1;
    };
    for (const char* who : {"One", "Two"}) {
        SCOPED_TRACE(who);
        const std::string w = who;
        // Each animator has its own instances: both count from 1.
        EXPECT_EQ(index(w + ":A:enter#1"), index(w + ":A:enter"));
        // Needed beside the comparisons: a missing entry gives -1, which would equal another -1
        // above and would count as "before" A's exit below.
        EXPECT_GE(index(w + ":A:enter#1"), 0);
        EXPECT_GE(index(w + ":B:enter#1"), 0);
        const int aExit = index(w + ":A:exit");
        ASSERT_GE(aExit, 0);
        // B starts while A fades out; A leaves only after.
        EXPECT_LT(index(w + ":B:enter"), aExit);
        // Also demands that A was updated at all, since a missing update would give -1 and fail.
        EXPECT_LT(index(w + ":A:enter"), index(w + ":A:update"));
        for (size_t i = 0; i < journal.size(); ++i) {
            if (journal[i].rfind(w + ":A:update", 0) == 0) {
                EXPECT_LT(int(i), aExit);
            }
            if (journal[i].rfind(w + ":B:update", 0) == 0) {
                EXPECT_GT(int(i), index(w + ":B:enter"));
            }
        }
    }
    for (const std::string& line : journal) {
        EXPECT_EQ(line.find("!name"), std::string::npos) << line;
        EXPECT_EQ(line.find("!layer"), std::string::npos) << line;
    }
}

TEST_F(StateMachine, SampleBehaviourSendsItsMessagesInsideItsWindow) {
    Animator& a = Sample();
    world.Step(1);
    a.SetTrigger("Jump");
    world.StepSeconds(1.5f);
    ASSERT_FALSE(log->lines.empty());
    // The clip's own events, JumpTakeOff and JumpLand, reach the same log, so the behaviour's
    // messages are picked out before looking at the first and the last.
    std::vector<std::string> fromBehaviour;
    for (const std::string& l : log->lines)
        if (l.rfind("start", 0) == 0 || l.rfind("air", 0) == 0 || l.rfind("end", 0) == 0)
            fromBehaviour.push_back(l);
    ASSERT_GE(fromBehaviour.size(), 3u);
    EXPECT_EQ(fromBehaviour.front(), "start 7");
    EXPECT_EQ(fromBehaviour.back(), "end 7");
    // 0.2..0.8 of a 1 s clip at 50 updates per second: 30 or 31 updates.
    const int air = log->Count("air 7");
    // The window is 0.6 s, 30 steps of 0.02 s. The range leaves room for updates that fall on its
    // edges.
    EXPECT_GE(air, 29);
    EXPECT_LE(air, 31);
}

TEST_F(StateMachine, DisabledAnimatorKeepsItsStateAndPose) {
    Animator& a = Sample();
    // Switched back on so that the position shows whether a disabled animator still moves its
    // object.
    a.applyRootMotion = true;
    a.SetFloat("Speed", 0.5f);
    a.Play("Locomotion");
    world.Step(10);
    const AnimatorStateInfo before = a.GetCurrentStateInfo(0);
    const Vector3 pos = a.transform().position();
    a.SetEnabled(false);
    // Parameters can be set while the animator is disabled. The trigger waits through the 50
    // updates and is taken by the first one after enabling.
    a.SetTrigger("Jump");
    world.Step(50);
    const AnimatorStateInfo frozen = a.GetCurrentStateInfo(0);
    EXPECT_EQ(frozen.fullPathHash, before.fullPathHash);
    EXPECT_FLOAT_EQ(frozen.normalizedTime, before.normalizedTime);
    EXPECT_EQ(a.transform().position(), pos);
    EXPECT_TRUE(a.GetBool("Jump"));
    a.SetEnabled(true);
    world.Step(1);
    EXPECT_EQ(StateName(a), "Base Layer.Jump");
    // Deactivating the object is the same.
    a.sceneObject().SetActive(false);
    world.Step(20);
    a.sceneObject().SetActive(true);
    EXPECT_EQ(StateName(a), "Base Layer.Jump");
}

TEST_F(StateMachine, PlayAndCrossFade) {
    Animator& a = Sample();
    world.Step(1);
    a.Play("Jump", 0, 0.5f);
    EXPECT_EQ(StateName(a), "Base Layer.Jump");
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).normalizedTime, 0.5f);
    a.Play("Jump");  // already there: keeps its time
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).normalizedTime, 0.5f);
    a.Play("Jump", 0, 0.0f);  // restart the clip
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).normalizedTime, 0.0f);

    a.CrossFade("Idle", 0.5f);  // half a pass of the 1 s jump
    EXPECT_TRUE(a.IsInTransition(0));
    // CrossFade was given a share of a pass, but the info reports seconds: 0.5 of the 1 s jump is
    // 0.5 s. The checks at 0.4 s and 0.52 s lie on either side of it.
    EXPECT_FLOAT_EQ(a.GetAnimatorTransitionInfo(0).duration, 0.5f);
    world.StepSeconds(0.4f);
    EXPECT_TRUE(a.IsInTransition(0));
    world.StepSeconds(0.12f);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_EQ(StateName(a), "Base Layer.Idle");

    // Here the duration is in seconds, whatever the length of the state being left. The checks at
    // 0.18 s and 0.22 s enclose the 0.2 s fade.
    a.CrossFadeInFixedTime("ClimbUp", 0.2f);
    world.StepSeconds(0.18f);
    EXPECT_EQ(StateName(a), "Base Layer.Idle");
    world.StepSeconds(0.04f);
    EXPECT_EQ(StateName(a), "Base Layer.ClimbUp");

    a.Play("Wave");  // layer -1: the first layer that has it
    EXPECT_EQ(StateName(a, 1), "Upper Body.Wave");
    // Empties the log so that only the three bad calls below are counted. The repeated unknown
    // name gives one line and the layer that does not exist the other; none of them changes the
    // state.
    world.ClearLog();
    a.Play("NoSuchState");
    a.Play("NoSuchState");
    a.Play("Idle", 7);
    EXPECT_EQ(StateName(a), "Base Layer.ClimbUp");
    EXPECT_EQ(world.logLines().size(), 2u);  // each fault once
}

TEST_F(StateMachine, LayerWeightsAndLookUps) {
    Animator& a = Sample();
    EXPECT_EQ(a.layerCount(), 2);
    EXPECT_EQ(a.GetLayerIndex("Upper Body"), 1);
    EXPECT_EQ(a.GetLayerIndex("Legs"), -1);
    EXPECT_EQ(a.GetLayerName(1), "Upper Body");
    EXPECT_FLOAT_EQ(a.GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.0f);
    a.SetLayerWeight(1, 0.4f);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.4f);
    a.SetLayerWeight(1, 3.0f);
    // Weights above 1 are clamped, so 3 is stored as 1.
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 1.0f);
    a.SetLayerWeight(0, 0.0f);  // the base layer always counts fully
    EXPECT_FLOAT_EQ(a.GetLayerWeight(0), 1.0f);
    EXPECT_TRUE(a.HasState(0, Animator::StringToHash("Base Layer.ClimbUp")));
    // A state is looked up on the given layer only: ClimbUp exists on layer 0 and is not found on
    // layer 1.
    EXPECT_FALSE(a.HasState(1, Animator::StringToHash("ClimbUp")));
    EXPECT_TRUE(a.HasParameter("WeaponTier"));
    // Tied to the sample controller: adding or removing a parameter there means changing this
    // number as well.
    EXPECT_EQ(a.parameterCount(), 11);
    EXPECT_FLOAT_EQ(a.GetFloat("MoveSpeed"), 1.0f);  // the file's default
}

TEST_F(StateMachine, UnknownParametersAndWrongTypesAreIgnoredAndLoggedOnce) {
    Animator& a = Sample();
    world.Step(1);
    world.ClearLog();
    for (int i = 0; i < 10; ++i) {
        a.SetFloat("Sped", 1.0f);
        a.SetBool("Speed", true);
        a.SetTrigger("StartWalk");
    }
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.0f);
    EXPECT_FALSE(a.GetBool("StartWalk"));
    // Thirty faulty calls leave three lines, one for each distinct fault, in the order in which
    // the first round made them.
    ASSERT_EQ(world.logLines().size(), 3u);
    EXPECT_NE(world.logLines()[0].find("no parameter \"Sped\""), std::string::npos);
    EXPECT_NE(world.logLines()[1].find("\"Speed\" is a float, not a bool"), std::string::npos);
    EXPECT_NE(world.logLines()[2].find("\"StartWalk\" is a bool, not a trigger"),
              std::string::npos);
    // Hashed ids work the same as names.
    static const int kSpeed = Animator::StringToHash("Speed");
    a.SetFloat(kSpeed, 0.25f);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.25f);
}

TEST_F(StateMachine, AClonePlaysOnItsOwn) {
    Animator& a = Sample();
    a.SetTrigger("Jump");
    world.Step(5);
    // The clone takes over the settings, such as the controller and applyRootMotion, but not the
    // running state: after its first update it is in Idle while the original is still in its jump.
    SceneObject& copy = world.engine().Instantiate(a.sceneObject());
    Animator* b = copy.GetComponent<Animator>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->controller, "Sample");
    EXPECT_FALSE(b->applyRootMotion);
    world.Step(1);
    EXPECT_EQ(StateName(*b), "Base Layer.Idle");
    EXPECT_EQ(StateName(a), "Base Layer.Jump");
}

}  // namespace
}  // namespace engine
