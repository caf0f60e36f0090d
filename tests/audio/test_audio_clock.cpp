// The playback clock: time, isPlaying, loops, pitch and time scale, pause, one-shots, disabled
// sources; the listener's mix; the clip table file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "tests/support/World.h"

namespace engine {
namespace {

// Audio sources are driven through a simulated world in frames of 0.02 s, and the tests read back
// the clock, the playing state and the voices handed to the mixer. The clips are registered by
// name and length with no sound file, so timing rests on the length alone. A test makes a source,
// starts it, steps frames and compares the time with frames times kDt; the mix tests collect
// voices instead. The second fixture loads clip tables from JSON text it writes to a temporary
// directory. Listener pause and volume are set by static calls, so the tests that change them
// restore them at the end.
constexpr float kDt = 0.02f;  // s per test frame

class AudioClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs after the world member is built, so the table is filled with the world
        // already in place.
        AudioClipTable::Current().Add({"Short", 0.5f, {}});
        AudioClipTable::Current().Add({"Long", 10.0f, {}});
        // Blip lasts five frames of kDt, so a sixth step is surely past its end.
        AudioClipTable::Current().Add({"Blip", 0.1f, {}});
    }
    // A source that does not start by itself.
    AudioSource& Source(const std::string& clip, const std::string& name = "Speaker") {
        SceneObject& o = world.Create(name);
        // The component goes onto an inactive object because playOnAwake is on by default. On an
        // active object the source would be enabled inside AddComponent, before the flag could be
        // cleared.
        o.SetActive(false);
        AudioSource& s = o.AddComponent<AudioSource>();
        s.clip = clip;
        s.playOnAwake = false;
        o.SetActive(true);
        return s;
    }
    testing::World world;
};

TEST_F(AudioClockTest, TimeRunsWhilePlayingAndAClipEndsAtItsLength) {
    AudioSource& s = Source("Short");
    EXPECT_FALSE(s.isPlaying());
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0);
    world.Step(10, kDt);
    EXPECT_NEAR(s.time(), 0.2f, 1e-5f);
    EXPECT_TRUE(s.isPlaying());
    // 26 frames in all make 0.52 s. Stopping at 25 would land on 0.5 s itself, where float
    // rounding could decide whether the clip has ended.
    world.Step(16, kDt);  // past 0.5 s in all: the end
    EXPECT_FALSE(s.isPlaying());
    // A clip that has run out reads 0, not its length.
    EXPECT_FLOAT_EQ(s.time(), 0);
}

