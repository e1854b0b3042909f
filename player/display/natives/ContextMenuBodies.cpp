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

void ContextMenuItem_construct(EventDispatcherObject* self, String* p_caption, bool p_separatorBefore,
    bool p_enabled, bool p_visible, MethodEnv* env)
{
    BodyScope s(env);
    Atom args[2] = { self->toAtom(), s.atom(p_caption) };
    callSuperConstructor(env, self->toAtom(), 1, args);
    platformlib::ContextMenuItemSlotsAccess<> fields(self);
    fields.setCaption(p_caption);
    fields.setSeparatorBefore(p_separatorBefore);
    fields.setVisible(p_visible);
    platformlib::NativeMenuItemSlotsAccess<>(self).setEnabled(p_enabled);
}

} // namespace tvmplus
