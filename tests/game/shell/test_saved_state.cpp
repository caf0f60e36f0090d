// The saved keys and their types (the stored format), a fresh install, and the saved dates.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "engine/services/Clock.h"
#include "engine/services/Preferences.h"
#include "game/shell/Constants.h"
#include "game/shell/SavedDate.h"
#include "tests/support/World.h"

namespace game {
namespace {

using engine::DateTime;
using engine::Prefs;

// Guards the saved state against changes that would orphan existing saves. The kKeys table is
// compared with the named constants and with kAllPrefKeys, then each row is sent through the
// serializer and the parser. The remaining tests use the static Prefs calls, which work on
// whichever store is installed, to check what a new install reads and how a saved date behaves
// when the culture changes. Both the installed store and the current culture are global, so the
// tests put them back when they finish.
struct KeyRow {
    const char* constant;  // the named constant
    const char* key;       // the stored spelling, letter case included
    // Picks the setter in the round-trip test and must equal the type listed in kAllPrefKeys.
    PrefType type;
};

// Written out by hand: a respelt key or a changed type loses every player's saved state.
const KeyRow kKeys[] = {
    {Constants::TotalMoneyPrefConst, "TotalMoneyState", PrefType::Int},
    {Constants::TotalHealthPrefConst, "TotalHealthState", PrefType::Int},
    {Constants::ak47UnlockedPrefConst, "ak47unlockedState", PrefType::Int},
    {Constants::m9UnlockedPrefConst, "m9UnlockedState", PrefType::Int},
    {Constants::shotgunUnlockedPrefConst, "shotgunUnlockedState", PrefType::Int},
    {Constants::m60UnlockedPrefConst, "M60UnlockedState", PrefType::Int},
    {Constants::ak47BulletsCountPrefConst, "ak47BulletsCount", PrefType::Int},
    {Constants::m9BulletsCountPrefConst, "m9BulletsCount", PrefType::Int},
    {Constants::shotgunBulletsCountPrefConst, "shotgunBulletsCount", PrefType::Int},
    {Constants::m60BulletsCountPrefConst, "M60BulletsCount", PrefType::Int},
    {Constants::topClothPrefConst, "TopClothPrefState", PrefType::Int},
    {Constants::bottomClothPrefConst, "BottomClothPrefState", PrefType::Int},
    {Constants::eyeWearPrefConst, "EyeWearPrefState", PrefType::Int},
    {Constants::hairStylePrefConst, "HairStylePrefState", PrefType::Int},
    {Constants::beardPrefConst, "BeardPrefState", PrefType::Int},
    {Constants::mustachesPrefConst, "MustachesPrefState", PrefType::Int},
    {Constants::maskPrefConst, "MaskPrefState", PrefType::Int},
    {Constants::notFirstTimePlayPrefConst, "NotFirstTimePlayPrefState", PrefType::Int},
    {Constants::prologueCompletedPrefConst, "PrologueCompletedState", PrefType::Int},
    {Constants::dadorMissionsPrefConst, "DadorMissionsState", PrefType::Int},
    {Constants::crocodileKilledPrefConst, "crocodileKilled", PrefType::Int},
    {Constants::elephantKilledPrefConst, "elephantKilled", PrefType::Int},
    {Constants::hippoKilledPrefConst, "hippoKilled", PrefType::Int},
    {Constants::lionKilledPrefConst, "lionKilled", PrefType::Int},
    {Constants::lionessKilledPrefConst, "lionessKilled", PrefType::Int},
    {Constants::rhinoKilledPrefConst, "rhinoKilled", PrefType::Int},
    {Constants::zebraKilledPrefConst, "zebraKilled", PrefType::Int},
    {Constants::tigerKilledPrefConst, "tigerKilled", PrefType::Int},
    {Constants::hyenaKilledPrefConst, "hyenaKilled", PrefType::Int},
    {Constants::gorillaKilledPrefConst, "gorillaKilled", PrefType::Int},
    {Constants::giraffeKilledPrefConst, "giraffeKilled", PrefType::Int},
    {Constants::cheetahKilledPrefConst, "cheetahKilled", PrefType::Int},
    {Constants::gazelleKilledPrefConst, "gazelleKilled", PrefType::Int},
    {Constants::buffaloKilledPrefConst, "buffaloKilled", PrefType::Int},
    {Constants::pedesterainKilledPrefConst, "pedesterainKilled", PrefType::Int},
    {Constants::fpsSensivityPrefConst, "fpsSensivityState", PrefType::Float},
    {Constants::cameraSensivityPrefConst, "cameraSensivityState", PrefType::Float},
    {Constants::aimSensivityPrefConst, "aimSensivityState", PrefType::Float},
    {Constants::populationDensityPrefConst, "populationDensityState", PrefType::Int},
    {Constants::vehicleDensityPrefConst, "vehicleDensityState", PrefType::Int},
    {Constants::firstLaunchPrefConst, "firstLaunchPrefState", PrefType::Int},
    {Constants::graphicsModePrefConst, "GraphicsModeSelected", PrefType::Int},
    {Constants::shadowQualityPrefConst, "shadowQualityState", PrefType::Int},
    {Constants::textureQualityPrefConst, "textureQualityState", PrefType::Int},
    {Constants::lightningQualityPrefConst, "lightningQualityState", PrefType::Int},
    {Constants::pixelDensityPrefConst, "pixelDensityState", PrefType::Int},
    {Constants::bloomPrefConst, "bloomState", PrefType::Int},
    {Constants::motionBlurPrefConst, "motionBlurState", PrefType::Int},
    {Constants::aoPrefConst, "AOState", PrefType::Int},
    {Constants::antiAliasingPrefConst, "AntiAliasingState", PrefType::Int},
    {Constants::adPackTotalAdPrefConst, "adPackTotalAd", PrefType::Int},
    {Constants::adPackResetDatePrefConst, "adPackResetDate", PrefType::String},
    {Constants::freePackResetDatePrefConst, "freePackResetDate", PrefType::String},
};

TEST(SavedKeysTest, EveryKeyIsSpelledAndTypedAsStored) {
    // Adding a key means a new row in kKeys, an entry at the same position in kAllPrefKeys and a
    // higher count here.
    ASSERT_EQ(std::size(kKeys), 53u);
    // Must be fatal: the loop indexes kAllPrefKeys by the row number and would run past the end of
    // a shorter list.
    ASSERT_EQ(kAllPrefKeys.size(), std::size(kKeys));
    std::set<std::string_view> seen;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const KeyRow& row = kKeys[i];
        SCOPED_TRACE(row.key);
        // Compares the characters, case included, so "M60UnlockedState" and "m60UnlockedState"
        // differ.
        EXPECT_STREQ(row.constant, row.key);
        // insert reports false when the text is already in the set. Two settings sharing one key
        // would overwrite each other's value.
        EXPECT_TRUE(seen.insert(row.key).second) << "listed twice";
        // The list tools and loaders walk holds the same key with the same type.
        EXPECT_STREQ(kAllPrefKeys[i].key, row.key);
        // Entries are matched by position, so reordering only one of the two lists fails as well.
        EXPECT_EQ(kAllPrefKeys[i].type, row.type);
    }
}

TEST(SavedKeysTest, EachKeySurvivesTheStoredFileWithItsType) {
    // Every key written with its type, saved as the store writes it, read back unchanged.
    engine::PreferencesStore store;
    for (const KeyRow& row : kKeys) {
        switch (row.type) {
            case PrefType::Int:
                store.SetInt(row.key, 7);
                break;
            case PrefType::Float:
                // The fraction matters: 0.4 cannot come back as an integer without being noticed,
                // as a whole number might.
                store.SetFloat(row.key, 0.4f);
                break;
            case PrefType::String:
                store.SetString(row.key, "1/2/2026");
                break;
        }
    }
    // The text goes straight from the serializer to the parser, so no file on disk is involved. A
    // text that cannot be parsed gives no value, which the next check stops on.
    const auto parsed = engine::ParsePreferences(engine::SerializePreferences(store.entries()));
    ASSERT_TRUE(parsed.has_value());
    // The keys are distinct, so 53 rows must give 53 entries; a smaller number means that keys
    // were dropped or merged.
    ASSERT_EQ(parsed->size(), std::size(kKeys));
    for (const KeyRow& row : kKeys) {
        SCOPED_TRACE(row.key);
        auto it = parsed->find(row.key);
        ASSERT_NE(it, parsed->end());
        // Only the type is compared, not the stored 7, 0.4 or date text. The casts compare
        // enumerator numbers, so both sides must number Int, Float and String alike.
        EXPECT_EQ(int(it->second.type()), int(row.type));
    }
}

TEST(SavedKeysTest, AFreshInstallHasNoMoneyNoGunsAndNoStory) {
    engine::testing::World world;
    // The in-memory store of a first run, and a file store whose file does not exist yet.
    const auto dir = std::filesystem::path(::testing::TempDir()) / "shell_fresh_install";
    // A prefs.json left in the temp directory by an earlier run would be loaded and spoil the
    // first-run case. Removing a directory that does not exist is not an error.
    std::filesystem::remove_all(dir);
    engine::PreferencesStore fromDisk;
    fromDisk.Load(dir / "prefs.json");
    // Confirms that the second pass of the loop below really covers a missing file and not a
    // loaded one.
    EXPECT_EQ(fromDisk.source(), engine::PrefsSource::Missing);

    for (engine::PreferencesStore* store : {&world.prefs(), &fromDisk}) {
        // Redirects the static Prefs calls, so the same checks run first on the in-memory store
        // and then on the file store.
        Prefs::Install(store);
        EXPECT_EQ(Prefs::GetInt(Constants::TotalMoneyPrefConst), 0);
        for (const char* unlocked :
             {Constants::ak47UnlockedPrefConst, Constants::m9UnlockedPrefConst,
              Constants::shotgunUnlockedPrefConst, Constants::m60UnlockedPrefConst}) {
            SCOPED_TRACE(unlocked);
            // Tests for "not 1" rather than for 0, so what matters is only that an absent key does
            // not read as 1.
            EXPECT_NE(Prefs::GetInt(unlocked), 1);
        }
        for (const char* bullets :
             {Constants::ak47BulletsCountPrefConst, Constants::m9BulletsCountPrefConst,
              Constants::shotgunBulletsCountPrefConst, Constants::m60BulletsCountPrefConst}) {
            SCOPED_TRACE(bullets);
            EXPECT_EQ(Prefs::GetInt(bullets), 0);
        }
        EXPECT_EQ(Prefs::GetInt(Constants::prologueCompletedPrefConst), 0);
        EXPECT_EQ(Prefs::GetInt(Constants::dadorMissionsPrefConst), 0);
        // An absent float reads as 0, the same as a stored 0, so GetFloat without a default cannot
        // tell a new install from a saved zero.
        EXPECT_FLOAT_EQ(Prefs::GetFloat(Constants::fpsSensivityPrefConst), 0.0f);
        EXPECT_EQ(Prefs::GetString(Constants::adPackResetDatePrefConst), "");
    }
    // fromDisk is destroyed when this test ends, before world is, so Prefs must stop pointing at
    // it first.
    Prefs::Install(&world.prefs());
}

// --- Saved dates -------------------------------------------------------------------------------

TEST(SavedDateTest, DatesReadBackInTheCultureTheyWereWrittenInElseCountAsAbsent) {
    engine::testing::World world;
    // The fallback given to ReadSavedDate. It differs from taken in both day and time, so a result
    // shows clearly which of the two came back.
    const DateTime now = *DateTime::FromFields(2026, 3, 14, 10, 0, 0);
    // Day 25 cannot be a month, so a month-first text has no valid day-first reading. The nonzero
    // seconds show whether a pattern keeps the full time.
    const DateTime taken = *DateTime::FromFields(2026, 11, 25, 18, 30, 5);
    const char* key = Constants::freePackResetDatePrefConst;
    struct Case {
        const char* name;
        const char* written;  // the culture at the write ("" nothing written)
        const char* pattern;
        const char* read;  // the culture at the read
        const char* raw;   // written as this text instead, when set
        // A case that expects now is one where the saved text must be treated as absent.
        DateTime expect;
    };
    // The "d" pattern stores no time, so 25 November 2026 18:30:05 comes back as 00:00:00 on that
    // day, while "G" brings back the seconds too.
    const Case cases[] = {
        {"absent", "", "G", "en-US", nullptr, now},
        {"general, same culture", "en-US", "G", "en-US", nullptr, taken},
        {"short date gives midnight", "en-GB", "d", "en-GB", nullptr, taken.Date()},
        {"Hindi culture", "hi-IN", "G", "hi-IN", nullptr, taken},
        {"culture changed: no longer parses", "en-US", "G", "de-DE", nullptr, now},
        {"damaged text", "", "G", "en-US", "25/11/2026 18:3", now},
        {"empty text", "", "G", "en-US", "", now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that writes nothing would otherwise read the date left by the case before it.
        world.prefs().Clear();
        if (*c.written) {
            // Set before the write because the current culture decides the stored text. Find's
            // result is dereferenced, so the name must be one the engine knows.
            engine::Culture::SetCurrent(*engine::Culture::Find(c.written));
            WriteSavedDate(key, taken, c.pattern);
            // Format runs under the same culture as the write, so the stored text must match it
            // exactly.
            EXPECT_EQ(Prefs::GetString(key), engine::Format(taken, c.pattern));
        }
        // Null means no raw text, while an empty string is still stored, which keeps the "absent"
        // and "empty text" cases apart.
        if (c.raw) Prefs::SetString(key, c.raw);
        // Switched only after the writing is done. In the de-DE case this is the moment when the
        // stored en-US text stops being readable.
        engine::Culture::SetCurrent(*engine::Culture::Find(c.read));
        // The damaged "25/11/2026 18:3" must give now as a whole, not a date pieced together from
        // the readable part.
        EXPECT_EQ(ReadSavedDate(key, now), c.expect);
    }
    // The last case leaves en-US current, and later tests in the same process would inherit it.
    engine::Culture::SetCurrent(engine::Culture::Default());
}

}  // namespace
}  // namespace game