TEST_F(AudioClockTest, LoopingWrapsAndPlayRestartsAPlayingClip) {
    AudioSource& s = Source("Short");
    s.loop = true;
    s.Play();
    world.Step(35, kDt);  // 0.7 s
    EXPECT_TRUE(s.isPlaying());
    // The wrap keeps the overshoot: 0.7 s played less one length of 0.5 s leaves 0.2 s. A reset to
    // 0 at the end would lose it.
    EXPECT_NEAR(s.time(), 0.2f, 1e-4f);
    s.Play();
    EXPECT_FLOAT_EQ(s.time(), 0);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioClockTest, PitchAndTimeScaleSetTheClockRate) {
    struct Case {
        const char* name;
        float pitch;
        float timeScale;
        float expect;  // s after 1 s of frames
    };
    // The expected time is pitch times time scale over 50 frames of 0.02 s, which is 1 s. A pitch
    // of 10 still gives 3 s, so the rate is capped at 3. Long is used because even 3 s stays well
    // short of its 10 s.
    const Case cases[] = {
        {"normal", 1, 1, 1},           {"double pitch", 2, 1, 2},
        {"half pitch", 0.5f, 1, 0.5f}, {"slow motion", 1, 0.25f, 0.25f},
        {"paused game", 1, 0, 0},      {"pitch capped", 10, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource& s = Source("Long", c.name);
        s.pitch = c.pitch;
        world.engine().time().RequestTimeScale("test", c.timeScale);
        s.Play();
        world.Step(50, kDt);
        EXPECT_NEAR(s.time(), c.expect, 1e-3f);
        // This holds for the paused game too: a clock that stands still at time scale 0 does not
        // mean the clip has stopped.
        EXPECT_TRUE(s.isPlaying());
        // The request is cleared under the name that made it, so the scale does not outlast its
        // case.
        world.engine().time().ClearTimeScale("test");
        s.Stop();
    }
}

TEST_F(AudioClockTest, NegativePitchPlaysBackwardsFromTheEnd) {
    AudioSource& s = Source("Short");
    s.pitch = -1;
    // With a negative pitch, Play on a stopped source starts at the end of the clip: 0.5 s less 10
    // frames of 0.02 s reads 0.3 s.
    s.Play();
    world.Step(10, kDt);
    EXPECT_NEAR(s.time(), 0.3f, 1e-4f);
    // The remaining 0.3 s is used up after 15 of these 20 frames, and reaching the start ends the
    // clip just as reaching the end does going forwards.
    world.Step(20, kDt);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioClockTest, PauseHoldsTheClockAndUnPauseOrPlayResumes) {
    AudioSource& s = Source("Long");
    s.Play();
    world.Step(10, kDt);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    // These 20 frames would add 0.4 s to a running clock, so an unchanged 0.2 s shows that the
    // pause held it.
    world.Step(20, kDt);
    EXPECT_NEAR(s.time(), 0.2f, 1e-5f);
    s.UnPause();
    world.Step(5, kDt);
    EXPECT_NEAR(s.time(), 0.3f, 1e-5f);

    s.Pause();
    s.Play();  // resumes, does not restart
    EXPECT_NEAR(s.time(), 0.3f, 1e-5f);
    EXPECT_TRUE(s.isPlaying());

    // Unlike Pause, Stop gives up the position, so a later Play has nothing to resume.
    s.Stop();
    EXPECT_FLOAT_EQ(s.time(), 0);
    EXPECT_FALSE(s.isPlaying());
    s.SetTime(4);
    s.Play();  // a time set while stopped is where it starts
    world.Step(5, kDt);
    EXPECT_NEAR(s.time(), 4.1f, 1e-4f);
    // A time beyond the 10 s length is brought back below it, so the clock never reads a position
    // outside the clip.
    s.SetTime(99);
    EXPECT_LT(s.time(), 10);
}

TEST_F(AudioClockTest, OneShotsPlayOverTheClipWithoutTouchingItsClock) {
    AudioSource& s = Source("Long");
    s.PlayOneShot("Blip");
    EXPECT_TRUE(s.isPlaying());  // a one-shot alone counts as playing
    EXPECT_EQ(s.oneShotCount(), 1);
    EXPECT_FLOAT_EQ(s.time(), 0);
    // Once the one-shot is over nothing is left to play, since the main clip was never started.
    world.Step(6, kDt);  // the 0.1 s blip is over
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotCount(), 0);

    s.Play();
    world.Step(2, kDt);
    s.PlayOneShot("Blip");
    // The same clip twice counts as two one-shots; the second does not replace or restart the
    // first.
    s.PlayOneShot("Blip", 0.5f);
    EXPECT_EQ(s.oneShotCount(), 2);
    s.Pause();
    // These 10 frames are 0.2 s, twice the blip's length, so both one-shots would be gone if their
    // clocks ran on during the pause.
    world.Step(10, kDt);
    EXPECT_EQ(s.oneShotCount(), 2);  // paused with the source
    EXPECT_NEAR(s.time(), 0.04f, 1e-5f);
    s.UnPause();
    world.Step(10, kDt);
    EXPECT_EQ(s.oneShotCount(), 0);
    // The clock goes on from 0.04 s, and 10 frames bring it to 0.24 s; the one-shots ending on the
    // way do not move it.
    EXPECT_NEAR(s.time(), 0.24f, 1e-5f);

    // Many at once: the oldest give way, the count stays bounded.
    for (int i = 0; i < AudioSource::kMaxOneShots + 5; ++i)
        s.PlayOneShot("Blip");
    EXPECT_EQ(s.oneShotCount(), AudioSource::kMaxOneShots);
    // Stop drops the one-shots along with the main clip.
    s.Stop();
    EXPECT_EQ(s.oneShotCount(), 0);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioClockTest, DisabledSourcesAndUnknownClipsPlayNothingAndSaySoOnce) {
    AudioSource& s = Source("Long");
    s.Play();
    world.Step(5, kDt);
    s.SetEnabled(false);  // disabling stops it
    EXPECT_FALSE(s.isPlaying());
    // Play and PlayOneShot on a disabled source are both refused, and the three calls together may
    // log one line, or a script calling Play each frame would flood the log.
    s.Play();
    s.Play();
    s.PlayOneShot("Blip");
    EXPECT_FALSE(s.isPlaying());
    int lines = 0;
    for (const std::string& l : world.logLines())
        if (l.find("AudioSource Speaker") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);

    // An unknown clip name is accepted when it is set and shows up at Play, which leaves the
    // source silent and logs the name.
    AudioSource& ghost = Source("NoSuchClip", "Ghost");
    ghost.Play();
    ghost.Play();
    EXPECT_FALSE(ghost.isPlaying());
    EXPECT_TRUE(world.LogContains("unknown clip \"NoSuchClip\""));
}

