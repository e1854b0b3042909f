// platform/ios/player/CTPlayerShell.cpp: the player as the device's shell
// meets it: the display timer's tick, the main-thread message service, the
// stage view's input entries, the host's parameters, notifications, the
// shared GL context and shutdown.
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundMix.h"
#include "platform/ios/PlatformView.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTPlayerTimerGlue.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "render/gpu/device/CTPlayerConfiguration.h"

#include <sys/resource.h>

#include <atomic>
#include <cmath>

namespace {

// Takes the device's events into the player: display ticks, input, movie loading, notification
// styles and shutdown. Input and loading run inside enterPlayer, and a tick enters it through the
// timer glue. A request for queue service goes one of two ways, by a process-wide notifier while
// the movie plays and by a posted main-thread pass otherwise. The shared GL context and its small
// framebuffer are created and destroyed as a pair. Shutdown kills the timers before it ends the
// player.
std::atomic<CTPlayer::MainThreadPoster> g_mainThreadPoster { nullptr };
std::atomic<CTPlayer::PlayingASyncNotifier> g_playingNotifier { nullptr };

constexpr int32_t kSharedTargetSize = 200;

} // namespace

void CTPlayer::doPlayFromDisplayLink()
{
    // While the player is not playing the whole tick is skipped, so the socket and sound steps
    // that the glue runs after the frame wait too.
    if (isPlaying())
        m_timerGlue->doPlay();
}

void CTPlayer::notifyStageViewOnce()
{
    if (m_stageViewNotified || !m_stageView)
        return;
    // Set before the call, so that a tick arriving from within didLoad does not notify the view
    // again.
    m_stageViewNotified = true;
    m_stageView->didLoad();
}

void CTPlayer::setStageViewContentSize(double width, double height)
{
    if (m_stageView)
        m_stageView->setContentSize(width, height);
}

void CTPlayer::updateStageViewContentSize()
{
    // Without a root movie the view keeps the content size it has.
    if (ScriptPlayer* root = rootMovie()) {
        const SRECT& stage = root->frameRect();
        // Twips to whole pixels, the fraction cut off: a stage from 0 to 11010 twips is 550.5
        // pixels wide and gives 550.
        setStageViewContentSize(
            std::trunc((stage.xmax - stage.xmin) / 20.0), std::trunc((stage.ymax - stage.ymin) / 20.0));
    }
}

bool CTPlayer::loadMovieWithURL(const char* url)
{
    return enterPlayer(this, [&] {
        // The new root starts its clock as a first root does: the reset
        // its headers bring stops the old one's but leaves the player
        // ready, which would keep the new one from ever starting.
        setMovieReady(false);
        // The stream's provider reads it in as the frames go by.
        startOwnURLStream(loadMovie(url, true), false);
        updateStageViewContentSize();
        // Starting stops the running timer first, so loading one movie after another leaves a
        // single network timer.
        m_timerGlue->startNetworkTimer();
    });
}

void CTPlayer::unloadMovie()
{
    m_timerGlue->stopPlayTimer();
    m_timerGlue->stopNetworkTimer();
    processSoundMix().stopPlayer(this);
}

void CTPlayer::setMainThreadPoster(MainThreadPoster poster)
{
    g_mainThreadPoster = poster;
}

void CTPlayer::setPlayingASyncNotifier(PlayingASyncNotifier notifier)
{
    g_playingNotifier = notifier;
}

CTPlayer::MainThreadPoster CTPlayer::mainThreadPoster()
{
    return g_mainThreadPoster;
}

void CTPlayer::requestASyncService()
{
    // While the movie plays, its frames pass the queue, and the delegate's
    // pump between them.
    if (isPlaying()) {
        if (PlayingASyncNotifier notify = g_playingNotifier)
            notify();
        return;
    }
    // Outside play no frame will pass the queue, so the main thread is asked for a pass of its
    // own; without a poster the request is dropped.
    MainThreadPoster post = g_mainThreadPoster;
    if (!post)
        return;
    // The player may be gone by the time the main thread runs the pass.
    CorePlayer* player = this;
    post([player] {
        if (!CorePlayer::isLivePlayer(player))
            return;
        enterPlayer(player, [player] { player->processMessageQueueOutsidePlay(kASyncServiceBudgetMs); });
    });
}

