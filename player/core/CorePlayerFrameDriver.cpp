// player/core/CorePlayerFrameDriver.cpp: one tick of the frame timer: the
// gate, the network step that decides whether a frame is due, the frame
// itself and the frame clock.
#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/ASyncManager.h"
#include "net/access/security/PolicyFileManager.h"
#include "net/access/url/FileReferenceManager.h"
#include "platform/ios/CTAppDescriptor.h"
#include "player/core/CorePlayer.h"
#include "player/core/FrameTime.h"
#include "player/core/GameInput.h"
#include "player/core/IntervalMgr.h"
#include "player/core/PlayerEntry.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/PlayerPacing.h"
#include "player/core/ShaderJobService.h"
#include "player/core/SoundMixPlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/input/MouseState.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerTelemetryPart.h"

#include <algorithm>
#include <cmath>

namespace {

// The shortest frame interval of the frame grid (60 frames per second).
constexpr double kShortestFrameInterval = 16.666666666666668;

// Runs queued older-generation actions when the network step ends, for
// content of QMV version 6 and later.
class PumpScope {
public:
    explicit PumpScope(CorePlayer* player)
        : m_player(player)
    {
    }
    ~PumpScope()
    {
        if (m_player->currentQMVVersion() > 5)
            m_player->doActions(0);
    }
    PumpScope(const PumpScope&) = delete;
    PumpScope& operator=(const PumpScope&) = delete;

private:
    CorePlayer* m_player;
};

} // namespace

void CorePlayer::doPlay(bool pacedByClock)
{
    CorePlayer* const self = this;
    enterPlayer(this, [&] {
        if (quitIfAborted())
            return;
        VHgc::TelemetrySession* telemetry = m_gc->telemetry();
        {
            // Where the telemetry stream reads the host's commands and
            // flushes.
            VHgc::TelemetrySpan tick(telemetry, ".tlm.doplay");
            m_telemetryPart->tickTelemetry();
        }
        // A tick that no other recorded work encloses.
        if (VHgc::isRecording(telemetry) && telemetry->nesting == 0)
            telemetry->emitMarker(".enter");
        // The tick's work, however it ends (the work may end the player).
        VHgc::TelemetrySpan work(telemetry, ".exit");
        ++m_playDepth;
        // A tick runs frames while the application may run, or while the
        // main view shows nothing that could be drawn.
        const bool mayRun = keepsRunningWhileInactive() || (m_apiLevel >= 32 && allowsBackgroundExecution())
            || !mainSurfaceBlocked();
        // The GPU compositor is made current before the tick's script
        // can touch GPU objects.
        if (DisplayList* main = mainDisplayList())
            if (IGPUCompositing* g = main->getGPUCompositing())
                g->makeCurrent();
        if (mayRun && enterFrameGate()) {
            const bool due = pumpNetwork(pacedByClock);
            if (due)
                doFrame();
            // The work may have destroyed the player.
            if (!isLivePlayer(self))
                return;
            if (!m_displayUpdatesOff)
                m_pacing->updateDisplay();
            if (due)
                adaptQuality();
        }
        if (isLivePlayer(self))
            --m_playDepth;
    });
}

bool CorePlayer::enterFrameGate()
{
    if (m_suspendCount > 0 || m_paused || m_holdCount > 0 || m_frameBlocked)
        return false;
    processMessageQueue(truncToMs(frameInterval() * 0.33));
    // A delivery may have ended the player.
    if (!isLivePlayer(this))
        return false;
    if (ASyncManager* manager = m_globals ? m_globals->asyncManager() : nullptr)
        manager->reapFinished(this);
    if (!m_movieReady)
        return false;
    if (m_legacyCallDepth != 0) {
        // Older-generation script is running further up the stack: only
        // the network is served.
        if (!m_paused)
            pumpNetwork(true);
        return false;
    }
    if (m_pendingResumeWork)
        runResumeWork();
    return true;
}

