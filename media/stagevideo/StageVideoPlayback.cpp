// media/stagevideo/StageVideoPlayback.cpp
#include "media/stagevideo/StageVideoPlayback.h"

#include "media/stagevideo/CTStageVideoView.h"
#include "media/stagevideo/StageVideoObject.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/StreamController.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"

#include <map>
#include <memory>

namespace {

struct Playback {
    std::unique_ptr<CTStageVideoView> plane;
    View* view = nullptr;
};

std::map<const NetStream*, Playback>& playbacks()
{
    static std::map<const NetStream*, Playback> table;
    return table;
}

// The StageVideo of the stream's player that shows the stream.
tvmplus::StageVideoObject* stageVideoFor(NetStream* stream, View** view)
{
    CorePlayer* player = stream->player();
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    if (!list)
        return nullptr;
    for (StageVideoEntry* e = list->view().stageVideo().head; e; e = e->next)
        if (auto* video = dynamic_cast<tvmplus::StageVideoObject*>(e->object))
            if (video->attachedStream() == stream) {
                *view = &list->view();
                return video;
            }
    return nullptr;
}

bool play(NetStream* stream, const std::string& url)
{
    View* view = nullptr;
    tvmplus::StageVideoObject* video = stageVideoFor(stream, &view);
    if (!video)
        return false;
    Playback& playback = playbacks()[stream];
    if (playback.plane && playback.plane->stageVideo() != video)
        playback.plane.reset();
    if (!playback.plane) {
        CTStageVideoView* plane = CTStageVideoView::create(view, video);
        if (!plane) {
            playbacks().erase(stream);
            return false;
        }
        playback.plane.reset(plane);
        playback.view = view;
        plane->attachToStage(&view->displayList());
    }
    video->setPlane(playback.plane.get());
    // The view places the plane on its next frame.
    video->invalidate();
    playback.plane->play(url);
    return true;
}

void pause(NetStream* stream, bool paused)
{
    if (CTStageVideoView* plane = stageVideoPlaneOf(stream))
        plane->pause(paused);
}

void seek(NetStream* stream, int32_t milliseconds)
{
    if (CTStageVideoView* plane = stageVideoPlaneOf(stream))
        plane->seek(milliseconds);
}

void stop(NetStream* stream, bool destroy)
{
    auto found = playbacks().find(stream);
    if (found == playbacks().end())
        return;
    Playback& playback = found->second;
    if (!destroy) {
        playback.plane->close();
        playback.view->setNeedsDisplay(true);
        return;
    }
    // The stream is going: nothing is reported to it any more.
    std::unique_ptr<CTStageVideoView> plane = std::move(playback.plane);
    View* view = playback.view;
    playbacks().erase(found);
    if (tvmplus::StageVideoObject* video = plane->stageVideo())
        if (video->plane() == plane.get())
            video->setPlane(nullptr);
    if (plane->controller())
        plane->controller()->setStageView(nullptr);
    plane.reset();
    view->setNeedsDisplay(true);
}

} // namespace

CTStageVideoView* stageVideoPlaneOf(const NetStream* stream)
{
    auto found = playbacks().find(stream);
    return found == playbacks().end() ? nullptr : found->second.plane.get();
}

void installStageVideoPlayback()
{
    NativeVideoPlaybackHooks hooks;
    hooks.play = play;
    hooks.pause = pause;
    hooks.seek = seek;
    hooks.stop = stop;
    setNativeVideoPlaybackHooks(hooks);
}
