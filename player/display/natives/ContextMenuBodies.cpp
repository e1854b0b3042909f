// player/display/natives/ContextMenuBodies.cpp: the compiled members of
// ContextMenu and ContextMenuItem.
#include "gen/platform/ContextMenuClipboardItems.h"
#include "gen/platform/ContextMenuItem.h"
#include "gen/platform/NativeMenuItem.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/display/natives/ContextMenuObject.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void ContextMenu_dispatchContextMenuSelect(ContextMenuObject*, MouseEventObject*, MethodEnv* env)
{
    // A menu is never shown on this device, so no "menuSelect" is sent:
    // the call answers nothing, as every member of a menu here.
    BodyScope s(env);
}

void ContextMenuClipboardItems_construct(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Select all is offered unless the menu's owner says otherwise.
    platformlib::ContextMenuClipboardItemsSlotsAccess<>(self).setSelectAll(true);
}

void ContextMenuItem_construct(ContextMenuItemObject* self, String*, bool, bool, bool, MethodEnv* env)
{
    BodyScope s(env);
    // Caption and flags reach no menu here: an item of an empty label.
    Atom args[3] = { self->toAtom(), s.core()->emptyString()->toAtom(), kFalseAtom };
    callSuperConstructor(env, self->toAtom(), 2, args);
}

// The copy's caption is this item's label as script reads it.
MenuItemObject* ContextMenuItem_clone(ContextMenuItemObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Atom args[2] = { kNullObjectAtom, s.atom(platformlib::NativeMenuItemSlotsAccess<>(self).label()) };
    return atomPointer<MenuItemObject>(platformlib::ContextMenuItem_new(s.toplevel(), 1, args));
}

bool ContextMenuItem_get_separatorBefore(ContextMenuItemObject*, MethodEnv*)
{
    return false;
}

void ContextMenuItem_set_separatorBefore(ContextMenuItemObject*, bool, MethodEnv*)
{
}

bool ContextMenuItem_get_visible(ContextMenuItemObject*, MethodEnv*)
{
    return false;
}

void ContextMenuItem_set_visible(ContextMenuItemObject*, bool, MethodEnv*)
{
}

} // namespace tvmplus
