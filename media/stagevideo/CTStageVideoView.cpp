// media/stagevideo/CTStageVideoView.cpp
#include "media/stagevideo/CTStageVideoView.h"

#include "media/stagevideo/MovieFilePath.h"
#include "media/stagevideo/MovieUrlText.h"
#include "media/stagevideo/StageVideoObject.h"
#include "media/stream/netstream/NetStream.h"
#include "platform/api/files/FileObject.h"
#include "platform/ios/CTUtilities.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

namespace {

// The planes that live, for the host's compositing of their views.
std::vector<CTStageVideoView*>& livePlanes()
{
    // Built on first use and holding plain pointers it does not own: the constructor adds a plane
    // and the destructor takes it out, so an entry lasts as long as its plane.
    static std::vector<CTStageVideoView*> planes;
    return planes;
}

} // namespace

CTStageVideoView* CTStageVideoView::create(View* view, tvmplus::StageVideoObject* stageVideo)
{
    auto impl = std::make_unique<IOSVideoViewImpl>();
    impl->controller = std::make_unique<CTVideoViewController>();
    // The controller's view is the one the player draws into.
    impl->videoView = impl->controller->getVideoView();
    auto* plane = new CTStageVideoView(view, std::move(impl), stageVideo);
    // The controller can learn of the plane only once it exists, and by now impl has been moved
    // from, so the way to it is through the plane.
    plane->m_impl->controller->setStageView(plane);
    return plane;
}

CTStageVideoView::CTStageVideoView(
    View* view, std::unique_ptr<IOSVideoViewImpl> impl, tvmplus::StageVideoObject* stageVideo)
    : StagePlane(view)
    , m_impl(std::move(impl))
{
    // A plane may be made without a stage video object. Then there is no weak reference or root,
    // stageVideo() gives null, and relay and setVisible do nothing.
    if (stageVideo) {
        m_stageVideoRef = VHgc::GC::getWeakRef(stageVideo);
        // The weak reference is itself collected: a root keeps it.
        m_root = std::make_unique<VHgc::GCRoot>(stageVideo->gc(), &m_stageVideoRef, sizeof(m_stageVideoRef));
    }
    livePlanes().push_back(this);
}

CTStageVideoView::~CTStageVideoView()
{
    // Leaves the list first, so that videoViewsOf cannot hand out a view that is being taken down.
    std::erase(livePlanes(), this);
    if (m_impl && m_impl->controller) {
        // The controller lets go of the plane before it cleans up, so it holds no pointer to a
        // plane that is half destroyed.
        m_impl->controller->setStageView(nullptr);
        m_impl->controller->cleanup();
    }
    m_impl.reset();
    // The root was given the address of m_stageVideoRef, so it is released while that member still
    // exists.
    m_root.reset();
}

tvmplus::StageVideoObject* CTStageVideoView::stageVideo() const
{
    // Null once the object has been collected. The plain pointer does not keep the object alive,
    // so it should be fetched again after anything that may run a collection.
    return m_stageVideoRef ? static_cast<tvmplus::StageVideoObject*>(m_stageVideoRef->get()) : nullptr;
}

std::vector<const CTVideoView*> CTStageVideoView::videoViewsOf(const View* view)
{
    std::vector<const CTVideoView*> views;
    // A plane counts only after attachToStage gave it a display list; a null list takes it out
    // again. The views come in the order their planes were made.
    for (CTStageVideoView* plane : livePlanes())
        if (plane->m_view == view && plane->m_displayList && plane->videoView())
            views.push_back(plane->videoView());
    return views;
}

void CTStageVideoView::attachToStage(DisplayList* list)
{
    m_displayList = list;
}

template <class Work> void CTStageVideoView::relay(Work&& work)
{
    // This first look is needed to find the player to enter. If the object is gone, the work is
    // dropped without notice.
    tvmplus::StageVideoObject* video = stageVideo();
    if (!video)
        return;
    enterPlayer(video->player(), [&] {
        // The entry may have run a collection: look again.
        if (tvmplus::StageVideoObject* alive = stageVideo())
            work(alive);
    });
}

