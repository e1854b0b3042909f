// player/core/CorePlayerCleanup.cpp: the player's teardown, in its steps.
// Each step lets go of what it names when the player has it; the steps
// between 3 and 10 run inside the player's collector.
#include "net/access/ASyncManager.h"
#include "net/access/security/SecurityContextTable.h"
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "player/core/CorePlayer.h"

#include "player/core/ExternalInterfaceData.h"
#include "player/core/GameInput.h"
#include "player/core/IntervalMgr.h"
#include "player/core/MediaObjectRegistry.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/PlayerSystemDisplay.h"
#include "player/core/ShaderJobService.h"
#include "player/core/VMBinding.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/net/NetMonitor.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/platform/PlayerRegistry.h"
#include "player/core/platform/PlayerSettings.h"
#include "runtime/gc/GCEnterScope.h"
#include "tools/debug/DoActionsManager.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerTelemetryPart.h"

#include <optional>

void CorePlayer::cleanup()
{
    if (m_cleanedUp)
        return;
    m_cleanedUp = true;
    std::optional<VHgc::GCEnterScope> inCollector;
    for (int step = 1; step <= kCleanupSteps; ++step) {
        if (step == 3 && m_gc)
            inCollector.emplace(m_gc);
        if (step == 10)
            inCollector.reset();
        cleanupStep(step);
    }
}

void CorePlayer::cleanupStep(int step)
{
    switch (step) {
    case 1:
        // Out of the registry of live players.
        if (m_globals)
            m_globals->registry()->unregisterPlayer(this);
        break;
    case 2:
        // The drag manager goes before the collector is entered: it is a
        // root, and its references are released with it; then the factory
        // that made it. The platform's pause handler is the platform
        // player's.
        if (m_dragManager) {
            tvmplus::DragManager* manager = m_dragManager;
            m_dragManager = nullptr;
            if (m_componentFactory)
                m_componentFactory->releaseDragManager(manager);
            else
                PlatformObjectFactory().releaseDragManager(manager);
        }
        m_componentFactory.reset();
        m_systemDisplay->releaseSystemDisplay();
        break;
    case 3:
        // The collector is entered (cleanup).
        break;
    case 4:
        // A timer callback may be what ends the player: its pass still
        // walks the manager, which then goes only with the player.
        if (m_intervals && m_intervals->isServicing()) {
            m_intervals->removeAll();
            m_retiredIntervals = std::move(m_intervals);
        }
        m_intervals.reset();
        setCurrentSecurityContext(nullptr);
        setCurrentTargetSecurityContext(nullptr);
        break;
    case 5:
        // The debugger record and the per-player services; the shader
        // workers end before the jobs they hold go.
        // The actions thread stops (through its stop request) before the
        // session it reports to goes.
        m_doActions.reset();
        m_debugger->endSession(true);
        m_debugger->reset();
        m_debugger->detach();
        if (m_shaderJobs) {
            m_shaderJobs->stopWorkers();
            m_shaderJobs.reset();
        }
        break;
    case 6:
        // Telemetry: the stream closes (its last records flushed) before
        // its transport goes.
        m_telemetryPart->teardownTelemetry();
        break;
    case 7:
        // The player's asynchronous objects close; messages for objects of
        // other players stay queued; queued URL requests are only released.
        flushNetworkMessagesOnClose();
        if (ASyncManager* manager = m_globals ? m_globals->asyncManager() : nullptr) {
            // Transfers under way are cancelled before their objects close.
            manager->cancelPlayerIO(this);
            manager->closeAllForPlayer(this);
        }
        // The media-server sessions close; their transports' threads
        // end before the list goes.
        if (m_networkServices->mediaSessions()) {
            m_networkServices->mediaSessions()->closeAll(*this);
            m_networkServices->mediaSessions().reset();
        }
        // The camera instances release their devices while the collector
        // their roots belong to is still there.
        if (m_networkServices->captureInstances()) {
            m_networkServices->captureInstances()->clear(*this);
            m_networkServices->captureInstances().reset();
        }
        if (m_networkServices->microphoneInstances()) {
            m_networkServices->microphoneInstances()->clear(*this);
            m_networkServices->microphoneInstances().reset();
        }
        // Its watch ended as it closed.
        m_networkDetector.reset();
        // Transfers still running post nothing more.
        if (m_networkPost)
            m_networkPost->detach();
        doURLRequests(true);
        if (ASyncManager* manager = m_globals ? m_globals->asyncManager() : nullptr)
            manager->reapFinished(this);
        break;
    case 8:
        // The security table's pending checks and the policy files with
        // the checks waiting on them go (the table itself stays with the
        // player); bound text fields forget their variables, so a
        // field that goes with its level looks nothing up; every level
        // unloads.
        if (m_securityTable)
            m_securityTable->releasePendingChecks();
        m_policyFilesPart->releasePolicyFiles();
        releaseBoundTextFields();
        releaseMovies();
        break;
    case 9:
        // The game-input object and the external interface's callbacks
        // keep script objects: they go while the VM core that made them
        // still exists.
        m_gameInput.reset();
        m_externalInterface.reset();
        m_vmBinding.reset();
        clearActionLists();
        // Nothing deferred outlives the player's streams' owners.
        m_deferredStreams.clear();
        // Last inside the collector: the registry's root leaves it.
        m_mediaObjects.reset();
        break;
    case 10:
        // Out of the collector; the listener lists end. The NetMonitor
        // registry is emptied, then goes: a monitor finalised later sees
        // the player closed (or no registry) and leaves it alone.
        m_eventListeners.clear();
        storeListenerLength();
        if (m_netMonitor)
            m_netMonitor->clear();
        m_netMonitor.reset();
        break;
    case 11:
    case 12:
        // The collector and the worker aggregate belong to their makers.
        break;
    case 13: {
        {
            CriticalSectionLocker hold(m_stateLock.get());
            m_soundActivity = 0;
            m_streamActivity = 0;
        }
        if (m_globals)
            m_globals->registry()->reportPlayerActivity();
        m_forcedFrameInterval = 0;
        break;
    }
    default:
        break;
    }
}

void CorePlayer::setShaderJobs(std::unique_ptr<ShaderJobService> jobs)
{
    m_shaderJobs = std::move(jobs);
}
