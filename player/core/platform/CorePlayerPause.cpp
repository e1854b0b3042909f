// player/core/platform/CorePlayerPause.cpp: the frame timer, pause and
// resume, throttling, the activity counters and flags, and the numbered
// platform events with their listeners.
//
// Throttle events reach script code through the VM binding; a player
// without one skips them and does the rest. The activity counters are
// changed under the state lock, since sound and stream threads change them.
#include "media/sound/SilentSoundMix.h"
#include "player/core/ApplicationHooks.h"
#include "player/core/CorePlayer.h"
#include "player/core/FrameTime.h"
#include "player/core/PlayerEntry.h"
#include "player/core/PlayerEventListener.h"
#include "player/core/PlayerPacing.h"
#include "player/core/PlayerVideoList.h"
#include "player/core/VMBinding.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerCapabilities.h"
#include "player/core/platform/PlayerRegistry.h"
#include "player/core/platform/ThreadList.h"
#include "player/core/platform/TraceOutput.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "runtime/gc/GC.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32_t kThrottledInterval = 250;
constexpr int32_t kTimerTolerance = 400;
constexpr double kThrottledRate = 4;
// Mixed into the second copy of the listener list's length.
constexpr uint32_t kListenerLengthCookie = 0x3c5a96e7u;

} // namespace

void CorePlayer::sendThrottleEvent(const char* state, double rate)
{
    if (m_vmBinding)
        m_vmBinding->dispatchThrottleEvent(state, rate);
}

bool CorePlayer::startTimer(int32_t intervalMs)
{
    if (intervalMs < 2)
        intervalMs = 1;
    m_timerInterval = intervalMs;
    m_pacing->m_lastDrawTime = 0;
    m_frameClock = 0;
    m_nextFrameTime = 0;
    bool running = m_timerCount > 0;
    if (!running && startPlatformTimer(intervalMs, kTimerTolerance)) {
        ++m_timerCount;
        running = true;
    }
    m_frameClock = m_nextFrameTime = clock();
    return running;
}

void CorePlayer::stopTimer()
{
    if (m_timerCount > 0) {
        stopPlatformTimer();
        --m_timerCount;
    }
}

void CorePlayer::runResumeWork()
{
    resumeAfterPause();
    m_pendingResumeWork = false;
    if (m_globals)
        m_globals->releaseMemoryIfCritical();
}

void CorePlayer::resumeAfterPause()
{
    // What the screen showed before the pause may be gone: everything is
    // drawn again, now, and the decoded bitmaps the pause left cold are
    // given back (they decode again when drawn).
    m_bitmapCache->purgeOlderThan(BitmapCache::kPurgeAll);
    DisplayList* main = mainDisplayList();
    main->invalidateAll();
    if (SObject* top = main->top())
        top->invalidate();
    main->redraw(true);
}

void CorePlayer::setActive(bool active)
{
    enterPlayer(this, [&] {
        if (m_vmBinding)
            m_vmBinding->dispatchActivate(active);
        m_active = active;
        if (active)
            return;
        // The focus comes back where it was when the application returns.
        for (DisplayListIterator lists(*m_displayLists); DisplayList* list = lists.next();)
            clearFocusToRestore(list);
    });
}

void CorePlayer::setWindowActive(DisplayList* window, bool active)
{
    enterPlayer(this, [&] {
        if (active)
            m_activeWindow = window;
        const ApplicationHooks* hooks = applicationHooks();
        if (hooks && hooks->windowActivated)
            hooks->windowActivated(this, window, active);
        if (m_vmBinding)
            m_vmBinding->dispatchActivate(active);
        m_active = active;
        if (active)
            return;
        // Older content kept its focus while its window was in the back.
        if (window && currentQMVVersion() >= 11)
            clearFocusToRestore(window);
        if (m_activeWindow == window)
            m_activeWindow = nullptr;
    });
}

void CorePlayer::clearFocusToRestore(DisplayList* list)
{
    list->saveTabFocus();
    list->focusNode(nullptr, DisplayList::kProgrammaticAlt, false, nullptr);
}

bool CorePlayer::displayModeMatches(const std::string& mode) const
{
    const std::string declared = declaredDisplayMode();
    return declared.empty() || mode == declared;
}

