// player/display/natives/ContextMenuObject.cpp
#include "player/display/natives/ContextMenuObject.h"

#include "gen/platform/ContextMenuClipboardItems.h"
#include "gen/platform/ContextMenuEvent.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/exec/VTable.h"

#include <array>

namespace tvmplus {

namespace {

// Clipboard items exist for content of this version and later.
constexpr int32_t kClipboardItemsFrom = 10;

// The main player makes menus; any other player (a worker's) refuses with
// 3731 before anything is allocated.
void checkMainPlayer(ScriptObject* classObject)
{
    // The check passes when the class belongs to no player core or the core has no player, since
    // there is then nothing to raise the error through. Both factories below call it as their
    // first step.
    PlayerTvmCore* core = PlayerTvmCore::of(classObject->core());
    if (core && !core->isMainPlayer() && core->player())
        core->player()->throwScriptError3731();
}

// Runs in place of the default instance factory once ContextMenuClass has installed it, so script
// construction of a menu goes through the player check.
ScriptObject* createContextMenu(ScriptObject* classObject)
{
    checkMainPlayer(classObject);
    return ClassClosure::createNativeInstance<ContextMenuObject>(classObject);
}

ScriptObject* createContextMenuItem(ScriptObject* classObject)
{
    checkMainPlayer(classObject);
    return ClassClosure::createNativeInstance<ContextMenuItemObject>(classObject);
}

} // namespace

ContextMenuObject::ContextMenuObject(VTable* vtable, ScriptObject* delegate)
    : MenuObject(vtable, delegate)
{
    // The calling code's security context decides; without calling code
    // (a menu the player makes itself) the menu has no clipboard items.
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    auto* calling = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
    SecurityContext* context = calling ? calling->securityContext() : nullptr;
    // Content of version 9 leaves the field null, while version 10 gets a fresh items object. The
    // constructor is called with an argument count of 0, so the one-element array holds just the
    // receiver slot.
    if (toplevel && context && context->qmvVersion() >= kClipboardItemsFrom)
        setClipboardItems(atomPointer<ScriptObject>(
            platformlib::ContextMenuClipboardItems_new(toplevel, 0, std::array<Atom, 1> {}.data())));
}

ContextMenuObject::~ContextMenuObject()
{
    // A further counted field needs a release here, a trace in gcTrace and a setter that stores
    // through storeCountedField.
    releaseFieldOfDying(this, &m_clipboardItems);
    releaseFieldOfDying(this, &m_link);
}

bool ContextMenuObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // The object is traced in one step, so the cursor is handed to the base and not used here.
    MenuObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_clipboardItems);
    gc->traceObjectPointer(m_link);
    return false;
}

void ContextMenuObject::setClipboardItems(ScriptObject* value)
{
    // A plain assignment would leave the reference counts of the old and the new value wrong.
    storeCountedField(gc(), this, &m_clipboardItems, value);
}

void ContextMenuObject::setLink(ScriptObject* value)
{
    storeCountedField(gc(), this, &m_link, value);
}

bool ContextMenuItemObject::dispatchSelect()
{
    // The event is built inside the callback, so deliverSelection decides if and when it is made.
    // Slot 0 of argv is the receiver and is not counted, so the count of 1 covers the type string
    // alone and the other event parameters keep their defaults.
    return deliverSelection([this] {
        Atom argv[2] = { kNullObjectAtom, core()->internStringLatin1("menuItemSelect")->toAtom() };
        return static_cast<EventObject*>(
            atomPointer<ScriptObject>(platformlib::ContextMenuEvent_new(toplevel(), 1, argv)));
    });
}

ContextMenuClass::ContextMenuClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // The hook sits on the vtable of the instances, not on that of the class object, and there may
    // be none to set.
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(createContextMenu);
}

ContextMenuItemClass::ContextMenuItemClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    if (VTable* iv = ivtable())
        iv->setCreateInstanceProc(createContextMenuItem);
}

} // namespace tvmplus
