/*
 * Names the keys under which the game's persistent values are stored and pairs each with the kind
 * of value it holds. Code uses the named constants of Constants; kAllPrefKeys repeats them as rows
 * of key and PrefType, so a tool or test can walk the whole set without knowing the names. The two
 * lists are kept in step by hand: a new key needs a constant, a row and a larger array size.
 * Everything here is a compile-time constant, so there is no state and no order of calls.
 */
#pragma once
// Every key of the saved state. The strings are the stored format: never respell one.
#include <array>
#include <string_view>

namespace game {

// The kind of value behind a key. There is no boolean kind, so on/off entries such as the unlock
// flags are listed as Int. The enum is only a label: nothing in this header reads, writes or
// converts a stored value, so callers have to use the matching kind themselves.
enum class PrefType { Int, Float, String };

// A holder for static constants; no instance is needed. The members are plain character pointers,
// so == between two of them compares addresses, not text. Wrap them in std::string_view to compare
// by content.
class Constants {
public:
    // Money and health.
    static constexpr const char* TotalMoneyPrefConst = "TotalMoneyState";
    static constexpr const char* TotalHealthPrefConst = "TotalHealthState";
    // Weapons: unlock flags and reserve bullets of the four guns that persist.
    static constexpr const char* ak47UnlockedPrefConst = "ak47unlockedState";
    // The unlock keys do not share one spelling: the ak47 key has a small u in "unlocked", this
    // one a capital U. A key therefore cannot be built from a gun's name and a fixed ending; use
    // the constant.
    static constexpr const char* m9UnlockedPrefConst = "m9UnlockedState";
    static constexpr const char* shotgunUnlockedPrefConst = "shotgunUnlockedState";
    // The stored text begins with a capital M although the constant's name has a small one; the
    // bullet key of this gun does the same.
    static constexpr const char* m60UnlockedPrefConst = "M60UnlockedState";
    // The bullet keys end in "Count" without the "State" of the unlock keys, so the two values of
    // one gun never share a key.
    static constexpr const char* ak47BulletsCountPrefConst = "ak47BulletsCount";
    static constexpr const char* m9BulletsCountPrefConst = "m9BulletsCount";
    static constexpr const char* shotgunBulletsCountPrefConst = "shotgunBulletsCount";
    static constexpr const char* m60BulletsCountPrefConst = "M60BulletsCount";
    // Appearance: indices into the outfit lists.
    static constexpr const char* topClothPrefConst = "TopClothPrefState";
    static constexpr const char* bottomClothPrefConst = "BottomClothPrefState";
    static constexpr const char* eyeWearPrefConst = "EyeWearPrefState";
    static constexpr const char* hairStylePrefConst = "HairStylePrefState";
    static constexpr const char* beardPrefConst = "BeardPrefState";
    static constexpr const char* mustachesPrefConst = "MustachesPrefState";
    static constexpr const char* maskPrefConst = "MaskPrefState";
    // Not an outfit index like the entries above it, though it has the same "PrefState" ending and
    // is also listed as Int.
    static constexpr const char* notFirstTimePlayPrefConst = "NotFirstTimePlayPrefState";
    // Story.
    static constexpr const char* prologueCompletedPrefConst = "PrologueCompletedState";
    static constexpr const char* dadorMissionsPrefConst = "DadorMissionsState";
    // Kill statistics.
    static constexpr const char* crocodileKilledPrefConst = "crocodileKilled";
    // In this group the stored text is the constant's name without "PrefConst", so
    // elephantKilledPrefConst holds "elephantKilled". A new statistic that follows the pattern is
    // easy to find from either side.
    static constexpr const char* elephantKilledPrefConst = "elephantKilled";
    static constexpr const char* hippoKilledPrefConst = "hippoKilled";
    static constexpr const char* lionKilledPrefConst = "lionKilled";
    static constexpr const char* lionessKilledPrefConst = "lionessKilled";
    static constexpr const char* rhinoKilledPrefConst = "rhinoKilled";
    static constexpr const char* zebraKilledPrefConst = "zebraKilled";
    static constexpr const char* tigerKilledPrefConst = "tigerKilled";
    static constexpr const char* hyenaKilledPrefConst = "hyenaKilled";
    static constexpr const char* gorillaKilledPrefConst = "gorillaKilled";
    static constexpr const char* giraffeKilledPrefConst = "giraffeKilled";
    static constexpr const char* cheetahKilledPrefConst = "cheetahKilled";
    static constexpr const char* gazelleKilledPrefConst = "gazelleKilled";
    static constexpr const char* buffaloKilledPrefConst = "buffaloKilled";
    // The spelling is part of the stored key. Changing the text would leave a count saved earlier
    // under a key that is no longer read; the constant's name could change without touching saved
    // data.
    static constexpr const char* pedesterainKilledPrefConst = "pedesterainKilled";
    // Control and population settings.
    static constexpr const char* fpsSensivityPrefConst = "fpsSensivityState";
    // The three sensitivities are the only Float entries in the table. They need fractions:
    // TPSCharacter's default first-person sensitivity of 0.6 would become 0 if cut to an int.
    static constexpr const char* cameraSensivityPrefConst = "cameraSensivityState";
    static constexpr const char* aimSensivityPrefConst = "aimSensivityState";
    static constexpr const char* populationDensityPrefConst = "populationDensityState";
    static constexpr const char* vehicleDensityPrefConst = "vehicleDensityState";
    // Graphics settings.
    static constexpr const char* firstLaunchPrefConst = "firstLaunchPrefState";
    // Breaks the "State" pattern of its neighbours: the stored text ends in "Selected".
    static constexpr const char* graphicsModePrefConst = "GraphicsModeSelected";
    static constexpr const char* shadowQualityPrefConst = "shadowQualityState";
    static constexpr const char* textureQualityPrefConst = "textureQualityState";
    static constexpr const char* lightningQualityPrefConst = "lightningQualityState";
    static constexpr const char* pixelDensityPrefConst = "pixelDensityState";
    static constexpr const char* bloomPrefConst = "bloomState";
    static constexpr const char* motionBlurPrefConst = "motionBlurState";
    static constexpr const char* aoPrefConst = "AOState";
    static constexpr const char* antiAliasingPrefConst = "AntiAliasingState";
    // Reward packs of the main menu.
    static constexpr const char* adPackTotalAdPrefConst = "adPackTotalAd";
    // Listed as String, as is the free pack's date, while the ad total above is an Int. The two
    // dates have separate keys, so writing one leaves the other as it was.
    static constexpr const char* adPackResetDatePrefConst = "adPackResetDate";
    static constexpr const char* freePackResetDatePrefConst = "freePackResetDate";
};

// One row of the table below. The key points at a string literal, which lives as long as the
// program, so rows can be copied freely and nothing has to be freed.
struct PrefKey {
    // Null only if the array size is raised without adding a row: the spare rows are then
    // zero-filled, with a null key and type Int. Too small a size fails to compile.
    const char* key;
    PrefType type;
};

// The whole list with each entry's type, for tools and tests.
inline constexpr std::array<PrefKey, 53> kAllPrefKeys = {{
    {Constants::TotalMoneyPrefConst, PrefType::Int},
    {Constants::TotalHealthPrefConst, PrefType::Int},
    {Constants::ak47UnlockedPrefConst, PrefType::Int},
    {Constants::m9UnlockedPrefConst, PrefType::Int},
    {Constants::shotgunUnlockedPrefConst, PrefType::Int},
    {Constants::m60UnlockedPrefConst, PrefType::Int},
    {Constants::ak47BulletsCountPrefConst, PrefType::Int},
    {Constants::m9BulletsCountPrefConst, PrefType::Int},
    {Constants::shotgunBulletsCountPrefConst, PrefType::Int},
    {Constants::m60BulletsCountPrefConst, PrefType::Int},
    {Constants::topClothPrefConst, PrefType::Int},
    {Constants::bottomClothPrefConst, PrefType::Int},
    {Constants::eyeWearPrefConst, PrefType::Int},
    {Constants::hairStylePrefConst, PrefType::Int},
    {Constants::beardPrefConst, PrefType::Int},
    {Constants::mustachesPrefConst, PrefType::Int},
    {Constants::maskPrefConst, PrefType::Int},
    {Constants::notFirstTimePlayPrefConst, PrefType::Int},
    {Constants::prologueCompletedPrefConst, PrefType::Int},
    {Constants::dadorMissionsPrefConst, PrefType::Int},
    {Constants::crocodileKilledPrefConst, PrefType::Int},
    {Constants::elephantKilledPrefConst, PrefType::Int},
    {Constants::hippoKilledPrefConst, PrefType::Int},
    {Constants::lionKilledPrefConst, PrefType::Int},
    {Constants::lionessKilledPrefConst, PrefType::Int},
    {Constants::rhinoKilledPrefConst, PrefType::Int},
    {Constants::zebraKilledPrefConst, PrefType::Int},
    {Constants::tigerKilledPrefConst, PrefType::Int},
    {Constants::hyenaKilledPrefConst, PrefType::Int},
    {Constants::gorillaKilledPrefConst, PrefType::Int},
    {Constants::giraffeKilledPrefConst, PrefType::Int},
    {Constants::cheetahKilledPrefConst, PrefType::Int},
    {Constants::gazelleKilledPrefConst, PrefType::Int},
    {Constants::buffaloKilledPrefConst, PrefType::Int},
    {Constants::pedesterainKilledPrefConst, PrefType::Int},
    {Constants::fpsSensivityPrefConst, PrefType::Float},
    {Constants::cameraSensivityPrefConst, PrefType::Float},
    {Constants::aimSensivityPrefConst, PrefType::Float},
    {Constants::populationDensityPrefConst, PrefType::Int},
    {Constants::vehicleDensityPrefConst, PrefType::Int},
    {Constants::firstLaunchPrefConst, PrefType::Int},
    {Constants::graphicsModePrefConst, PrefType::Int},
    {Constants::shadowQualityPrefConst, PrefType::Int},
    {Constants::textureQualityPrefConst, PrefType::Int},
    {Constants::lightningQualityPrefConst, PrefType::Int},
    {Constants::pixelDensityPrefConst, PrefType::Int},
    {Constants::bloomPrefConst, PrefType::Int},
    {Constants::motionBlurPrefConst, PrefType::Int},
    {Constants::aoPrefConst, PrefType::Int},
    {Constants::antiAliasingPrefConst, PrefType::Int},
    {Constants::adPackTotalAdPrefConst, PrefType::Int},
    {Constants::adPackResetDatePrefConst, PrefType::String},
    {Constants::freePackResetDatePrefConst, PrefType::String},
}};

}  // namespace game
