// media/stagevideo/CTVideoViewController.h
//
// CTPlayerController: one device player driven through its life: open a
// URL as an asset, make the item when its tracks loaded (from the URL alone
// for an "m3u8" playlist), watch the item's changes and its end, wait
// until the first picture can show, and report. CTVideoViewController
// shows the player in a CTVideoView and reports to its stage-video plane;
// CTVideoTextureController (its own header) pulls pictures instead.
//
// Play states: 0 stopped, 1 playing, 2 paused. Everything runs on the main
// thread; the asset's completion and the player's reports arrive on the
// main run loop. A stop forgets the item: its later reports and a load
// that completes after it are not heard.
#pragma once

#include "media/stagevideo/DeviceVideoPlayer.h"
#include "platform/ios/MainRunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTStageVideoView;

class CTPlayerController {
public:
    CTPlayerController() = default;
    virtual ~CTPlayerController();
    CTPlayerController(const CTPlayerController&) = delete;
    CTPlayerController& operator=(const CTPlayerController&) = delete;

    void initAndPlayMovie(const std::string& url);
    virtual void pause(bool paused);
    // False without a player or when time (seconds) is not inside the
    // duration.
    virtual bool seek(double seconds);
    float getTime() const;
    int64_t getBytesTotal() const;
    virtual void stop();
    void cleanup();

    // The running code's switch that moves "NetStream.Buffer.Full" from a
    // full buffer to likely-to-keep-up; false when none is given.
    void setBufferFullOnKeepUp(std::function<bool()> check) { m_bufferFullOnKeepUp = std::move(check); }

    DeviceVideoPlayer* m_avplayer() const { return m_player.get(); }
    double m_duration() const { return m_durationSeconds; }
    int32_t playState() const { return m_playState; }
    bool hasVideoTrack() const { return m_bVideoTrack; }
    bool waitsForDisplay() const { return m_timer != 0; }

    // Whether the URL's path ends in ".m3u8" (any case), before a query or
    // fragment.
    static bool isHLS(const std::string& url);

protected:
    // The item was made; fromAsset: from the loaded asset.
    virtual void itemMade(bool /*fromAsset*/) { }
    // Whether a finished load may still make the item.
    virtual bool mayInitialize() const { return true; }
    virtual void sendStatus(const char* code, const char* level) = 0;
    virtual void playbackFailed() { }
    virtual void firstReady(int32_t width, int32_t height) = 0;
    // Whether readiness waits for the first picture to show.
    virtual bool waitsForFirstPicture() const { return true; }
    virtual void startedPlaying() = 0;
    virtual void resumedStalled() { }
    virtual void reachedEnd() = 0;
    virtual void stopped() { }

    void initializePlayer();
    void observe(DeviceVideoPlayer::Change change);
    void playerStatusChange();
    void startPlaying();
    void playerItemDidReachEnd();
    // The duration the system version reads: the item's.
    double currentDuration() const;
    void setVideoTrackStatus(bool enabled);

    std::unique_ptr<DeviceVideoPlayer> m_player;
    double m_durationSeconds = 0;
    MainRunLoop::TimerId m_timer = 0;
    int32_t m_playState = 0;
    bool m_haveItem = false;
    bool m_bSentMetaData = false;
    bool m_playbackObserver = false;
    bool m_bVideoTrack = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    // Each open counts up: a load of an earlier open finds another count.
    uint64_t m_generation = 0;
    std::shared_ptr<CTPlayerController*> m_self = std::make_shared<CTPlayerController*>(this);
    std::function<bool()> m_bufferFullOnKeepUp;
};

// The native view the player draws into: its frame in screen points and
// whether it is hidden; the host composites it behind the stage.
class CTVideoView {
public:
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    DeviceVideoPlayer* player = nullptr;
    Frame frame;
    bool hidden = true;
    // The vertical translation of the view's transform.
    double ty = 0;
};

class CTVideoViewController final : public CTPlayerController {
public:
    CTVideoViewController();
    ~CTVideoViewController() override;

    void setStageView(CTStageVideoView* view) { m_stageView = view; }
    CTVideoView* getVideoView() { return &m_view; }

private:
    void itemMade(bool fromAsset) override;
    void sendStatus(const char* code, const char* level) override;
    void playbackFailed() override;
    void firstReady(int32_t width, int32_t height) override;
    void startedPlaying() override;
    void reachedEnd() override;
    void stopped() override;

    CTStageVideoView* m_stageView = nullptr;
    CTVideoView m_view;
};