TEST_F(AudioClockTest, PlayOnAwakeStartsWhenTheSourceIsEnabled) {
    SceneObject& o = world.Create("Radio");
    o.SetActive(false);
    AudioSource& s = o.AddComponent<AudioSource>();
    s.clip = "Long";
    // The object is still inactive, so the source has not been enabled and playOnAwake has had no
    // chance to act.
    EXPECT_FALSE(s.isPlaying());
    o.SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    o.SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    // The flag acts on each activation, not just the first, and the clip starts again from 0
    // because deactivating stopped it.
    o.SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0);
}

TEST_F(AudioClockTest, ListenerPauseHoldsAllButSourcesThatIgnoreIt) {
    SceneObject& ears = world.Create("Ears");
    ears.AddComponent<AudioListener>();
    AudioSource& game = Source("Long", "Game");
    AudioSource& menu = Source("Long", "Menu");
    menu.ignoreListenerPause = true;
    game.Play();
    menu.Play();
    AudioListener::SetPause(true);
    world.Step(10, kDt);
    // Play was called before the listener pause but no frame ran in between, so the held clock is
    // still at 0.
    EXPECT_FLOAT_EQ(game.time(), 0);
    EXPECT_NEAR(menu.time(), 0.2f, 1e-5f);
    std::vector<AudioVoice> voices;
    AudioSystem::Current().CollectVoices(voices);
    // A paused voice is still collected, marked as paused, so both sources appear here, in the
    // order they were made and started.
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_TRUE(voices[0].paused);
    EXPECT_FALSE(voices[1].paused);
    // The listener's pause is static and would otherwise hold the sources of a later test.
    AudioListener::SetPause(false);
}

