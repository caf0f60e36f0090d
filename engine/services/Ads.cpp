/*
 * Simulates an ad SDK without threads and keeps the pointer that decides which SDK the game talks
 * to. Load, Show and FinishShowing change a format's slot or the ad on screen at once, but their
 * events go through Queue into pending_. Pump advances the load delays and the auto-close timer,
 * then swaps pending_ into delivering_ and hands that batch to the handlers. A normal run is
 * Initialize, Load, Pump until the slot is Ready, Show, FinishShowing, then Pump again for the
 * closing events.
 */
#include "engine/services/Ads.h"

#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/services/Application.h"

namespace engine {
namespace {
// Pump time is summed from float frame times; a load due at 1 s must not slip a frame.
constexpr double kTimeEpsilon = 1e-6;  // s
}  // namespace

const char* ToString(AdFormat format) {
    return format == AdFormat::Interstitial ? "interstitial" : "rewarded";
}

SimulatedAds::SimulatedAds(SimulatedAdsConfig config) : config_(std::move(config)) {
    pending_.reserve(8);
    delivering_.reserve(8);
}

void SimulatedAds::Initialize(std::string_view appId) {
    initialized_ = true;
    appId_ = appId;
    // The format is only a filler here, since Deliver ignores it for this kind. Load and Discard
    // leave the event queued because they erase only load outcomes.
    Queue(EventKind::Initialized, AdFormat::Interstitial);
}

void SimulatedAds::Load(AdFormat format, std::string_view unitId) {
    Slot& slot = slots_[int(format)];
    ++slot.loads;
    slot.unitId = unitId;
    // A new request replaces whatever the slot held, and cancels an outcome still pending.
    std::erase_if(pending_, [format](const Event& e) {
        return e.format == format &&
               (e.kind == EventKind::Loaded || e.kind == EventKind::FailedToLoad);
    });
    // Both early failures empty the slot at once, so an ad held before this call can no longer be
    // shown, while the reason waits for Pump.
    if (!initialized_) {
        slot.state = Slot::State::Empty;
        Queue(EventKind::FailedToLoad, format, "not initialized");
        return;
    }
    if (!Application::isNetworkReachable()) {
        slot.state = Slot::State::Empty;
        Queue(EventKind::FailedToLoad, format, "no network");
        return;
    }
    slot.state = Slot::State::Loading;
    // A NaN, infinite or negative delay counts as zero. Even then the slot stays Loading until the
    // next Pump, which settles it and delivers the outcome in the same call.
    const float delay = config_.loadDelay;
    slot.remaining = (std::isfinite(delay) && delay > 0) ? double(delay) : 0.0;
}

bool SimulatedAds::CanShow(AdFormat format) const {
    return !showing_ && slots_[int(format)].state == Slot::State::Ready;
}

void SimulatedAds::Show(AdFormat format) {
    Slot& slot = slots_[int(format)];
    if (showing_) {
        Queue(EventKind::ShowFailed, format, "another ad is showing");
        return;
    }
    if (slot.state != Slot::State::Ready) {
        Queue(EventKind::ShowFailed, format, "no ad loaded");
        return;
    }
    slot.state = Slot::State::Empty;  // an ad is shown once
    // The slot is already empty here, so a simulated failure uses up the ad and a new load is
    // needed.
    if (config_.showFails) {
        Queue(EventKind::ShowFailed, format, "show failed");
        return;
    }
    showing_ = format;
    shownFor_ = 0;
    // The unit id is copied because a Load made during the show overwrites the slot's.
    shown_.push_back(ShownAd{format, slot.unitId, false});
}

void SimulatedAds::FinishShowing(std::optional<bool> watchedToEnd) {
    if (!showing_) return;
    const AdFormat format = *showing_;
    showing_.reset();
    const bool watched = watchedToEnd.value_or(config_.userWatchesToEnd);
    // The reward is queued ahead of Closed and delivery keeps that order. Show refuses a second
    // ad, so shown_.back() is the one being closed.
    if (format == AdFormat::Rewarded && watched) {
        shown_.back().rewardGranted = true;
        Queue(EventKind::RewardEarned, format, config_.rewardType, config_.rewardAmount);
    }
    Queue(EventKind::Closed, format);
}

void SimulatedAds::Discard(AdFormat format) {
    Slot& slot = slots_[int(format)];
    slot.state = Slot::State::Empty;
    // An outcome still in pending_ is dropped too; otherwise Loaded would report an ad the slot no
    // longer holds.
    std::erase_if(pending_, [format](const Event& e) {
        return e.format == format &&
               (e.kind == EventKind::Loaded || e.kind == EventKind::FailedToLoad);
    });
}

std::string SimulatedAds::responseInfo(AdFormat format) const {
    const Slot& slot = slots_[int(format)];
    if (slot.state != Slot::State::Ready) return {};
    return std::string("simulated ") + ToString(format) + " ad for unit \"" + slot.unitId + "\"";
}

void SimulatedAds::ShowBanner(std::string_view unitId, BannerPosition position) {
    bannerUnit_ = unitId;
    bannerPosition_ = position;
    // The unit and position are stored even when the banner fails, and a failed call also hides
    // one that was up.
    bannerVisible_ = initialized_ && Application::isNetworkReachable();
    if (!bannerVisible_) {
        Log::Info(initialized_ ? "Ads: banner not loaded: no network"
                               : "Ads: banner not loaded: not initialized");
    }
}

void SimulatedAds::Queue(EventKind kind, AdFormat format, std::string text, double amount) {
    pending_.push_back(Event{kind, format, std::move(text), amount});
}

void SimulatedAds::Pump(float unscaledDt) {
    // A handler that pumps again must not deliver out of order.
    if (inPump_) return;
    inPump_ = true;
    const double dt = (std::isfinite(unscaledDt) && unscaledDt > 0) ? double(unscaledDt) : 0.0;

    for (int f = 0; f < 2; ++f) {
        Slot& slot = slots_[f];
        if (slot.state != Slot::State::Loading) continue;
        slot.remaining -= dt;
        // With a delay of 0.5 s and frames of 0.25 s, remaining goes to 0.25, then 0, and the load
        // settles on the second Pump.
        if (slot.remaining > kTimeEpsilon) continue;
        const AdFormat format = AdFormat(f);
        // Reachability is checked again when the load is due, so losing the network during the
        // delay fails it.
        if (!Application::isNetworkReachable()) {
            slot.state = Slot::State::Empty;
            Queue(EventKind::FailedToLoad, format, "no network");
        } else if (!config_.fill) {
            slot.state = Slot::State::Empty;
            Queue(EventKind::FailedToLoad, format, "no fill");
        } else {
            slot.state = Slot::State::Ready;
            Queue(EventKind::Loaded, format);
        }
    }
    if (showing_ && config_.autoCloseAfter > 0) {
        shownFor_ += dt;
        // Closing before the swap below lets the reward and Closed events go out in this same
        // Pump.
        if (shownFor_ + kTimeEpsilon >= double(config_.autoCloseAfter)) FinishShowing();
    }

    // Events queued by the handlers wait for the next frame.
    delivering_.swap(pending_);
    // Handlers may call Load, Show or Discard here, because those change pending_ and not the
    // vector being walked.
    for (const Event& e : delivering_)
        Deliver(e);
    delivering_.clear();
    inPump_ = false;
}

void SimulatedAds::Deliver(const Event& e) {
    const bool interstitial = e.format == AdFormat::Interstitial;
    switch (e.kind) {
        case EventKind::Initialized:
            if (onInitialized) onInitialized();
            break;
        case EventKind::Loaded:
            if (interstitial && onInterstitialLoaded) onInterstitialLoaded();
            if (!interstitial && onRewardedLoaded) onRewardedLoaded();
            break;
        case EventKind::FailedToLoad:
            // The text belongs to the event, which is destroyed after the batch, so a handler that
            // keeps the reason needs its own copy.
            if (interstitial && onInterstitialFailedToLoad) onInterstitialFailedToLoad(e.text);
            if (!interstitial && onRewardedFailedToLoad) onRewardedFailedToLoad(e.text);
            break;
        case EventKind::Closed:
            if (interstitial && onInterstitialClosed) onInterstitialClosed();
            if (!interstitial && onRewardedClosed) onRewardedClosed();
            break;
        case EventKind::RewardEarned:
            if (onRewardEarned) onRewardEarned(e.text, e.amount);
            break;
        case EventKind::ShowFailed:
            if (onShowFailed) onShowFailed(e.format, e.text);
            break;
    }
}

namespace {
AdsSdk*& InstalledSdk() {
    static AdsSdk* sdk = nullptr;
    return sdk;
}
}  // namespace

SimulatedAds& Ads::BuiltIn() {
    static SimulatedAds sdk;
    return sdk;
}

AdsSdk& Ads::Current() {
    AdsSdk* sdk = InstalledSdk();
    return sdk ? *sdk : BuiltIn();
}

void Ads::Install(AdsSdk* sdk) {
    InstalledSdk() = sdk;
}

}  // namespace engine