// --- Input entries -------------------------------------------------------------------

void CTPlayer::mouseEntry(int32_t kind, double x, double y)
{
    enterPlayer(this, [&] {
        // With the mapping off, a finger makes no mouse events of any kind.
        if (!touch().mapTouchToMouse)
            return;
        View& view = mainDisplayList()->view();
        // The casts cut toward zero: 10.9 becomes 10, and -0.5 becomes 0.
        const auto px = int32_t(x);
        const auto py = int32_t(y);
        switch (kind) {
        case 0:
            // The finger lands: the pointer is there, pressed, then down.
            view.onMouseMove(px, py, true, false);
            view.onMouseDown(px, py, 1);
            break;
        case 1:
            view.onMouseUp(px, py, 1);
            break;
        case 2:
            view.onMouseMove(px, py, false, false);
            break;
        default:
            break;
        }
    });
}

void CTPlayer::touchEntry(const TouchEventData& record)
{
    // Touch and gesture input exclude each other: this entry and gestureEntry each drop what
    // arrives outside their own input mode.
    if (getInputMode() != TouchState::kTouchPoint)
        return;
    enterPlayer(this, [&] { mainDisplayList()->view().onTouch(record); });
}

void CTPlayer::gestureEntry(GestureEventData& record)
{
    if (getInputMode() != TouchState::kGesture)
        return;
    // Written into the caller's record, which is why it is not const: false for kBegin and kAll,
    // true for every other phase. It has to be set before the view sees the record.
    record.continuing = !(record.phase == GestureEventData::kBegin || record.phase == GestureEventData::kAll);
    enterPlayer(this, [&] { mainDisplayList()->view().onGesture(record); });
}

void CTPlayer::doubleClickEntry(double x, double y)
{
    enterPlayer(this, [&] { mainDisplayList()->view().onDoubleClick(int32_t(x), int32_t(y), 2); });
}

// --- Host parameters and notifications ----------------------------------------------

void CTPlayer::setHostParameters(const char* text)
{
    m_hostParameters = std::make_unique<std::string>(text ? text : "");
}

int32_t CTPlayer::notificationTypeMask(const std::vector<std::string>* styles)
{
    // No list and an empty list both ask for all three types: 4 + 2 + 1 = 7.
    if (!styles || styles->empty())
        return 7;
    // Each style adds its own bit: "alert" with "badge" gives 4 + 1 = 5. One unknown name makes
    // the whole list invalid, and -1 is returned whatever was added before it.
    int32_t mask = 0;
    for (const std::string& style : *styles) {
        if (style == "alert")
            mask += 4;
        else if (style == "sound")
            mask += 2;
        else if (style == "badge")
            mask += 1;
        else
            return -1;
    }
    return mask;
}

void CTPlayer::subscribeRemoteNotifications(const std::vector<std::string>* styles)
{
    const int32_t mask = notificationTypeMask(styles);
    // An invalid list leaves the earlier registration as it was.
    if (mask >= 0)
        m_registeredNotificationMask = mask;
}

// --- The shared GL context ----------------------------------------------------------

bool CTPlayer::createSharedGLContext()
{
    return createSharedGLContext(CTPlayerConfiguration::renderingEngineType());
}