bool CorePlayer::pumpNetwork(bool pacedByClock)
{
    if (quitIfAborted())
        return false;
    if (m_networkServices->socketRecords() && !m_networkServices->socketRecords()->empty())
        m_networkServices->socketRecords()->expireDue(*this);
    if (m_networkServices->mediaSessions())
        m_networkServices->mediaSessions()->serviceAll(*this);
    // The streams take what their decoders left and show what is due.
    if (m_networkServices->mediaComponents())
        m_networkServices->mediaComponents()->service(*this);
    // The cameras' newest frames reach their Videos and scripts.
    if (m_networkServices->captureInstances())
        m_networkServices->captureInstances()->updateAll(*this);
    // The microphones' activity, samples and closing reach their scripts.
    if (m_networkServices->microphoneInstances())
        m_networkServices->microphoneInstances()->updateAll(*this);
    notifyEventListeners();
    if (m_globals && m_globals->isDebuggingPlayer()) {
        // A host command kept while the debugger held the player goes out
        // once it let go.
        if (m_deferredHostCommand.pending && !m_debugger->holdsPlayer()) {
            DeferredHostCommand deferred = std::move(m_deferredHostCommand);
            m_deferredHostCommand = {};
            hostCommand(deferred.command.c_str(),
                deferred.argument.empty() ? nullptr : deferred.argument.c_str(), deferred.flag);
        }
        if (m_debugger->isHalted())
            return false;
        // The host's commands; no frame runs while the host has not seen
        // the last one's end, nor while it holds the player.
        if (m_debugger->poll())
            return false;
        m_debugger->haltBetweenFrames();
    }
    // A click left this long is no first half of a double click any more.
    if (const int32_t now = clock(); m_mouse->lastClicked() && m_mouse->lastClickTime != 0
        && int64_t(now) - m_mouse->lastClickTime >= MouseState::kClickExpiryMs) {
        m_mouse->setLastClicked(nullptr);
        m_mouse->lastClickTime = 0;
    }
    // Messages between movies move while no debugger holds the player.
    if (m_networkServices->localConnections())
        m_networkServices->localConnections()->pump();
    m_tickStartTime = clock();
    m_framesDue = m_paused ? 0 : 1;
    PumpScope scope(this);
    if (m_shaderJobs)
        m_shaderJobs->poll();
    if (m_fileReferences)
        m_fileReferences->poll();
    for (DisplayListIterator lists(*m_displayLists); DisplayList* list = lists.next();)
        View::tick(*list);
    if (m_vmBinding)
        m_vmBinding->dispatchPendingStageNotices();
    // A synchronised stream sound decides by how far its timeline is
    // behind it.
    if (decideSoundSyncedFrame(*this, *m_soundSync, m_tickStartTime, m_framesDue))
        return m_framesDue > 0;
    if (pacedByClock && m_tickStartTime < roundToMs(m_nextFrameTime)) {
        if (m_intervals)
            m_intervals->serviceFastTimers();
        dispatchSoundCompletions();
        return false;
    }
    return true;
}

Saffron* CorePlayer::getSaffron()
{
    if (!m_globals)
        return nullptr;
    int version = m_rootMovieVersion;
    if (version == 0 && rootMovie())
        version = rootMovie()->getQMVVersion();
    return m_globals->getSaffron(version);
}

bool CorePlayer::doFrame()
{
    static const FrameStep kBefore[] = { FrameStep::FrameMetric, FrameStep::AdaptRenderRate,
        FrameStep::FrameClock, FrameStep::Caches, FrameStep::Statistics };
    static const FrameStep kAfter[] = { FrameStep::SharedObjects, FrameStep::StreamQueue,
        FrameStep::URLRequests, FrameStep::PolicyFiles, FrameStep::Buttons };
    for (FrameStep step : kBefore)
        runFrameStep(step);
    if (m_framesDue > 0) {
        if (!runDueFrames())
            return true;
    }
    for (FrameStep step : kAfter)
        runFrameStep(step);
    // The frame's remoting calls go out, one packet per connection.
    if (m_networkServices->mediaSessions())
        m_networkServices->mediaSessions()->sendRemotingBatches(*this);
    return true;
}

bool CorePlayer::runDueFrames()
{
    static const FrameStep kFrame[] = { FrameStep::Timelines, FrameStep::ClipEvents, FrameStep::GameInput,
        FrameStep::EnterFrame, FrameStep::FrameHook, FrameStep::Timers };
    static const FrameStep kFrameEnd[]
        = { FrameStep::SoundCompletions, FrameStep::Actions, FrameStep::LoadedMovies };
    while (m_framesDue > 0) {
        --m_framesDue;
        // Runaway legacy code stopped every call of the frame before; this
        // frame calls again.
        clearDepthExceeded();
        for (FrameStep step : kFrame)
            runFrameStep(step);
        if (m_shutDown)
            return false;
        for (FrameStep step : kFrameEnd)
            runFrameStep(step);
    }
    return true;
}

