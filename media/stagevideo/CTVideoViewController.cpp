// media/stagevideo/CTVideoViewController.cpp
#include "media/stagevideo/CTVideoViewController.h"

#include "media/stagevideo/CTStageVideoView.h"

#include <algorithm>
#include <cctype>

namespace {

// The readiness poll: first after 10 microseconds, then as often.
constexpr double kReadinessPollMs = 0.01;

} // namespace

// Does not call stop(): the derived part is already gone, so its overrides could no longer be
// reached. The derived destructors call cleanup() first, which leaves no timer and no player; the
// checks below cover a subclass that does not.
CTPlayerController::~CTPlayerController()
{
    // Completions still on their way find no controller.
    *m_self = nullptr;
    if (m_timer)
        MainRunLoop::main().invalidate(m_timer);
    if (m_player)
        m_player->clearObservers();
}

bool CTPlayerController::isHLS(const std::string& url)
{
    // The query and fragment go first, so dots and slashes in them do not count:
    // "a/list.M3U8?t=1.mp4" becomes "a/list.M3U8", whose extension lowers to "m3u8" and gives
    // true.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "v1.m3u8/clip" has no extension and
    // gives false.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "m3u8";
}

void CTPlayerController::initAndPlayMovie(const std::string& url)
{
    // 1. Whatever played before stops; its item is not heard again.
    stop();
    const bool hls = isHLS(url);
    // 2. The asset of the URL, its tracks loaded asynchronously.
    std::unique_ptr<DeviceVideoPlayer> asset = makeDeviceVideoPlayer(url);
    if (!asset) {
        sendStatus("NetStream.Play.Failed", "error");
        playbackFailed();
        return;
    }
    if (m_player)
        m_player->clearObservers();
    m_player = std::move(asset);
    // Both stop() and this line raise the count. From 0, a first open captures 2; a second open
    // passes 3 in its stop() and captures 4, so the first load, arriving late with 2, is dropped.
    const uint64_t generation = ++m_generation;
    std::weak_ptr<CTPlayerController*> self = m_self;
    m_player->loadTracks([self, generation, hls](bool loaded) {
        std::shared_ptr<CTPlayerController*> alive = self.lock();
        CTPlayerController* controller = alive ? *alive : nullptr;
        if (!controller || controller->m_generation != generation || !controller->m_player)
            return;
        // Asked when the load completes, not when the URL is opened, so a change made during
        // loading still counts.
        if (!controller->mayInitialize())
            return;
        // 3. A playlist, or an asset whose tracks did not load, plays from
        // the URL alone.
        const bool fromAsset = loaded && !hls;
        controller->m_player->makeItem(fromAsset);
        // Comes before initializePlayer so that the subclass has its view or display link in place
        // before the first observed change can arrive.
        controller->itemMade(fromAsset);
        controller->initializePlayer();
    });
}

void CTPlayerController::initializePlayer()
{
    // One item is set up once; m_haveItem stays true until stop(), which is what allows the next
    // setup.
    if (m_haveItem || !m_player)
        return;
    // A pause that came before the item keeps its state.
    if (m_playState != 2)
        m_playState = 1;
    m_haveItem = true;
    std::weak_ptr<CTPlayerController*> self = m_self;
    // Captured only to be compared with the current player, never dereferenced, so a report from a
    // player that has since been replaced is ignored.
    DeviceVideoPlayer* observed = m_player.get();
    m_player->setObservers(
        [self, observed](DeviceVideoPlayer::Change change) {
            std::shared_ptr<CTPlayerController*> alive = self.lock();
            if (alive && *alive && (*alive)->m_player.get() == observed)
                (*alive)->observe(change);
        },
        [self, observed] {
            std::shared_ptr<CTPlayerController*> alive = self.lock();
            if (alive && *alive && (*alive)->m_player.get() == observed)
                (*alive)->playerItemDidReachEnd();
        });
}

