// media/stagevideo/tests/FakeDevicePlayer.h: a device player the test
// drives by hand: it records how it was opened and asked, and reports the
// changes and the end the test makes, through the main run loop as the
// platform's player does. Pictures are numbered by the time they show.
#pragma once

#include "media/stagevideo/DeviceVideoPlayer.h"
#include "platform/ios/MainRunLoop.h"

#include <memory>
#include <string>
#include <vector>

struct FakePlayerLog {
    std::vector<std::string> urls;
    int32_t items = 0;
    int32_t itemsFromAsset = 0;
    // The player opened last; null once it is gone.
    class FakeDevicePlayer* last = nullptr;
};

inline FakePlayerLog& fakePlayerLog()
{
    static FakePlayerLog log;
    return log;
}

class FakeDevicePlayer final : public DeviceVideoPlayer {
public:
    explicit FakeDevicePlayer(std::string url) { fakePlayerLog().urls.push_back(std::move(url)); }
    ~FakeDevicePlayer() override
    {
        if (fakePlayerLog().last == this)
            fakePlayerLog().last = nullptr;
    }

    static void install()
    {
        setDeviceVideoPlayerFactory([](const std::string& url) -> std::unique_ptr<DeviceVideoPlayer> {
            auto made = std::make_unique<FakeDevicePlayer>(url);
            fakePlayerLog().last = made.get();
            return made;
        });
    }

    // --- What the test does ------------------------------------------------------
    // The tracks' load finishes on the next turn.
    bool tracksLoad = true;
    Status itemStatus = kStatusUnknown;
    bool bufferFull = false;
    bool keepUp = false;
    bool readyForDisplay = true;
    double duration = 10;
    std::vector<Track> trackList { { true, true, 64, 48 } };
    // Pictures by time; hasNewPixelBuffer answers for those not handed out.
    std::vector<double> pictureTimes;
    // The size of every picture.
    int32_t pictureWidth = 1;
    int32_t pictureHeight = 1;
    float playRate = 0;
    double position = 0;
    int32_t seeks = 0;

    void report(Change change)
    {
        std::weak_ptr<int> token = m_token;
        MainRunLoop::main().post([this, token, change] {
            if (!token.expired() && m_changed)
                m_changed(change);
        });
    }
    void reachEnd()
    {
        playRate = 0;
        std::weak_ptr<int> token = m_token;
        MainRunLoop::main().post([this, token] {
            if (!token.expired() && m_ended)
                m_ended();
        });
    }

    // --- DeviceVideoPlayer -----------------------------------------------------------
    void loadTracks(std::function<void(bool)> done) override
    {
        const bool loaded = tracksLoad;
        MainRunLoop::main().post([done = std::move(done), loaded] { done(loaded); });
    }
    void makeItem(bool fromAsset) override
    {
        m_item = true;
        ++fakePlayerLog().items;
        fakePlayerLog().itemsFromAsset += fromAsset ? 1 : 0;
    }
    bool hasItem() const override { return m_item; }
    Status status() const override { return itemStatus; }
    bool isPlaybackBufferFull() const override { return bufferFull; }
    bool isPlaybackBufferEmpty() const override { return false; }
    bool isPlaybackLikelyToKeepUp() const override { return keepUp; }
    double itemDuration() const override { return duration; }
    double assetDuration() const override { return duration; }
    std::vector<Track> tracks() const override { return trackList; }
    void setVisualTracksEnabled(bool enabled) override
    {
        for (Track& t : trackList)
            t.enabled = enabled;
    }
    bool isReadyForDisplay() const override { return readyForDisplay; }
    float rate() const override { return playRate; }
    void play() override { playRate = 1; }
    void pause() override { playRate = 0; }
    void seek(double seconds) override
    {
        position = seconds;
        ++seeks;
    }
    double currentTime() const override { return position; }
    int64_t bytesTotal() const override { return 1234; }
    void setObservers(ChangeObserver changed, EndObserver ended) override
    {
        m_changed = std::move(changed);
        m_ended = std::move(ended);
    }
    void clearObservers() override
    {
        m_token = std::make_shared<int>(0);
        m_changed = nullptr;
        m_ended = nullptr;
    }
    std::shared_ptr<const Picture> currentPicture() override { return pictureAt(position); }
    double itemTimeForHostTime(double) const override { return position; }
    bool hasNewPixelBuffer(double itemTime) override
    {
        auto picture = pictureAt(itemTime);
        return picture && picture->time != m_handedOut;
    }
    std::shared_ptr<const Picture> copyPixelBuffer(double itemTime) override
    {
        auto picture = pictureAt(itemTime);
        if (picture)
            m_handedOut = picture->time;
        return picture;
    }

private:
    std::shared_ptr<const Picture> pictureAt(double t) const
    {
        std::shared_ptr<Picture> chosen;
        for (double time : pictureTimes)
            if (time <= t) {
                chosen = std::make_shared<Picture>();
                chosen->width = pictureWidth;
                chosen->height = pictureHeight;
                chosen->time = time;
                chosen->pixels.assign(
                    size_t(pictureWidth) * size_t(pictureHeight), 0xFF000000u | uint32_t(time * 10));
            }
        return chosen;
    }

    bool m_item = false;
    double m_handedOut = -1;
    std::shared_ptr<int> m_token = std::make_shared<int>(0);
    ChangeObserver m_changed;
    EndObserver m_ended;
};
