// media/stagevideo/CTStageVideoView.h
//
// CTStageVideoView: the stage-video plane of the device's media player. A
// NetStream attached to a StageVideo plays its URL here instead of being
// decoded by the runtime: the plane owns the native video view and its
// controller, keeps the view's frame on the StageVideo's geometry (behind
// the stage), makes the stage transparent there while video shows, turns
// the URL into a file or network URL and relays the player's progress as
// the stream's status events and the StageVideo's "renderState" events.
//
// URLs: text that starts (after leading white space, in any case) with
// "app:/", "app-storage:/" or "file:" names a file and resolves through a
// File of the StageVideo's content, under the File's own access checks;
// anything else goes to the player as a URL. A file that does not exist,
// or text that is no URL, gives "NetStream.Play.StreamNotFound".
//
// The StageVideo is held weakly: once it is collected, layout still runs
// but every relay does nothing. Main thread only.
#pragma once

#include "media/stagevideo/CTVideoViewController.h"
#include "render/gpu/device/display/StagePlane.h"

#include <memory>
#include <string>
#include <vector>

class DisplayList;

namespace VHgc {
class GCRoot;
class GCWeakRef;
} // namespace VHgc

namespace tvmplus {
class StageVideoObject;
} // namespace tvmplus

struct IOSVideoViewImpl {
    CTVideoView* videoView = nullptr;
    std::unique_ptr<CTVideoViewController> controller;
};

class CTStageVideoView final : public StagePlane {
public:
    // Null when the view or its controller cannot be made.
    static CTStageVideoView* create(View* view, tvmplus::StageVideoObject* stageVideo);
    ~CTStageVideoView() override;

    // Puts the video view behind the stage of list's view.
    void attachToStage(DisplayList* list);
    void play(const std::string& url);
    void pause(bool paused);
    bool seek(int32_t milliseconds);
    float time() const;
    int64_t bytesTotal() const;
    float duration() const;
    void close();

    // --- The controller's reports ----------------------------------------------------
    void sendStatus(const char* code, const char* level);
    void onStartPlaying();
    void onVideoSize();
    void onPlaybackFailed();
    void onPlayStop();
    void setVideoSize(int32_t width, int32_t height);

    // --- StagePlane ------------------------------------------------------------------
    uint32_t computeStageRect(SRECT&, SRECT&, bool) override { return 0; }
    void applyGeometry() override;

    bool started() const { return m_started; }
    CTVideoView* videoView() const { return m_impl ? m_impl->videoView : nullptr; }
    CTVideoViewController* controller() const { return m_impl ? m_impl->controller.get() : nullptr; }
    // The StageVideo, or null once it is gone.
    tvmplus::StageVideoObject* stageVideo() const;

    // The video views now behind the stage of view, bottom first (the
    // host composites them under the stage layer).
    static std::vector<const CTVideoView*> videoViewsOf(const View* view);

    // The file path a file URL resolves to through a File of stageVideo's
    // content; empty when it names none or the File refuses it.
    static std::string resolveFileUrl(tvmplus::StageVideoObject* stageVideo, const std::string& text);
    // Whether text goes to the File rather than straight to the player.
    static bool namesFile(const std::string& text);

private:
    CTStageVideoView(
        View* view, std::unique_ptr<IOSVideoViewImpl> impl, tvmplus::StageVideoObject* stageVideo);
    void setVisible(bool visible);
    // Runs work inside the StageVideo's player with the StageVideo alive.
    template <class Work> void relay(Work&& work);

    std::unique_ptr<IOSVideoViewImpl> m_impl;
    VHgc::GCWeakRef* m_stageVideoRef = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_root;
    DisplayList* m_displayList = nullptr;
    bool m_started = false;
};
