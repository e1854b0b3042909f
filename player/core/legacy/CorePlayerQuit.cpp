// player/core/legacy/CorePlayerQuit.cpp: leaving the player when script
// asked to quit, and the reset that clears every level.
//
// The reset's steps run in a fixed order and each is skipped when what it
// works on does not exist (no view, no VM binding, no shared objects).
#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/ASyncManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/PlayerPacing.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/LogFiles.h"
#include "player/core/platform/PlayerSettings.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/SObject.h"
#include "player/input/MouseState.h"
#include "player/input/TouchInput.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/OOMListener.h"
#include "tools/debug/PlayerDebugger.h"

namespace {

// Indexes of the clip properties the reset puts back.
constexpr int kXScale = 2;
constexpr int kYScale = 3;
constexpr int kRotation = 10;

bool heapIsAborting()
{
    VHgc::GCHeap* heap = VHgc::GCHeap::instance();
    return heap && heap->status() == VHgc::MemoryStatus::Abort;
}

} // namespace

int CorePlayer::sendHostCommand(const char* command, const char* argument, bool flag)
{
    if (!m_debugger->holdsPlayer())
        return hostCommand(command, argument, flag);
    m_deferredHostCommand = { true, flag, command ? command : "", argument ? argument : "" };
    return 1;
}

bool CorePlayer::quitIfAborted()
{
    if (m_servicingTimers)
        return false;
    if (m_vmBinding && m_vmBinding->reportingUncaughtError())
        return m_abort;
    if (!m_abort)
        return false;
    if (m_quitSent)
        return true;
    m_quitSent = true;
    sendHostCommand("VSCommand:quit", nullptr, false);
    resetPlayer(true);
    return true;
}

void CorePlayer::stopMovieClock()
{
    if (m_movieClockStarted) {
        if (m_pendingResumeWork)
            runResumeWork();
        stopTimer();
        m_movieClockStarted = false;
        if (logCategoryMask() & 1u)
            reportRunStatistics(1);
        m_threadRegistry->stopStreamSounds();
        stopSounds();
    }
    m_pacing->clearRunStatistics();
}

void CorePlayer::resetPlayer(bool quit)
{
    const bool wasResetting = m_resetting;
    m_resetting = true;
    const bool live = !m_closing && !m_abort;
    // 1. The call jitter is read again; a GPU-composited main list paints
    // its whole area at its next frame.
    m_jitterRead = false;
    m_eventJitter = 0;
    if (DisplayList* main = mainDisplayList(); main && main->getGPUCompositing())
        main->invalidateAll();
    // 2. The pointer forgets what it pressed, clicked, rolled over or
    // dragged, and every view lets go of the mouse; so do the fingers.
    m_mouse->reset();
    m_touch->reset();
    {
        DisplayListIterator lists(*m_displayLists);
        while (DisplayList* list = lists.next())
            list->view().resetInput();
    }
    // 3. Stop scripts held by the debugger and tell it; drop the queued actions.
    if (m_debugger->holdsPlayer()) {
        setDepthExceeded();
        notifyDebugger();
    }
    clearActionLists();
    // 4. Remove every interval.
    if (m_intervals)
        m_intervals->removeAll();
    // 5. Not while the heap aborts: shared objects write no file then.
    if (m_sharedObjects) {
        if (!heapIsAborting()) {
            auto flush = [this] { m_sharedObjects->flushAll(); };
            if (m_vmBinding)
                m_vmBinding->runReportingErrors(flush, live);
            else
                flush();
        }
        if (m_primordialPlayer == this)
            m_sharedObjects->destroyAll();
    }
    // 6. Release the settings' root.
    m_settings->releaseRoot();
    // 7. Stop the clock and sounds, close the URL streams and the
    // player's platform sockets.
    stopMovieClock();
    stopSounds();
    dispatchURLStreams(true);
    if (ASyncManager* objects = networkObjects())
        objects->closeSocketsOf(this);
    // The media-server connections close with them.
    if (m_networkServices->mediaSessions())
        m_networkServices->mediaSessions()->closeAll(*this);
    // The cameras and microphones let their devices go.
    if (m_networkServices->captureInstances())
        m_networkServices->captureInstances()->clear(*this);
    if (m_networkServices->microphoneInstances())
        m_networkServices->microphoneInstances()->clear(*this);
    // 8. Put the root's rotation and scale back.
    if (live && m_rootMovie && m_rootMovie->rootObject()) {
        SObject* root = m_rootMovie->rootObject();
        setNumericProperty(root, kRotation, 0);
        setNumericProperty(root, kXScale, 100);
        setNumericProperty(root, kYScale, 100);
    }
    // 11. The focus and zoom state go; every level but level 0 unloads,
    // and level 0 leaves the main display list until step 13.
    {
        DisplayListIterator lists(*m_displayLists);
        while (DisplayList* list = lists.next()) {
            // The nodes' GPU objects are released with the GL context
            // current, unless the heap aborts (nothing is released then).
            if (IGPUCompositing* g = heapIsAborting() ? nullptr : list->getGPUCompositing())
                g->makeCurrent();
            list->reset();
        }
    }
    releaseMovies();
    if (m_rootMovie) {
        if (SObject* root = m_rootMovie->rootObject(); root && root->parent() == m_displayTop)
            m_displayTop->removeChild(root);
    }
    // 12. Resize the view with a redraw and set the version string again.
    if (live) {
        View::resize(*mainDisplayList(), View::kScheduleRedraw);
        setVersionString(m_rootMovie.get());
    }
    // 13. On quit release the global object; put level 0 back on the display list.
    if (quit && m_globalObject) {
        LegacyScriptObject* global = m_globalObject;
        m_globalObject = nullptr;
        releaseObject(global);
    }
    if (live && m_rootMovie && m_rootMovie->rootObject() && !m_rootMovie->rootObject()->parent())
        m_displayTop->appendChild(m_rootMovie->rootObject());
    m_resetting = wasResetting;
}