void CorePlayer::runFrameStep(FrameStep step)
{
    switch (step) {
    case FrameStep::FrameMetric:
        if (VHgc::TelemetrySession* telemetry = m_gc->telemetry();
            VHgc::isRecording(telemetry) && m_rootMovie)
            telemetry->emitValue(".qmv.frame", m_rootMovie->currentFrame());
        break;
    case FrameStep::AdaptRenderRate:
        m_pacing->adaptRenderRate();
        break;
    case FrameStep::FrameClock:
        m_lastFrameTime = m_tickStartTime;
        nextFrameTime();
        break;
    case FrameStep::Caches:
        // The glyph renderer ages its entries by the frame time, the bitmap
        // cache its decoded buffers by the frame count.
        if (m_globals)
            m_globals->ageGlyphRenderer(m_lastFrameTime);
        m_bitmapCache->nextFrame();
        break;
    case FrameStep::Statistics:
        if (m_framesDue >= 2)
            m_skipCount = int32_t(uint32_t(m_skipCount) + uint32_t(m_framesDue - 1));
        m_frameCount = int32_t(uint32_t(m_frameCount) + uint32_t(m_framesDue));
        break;
    case FrameStep::Timelines:
        // By slot, reading the length again each time: a frame may make
        // threads (appended, and run in this frame too) or end them (their
        // slots empty); the registry is not compacted during the walk.
        {
            // Timelines that ended since the last walk are no longer on
            // anyone's stack.
            reapRetiredTimelines();
            // Registered however the walk is left (an abort unwinds through it).
            PlayerThreadRegistry::ThreadWalk walk(this);
            VHgc::TelemetrySpan span(m_gc->telemetry(), ".qmvtags");
            std::vector<ScriptThread*>& threads = m_threadRegistry->m_threads;
            std::vector<uint8_t>& idle = m_threadRegistry->m_threadIdle;
            for (size_t slot = 1; slot < threads.size(); ++slot) {
                // An idle thread's advance would do nothing: it is not read.
                if (idle[slot])
                    continue;
                if (ScriptThread* thread = threads[slot]) {
                    // A live stream sound holds its timeline until the
                    // sound has reached the timeline's frame.
                    if (thread == m_soundSync->thread || thread->streamSoundAllowsAdvance())
                        thread->advanceFrame();
                    // The advance may have ended the thread or moved it
                    // out of its slot (an image's ended timeline).
                    if (threads[slot] == thread)
                        idle[slot] = thread->idleInWalk() ? 1 : 0;
                }
            }
            break;
        }
    case FrameStep::ClipEvents:
        if (m_clipEventsChanged) {
            m_clipEventsChanged = false;
            for (size_t slot = 1; slot < m_threadRegistry->m_threads.size(); ++slot)
                if (ScriptThread* thread = m_threadRegistry->m_threads[slot])
                    if (LegacyScriptObject* object = clipScriptObject(thread))
                        object->updateClipEventBits();
        }
        break;
    case FrameStep::GameInput:
        if (m_gameInput)
            m_gameInput->update();
        break;
    case FrameStep::EnterFrame:
        if (m_vmBinding)
            m_vmBinding->dispatchEnterFrame();
        break;
    case FrameStep::FrameHook:
        perFrameHook();
        break;
    case FrameStep::Timers:
        if (m_intervals)
            m_intervals->serviceTimers();
        break;
    case FrameStep::SoundCompletions:
        runSoundFrameWork(*this);
        dispatchSoundCompletions();
        break;
    case FrameStep::Actions:
        actionList(kNormalQueue)->prependList(actionList(kLateQueue));
        doActions(0);
        // Clips parked for their unload handlers go once those ran.
        finishPendingUnloads();
        if (m_vmBinding)
            m_vmBinding->executeQueuedActions();
        break;
    case FrameStep::StreamQueue: {
        VHgc::TelemetrySpan span(m_gc->telemetry(), ".network.processurls");
        dispatchURLStreams(false);
        break;
    }
    case FrameStep::URLRequests:
        m_movieFactories->m_closedSoundLoads.clear();
        doURLRequests(false);
        break;
    case FrameStep::LoadedMovies:
        m_movieFactories->notifyLoadedMovies();
        break;
    case FrameStep::SharedObjects:
        if (m_sharedObjects) {
            auto service = [this] { m_sharedObjects->service(2); };
            if (m_vmBinding)
                m_vmBinding->runReportingErrors(service, true);
            else
                service();
        }
        break;
    case FrameStep::PolicyFiles:
        // The policy files start their loads and put parsed socket files
        // into use. Variables script changed reach their text fields.
        if (PolicyFileManager* files = m_policyFilesPart->policyFileManagerIfAny())
            files->poll();
        updateTextFieldVariables();
        break;
    case FrameStep::Buttons:
        // Buttons and roll targets follow content that moves under a still
        // pointer, on the list that last had it. Where scripts run, a
        // pointer that is up counts only where the platform shows a cursor
        // (what Mouse.supportsCursor answers); a pressed one always.
        if (DisplayList* list = m_mouse->mouseDisplayList; list && !m_closing && pointerPresent())
            for (DisplayListIterator it(*m_displayLists); DisplayList* each = it.next();)
                if (each == list) {
                    VHgc::TelemetrySpan span(m_gc->telemetry(), ".player.buttons");
                    list->view().updatePointer();
                    // A field selecting under a held pointer scrolls
                    // toward it.
                    if (m_mouse->buttonDown)
                        list->autoScrollTextFocus();
                    break;
                }
        break;
    }
}

