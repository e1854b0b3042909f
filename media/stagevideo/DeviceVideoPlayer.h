// media/stagevideo/DeviceVideoPlayer.h
//
// DeviceVideoPlayer: the device's media player as stage video and video
// textures use it, one per opened URL: the asset whose tracks load
// asynchronously, the item made from it (or from the URL alone), and the
// player that plays the item on the host's clock. The item reports its
// changes (status, buffer full or empty, likely to keep up) and its end
// through the observers, always on the main run loop; a player whose
// observers are cleared reports nothing more. Pictures come as 32-bit BGRA
// (0xAARRGGBB words, opaque), either the one to show at an item time (the
// video view) or the newest one a video output has not handed out yet.
//
// The platform registers the factory at start-up; without one nothing can
// be opened and every open fails as an unusable URL does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DeviceVideoPlayer {
public:
    enum Status : int32_t { kStatusUnknown = 0, kReadyToPlay = 1, kFailed = 2 };
    enum Change : int32_t { kStatusChange, kTimedMetadata, kBufferFull, kBufferEmpty, kLikelyToKeepUp };
    struct Track {
        bool video = false;
        bool enabled = true;
        int32_t width = 0;
        int32_t height = 0;
    };
    struct Picture {
        std::vector<uint32_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        // Seconds of item time.
        double time = 0;
    };
    using ChangeObserver = std::function<void(Change)>;
    using EndObserver = std::function<void()>;

    virtual ~DeviceVideoPlayer() = default;

    // Loads the asset's tracks; done(loaded) runs on a later turn of the
    // main run loop (never inside this call).
    virtual void loadTracks(std::function<void(bool loaded)> done) = 0;
    // Makes the item: from the loaded asset, or from the URL alone.
    virtual void makeItem(bool fromAsset) = 0;
    virtual bool hasItem() const = 0;
    virtual Status status() const = 0;
    virtual bool isPlaybackBufferFull() const = 0;
    virtual bool isPlaybackBufferEmpty() const = 0;
    virtual bool isPlaybackLikelyToKeepUp() const = 0;
    // Seconds; 0 while unknown.
    virtual double itemDuration() const = 0;
    virtual double assetDuration() const = 0;
    virtual std::vector<Track> tracks() const = 0;
    virtual void setVisualTracksEnabled(bool enabled) = 0;
    // The first picture can be shown.
    virtual bool isReadyForDisplay() const = 0;
    virtual float rate() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual double currentTime() const = 0;
    virtual int64_t bytesTotal() const = 0;
    virtual void setObservers(ChangeObserver changed, EndObserver ended) = 0;
    virtual void clearObservers() = 0;

    // The picture to show now; null before the first.
    virtual std::shared_ptr<const Picture> currentPicture() = 0;
    // The video output: item time of the next refresh after host time
    // hostMs, whether a picture for it was not handed out yet, and a copy
    // of that picture (null when there is none).
    virtual double itemTimeForHostTime(double hostMs) const = 0;
    virtual bool hasNewPixelBuffer(double itemTime) = 0;
    virtual std::shared_ptr<const Picture> copyPixelBuffer(double itemTime) = 0;
};

// The platform's player of a URL; null when the URL names nothing it can
// open.
using DeviceVideoPlayerFactory = std::unique_ptr<DeviceVideoPlayer> (*)(const std::string& url);
void setDeviceVideoPlayerFactory(DeviceVideoPlayerFactory factory);
std::unique_ptr<DeviceVideoPlayer> makeDeviceVideoPlayer(const std::string& url);