void CTPlayerController::observe(DeviceVideoPlayer::Change change)
{
    if (!m_player)
        return;
    // Read once per change. It picks which of the two events below sends "NetStream.Buffer.Full",
    // so one change never sends it under both rules.
    const bool keepUpSwitch = m_bufferFullOnKeepUp && m_bufferFullOnKeepUp();
    const auto resumeIfStalled = [this] {
        // State 1 with rate 0 means the item should be playing but has stalled; a paused (2) or
        // ended (0) item is not restarted by its buffer filling.
        if (m_playState == 1 && m_player->rate() == 0) {
            m_player->play();
            resumedStalled();
        }
    };
    switch (change) {
    case DeviceVideoPlayer::kStatusChange:
        playerStatusChange();
        break;
    case DeviceVideoPlayer::kBufferFull:
        if (m_player->isPlaybackBufferFull()) {
            resumeIfStalled();
            if (!keepUpSwitch)
                sendStatus("NetStream.Buffer.Full", "status");
        }
        break;
    case DeviceVideoPlayer::kBufferEmpty:
        if (m_player->isPlaybackBufferEmpty())
            sendStatus("NetStream.Buffer.Empty", "status");
        break;
    case DeviceVideoPlayer::kLikelyToKeepUp:
        // m_playbackObserver is set by startPlaying, so this event cannot start an item that has
        // not yet reported its start.
        if (m_playbackObserver && m_player->isPlaybackLikelyToKeepUp()) {
            resumeIfStalled();
            if (keepUpSwitch)
                sendStatus("NetStream.Buffer.Full", "status");
        }
        break;
    case DeviceVideoPlayer::kTimedMetadata:
        break;
    }
}

double CTPlayerController::currentDuration() const
{
    return m_player ? m_player->itemDuration() : 0;
}

void CTPlayerController::playerStatusChange()
{
    if (!m_player || !m_player->hasItem())
        return;
    // 1. A failed item reports and stops.
    if (m_player->status() == DeviceVideoPlayer::kFailed) {
        playbackFailed();
        sendStatus("NetStream.Play.Failed", "error");
        stop();
        return;
    }
    // 2. Only a ready item that is to play goes on.
    if (m_player->status() != DeviceVideoPlayer::kReadyToPlay || m_playState != 1)
        return;
    // 3. The first time: duration and natural size.
    if (!m_bSentMetaData) {
        // Set before firstReady reports, so a call that comes back in during the report does not
        // measure and report a second time.
        m_bSentMetaData = true;
        m_durationSeconds = currentDuration();
        m_width = 0;
        m_height = 0;
        for (const DeviceVideoPlayer::Track& track : m_player->tracks()) {
            if (!track.video)
                continue;
            m_bVideoTrack = true;
            // Each dimension keeps the first nonzero value among the video tracks: a 0x0 track
            // followed by a 1280x720 one gives 1280x720. Without any, 0 is reported.
            if (m_width == 0 && track.width != 0)
                m_width = track.width;
            if (m_height == 0 && track.height != 0)
                m_height = track.height;
        }
        firstReady(m_width, m_height);
    }
    // 4. With video, playing waits until the first picture can show.
    if (waitsForFirstPicture() && m_bVideoTrack && !m_player->isReadyForDisplay()) {
        if (!m_timer) {
            std::weak_ptr<CTPlayerController*> self = m_self;
            m_timer = MainRunLoop::main().schedule(
                kReadinessPollMs,
                [self] {
                    std::shared_ptr<CTPlayerController*> alive = self.lock();
                    CTPlayerController* controller = alive ? *alive : nullptr;
                    if (!controller || !controller->m_player || !controller->m_player->isReadyForDisplay())
                        return;
                    MainRunLoop::main().invalidate(controller->m_timer);
                    // Cleared before starting, because pause() and waitsForDisplay() read a
                    // nonzero m_timer as still waiting for the first picture.
                    controller->m_timer = 0;
                    controller->startPlaying();
                },
                kReadinessPollMs);
            return;
        }
    }
    // 5. Play.
    startPlaying();
}

void CTPlayerController::startPlaying()
{
    // The status can change again while the item plays; the nonzero rate then keeps the start from
    // being reported twice.
    if (!m_player || m_player->rate() != 0 || m_playState != 1)
        return;
    // Reported before play(), so listeners hear of the start before the player runs.
    startedPlaying();
    m_playbackObserver = true;
    // A listener of the start may have paused or stopped the item.
    if (m_player && m_playState == 1)
        m_player->play();
}

void CTPlayerController::playerItemDidReachEnd()
{
    reachedEnd();
}

// Works at any time once a player exists. While the tracks still load, only the state is recorded,
// and initializePlayer keeps a 2 it finds. With an item that has not been measured yet, resuming
// goes through playerStatusChange, because a ready report that came during the pause was dropped
// there.
void CTPlayerController::pause(bool paused)
{
    if (!m_player)
        return;
    if (paused) {
        m_playState = 2;
        m_player->pause();
    } else {
        m_playState = 1;
        // Before its first picture the item starts when it is ready.
        if (m_bSentMetaData && !m_timer)
            m_player->play();
        else if (m_haveItem)
            playerStatusChange();
    }
}