bool CTPlayer::createSharedGLContext(int32_t engine)
{
    // Contexts of one sharegroup see the same textures and buffers, so the new context is made in
    // the main one's group when there is a main context.
    EAGLSharegroup* group = m_mainContext ? m_mainContext->sharegroup() : nullptr;
    std::unique_ptr<EAGLContext> context;
    if (engine == CTPlayerConfiguration::kEngineGPU) {
        context = EAGLContext::create(EAGLContext::kAPI2, group);
    } else if (engine == CTPlayerConfiguration::kEngineDirect) {
        // The newer API is tried first; if it gives no context, the older one is used with the
        // same group.
        context = EAGLContext::create(EAGLContext::kAPI3, group);
        if (!context)
            context = EAGLContext::create(EAGLContext::kAPI2, group);
    }
    // An engine that is neither of the two also ends here. No member has been touched yet, so a
    // failure leaves the earlier state in place.
    if (!context)
        return false;
    m_sharedContext = std::move(context);
    // Has to come before the GL calls below, which act on the thread's current context.
    EAGLContext::setCurrentContext(m_sharedContext.get());
    // A small target of its own, so that the thread's GL calls have one.
    const GLEntryPoints& g = gl();
    g.glGenFramebuffers(1, &m_sharedFramebuffer);
    g.glBindFramebuffer(GL_FRAMEBUFFER, m_sharedFramebuffer);
    g.glGenRenderbuffers(1, &m_sharedColorRenderbuffer);
    g.glBindRenderbuffer(GL_RENDERBUFFER, m_sharedColorRenderbuffer);
    g.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSharedTargetSize, kSharedTargetSize);
    GLint width = 0;
    GLint height = 0;
    // The size is read back rather than assumed, so that the depth storage is made as large as the
    // color storage really is.
    g.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    g.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    g.glFramebufferRenderbuffer(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_sharedColorRenderbuffer);
    g.glGenRenderbuffers(1, &m_sharedDepthRenderbuffer);
    g.glBindRenderbuffer(GL_RENDERBUFFER, m_sharedDepthRenderbuffer);
    g.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24_OES, width, height);
    g.glFramebufferRenderbuffer(
        GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_sharedDepthRenderbuffer);
    return true;
}

void CTPlayer::destroySharedGLContext()
{
    // Without a context there are no names to delete, so a repeated call does nothing.
    if (!m_sharedContext)
        return;
    const GLEntryPoints& g = gl();
    // The names are deleted while the context still exists, and set to 0 so that none outlives its
    // object.
    for (uint32_t* name : { &m_sharedColorRenderbuffer, &m_sharedDepthRenderbuffer }) {
        g.glDeleteRenderbuffers(1, name);
        *name = 0;
    }
    g.glDeleteFramebuffers(1, &m_sharedFramebuffer);
    m_sharedFramebuffer = 0;
    // No context is left current before this one is released; otherwise the thread could go on
    // with a context that is gone.
    EAGLContext::setCurrentContext(nullptr);
    m_sharedContext.reset();
}

// --- The end --------------------------------------------------------------------------

void CTPlayer::shutdown()
{
    // Killing is final, so a tick that still arrives during the steps below returns at once in the
    // glue.
    m_timerGlue->killTimers();
    // Not a recursion: shutDown, with a capital D, is another method.
    shutDown();
    enterPlayer(this, [&] {
        m_timerGlue->stopNetworkTimer();
        m_hostParameters.reset();
        m_fontCache.clear();
        cleanup();
    });
}

uintptr_t CTPlayer::getStackLimit()
{
    constexpr uintptr_t kFallback = 512 * 1024;
    // The address of a local marks where the stack is now; volatile keeps the variable from being
    // treated as a plain constant.
    volatile char here = 0;
    const auto top = reinterpret_cast<uintptr_t>(&here);
    rlimit limit {};
    uintptr_t size = kFallback;
    // A failed query or an unlimited stack keeps the 512 KB fallback.
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        size = uintptr_t(limit.rlim_cur);
    // The stack grows down, so the limit lies below: top 0x8000000 with size 0x100000 gives
    // 0x7f00000. A size not below top gives 0, where the subtraction could wrap round.
    return top > size ? top - size : 0;
}
