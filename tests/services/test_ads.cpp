/*
 * Drives a simulated ad SDK through loading, showing and closing ads, and compares the events it
 * reports with exact, ordered lines. Calls such as LoadRewarded or FinishShowing change state at
 * once, but their events wait for the next Pump, which also advances the load delay and the
 * auto-close timer. The fixture's handlers append to one shared list, and its Pump helper empties
 * that list into the result it returns. Network reachability lives in the global Application
 * state, so the fixture resets it before and after each of its tests.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/services/Ads.h"
#include "engine/services/Application.h"

namespace engine {
namespace {

// A simulated SDK with every event recorded as a line, in delivery order.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::Reset();
        ads.onInitialized = [this] { events.push_back("initialized"); };
        ads.onInterstitialLoaded = [this] { events.push_back("interstitial loaded"); };
        ads.onInterstitialFailedToLoad = [this](std::string_view why) {
            events.push_back("interstitial failed: " + std::string(why));
        };
        ads.onInterstitialClosed = [this] { events.push_back("interstitial closed"); };
        ads.onRewardedLoaded = [this] { events.push_back("rewarded loaded"); };
        ads.onRewardedFailedToLoad = [this](std::string_view why) {
            events.push_back("rewarded failed: " + std::string(why));
        };
        ads.onRewardedClosed = [this] { events.push_back("rewarded closed"); };
        ads.onRewardEarned = [this](std::string_view type, double amount) {
            // The cast keeps the expected lines short: to_string on the double 10 would give
            // "10.000000".
            events.push_back("reward " + std::string(type) + " " + std::to_string(int(amount)));
        };
        ads.onShowFailed = [this](AdFormat format, std::string_view why) {
            events.push_back(std::string(ToString(format)) + " show failed: " + std::string(why));
        };
    }
    void TearDown() override { Application::Reset(); }

    // The events one Pump delivers; `events` stays empty between pumps unless something is
    // delivered outside Pump.
    std::vector<std::string> Pump(float dt = 1.0f / 60) {
        // The message calls front() on the list, which is fine because gtest evaluates the
        // streamed part after a failure, when the list has an entry.
        EXPECT_TRUE(events.empty()) << "delivered outside Pump: " << events.front();
        ads.Pump(dt);
        std::vector<std::string> delivered;
        // Swapping hands the lines over and leaves the list empty, which the check at the start of
        // the next Pump relies on.
        delivered.swap(events);
        return delivered;
    }
    using Lines = std::vector<std::string>;

    SimulatedAds ads;
    std::vector<std::string> events;
};

TEST_F(AdsTest, RewardedLoadShowCloseReward) {
    ads.Initialize("app-1");
    ads.LoadRewarded("unit-r");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ads.CanShowRewarded());
    // A load may follow Initialize without waiting for its event; with the default zero delay one
    // Pump delivers both, in request order.
    EXPECT_EQ(Pump(), (Lines{"initialized", "rewarded loaded"}));
    EXPECT_TRUE(ads.CanShowRewarded());
    EXPECT_NE(ads.responseInfo(AdFormat::Rewarded).find("unit-r"), std::string::npos);

    ads.ShowRewarded();
    EXPECT_TRUE(ads.showing());
    EXPECT_EQ(ads.showingFormat(), AdFormat::Rewarded);
    EXPECT_FALSE(ads.CanShowRewarded());  // shown once
    EXPECT_EQ(Pump(), Lines{});           // stays up until closed
    EXPECT_TRUE(ads.showing());

    // These are set while the ad is already up, so the reward must be read when the ad finishes
    // and not when it is loaded or shown.
    ads.config().rewardType = "money";
    ads.config().rewardAmount = 50;
    ads.FinishShowing();
    EXPECT_FALSE(ads.showing());
    // The reward comes before the close, so a handler that resumes the game on close already has
    // it.
    EXPECT_EQ(Pump(), (Lines{"reward money 50", "rewarded closed"}));
    ASSERT_EQ(ads.shown().size(), 1u);
    EXPECT_EQ(ads.shown()[0].unitId, "unit-r");
    EXPECT_TRUE(ads.shown()[0].rewardGranted);
    EXPECT_EQ(Pump(), Lines{});
}

TEST_F(AdsTest, InterstitialClosesByItselfAfterItsTime) {
    ads.config().autoCloseAfter = 5.0f;
    ads.Initialize("app-1");
    ads.LoadInterstitial("unit-i");
    Pump();
    ASSERT_TRUE(ads.CanShowInterstitial());
    ads.ShowInterstitial();
    // Four pumps of 1 s make 4 s, short of the 5 s limit; the fifth reaches it and delivers the
    // close in that same Pump.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(Pump(1.0f), Lines{});
    EXPECT_TRUE(ads.showing());
    EXPECT_EQ(Pump(1.0f), Lines{"interstitial closed"});
    EXPECT_FALSE(ads.showing());
    ASSERT_EQ(ads.shown().size(), 1u);
    EXPECT_FALSE(ads.shown()[0].rewardGranted);
}

TEST_F(AdsTest, NoFillAndShowingWithNothingLoaded) {
    ads.config().fill = false;
    ads.Initialize("app-1");
    ads.LoadInterstitial("unit-i");
    ads.LoadRewarded("unit-r");
    // Initialisation still succeeds without fill; each load then fails separately, in the order
    // requested.
    EXPECT_EQ(Pump(),
              (Lines{"initialized", "interstitial failed: no fill", "rewarded failed: no fill"}));
    EXPECT_FALSE(ads.CanShowInterstitial());
    EXPECT_FALSE(ads.CanShowRewarded());
    EXPECT_EQ(ads.responseInfo(AdFormat::Interstitial), "");
    ads.ShowInterstitial();
    EXPECT_FALSE(ads.showing());
    // A refused show is reported through Pump as well, and below it leaves no entry in shown().
    EXPECT_EQ(Pump(), Lines{"interstitial show failed: no ad loaded"});
    EXPECT_TRUE(ads.shown().empty());
}

TEST_F(AdsTest, ShowFailure) {
    ads.config().showFails = true;
    ads.Initialize("app-1");
    ads.LoadRewarded("unit-r");
    Pump();
    ads.ShowRewarded();
    // The load succeeded, so the failure belongs to the show: showing() is false straight away,
    // while the event waits for Pump.
    EXPECT_FALSE(ads.showing());
    EXPECT_EQ(Pump(), Lines{"rewarded show failed: show failed"});
    EXPECT_FALSE(ads.CanShowRewarded());  // a failed ad is used up; the game loads another
}

TEST_F(AdsTest, LoadDelayCountsPumpTime) {
    ads.config().loadDelay = 2.0f;
    ads.Initialize("app-1");
    ads.LoadInterstitial("unit-i");
    // A Pump of zero time delivers the initialisation without using up any of the 2 s delay, so
    // the frame count below starts from zero.
    EXPECT_EQ(Pump(0), Lines{"initialized"});
    // 60 fps float frame times add up to the delay at frame 120, not a frame late.
    for (int frame = 1; frame < 120; ++frame) {
        // 119 frames come to about 1.983 s, still short of 2 s. ASSERT stops at the first early
        // event instead of failing again on each later frame.
        ASSERT_EQ(Pump(1.0f / 60), Lines{}) << frame;
    }
    EXPECT_FALSE(ads.CanShowInterstitial());
    EXPECT_EQ(Pump(1.0f / 60), Lines{"interstitial loaded"});

    // Frames of no time (or nonsense time) do not advance a load.
    ads.LoadRewarded("unit-r");
    // An infinite step would finish the load at once, and a NaN or negative one would spoil a
    // running total, so such steps must count as no time.
    for (float dt : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(Pump(dt), Lines{});
    }
    // 1.5 s and 0.5 s make exactly the 2 s delay, which shows that the four odd steps added
    // nothing.
    EXPECT_EQ(Pump(1.5f), Lines{});
    EXPECT_EQ(Pump(0.5f), Lines{"rewarded loaded"});
}

TEST_F(AdsTest, EventsAreDeliveredOnlyFromPump) {
    ads.Initialize("app-1");
    ads.LoadInterstitial("unit-i");
    ads.LoadRewarded("unit-r");
    ads.ShowInterstitial();  // not loaded yet
    EXPECT_TRUE(events.empty());
    // The lines returned here are dropped; what matters is that the list was empty before this
    // call and that both ads are now loaded.
    Pump();
    ads.ShowRewarded();
    ads.ShowInterstitial();  // another ad is up
    ads.FinishShowing();
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    ads.LoadRewarded("unit-r");
    EXPECT_TRUE(events.empty());
    // The order follows the calls: the refused show, then reward and close from FinishShowing,
    // then the load refused for lack of a network.
    EXPECT_EQ(Pump(), (Lines{"interstitial show failed: another ad is showing", "reward coins 10",
                             "rewarded closed", "rewarded failed: no network"}));

    // What a handler starts waits for the next Pump, even with no delay.
    Application::SetInternetReachability(NetworkReachability::ViaCarrierDataNetwork);
    // This replaces the fixture's handler, so it has to record the line itself. Its load must not
    // complete in the Pump that is delivering the close, or a handler that reloads could keep that
    // Pump running.
    ads.onInterstitialClosed = [this] {
        events.push_back("interstitial closed");
        ads.LoadInterstitial("unit-i");
    };
    // No new load is needed: the interstitial refused earlier because another ad was up is still
    // loaded.
    ads.ShowInterstitial();
    ads.FinishShowing();
    EXPECT_EQ(Pump(), Lines{"interstitial closed"});
    EXPECT_EQ(Pump(), Lines{"interstitial loaded"});
}

TEST_F(AdsTest, RewardNotGrantedWhenTheUserSkips) {
    ads.Initialize("app-1");
    ads.LoadRewarded("unit-r");
    Pump();
    // Changed after the load and before the show, so the setting applies to an ad that was already
    // loaded.
    ads.config().userWatchesToEnd = false;
    ads.ShowRewarded();
    ads.FinishShowing();
    EXPECT_EQ(Pump(), Lines{"rewarded closed"});
    ASSERT_EQ(ads.shown().size(), 1u);
    EXPECT_FALSE(ads.shown()[0].rewardGranted);

    // The placeholder's close button can say so directly.
    ads.config().userWatchesToEnd = true;
    ads.LoadRewarded("unit-r");
    Pump();
    ads.ShowRewarded();
    // The explicit false wins over userWatchesToEnd, which is true again here, so no reward line
    // appears.
    ads.FinishShowing(false);
    EXPECT_EQ(Pump(), Lines{"rewarded closed"});
}

TEST_F(AdsTest, NoNetworkRefusesLoads) {
    ads.Initialize("app-1");
    Pump();
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    ads.LoadInterstitial("unit-i");
    EXPECT_EQ(Pump(), Lines{"interstitial failed: no network"});

    // Lost while loading.
    Application::SetInternetReachability(NetworkReachability::ViaLocalAreaNetwork);
    ads.config().loadDelay = 1.0f;
    ads.LoadInterstitial("unit-i");
    Pump(0.5f);
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    // The network is checked again when the load completes: accepted on a working connection, it
    // loses it at 0.5 s and fails at 1 s.
    EXPECT_EQ(Pump(0.5f), Lines{"interstitial failed: no network"});

    // Still offline, so the banner is refused at once and stays hidden.
    ads.ShowBanner("unit-b", BannerPosition::Top);
    EXPECT_FALSE(ads.bannerVisible());
}

TEST_F(AdsTest, LoadsBeforeInitialisationFail) {
    ads.LoadRewarded("unit-r");
    // The refusal is an ordinary load failure and waits for Pump like the others.
    EXPECT_EQ(Pump(), Lines{"rewarded failed: not initialized"});
}

TEST_F(AdsTest, ANewLoadReplacesThePendingOne) {
    ads.Initialize("app-1");
    ads.config().loadDelay = 1.0f;
    ads.LoadInterstitial("first");
    Pump(0.9f);
    ads.LoadInterstitial("second");  // restarts the wait
    // Without the restart, 0.9 s + 0.5 s would pass the 1 s delay and deliver here. The second
    // load completes after its own 0.5 s + 0.5 s.
    EXPECT_EQ(Pump(0.5f), Lines{});
    EXPECT_EQ(Pump(0.5f), Lines{"interstitial loaded"});
    EXPECT_NE(ads.responseInfo(AdFormat::Interstitial).find("second"), std::string::npos);
    // The count includes the replaced load, although just one loaded event was delivered.
    EXPECT_EQ(ads.loadCount(AdFormat::Interstitial), 2);

    ads.Discard(AdFormat::Interstitial);
    EXPECT_FALSE(ads.CanShowInterstitial());
}

TEST_F(AdsTest, BannerAndContentRating) {
    ads.Initialize("app-1");
    EXPECT_EQ(ads.appId(), "app-1");
    ads.SetMaxContentRating(std::string(kContentRatingTeen));
    EXPECT_EQ(ads.maxContentRating(), "T");
    ads.ShowBanner("unit-b", BannerPosition::Top);
    EXPECT_TRUE(ads.bannerVisible());
    EXPECT_EQ(ads.bannerUnitId(), "unit-b");
    ads.HideBanner();
    EXPECT_FALSE(ads.bannerVisible());
}

TEST(Ads, FacadeDefaultsToAFullFillSimulation) {
    Application::Reset();
    EXPECT_EQ(&Ads::Current(), &Ads::BuiltIn());
    AdsSdk& sdk = Ads::Current();
    int loaded = 0;
    sdk.onRewardedLoaded = [&] { ++loaded; };
    sdk.Initialize("app");
    sdk.LoadRewarded("unit");
    // No time has to pass, because the built-in simulation starts with no load delay.
    sdk.Pump(0);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(sdk.CanShowRewarded());
    sdk.Discard(AdFormat::Rewarded);
    // The handler refers to the local counter and the built-in SDK outlives this test, so it must
    // be cleared before returning.
    sdk.onRewardedLoaded = nullptr;

    SimulatedAds mine;
    Ads::Install(&mine);
    EXPECT_EQ(&Ads::Current(), &mine);
    // Installing null brings back the built-in SDK. It has to happen before the local object is
    // destroyed, or Current() would refer to a dead one.
    Ads::Install(nullptr);
    EXPECT_EQ(&Ads::Current(), &Ads::BuiltIn());
}

}  // namespace
}  // namespace engine
