// player/display/natives/ContextMenuObject.h
//
// ContextMenuObject: the native half of vexa.ui.ContextMenu, a native menu
// with the clipboard items of text fields, whether it is a clipboard menu,
// and the link the menu offers (a URLRequest); ContextMenuItemObject, that
// of vexa.ui.ContextMenuItem, an item whose platform selection is a
// ContextMenuEvent, "menuItemSelect". ContextMenuClass and
// ContextMenuItemClass make their instances only in the process's main
// player: elsewhere (a worker's player) construction raises 3731.
//
// Invariant: the clipboard items and the link are counted references,
// released when the menu dies.
#pragma once

#include "gen/platform/ContextMenu.h"
#include "platform/api/MenuItemObject.h"
#include "platform/api/MenuObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class ContextMenuObject final : public MenuObject {
public:
    ContextMenuObject(VTable* vtable, ScriptObject* delegate);
    ~ContextMenuObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    ScriptObject* getClipboardItems() const { return m_clipboardItems; }
    void setClipboardItems(ScriptObject* value);
    bool getClipboardMenu() const { return m_clipboardMenu; }
    void setClipboardMenu(bool value) { m_clipboardMenu = value; }
    ScriptObject* getLink() const { return m_link; }
    void setLink(ScriptObject* value);

private:
    ScriptObject* m_clipboardItems = nullptr;
    ScriptObject* m_link = nullptr;
    bool m_clipboardMenu = false;
};

class ContextMenuItemObject final : public MenuItemObject {
public:
    using MenuItemObject::MenuItemObject;

    // The item's selection: a ContextMenuEvent "menuItemSelect" (not
    // bubbling, not cancelable, no mouse target or owner), delivered as a
    // native item's "select" is.
    bool dispatchSelect() override;
};

// The class objects: their instance hook checks the calling player first.
class ContextMenuClass final : public ClassClosure {
public:
    explicit ContextMenuClass(VTable* cvtable);
    using InstanceType = ContextMenuObject;
};

class ContextMenuItemClass final : public ClassClosure {
public:
    explicit ContextMenuItemClass(VTable* cvtable);
    using InstanceType = ContextMenuItemObject;
};

} // namespace tvmplus