std::string CorePlayer::declaredDisplayMode() const
{
    const ApplicationHooks* hooks = applicationHooks();
    return hooks && hooks->declaredDisplayMode ? hooks->declaredDisplayMode(const_cast<CorePlayer*>(this))
                                               : std::string();
}

bool CorePlayer::requestExit()
{
    return m_vmBinding && m_vmBinding->requestExit();
}

void CorePlayer::pause()
{
    sendThrottleEvent("pause", 0);
    if (m_pendingResumeWork)
        runResumeWork();
    stopTimer();
    if (m_globals)
        traceOutput(*m_globals, nullptr, "Player paused [%s]\r\n", movieFileName().c_str());
    m_safeThreads->suspendAll();
    m_paused = true;
    // A device that plays only this player's channels stops with it.
    processSoundMix().pausePlayer(this);
}

void CorePlayer::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    isReadyToStart();
    if (m_globals)
        traceOutput(*m_globals, nullptr, "Player resumed [%s]\r\n", movieFileName().c_str());
    sendThrottleEvent("resume", frameRate());
    m_safeThreads->resumeAll();
    processSoundMix().resumePlayer(this);
}

void CorePlayer::throttle()
{
    if (m_throttled)
        return;
    sendThrottleEvent("throttle", kThrottledRate);
    m_throttled = true;
    stopPlatformTimer();
    startPlatformTimer(kThrottledInterval, kTimerTolerance);
}

void CorePlayer::unthrottle()
{
    if (!m_throttled)
        return;
    m_throttled = false;
    stopPlatformTimer();
    startPlatformTimer(m_timerInterval, kTimerTolerance);
    sendThrottleEvent("resume", frameRate());
}

void CorePlayer::setIdleAudioThrottle(bool on)
{
    if (!(frameInterval() < kThrottledInterval))
        return;
    if (on) {
        if (m_idleAudioThrottled || m_streamActivity > 0 || m_soundActivity > 0)
            return;
        sendThrottleEvent("throttle", kThrottledRate);
        stopTimer();
        m_idleAudioThrottled = true;
        startTimer(kThrottledInterval);
        return;
    }
    if (!m_idleAudioThrottled)
        return;
    stopTimer();
    m_idleAudioThrottled = false;
    startTimer(m_timerInterval);
    sendThrottleEvent("resume", frameRate());
}

void CorePlayer::adjustActivityCounter(bool increment, int32_t& counter, int level)
{
    CriticalSectionLocker hold(m_stateLock.get());
    if (increment) {
        ++counter;
        if (m_idleAudioThrottled)
            setIdleAudioThrottle(false);
    } else if (counter > 0) {
        --counter;
    }
    // The level the platform hears is the registry's; the counter's own
    // level only names which counter moved.
    (void)level;
    // A video that ends with the player's last nodes hears no registry:
    // it went before them.
    if (m_globals && m_globals->registry())
        m_globals->registry()->reportPlayerActivity();
}

void CorePlayer::setStreamActive(bool active)
{
    adjustActivityCounter(active, m_streamActivity, 1);
    bool changed = false;
    if (m_streamActivity > 0 && frameInterval() >= 21) {
        changed = m_forcedFrameInterval != 20;
        m_forcedFrameInterval = 20;
    } else if (m_streamActivity == 0 && m_forcedFrameInterval != 0) {
        m_forcedFrameInterval = 0;
        changed = true;
    }
    if (changed) {
        stopTimer();
        isReadyToStart();
    }
}

void CorePlayer::setSoundActive(bool active)
{
    if (active) {
        if (m_throttled)
            unthrottle();
    } else if (m_soundActivity <= 1 && isInactive() && !m_throttled) {
        throttle();
    }
    adjustActivityCounter(active, m_soundActivity, 2);
}

void CorePlayer::setActivityFlag(uint32_t bit, bool flag)
{
    if (flag)
        m_activityFlags |= bit;
    else
        m_activityFlags &= ~bit;
}