// Case and leading space do not matter, but the slash does for the first two: " APP:/clip.mp4"
// names a file, "app:clip.mp4" does not.
bool CTStageVideoView::namesFile(const std::string& text)
{
    const std::string trimmed = movieurl::withoutLeadingSpace(text);
    return tvmplus::filepaths::startsWithIgnoringCase(trimmed, "app:/")
        || tvmplus::filepaths::startsWithIgnoringCase(trimmed, "app-storage:/")
        || tvmplus::filepaths::startsWithIgnoringCase(trimmed, "file:");
}

std::string CTStageVideoView::resolveFileUrl(tvmplus::StageVideoObject* stageVideo, const std::string& text)
{
    // The empty string means no usable path, and play() reports it as a stream not found.
    return stageVideo ? movieurl::checkedFilePath(stageVideo->toplevel(), text) : std::string();
}

void CTStageVideoView::play(const std::string& url)
{
    std::string target;
    if (namesFile(url)) {
        // 1. A file of the application, its storage or the file system.
        const std::string path = resolveFileUrl(stageVideo(), url);
        // The form with an error code does not throw; a path that cannot be examined simply counts
        // as no file. Such a text is not tried as a URL afterwards.
        std::error_code failed;
        if (!path.empty() && std::filesystem::is_regular_file(path, failed))
            target = "file:" + path;
    } else if (movieurl::isUrlText(url)) {
        // 2. Anything else is a URL for the player.
        target = url;
    }
    // A refused call leaves m_started as it was, so a movie begun earlier can still be ended by
    // close().
    if (target.empty() || !controller()) {
        // 4. No usable URL.
        sendStatus("NetStream.Play.StreamNotFound", "error");
        return;
    }
    // 3. Play it.
    controller()->initAndPlayMovie(target);
    // From here on close() has something to stop.
    m_started = true;
}

void CTStageVideoView::pause(bool paused)
{
    if (controller())
        controller()->pause(paused);
}

bool CTStageVideoView::seek(int32_t milliseconds)
{
    // The controller takes seconds: 1500 becomes 1.5, and dividing by 1000.0 keeps the fraction.
    // Without a controller the seek counts as refused.
    const bool accepted = controller() && controller()->seek(milliseconds / 1000.0);
    // The notice follows the controller's acceptance; nothing here waits for the picture to reach
    // the new time.
    if (accepted)
        sendStatus("NetStream.Seek.Notify", "status");
    else
        sendStatus("NetStream.Seek.InvalidTime", "error");
    return accepted;
}

float CTStageVideoView::time() const
{
    return controller() ? controller()->getTime() : 0.0f;
}

int64_t CTStageVideoView::bytesTotal() const
{
    return controller() ? controller()->getBytesTotal() : 0;
}

float CTStageVideoView::duration() const
{
    if (!m_impl || !videoView())
        return 0;
    return controller() ? float(controller()->m_duration()) : 0.0f;
}

void CTStageVideoView::close()
{
    if (!m_started)
        return;
    // Cleared before the notices go out, so a second close(), even one made while they are
    // handled, returns at once and sends no second stop.
    m_started = false;
    // Needs no null test, because play() sets m_started only after it has found a controller.
    controller()->stop();
    onPlayStop();
    setVisible(false);
}

void CTStageVideoView::sendStatus(const char* code, const char* level)
{
    relay([&](tvmplus::StageVideoObject* video) {
        if (::NetStream* stream = video->attachedStream())
            stream->notifyStatus(code, level);
    });
}

void CTStageVideoView::onStartPlaying()
{
    relay([&](tvmplus::StageVideoObject* video) {
        // The view is shown before the render state event and the start status are sent.
        setVisible(true);
        CorePlayer* player = video->player();
        const bool vendor = player && player->isRootURLOnVendorDomain();
        video->sendRenderStateEvent(tvmplus::StageVideoObject::kAccelerated,
            tvmplus::StageVideoObject::kUnknownColourSpace, vendor ? "iOS,H264,,,StageVideo" : nullptr);
        // Asked for anew instead of through video, since sending the event may have changed the
        // attached stream or let the object go.
        if (::NetStream* stream = stageVideo() ? stageVideo()->attachedStream() : nullptr)
            stream->notifyStatus("NetStream.Play.Start", "status");
    });
}

