// platform/api/NativeMenuItemBodies.cpp: the compiled members of
// NativeMenuItem, the menus' copies and the built-in items of a context
// menu (ContextMenuItem's own are with the context menus).
#include "gen/platform/ContextMenu.h"
#include "gen/platform/ContextMenuBuiltInItems.h"
#include "gen/platform/NativeMenu.h"
#include "gen/platform/NativeMenuItem.h"
#include "platform/api/MenuItemObject.h"
#include "platform/api/MenuObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void NativeMenuItem_construct(MenuItemObject* self, String* p_label, bool p_isSeparator, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    platformlib::NativeMenuItemSlotsAccess<> fields(self);
    fields.setLabel(p_label);
    fields.setIsSeparator(p_isSeparator);
    fields.setEnabled(true);
}

String* NativeMenuItem_toString(MenuItemObject*, MethodEnv* env)
{
    BodyScope s(env);
    return s.core()->internStringLatin1(
        "[NativeMenuItem label=null keyEquivalent=null keyEquivalentChar=0 keyEquivalentModifiers=null]");
}

// --- What an item would tell a menu: fixed, as no menu is shown -------------------------

MenuObject* MenuItem_noMenu(uint32_t, MenuItemObject*, MethodEnv*)
{
    return nullptr;
}

void MenuItem_ignoredMenu(uint32_t, MenuItemObject*, MenuObject*, MethodEnv*)
{
}

String* MenuItem_noText(uint32_t, MenuItemObject*, MethodEnv*)
{
    return nullptr;
}

void MenuItem_ignoredText(uint32_t, MenuItemObject*, String*, MethodEnv*)
{
}

ArrayObject* NativeMenuItem_get_keyEquivalentModifiers(MenuItemObject*, MethodEnv*)
{
    return nullptr;
}

void NativeMenuItem_set_keyEquivalentModifiers(MenuItemObject*, ArrayObject*, MethodEnv*)
{
}

Atom NativeMenuItem_get_data(MenuItemObject*, MethodEnv*)
{
    return kNullObjectAtom;
}

void NativeMenuItem_set_data(MenuItemObject*, Atom, MethodEnv*)
{
}

bool NativeMenuItem_get_checked(MenuItemObject*, MethodEnv*)
{
    return false;
}

void NativeMenuItem_set_checked(MenuItemObject*, bool, MethodEnv*)
{
}

int32_t NativeMenuItem_get_mnemonicIndex(MenuItemObject*, MethodEnv*)
{
    return 0;
}

void NativeMenuItem_set_mnemonicIndex(MenuItemObject*, int32_t, MethodEnv*)
{
}

bool NativeMenuItem_willPerformKeyEquivalent(MenuItemObject*, KeyboardEventObject*, MethodEnv*)
{
    return false;
}

bool NativeMenuItem_performKeyEquivalent(MenuItemObject*, KeyboardEventObject*, int32_t, MethodEnv*)
{
    return false;
}

MenuItemObject* NativeMenuItem_clone(MenuItemObject*, MethodEnv* env)
{
    BodyScope s(env);
    Atom args[3] = { kNullObjectAtom, s.core()->emptyString()->toAtom(), kFalseAtom };
    return atomPointer<MenuItemObject>(platformlib::NativeMenuItem_new(s.toplevel(), 2, args));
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

// --- ContextMenu's custom items and clipboard items ---------------------------------

ArrayObject* ContextMenu_get_customItems(ContextMenuObject*, MethodEnv*)
{
    return nullptr;
}

void ContextMenu_set_customItems(ContextMenuObject*, ArrayObject*, MethodEnv*)
{
}

void ContextMenu_hideBuiltInItems(ContextMenuObject*, MethodEnv*)
{
}

ArrayObject* ContextMenu_configureCustomItems(
    ContextMenuObject*, ArrayObject*, bool, bool, ScriptObject*, MethodEnv*)
{
    return nullptr;
}

ScriptObject* ContextMenuClipboardItems_clone(ScriptObject*, MethodEnv*)
{
    return nullptr;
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
