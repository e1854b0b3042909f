// platform/api/clipboard/DragManager.cpp
#include "platform/api/clipboard/DragManager.h"

#include "platform/api/clipboard/Clipboard.h"
#include "platform/api/clipboard/ClipboardObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/natives/InteractiveObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// A counted reference held by the root (no collected container).
template <class T> void storeRooted(T** field, T* value)
{
    // The barrier adjusts the reference counts of the old and the new value. A plain assignment to
    // one of these fields would leave the counts wrong.
    VHgc::GC::writeBarrierRCUnknownContainer(field, value);
}

// An empty field is passed over, so the resets can run at any time and more than once.
template <class T> void releaseRooted(T** field)
{
    if (*field)
        releaseCountedField(field);
}

} // namespace

DragManager::DragManager(VHgc::GC* gc, CorePlayer* player)
    : VHgc::GCRoot(gc)
    , m_player(player)
{
    // The member initialisers have already set the references to null, so at this point the resets
    // release nothing and only bring numbers and flags to their start values.
    resetDragSource();
    resetDropTarget();
}

DragManager::~DragManager()
{
    // Goes through the resets so that a drag clipboard still held is marked dead as well. The
    // class object goes last.
    resetDropTarget();
    resetDragSource();
    releaseRooted(&m_class);
}

// Every counted reference of the manager is listed here; a field added to the class needs its own
// line, or the collector does not learn of it from this root.
bool DragManager::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(m_class);
    gc->traceObjectPointer(m_initiator);
    gc->traceObjectPointer(m_clipboard);
    gc->traceObjectPointer(m_sourceReference);
    gc->traceObjectPointer(m_dropReference);
    gc->traceObjectPointer(m_acceptingTarget);
    return false;
}

void DragManager::registerClass(DragManagerClass* classObject)
{
    if (!m_class)
        storeRooted(&m_class, classObject);
}

// Flags of several actions give one name: 6, move and link, gives "move".
const char* DragManager::actionName(uint32_t flags)
{
    if (flags & kCopy)
        return "copy";
    if (flags & kMove)
        return "move";
    if (flags & kLink)
        return "link";
    return "none";
}

// Knows single actions only: null, "none" and combined names such as "copyMove" all give 0.
uint32_t DragManager::actionFlags(String* name)
{
    if (!name)
        return kNone;
    if (name->equalsLatin1("copy"))
        return kCopy;
    if (name->equalsLatin1("move"))
        return kMove;
    if (name->equalsLatin1("link"))
        return kLink;
    return kNone;
}

void DragManager::resetDragSource()
{
    releaseRooted(&m_initiator);
    // The drag's clipboard is dead from now on: the script half refuses it.
    if (m_clipboard) {
        // Must come before the release, since the object may be gone afterwards. Script can still
        // hold the clipboard, and the cleared flag is what it then meets.
        if (Clipboard* platform = m_clipboard->platformClipboard())
            platform->alive = 0;
        releaseRooted(&m_clipboard);
    }
    releaseRooted(&m_sourceReference);
    m_sourceValues[0] = m_sourceValues[1] = m_sourceValues[2] = 0;
}

void DragManager::resetDropTarget()
{
    releaseRooted(&m_dropReference);
    releaseRooted(&m_acceptingTarget);
    m_inDrag = false;
    m_dropActionSet = false;
    m_allowedActions = kNone;
    m_dropActions = kNone;
}

String* DragManager::dropAction(Toplevel* toplevel)
{
    // Until an action is set, the answer comes from the allowed ones: allowed 6 gives "move". Once
    // one is set, its result counts, even if it is "none".
    if (m_dropActionSet)
        return toplevel->core()->internStringLatin1(actionName(m_dropActions));
    return toplevel->core()->internStringLatin1(actionName(m_allowedActions));
}

void DragManager::setDropAction(String* name)
{
    m_dropActionSet = true;
    // An action that is not allowed becomes none: with copy and link allowed (5), "move" gives 5 &
    // 2 = 0. As the action now counts as set, dropAction answers "none" and does not fall back to
    // the allowed ones.
    m_dropActions = m_allowedActions & actionFlags(name);
}

void DragManager::acceptDragDrop(InteractiveObject* target)
{
    if (!m_inDrag)
        return;
    // An action chosen for one target does not carry over to the next; accepting the same target
    // again keeps it.
    if (target != m_acceptingTarget) {
        m_dropActionSet = false;
        m_dropActions = kNone;
    }
    storeRooted(&m_acceptingTarget, target);
}

bool DragManager::isDragging()
{
    // Either side is enough: a drag clipboard held as source, or a drop reference held as target.
    return m_clipboard || m_dropReference;
}

void DragManager::doDrag(
    InteractiveObject*, ClipboardObject*, BitmapDataObject*, ScriptObject*, ScriptObject*)
{
}

InteractiveObject* DragManager::dragInitiator(Toplevel* toplevel)
{
    if (!m_initiator)
        return nullptr;
    SecurityContext* caller = static_cast<PlayerToplevel*>(toplevel)->currentSecurityContext();
    // A caller whose security context has no access to the initiator gets null, just as if there
    // were none.
    return m_initiator->accessibleTo(caller) ? m_initiator : nullptr;
}

DragManager* DragManager::createForPlayer(CorePlayer* player)
{
    // A player without a collector gets no manager, because the manager registers as a root with
    // it.
    return player && player->gc() ? new PlatformDragManager(player->gc(), player) : nullptr;
}

void DragManager::releaseForPlayer(DragManager* manager)
{
    delete manager;
}

String* PlatformDragManager::dropAction(Toplevel* toplevel)
{
    return toplevel->core()->internStringLatin1(actionName(kNone));
}

// --- DragManagerClass -------------------------------------------------------------------

DragManagerClass::DragManagerClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Looked up once, here. If there is no manager the pointer stays null, and each native below
    // has to test it.
    if (CorePlayer* player = PlayerTvmCore::of(core())->player())
        m_manager = player->getDragManager();
    if (m_manager)
        m_manager->registerClass(this);
}

bool DragManagerClass::getIsSupported()
{
    return m_manager && m_manager->isSupported();
}

String* DragManagerClass::getDropAction()
{
    // The same answer that the device's own manager gives, so script cannot tell the two cases
    // apart.
    if (!m_manager)
        return core()->internStringLatin1(DragManager::actionName(DragManager::kNone));
    return m_manager->dropAction(toplevel());
}

void DragManagerClass::setDropAction(String* value)
{
    if (m_manager)
        m_manager->setDropAction(value);
}

void DragManagerClass::acceptDragDrop(InteractiveObject* target)
{
    // Comes before the test for a manager, so null raises the error even where the call would do
    // nothing.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(target, "target");
    if (m_manager)
        m_manager->acceptDragDrop(target);
}

bool DragManagerClass::getIsDragging()
{
    return m_manager && m_manager->isDragging();
}

InteractiveObject* DragManagerClass::getDragInitiator()
{
    return m_manager ? m_manager->dragInitiator(toplevel()) : nullptr;
}

void DragManagerClass::doDrag(InteractiveObject* dragInitiator, ClipboardObject* clipboard,
    BitmapDataObject* dragImage, ScriptObject* offset, ScriptObject* allowedActions)
{
    // As in acceptDragDrop, the argument is checked whether or not a manager exists.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(clipboard, "clipboard");
    if (m_manager)
        m_manager->doDrag(dragInitiator, clipboard, dragImage, offset, allowedActions);
}

} // namespace tvmplus
