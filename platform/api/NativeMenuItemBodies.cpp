// platform/api/NativeMenuItemBodies.cpp: the compiled members of
// NativeMenuItem, the menus' copies and the built-in items of a context
// menu.
#include "gen/platform/ContextMenu.h"
#include "gen/platform/ContextMenuBuiltInItems.h"
#include "gen/platform/NativeMenu.h"
#include "gen/platform/NativeMenuItem.h"
#include "platform/api/MenuObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void NativeMenuItem_construct(
    EventDispatcherObject* self, String* p_label, bool p_isSeparator, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::NativeMenuItemSlotsAccess<> fields(self);
    fields.setLabel(p_label);
    fields.setIsSeparator(p_isSeparator);
    fields.setEnabled(true);
}

String* NativeMenuItem_toString(EventDispatcherObject*, MethodEnv* env)
{
    BodyScope s(env);
    return s.core()->internStringLatin1(
        "[NativeMenuItem label=null keyEquivalent=null keyEquivalentChar=0 keyEquivalentModifiers=null]");
}

// --- Menus' copies: nothing is copied, as a menu keeps nothing -----------------------

MenuObject* NativeMenu_clone(MenuObject*, MethodEnv* env)
{
    BodyScope s(env);
    Atom none[1] = { kNullObjectAtom };
    return atomPointer<MenuObject>(platformlib::NativeMenu_new(s.toplevel(), 0, none));
}

MenuObject* ContextMenu_clone(ContextMenuObject*, MethodEnv* env)
{
    BodyScope s(env);
    Atom none[1] = { kNullObjectAtom };
    return atomPointer<MenuObject>(platformlib::ContextMenu_new(s.toplevel(), 0, none));
}

// --- ContextMenu's built-in items -----------------------------------------------------

ScriptObject* ContextMenu_get_builtInItems(ContextMenuObject*, MethodEnv* env)
{
    BodyScope s(env);
    Atom none[1] = { kNullObjectAtom };
    return atomPointer<ScriptObject>(platformlib::ContextMenuBuiltInItems_new(s.toplevel(), 0, none));
}

void ContextMenuBuiltInItems_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

bool MenuOption_false(uint32_t, ScriptObject*, MethodEnv*)
{
    return false;
}

void MenuOption_ignored(uint32_t, ScriptObject*, bool, MethodEnv*)
{
}

} // namespace tvmplus
