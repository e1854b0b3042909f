// platform/linux/decoder/HostVideoPlayer.h
//
// HostVideoPlayer: the host's stand-in for the device's media player
// (DeviceVideoPlayer). It opens a file ("file:" URLs and plain paths),
// "http:" on the local host or an "m3u8" playlist with libavformat and
// decodes the first video track (H.264 and the other codecs libavcodec
// knows) on a thread of its own ("HostVideoPlayer"), into opaque BGRA
// pictures converted by the runtime's own colour conversion (BT.601,
// video range). Its clock is the main run loop's: while playing the item
// time moves with the host's milliseconds, so a headless run on the
// virtual clock shows the same pictures however fast the machine is. For
// that the main thread waits (a bounded time) for the thread to have the
// next hand-over ready: the load's answer, the first picture, the picture
// of the time asked for.
//
// Reports: status ready after the first picture, failed when the file does
// not open or holds no decodable video; buffer full and likely to keep up
// once the pictures ahead reach the buffer's length or the end; the end
// when the time reaches the duration. All go through the main run loop.
//
// Only the protocols above are opened: a URL of another scheme, or "http:"
// to another host, fails as a file that does not open.
#pragma once

#include "media/stagevideo/DeviceVideoPlayer.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class HostVideoPlayer final : public DeviceVideoPlayer {
public:
    // Pictures decoded ahead of the current time before the thread waits.
    static constexpr size_t kAhead = 12;

    explicit HostVideoPlayer(std::string url);
    ~HostVideoPlayer() override;

    // The path or URL libavformat is given; empty for one it refuses.
    static std::string openableTarget(const std::string& url);

    void loadTracks(std::function<void(bool loaded)> done) override;
    void makeItem(bool fromAsset) override;
    bool hasItem() const override { return m_haveItem; }
    Status status() const override;
    bool isPlaybackBufferFull() const override;
    bool isPlaybackBufferEmpty() const override;
    bool isPlaybackLikelyToKeepUp() const override;
    double itemDuration() const override;
    double assetDuration() const override { return itemDuration(); }
    std::vector<Track> tracks() const override;
    void setVisualTracksEnabled(bool enabled) override;
    bool isReadyForDisplay() const override;
    float rate() const override { return m_rate; }
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    double currentTime() const override;
    int64_t bytesTotal() const override;
    void setObservers(ChangeObserver changed, EndObserver ended) override;
    void clearObservers() override;
    std::shared_ptr<const Picture> currentPicture() override;
    double itemTimeForHostTime(double hostMs) const override;
    bool hasNewPixelBuffer(double itemTime) override;
    std::shared_ptr<const Picture> copyPixelBuffer(double itemTime) override;

    // Registers the factory with stage video.
    static void install();

private:
    struct Shared;
    void run();
    // Main thread, once per refresh: the reports the thread made ready.
    void tick();
    // The picture for item time t (the last one not after it), waiting a
    // bounded time for the thread to decode it.
    std::shared_ptr<const Picture> pictureFor(double t);
    void post(Change change);

    std::string m_url;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    bool m_haveItem = false;
    float m_rate = 0;
    // The item time at host time m_baseHost while playing.
    double m_basePosition = 0;
    double m_baseHost = 0;
    bool m_endSent = false;
    bool m_readySent = false;
    bool m_bufferSent = false;
    bool m_failedSent = false;
    bool m_visual = true;
    double m_handedOut = -1;
    uint64_t m_link = 0;
    std::shared_ptr<int> m_observerToken;
    ChangeObserver m_changed;
    EndObserver m_ended;
};
