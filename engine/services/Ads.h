#pragma once
// The seam to the advertising SDK: initialisation, interstitial and rewarded ads, banners and
// the content rating. Every event reaches the game only from Pump, which the engine calls once
// per frame on the main thread, so handlers may touch the store and widgets directly.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class AdFormat { Interstitial, Rewarded };
const char* ToString(AdFormat format);  // "interstitial", "rewarded"

enum class BannerPosition { Top, Bottom };

// Maximum content ratings the SDK understands, mildest first.
inline constexpr std::string_view kContentRatingGeneral = "G";
inline constexpr std::string_view kContentRatingParentalGuidance = "PG";
inline constexpr std::string_view kContentRatingTeen = "T";
inline constexpr std::string_view kContentRatingMature = "MA";

class AdsSdk {
public:
    virtual ~AdsSdk() = default;

    // Completion arrives as onInitialized.
    virtual void Initialize(std::string_view appId) = 0;

    // A load replaces any ad of that format held or loading; the outcome arrives as
    // on...Loaded or on...FailedToLoad(reason). Loads fail with "no network" while the
    // application is unreachable.
    virtual void LoadInterstitial(std::string_view unitId) = 0;
    virtual bool CanShowInterstitial() const = 0;
    // Shows the loaded interstitial (consuming it); ends in onInterstitialClosed, or in
    // onShowFailed when nothing can be shown.
    virtual void ShowInterstitial() = 0;

    virtual void LoadRewarded(std::string_view unitId) = 0;
    virtual bool CanShowRewarded() const = 0;
    // As ShowInterstitial; onRewardEarned comes before onRewardedClosed when the user
    // watched to the end.
    virtual void ShowRewarded() = 0;

    // Drops the held or loading ad of that format without an event.
    virtual void Discard(AdFormat format) = 0;
    // Text describing the loaded ad of that format (for the game's log); empty when none.
    virtual std::string responseInfo(AdFormat format) const = 0;

    virtual void ShowBanner(std::string_view unitId, BannerPosition position) = 0;
    virtual void HideBanner() = 0;
    virtual bool bannerVisible() const = 0;

    // One of the kContentRating... values; applies to later loads.
    virtual void SetMaxContentRating(std::string rating) = 0;

    // Advances the SDK by one frame and delivers the events that are due.
    virtual void Pump(float unscaledDt) = 0;  // s, unscaled

    // Events, set by the game. An empty handler drops its event.
    std::function<void()> onInitialized;
    std::function<void()> onInterstitialLoaded;
    std::function<void(std::string_view reason)> onInterstitialFailedToLoad;
    std::function<void()> onInterstitialClosed;
    std::function<void()> onRewardedLoaded;
    std::function<void(std::string_view reason)> onRewardedFailedToLoad;
    std::function<void()> onRewardedClosed;
    std::function<void(std::string_view type, double amount)> onRewardEarned;
    std::function<void(AdFormat format, std::string_view reason)> onShowFailed;
};

struct SimulatedAdsConfig {
    bool fill = true;                  // loads succeed; false: they fail with "no fill"
    float loadDelay = 0.0f;            // s of Pump time from a load to its outcome
    bool showFails = false;            // a show fails ("show failed") instead of opening
    bool userWatchesToEnd = true;      // a rewarded ad grants its reward when it closes
    float autoCloseAfter = 0.0f;       // s of Pump time an ad stays up; 0 = until FinishShowing
    std::string rewardType = "coins";  // reported with the reward
    double rewardAmount = 10.0;        // reported with the reward
};

// One ad that went on screen.
struct ShownAd {
    AdFormat format;
    std::string unitId;
    bool rewardGranted = false;  // set when a rewarded ad closes after being watched
};

// The default SDK: deterministic, no threads, no network. The app draws showing() as a
// full-screen placeholder whose close button calls FinishShowing().
class SimulatedAds final : public AdsSdk {
public:
    explicit SimulatedAds(SimulatedAdsConfig config = {});

    void Initialize(std::string_view appId) override;
    void LoadInterstitial(std::string_view unitId) override {
        Load(AdFormat::Interstitial, unitId);
    }
    bool CanShowInterstitial() const override { return CanShow(AdFormat::Interstitial); }
    void ShowInterstitial() override { Show(AdFormat::Interstitial); }
    void LoadRewarded(std::string_view unitId) override { Load(AdFormat::Rewarded, unitId); }
    bool CanShowRewarded() const override { return CanShow(AdFormat::Rewarded); }
    void ShowRewarded() override { Show(AdFormat::Rewarded); }
    void Discard(AdFormat format) override;
    std::string responseInfo(AdFormat format) const override;
    void ShowBanner(std::string_view unitId, BannerPosition position) override;
    void HideBanner() override { bannerVisible_ = false; }
    bool bannerVisible() const override { return bannerVisible_; }
    void SetMaxContentRating(std::string rating) override { contentRating_ = std::move(rating); }
    void Pump(float unscaledDt) override;

    // Changes apply to later loads and shows.
    SimulatedAdsConfig& config() { return config_; }
    const SimulatedAdsConfig& config() const { return config_; }

    // An ad is on screen.
    bool showing() const { return showing_.has_value(); }
    std::optional<AdFormat> showingFormat() const { return showing_; }
    // The user closes the ad on screen; watchedToEnd defaults to config().userWatchesToEnd.
    // Its events arrive at the next Pump.
    void FinishShowing(std::optional<bool> watchedToEnd = std::nullopt);

    const std::vector<ShownAd>& shown() const { return shown_; }
    bool initialized() const { return initialized_; }
    const std::string& appId() const { return appId_; }
    const std::string& maxContentRating() const { return contentRating_; }
    const std::string& bannerUnitId() const { return bannerUnit_; }
    BannerPosition bannerPosition() const { return bannerPosition_; }
    // Load requests made per format.
    int loadCount(AdFormat format) const { return slots_[int(format)].loads; }

private:
    enum class EventKind { Initialized, Loaded, FailedToLoad, Closed, RewardEarned, ShowFailed };
    struct Event {
        EventKind kind;
        AdFormat format;
        std::string text;     // the failure reason, or the reward type
        double amount = 0.0;  // the reward amount
    };
    struct Slot {
        enum class State { Empty, Loading, Ready } state = State::Empty;
        std::string unitId;
        double remaining = 0;  // s until the load's outcome
        int loads = 0;
    };

    void Load(AdFormat format, std::string_view unitId);
    bool CanShow(AdFormat format) const;
    void Show(AdFormat format);
    void Queue(EventKind kind, AdFormat format, std::string text = {}, double amount = 0.0);
    void Deliver(const Event& event);

    SimulatedAdsConfig config_;
    Slot slots_[2];
    std::optional<AdFormat> showing_;
    double shownFor_ = 0;  // s the current ad has been up
    std::vector<Event> pending_;
    std::vector<Event> delivering_;
    std::vector<ShownAd> shown_;
    bool inPump_ = false;
    bool initialized_ = false;
    std::string appId_;
    std::string contentRating_;
    bool bannerVisible_ = false;
    std::string bannerUnit_;
    BannerPosition bannerPosition_ = BannerPosition::Top;
};

// The SDK game code talks to: the installed one, or a built-in SimulatedAds (full fill, no
// delay) when none is installed.
class Ads {
public:
    static AdsSdk& Current();
    // nullptr restores the built-in SDK. The facade does not own `sdk`.
    static void Install(AdsSdk* sdk);
    static SimulatedAds& BuiltIn();
};

}  // namespace engine
