// media/stagevideo/CTVideoTextureController.cpp
#include "media/stagevideo/CTVideoTextureController.h"

#include "media/stream/netstream/NetStream.h"
#include "player/core/PlayerEntry.h"

// cleanup() runs here and not in the base destructor because it calls the virtual stop(), which at
// this point still reaches this class and ends the display link.
CTVideoTextureController::~CTVideoTextureController()
{
    cleanup();
    m_pixels.reset();
}

void CTVideoTextureController::itemMade(bool)
{
    // 1. The display link, paused until the item plays.
    if (!m_displayLink) {
        std::weak_ptr<CTPlayerController*> self = m_self;
        m_displayLink = MainRunLoop::main().addDisplayLink([self] {
            std::shared_ptr<CTPlayerController*> alive = self.lock();
            if (alive && *alive)
                static_cast<CTVideoTextureController*>(*alive)->displayLinkCallback();
        });
    }
    // Pausing is only this flag: the link stays registered, and displayLinkCallback returns early
    // while the flag is set.
    m_displayLinkPaused = true;
}

void CTVideoTextureController::sendStatus(const char* code, const char* level)
{
    VideoTextureTarget* target = m_textureVideo3DObj;
    if (!target || !target->attachedNetStream())
        return;
    // The stream is asked for again inside the player instead of being carried over from the check
    // above, so one detached in between gets no status.
    enterPlayer(target->player(), [&] {
        if (::NetStream* stream = target->attachedNetStream())
            stream->notifyStatus(code, level);
    });
}

void CTVideoTextureController::firstReady(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    if (m_textureVideo3DObj)
        m_textureVideo3DObj->setVideoSize(width, height);
}

void CTVideoTextureController::startedPlaying()
{
    // Cleared before the report: a listener of the start that pauses the video sets this flag
    // again, and clearing it afterwards would undo that pause.
    m_displayLinkPaused = false;
    if (m_textureVideo3DObj && m_textureVideo3DObj->attachedNetStream()) {
        m_textureVideo3DObj->markTextureAccelerated();
        sendStatus("NetStream.Play.Start", "status");
    }
    m_isTexValid = true;
}

void CTVideoTextureController::displayLinkCallback()
{
    if (m_displayLinkPaused || !m_player || !m_player->hasItem())
        return;
    // 1. The picture of the next refresh.
    const double itemTime = m_player->itemTimeForHostTime(MainRunLoop::main().now());
    // 2. None new: the previous picture stays.
    if (!m_player->hasNewPixelBuffer(itemTime)) {
        // Unlike after a copy below, the link keeps running here, so the next refresh asks again.
        m_isTexValid = false;
        return;
    }
    // 3. Take it and wait for the texture to want the next.
    if (std::shared_ptr<const DeviceVideoPlayer::Picture> picture = m_player->copyPixelBuffer(itemTime))
        m_pixels = std::move(picture);
    m_isTexValid = true;
    if (m_textureVideo3DObj && m_textureVideo3DObj->attachedNetStream())
        m_textureVideo3DObj->markTextureReady();
    m_displayLinkPaused = true;
}

void CTVideoTextureController::resumeDisplayLink()
{
    if (m_displayLink)
        m_displayLinkPaused = false;
}

// The returned pointer lasts until the next copied picture replaces m_pixels or the controller is
// destroyed; a stop keeps the last picture.
const DeviceVideoPlayer::Picture* CTVideoTextureController::getPixelBufferRef()
{
    if (!m_pixels)
        m_isTexValid = false;
    return m_pixels.get();
}

void CTVideoTextureController::reachedEnd()
{
    // Set before playComplete, since a listener of the stop status may seek, and that lets the
    // link run again.
    m_displayLinkPaused = true;
    playComplete();
}

void CTVideoTextureController::playComplete()
{
    {
        // The end notification and the texture's close both come here.
        std::lock_guard hold(m_playCompleteLock);
        // The later of the two calls finds state 0 and leaves the tracks alone, but it still sends
        // the status below.
        if (m_playState == 1 || m_playState == 2) {
            setVideoTrackStatus(false);
            m_playState = 0;
        }
    }
    // Sent after the lock is released: a listener that gets back into playComplete would otherwise
    // lock a std::mutex its own thread already holds.
    sendStatus("NetStream.Play.Stop", "status");
}

void CTVideoTextureController::pause(bool paused)
{
    // State 0 takes neither pause nor resume, so a completed video starts again through seek, not
    // through pause(false).
    if (!m_player || (m_playState != 1 && m_playState != 2))
        return;
    CTPlayerController::pause(paused);
    m_displayLinkPaused = paused;
}

bool CTVideoTextureController::seek(double seconds)
{
    if (!m_player || !(currentDuration() > seconds)) {
        sendStatus("NetStream.Seek.InvalidTime", "error");
        return false;
    }
    // After a completed play the video plays again.
    if (m_playState == 0) {
        // Reverses playComplete: the tracks it disabled are enabled again, and state 1 lets the
        // check below start the player.
        setVideoTrackStatus(true);
        m_playState = 1;
    }
    m_player->seek(seconds);
    if (m_playState != 2) {
        m_player->play();
        m_displayLinkPaused = false;
    }
    sendStatus("NetStream.Seek.Notify", "status");
    return true;
}

void CTVideoTextureController::stop()
{
    // Read first, because the base stop() clears m_haveItem.
    const bool hadItem = m_player && m_haveItem;
    CTPlayerController::stop();
    if (hadItem && m_displayLink) {
        MainRunLoop::main().invalidate(m_displayLink);
        m_displayLink = 0;
        m_displayLinkPaused = true;
    }
}

void CTVideoTextureController::stopped()
{
    // No size is reported.
}

void CTVideoTextureController::urlError()
{
    sendStatus("NetStream.Play.Failed", "error");
    stop();
}