void CorePlayer::handlePlayerEvent(int number, const int32_t* data)
{
    switch (number) {
    case 3:
        m_inBackground = true;
        if (isOffscreen())
            throttle();
        return;
    case 4:
        m_inBackground = false;
        return;
    case 9:
        if (data)
            m_capabilities->updateScreenResolution(data[0], data[1]);
        return;
    case 13:
        if (!data) {
            if (m_paused) {
                if (m_globals)
                    traceOutput(*m_globals, nullptr,
                        "Player kEventPlayerResume event [%s] non selective \r\n", movieFileName().c_str());
                resumePlaybackOfAllStreams();
                resume();
            }
            if (m_globals)
                m_globals->registry()->reportPlayerActivity();
            return;
        }
        forwardPlayerEvent(number);
        return;
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
        forwardPlayerEvent(number);
        return;
    default:
        return;
    }
}

void CorePlayer::forwardPlayerEvent(int number)
{
    static const int kHandlerEvents[8] = { 5, 6, 7, 8, 10, 11, 12, 13 };
    const int* found = std::find(std::begin(kHandlerEvents), std::end(kHandlerEvents), number);
    if (found == std::end(kHandlerEvents))
        return;
    const int handler = int(found - std::begin(kHandlerEvents));
    verifyListenerLength();
    // By index: a handler may add or remove listeners.
    for (size_t i = 0; i < m_eventListeners.size(); ++i)
        m_eventListeners[i]->handleEvent(handler, this);
}

void CorePlayer::verifyListenerLength() const
{
    if ((uint32_t(m_eventListeners.size()) ^ kListenerLengthCookie) != m_listenerLengthCheck)
        abort();
}

void CorePlayer::storeListenerLength()
{
    m_listenerLengthCheck = uint32_t(m_eventListeners.size()) ^ kListenerLengthCookie;
}

void CorePlayer::addEventListener(EventListener* listener)
{
    verifyListenerLength();
    m_eventListeners.push_back(listener);
    storeListenerLength();
}

void CorePlayer::removeEventListener(EventListener* listener)
{
    verifyListenerLength();
    auto found = std::find(m_eventListeners.begin(), m_eventListeners.end(), listener);
    if (found != m_eventListeners.end())
        m_eventListeners.erase(found);
    storeListenerLength();
}

void CorePlayer::notifyEventListeners()
{
    verifyListenerLength();
    for (size_t i = 0; i < m_eventListeners.size(); ++i)
        m_eventListeners[i]->tick(this);
}

void CorePlayer::onMemoryStatus(int status)
{
    if (m_cleanedUp || !m_gc)
        return;
    if (status == 0) {
        // The bitmap cache is purged by its owner unless a collection runs.
        if (m_movieClockStarted && !m_paused)
            m_pendingResumeWork = true;
    } else if (status == 3) {
        if (m_globals)
            m_globals->markOutOfMemory();
        setAbortFlag(true);
        requestOutOfMemoryAbort();
    }
}

namespace {

// The players' video lists, kept beside the players rather than in them:
// a player without video has no entry.
std::unordered_map<const CorePlayer*, std::vector<PlayerVideo*>>& videoLists()
{
    static std::unordered_map<const CorePlayer*, std::vector<PlayerVideo*>> all;
    return all;
}

} // namespace

void addPlayerVideo(CorePlayer* player, PlayerVideo* video)
{
    if (!player || !video)
        return;
    std::vector<PlayerVideo*>& list = videoLists()[player];
    if (std::find(list.begin(), list.end(), video) == list.end())
        list.push_back(video);
}

void removePlayerVideo(CorePlayer* player, PlayerVideo* video)
{
    auto found = videoLists().find(player);
    if (found == videoLists().end())
        return;
    std::erase(found->second, video);
    if (found->second.empty())
        videoLists().erase(found);
}

int32_t playerVideoCount(const CorePlayer* player)
{
    auto found = videoLists().find(player);
    return found == videoLists().end() ? 0 : int32_t(found->second.size());
}

void setVideosRunning(CorePlayer* player, bool running)
{
    if (player)
        player->pauseOrResumeAllStreams(running ? 1 : 0);
}

void tellPlayerVideos(CorePlayer* player, bool running)
{
    auto found = videoLists().find(player);
    if (found == videoLists().end())
        return;
    // A copy: a video may leave the list while it is told; one that has
    // left is not told.
    const std::vector<PlayerVideo*> videos = found->second;
    for (PlayerVideo* video : videos) {
        found = videoLists().find(player);
        if (found == videoLists().end())
            return;
        if (std::find(found->second.begin(), found->second.end(), video) != found->second.end())
            video->setRunning(running);
    }
}
