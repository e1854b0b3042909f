// player/core/platform/CorePlayerSmallOperations.cpp: small operations of
// the player that other subsystems call.
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/platform/PlayerWindow.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/display/DisplayListManager.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cstdint>

void CorePlayer::setRedrawRegionColor(uint32_t argb)
{
    m_redrawRegionColor = argb;
    if (m_displayLists)
        for (DisplayListIterator lists(*m_displayLists); DisplayList* list = lists.next();)
            list->redrawRegionColor = argb;
}

void CorePlayer::setRedrawRegionsShown(bool on)
{
    m_redrawRegionsShown = on;
    // Turning the regions off redraws every display list, so the regions
    // drawn last do not stay on the screen.
    if (!on)
        for (DisplayListIterator lists(*m_displayLists); DisplayList* list = lists.next();) {
            if (SObject* top = list->top())
                top->invalidate();
            list->invalidateAll();
        }
}

void CorePlayer::redrawStage(SObject* stage)
{
    if (stage)
        stage->invalidate();
    if (DisplayList* list = mainDisplayList())
        list->invalidateAll();
}

void CorePlayer::throwScriptError3731()
{
    // Thrown to the running script code; without any there is no one to
    // tell.
    tvmplus::TvmCore* core = m_vmBinding ? m_vmBinding->vmCore() : nullptr;
    tvmplus::CodeContext* context = core ? core->currentCodeContext() : nullptr;
    if (tvmplus::Toplevel* toplevel = context ? context->toplevel() : nullptr)
        toplevel->throwIllegalOperationError(kNotInThisContext);
}

void* CorePlayer::keyTarget() const
{
    return m_keyTarget ? m_keyTarget->get() : nullptr;
}

void CorePlayer::setKeyTarget(const void* object)
{
    m_keyTarget = object ? VHgc::GC::getWeakRef(object) : nullptr;
}

void* CorePlayer::contextMenuOwner() const
{
    return m_contextMenuOwner ? m_contextMenuOwner->get() : nullptr;
}

void CorePlayer::setContextMenuOwner(const void* object)
{
    m_contextMenuOwner = object ? VHgc::GC::getWeakRef(object) : nullptr;
}

void CorePlayer::adjustBusyNesting(bool leaving)
{
    if (!leaving)
        ++m_busyNesting;
    else if (m_busyNesting > 0)
        --m_busyNesting;
}

SecurityContext* CorePlayer::getRootSecurityContext()
{
    LegacyScriptObject* root = m_rootMovie ? clipObject(m_rootMovie.get()) : nullptr;
    return root ? root->getSecurityContextPtr() : nullptr;
}

bool CorePlayer::atomsIdentical(ScriptAtom a, ScriptAtom b, bool strict)
{
    if (a.word == b.word)
        return true;
    // A string and a name, or values seen through holders, may hold one
    // string object.
    return !strict && a.isText() && b.isText() && a.stringValue() == b.stringValue();
}

// --- Drag manager --------------------------------------------------------------------------

CorePlayer::DragManagerFactory& CorePlayer::dragManagerFactory()
{
    static DragManagerFactory factory;
    return factory;
}

void CorePlayer::setDragManagerFactory(const DragManagerFactory& factory)
{
    dragManagerFactory() = factory;
}

tvmplus::DragManager* CorePlayer::getDragManager()
{
    // A closing player makes none: cleanup step 2 has already let its own
    // go, or is about to.
    if (!m_dragManager && !m_closing && !m_cleanedUp && m_componentFactory)
        m_dragManager = m_componentFactory->newDragManager(this);
    return m_dragManager;
}

// --- Platform object factory -----------------------------------------------------------

void CorePlayer::setComponentFactory(std::unique_ptr<PlatformObjectFactory> factory)
{
    m_componentFactory = std::move(factory);
}

bool CorePlayer::createWindow(const WindowInitOptionsData& options)
{
    DisplayList* list = mainDisplayList();
    std::unique_ptr<PlayerWindow> window
        = m_componentFactory && list ? m_componentFactory->newWindow(this, options, 0) : nullptr;
    if (!window)
        return false;
    PlayerWindow::createDisplay(std::move(window), list->view());
    return true;
}