TEST_F(AudioClockTest, ThreeDimensionalVoicesFadeWithDistanceAndPanTowardsTheirSide) {
    SceneObject& ears = world.Create("Ears");
    ears.AddComponent<AudioListener>();  // at the origin, facing +z, right is +x
    AudioSource& near = Source("Long", "Near");
    near.spatialBlend = 1;
    near.transform().SetPosition({4, 0, 0});
    AudioSource& far = Source("Long", "Far");
    // Left to the inverse distance rule alone this voice would still be faintly heard at 80 m; the
    // 50 m maxDistance is what makes it exactly 0.
    far.spatialBlend = 1;
    far.maxDistance = 50;
    far.transform().SetPosition({0, 0, 80});
    AudioSource& flat = Source("Long", "Flat");
    flat.volume = 0.5f;
    flat.transform().SetPosition({-100, 0, 0});
    near.Play();
    far.Play();
    flat.Play();
    AudioListener::SetVolume(0.5f);
    std::vector<AudioVoice> v;
    AudioSystem::Current().CollectVoices(v);
    // The silent far voice stays in the list, so the indices below match the three sources.
    ASSERT_EQ(v.size(), 3u);
    // The listener's 0.5 times minDistance over distance, 1 / 4, gives 0.125.
    EXPECT_NEAR(v[0].volume, 0.5f * (1.0f / 4.0f), 1e-5f);  // minDistance 1 at 4 m
    EXPECT_NEAR(v[0].pan, 1, 1e-5f);
    EXPECT_FLOAT_EQ(v[1].volume, 0);
    // The source's own 0.5 times the listener's 0.5 gives 0.25, although the source stands 100 m
    // to the left.
    EXPECT_NEAR(v[2].volume, 0.25f, 1e-5f);  // 2D: distance does not matter
    EXPECT_FLOAT_EQ(v[2].pan, 0);
    AudioListener::SetVolume(1);
}

// --- The clip table file ---------------------------------------------------------------------

class ClipTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name joins the run's random seed and the test's name, so tests of this fixture do
        // not write into each other's directory.
        dir = std::filesystem::temp_directory_path() /
              ("clips-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto p = dir / name;
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before a test loads it.
        std::ofstream(p) << text;
        return p;
    }
    std::filesystem::path dir;
};

TEST_F(ClipTableTest, LoadsNamesLengthsAndFilesRelativeToTheTable) {
    AudioClipTable table;
    std::string error;
    ASSERT_TRUE(table.Load(Write("clips.json", R"({"clips": {
        "Horn": {"file": "horn.wav", "length": 0.8},
        "Coin": {"length": 0.25}}})"),
                           error))
        << error;
    auto horn = table.Find("Horn");
    ASSERT_TRUE(horn);
    EXPECT_FLOAT_EQ(horn->length, 0.8f);
    // A relative file name is joined to the directory of the table, not to the working directory.
    EXPECT_EQ(horn->file, dir / "horn.wav");
    auto coin = table.Find("Coin");
    ASSERT_TRUE(coin);
    // The file is optional and stays empty when left out; the length is required.
    EXPECT_TRUE(coin->file.empty());
    EXPECT_EQ(table.Find("Nope"), nullptr);
}

TEST_F(ClipTableTest, BadTablesNameTheFileAndClipAndChangeNothing) {
    struct Case {
        const char* name;
        const char* text;
        // A piece of the message to look for, not the whole text, so the wording around it may
        // change.
        const char* error;
    };
    const Case cases[] = {
        {"not json", "{ clips: ", "not valid JSON"},
        {"no clips object", R"({"sounds": {}})", "\"clips\" object"},
        {"missing length", R"({"clips": {"Horn": {"file": "a.wav"}}})",
         "clip \"Horn\": field \"length\""},
        {"negative length", R"({"clips": {"Horn": {"length": -1}}})",
         "clip \"Horn\": field \"length\" must be above 0"},
        {"unknown field", R"({"clips": {"Horn": {"length": 1, "volume": 2}}})",
         "unknown field \"volume\""},
        {"file not a string", R"({"clips": {"Horn": {"length": 1, "file": 3}}})", "field \"file\""},
        {"clip not an object", R"({"clips": {"Horn": 3}})", "clip \"Horn\": expected an object"},
    };
    AudioClipTable table;
    // An entry from before the failed loads, looked up after each one to show that a bad file does
    // not clear the table.
    table.Add({"Kept", 1, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is used for each case, which works because opening an ofstream for writing
        // empties the file first.
        const auto file = Write("bad.json", c.text);
        std::string error;
        EXPECT_FALSE(table.Load(file, error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(table.Find("Kept"));
    }
    std::string error;
    EXPECT_FALSE(table.Load(dir / "missing.json", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    // Add refuses a length of 0 as well, the same rule the loader applies to the file.
    EXPECT_FALSE(table.Add({"Zero", 0, {}}));
}

}  // namespace
}  // namespace engine