bool CTPlayerController::seek(double seconds)
{
    if (!m_player)
        return false;
    // Written as a negated comparison so that a NaN duration or time is refused as well. The end
    // itself is outside: with a duration of 60, 59.9 is accepted and 60 is not.
    if (!(currentDuration() > seconds))
        return false;
    m_player->seek(seconds);
    if (m_playState != 2)
        m_player->play();
    return true;
}

float CTPlayerController::getTime() const
{
    // The player exists from the moment the URL is opened, but its item only after the tracks
    // load; until then the time is 0.
    return m_player && m_player->hasItem() ? float(m_player->currentTime()) : 0.0f;
}

int64_t CTPlayerController::getBytesTotal() const
{
    return m_player && m_player->hasItem() ? m_player->bytesTotal() : 0;
}

void CTPlayerController::setVideoTrackStatus(bool enabled)
{
    if (m_player && m_player->hasItem())
        m_player->setVisualTracksEnabled(enabled);
}

void CTPlayerController::stop()
{
    // 1. The readiness poll ends.
    if (m_timer) {
        MainRunLoop::main().invalidate(m_timer);
        m_timer = 0;
    }
    // 2. The item is no longer watched; a load still on its way is not
    // heard either.
    ++m_generation;
    if (m_player && m_haveItem) {
        // Cleared at once, so a repeated stop() does not pause the player or drop its observers
        // again.
        m_haveItem = false;
        m_player->pause();
        m_player->clearObservers();
        m_playbackObserver = false;
    }
    // The play is over: nothing plays and nothing is known of the next.
    stopped();
    m_playState = 0;
    m_bSentMetaData = false;
    m_bVideoTrack = false;
}

// stop() keeps m_player, so the object can still be queried afterwards; this also destroys it. The
// order lets stop() pause the item and clear its observers first.
void CTPlayerController::cleanup()
{
    stop();
    m_player.reset();
}

// --- The video view's controller --------------------------------------------------------------

CTVideoViewController::CTVideoViewController() = default;

// stop() still reaches this class's stopped() from here, which calls the plane, so m_stageView
// must be null or point to a live plane at this time.
CTVideoViewController::~CTVideoViewController()
{
    cleanup();
}

void CTVideoViewController::itemMade(bool fromAsset)
{
    // Borrowed, as the controller owns the player. Set before the early return so that an item
    // made from the URL alone is shown too.
    m_view.player = m_player.get();
    // The asset's size until the ready item gives the real one.
    if (!fromAsset || !m_stageView)
        return;
    // Takes the first track with both dimensions nonzero, and passes 0x0 when there is none;
    // firstReady replaces the value later.
    int32_t width = 0, height = 0;
    for (const DeviceVideoPlayer::Track& track : m_player->tracks())
        if (track.width != 0 && track.height != 0) {
            width = track.width;
            height = track.height;
            break;
        }
    m_stageView->setVideoSize(width, height);
}

void CTVideoViewController::sendStatus(const char* code, const char* level)
{
    if (m_stageView)
        m_stageView->sendStatus(code, level);
}

// The order against "NetStream.Play.Failed" differs by caller: an asset that cannot be made sends
// the status first, a failed item calls this first.
void CTVideoViewController::playbackFailed()
{
    if (m_stageView)
        m_stageView->onPlaybackFailed();
}

void CTVideoViewController::firstReady(int32_t width, int32_t height)
{
    if (!m_stageView)
        return;
    // The size is handed over first so that it is already in place when onVideoSize runs.
    m_stageView->setVideoSize(width, height);
    m_stageView->onVideoSize();
}

void CTVideoViewController::startedPlaying()
{
    if (m_stageView)
        m_stageView->onStartPlaying();
}

void CTVideoViewController::reachedEnd()
{
    if (m_stageView)
        m_stageView->onPlayStop();
    // The item is still observed after its end, and state 0 keeps a later buffer change from
    // restarting it in observe().
    m_playState = 0;
}

void CTVideoViewController::stopped()
{
    // Every stop, including the one that begins each open, resets the plane's size to 0x0 until
    // the next item supplies one.
    if (m_stageView)
        m_stageView->setVideoSize(0, 0);
}