bool CorePlayer::pointerPresent()
{
    const int32_t state = m_mouse->mouseButtonState;
    const bool scripts = m_vmBinding && m_vmBinding->vmCore();
    return !scripts || hasMouseCursor() ? state >= 0 : state == 1;
}

void CorePlayer::nextFrameTime()
{
    const double interval = std::max(frameInterval(), kShortestFrameInterval);
    m_frameClock += interval * m_framesDue;
    const double now = m_tickStartTime;
    if (m_frameClock + 2 * interval < now || m_frameClock - 2 * interval > now) {
        // Keep the grid's phase, one position at most an interval past now.
        double offset = std::fmod(m_frameClock - now, interval);
        if (offset < 0)
            offset += interval;
        m_frameClock = now + offset;
    }
    m_nextFrameTime = m_frameClock;
}

void CorePlayer::startMovieClock()
{
    if (m_movieClockStarted || !isReadyToStart())
        return;
    m_movieClockStarted = true;
    m_tickStartTime = clock();
    m_frameClock = m_nextFrameTime = m_tickStartTime;
    m_pacing->m_lastDrawTime = clock();
    m_lastFrameTime = roundToMs(m_frameClock);
    m_pacing->m_nextAdaptCheck = int32_t(uint32_t(m_lastFrameTime) + 500u);
    m_pacing->m_renderDivider = 8;
    m_pacing->m_minDrawInterval = 0;
    m_framesDue = 1;
    nextFrameTime();
    m_framesDue = 0;
    reportStartMetrics();
}

void CorePlayer::reportStartMetrics()
{
    VHgc::TelemetrySession* telemetry = m_gc->telemetry();
    if (!VHgc::isRecording(telemetry) || !m_rootMovie)
        return;
    telemetry->emitMarker(".qmv.start");
    telemetry->emitText(".qmv.name", movieFileName().c_str());
    telemetry->emitValue(".qmv.rate", std::lrint(frameInterval() * 1000));
    telemetry->emitValue(".qmv.vm", m_rootMovie->isTX3() ? 3 : 2);
    telemetry->emitValue(".qmv.width", m_rootMovie->stageWidth());
    telemetry->emitValue(".qmv.height", m_rootMovie->stageHeight());
    telemetry->emitValue(".qmv.playerversion", currentQMVVersion());
    if (m_primordialPlayer == this) {
        const CTAppDescriptor* descriptor = applicationDescriptor();
        const CTAppDescriptor::Element* root = descriptor ? descriptor->root() : nullptr;
        const CTAppDescriptor::Element* name = root ? root->child("name") : nullptr;
        telemetry->emitText(".qmv.displayname", name ? name->text.c_str() : "");
    }
}

bool CorePlayer::isReadyToStart()
{
    if (!m_movieReady)
        return false;
    int32_t interval = roundToMs(frameInterval() * 200);
    if (interval < 1)
        interval = 100;
    return startTimer(interval);
}