void CTStageVideoView::onVideoSize()
{
    relay([&](tvmplus::StageVideoObject* video) {
        if (::NetStream* stream = video->attachedStream())
            stream->videoDimensionChanged(m_contentWidth, m_contentHeight);
    });
}

void CTStageVideoView::onPlaybackFailed()
{
    // With this cleared, a later close() neither stops the controller nor reports a stop for a
    // movie that failed.
    m_started = false;
    setVisible(false);
    relay([&](tvmplus::StageVideoObject* video) {
        CorePlayer* player = video->player();
        const bool vendor = player && player->isRootURLOnVendorDomain();
        video->sendRenderStateEvent(tvmplus::StageVideoObject::kUnavailable,
            tvmplus::StageVideoObject::kUnknownColourSpace, vendor ? "iOS,StageVideoView" : nullptr);
    });
}

void CTStageVideoView::onPlayStop()
{
    relay([&](tvmplus::StageVideoObject* video) {
        ::NetStream* stream = video->attachedStream();
        if (!stream)
            return;
        // The stop status goes out before the completion notice. With no stream attached, neither
        // is sent.
        stream->notifyStatus("NetStream.Play.Stop", "status");
        stream->dispatchPlayComplete();
    });
}

void CTStageVideoView::setVideoSize(int32_t width, int32_t height)
{
    if (width == m_contentWidth && height == m_contentHeight)
        return;
    // The new size must be stored before the geometry is worked out, as applyGeometry multiplies
    // its factors by it.
    setContentSize(width, height);
    // The view's frame follows the new size at once.
    updatePlaneGeometry(false, false);
    if (m_started && m_view)
        m_view->setNeedsDisplay(true);
}

void CTStageVideoView::setVisible(bool visible)
{
    // Without the object nothing changes, not even the native view's hidden flag. With it, the
    // object is told even when there is no native view.
    tvmplus::StageVideoObject* video = stageVideo();
    if (!video)
        return;
    if (CTVideoView* shown = videoView())
        shown->hidden = !visible;
    video->setVideoShown(visible);
}

void CTStageVideoView::applyGeometry()
{
    const SRECT& s = sourceRect();
    const SRECT& d = screenRect();
    // 1. An empty destination hides the video.
    if (d.xmax == d.xmin || d.ymax == d.ymin) {
        // The frame keeps its last values. Nothing further down shows the view again; in this
        // class onStartPlaying does that.
        setVisible(false);
        return;
    }
    // 2. to 5. The whole video scaled so that the source rectangle fills
    // the destination, in screen points.
    const double scale = CTUtilities::scale();
    // Points per source unit. At scale 2, a source 160 wide shown on 640 pixels gives 640 / (2 *
    // 160) = 2, so a video 320 wide gets a frame of 640 points. An empty source gives 0 and avoids
    // a division by zero.
    const float kx
        = s.xmax != s.xmin ? float(double(d.xmax - d.xmin) / (scale * double(s.xmax - s.xmin))) : 0.0f;
    const float ky
        = s.ymax != s.ymin ? float(double(d.ymax - d.ymin) / (scale * double(s.ymax - s.ymin))) : 0.0f;
    CTVideoView* shown = videoView();
    if (!shown)
        return;
    // The view's own vertical offset is added before the division by scale, so it counts in
    // pixels: 20 at scale 2 moves the frame by 10 points.
    const double ty = shown->ty;
    // 6. The view's frame, without animation.
    shown->frame.width = double(kx) * m_contentWidth;
    shown->frame.height = double(ky) * m_contentHeight;
    shown->frame.x = (d.xmin - double(kx) * s.xmin) / scale;
    shown->frame.y = (d.ymin - double(ky) * s.ymin + ty) / scale;
}
