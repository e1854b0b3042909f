// platform/api/MenuObject.h
//
// MenuObject: the native half of vexa.display.NativeMenu. This platform
// has no operating-system menus, so every script member answers a fixed
// value and keeps nothing: an added item is not held, the menu counts no
// items and display() shows nothing. What stays live is the binding to
// the platform's menu (made on first use, holding only its owner) and the
// walk that gives every submenu below a menu with "select" listeners a
// script object, and the relay that takes an item's selection from menu to
// parent menu up to the root menu (MenuItemObject.h).
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>

namespace tvmplus {

class ArrayObject;
class EventObject;
class KeyboardEventObject;
class MenuItemObject;
class MenuObject;
class StageObject;

// The platform's side of one menu. The device shows none: the menu hangs
// under no other and holds no items; only its owner is kept.
class PlatformMenu {
public:
    MenuObject* owner() const { return m_owner; }
    void setOwner(MenuObject* owner) { m_owner = owner; }
    PlatformMenu* parentMenu() const { return nullptr; }
    int32_t itemCount() const { return 0; }

private:
    MenuObject* m_owner = nullptr;
};

class MenuObject : public EventDispatcherObject {
public:
    MenuObject(VTable* vtable, ScriptObject* delegate);
    ~MenuObject() override;

    // The menu's platform menu, made on the first call with this menu as
    // its owner.
    PlatformMenu* platformMenu();
    // Set once the submenus have been given script objects for "select".
    bool selectPropagationDone() const { return m_selectPropagationDone; }
    // The script menu of a platform menu: its owner; null for none. (The
    // device's platform menus are all made by their script menus.)
    static MenuObject* fromPlatformMenu(PlatformMenu* menu) { return menu ? menu->owner() : nullptr; }

    // An item's selection event, already dispatched on the item (a null one
    // is ignored): this menu's listeners of its type hear it, this menu as
    // its current target, then, unless one stopped its propagation, the
    // parent menu's. Answers whether a listener here prevented the default.
    virtual bool redispatchSelect(EventObject* event);

    // --- Natives (declaration order) ----------------------------------------------
    MenuObject* getParent() { return nullptr; }
    ArrayObject* getItems() { return nullptr; }
    void setItems(ArrayObject*) { }
    MenuItemObject* addItem(MenuItemObject*) { return nullptr; }
    MenuItemObject* addItemAt(MenuItemObject*, int32_t) { return nullptr; }
    MenuItemObject* addSubmenu(MenuObject*, String*) { return nullptr; }
    MenuItemObject* addSubmenuAt(MenuObject*, int32_t, String*) { return nullptr; }
    int32_t getNumItems() const { return 0; }
    MenuItemObject* getItemAt(int32_t) { return nullptr; }
    MenuItemObject* getItemByName(String*) { return nullptr; }
    int32_t getItemIndex(MenuItemObject*) { return -1; }
    bool containsItem(MenuItemObject*) { return false; }
    MenuItemObject* removeItem(MenuItemObject*) { return nullptr; }
    MenuItemObject* removeItemAt(int32_t) { return nullptr; }
    void removeAllItems() { }
    void setItemIndex(MenuItemObject*, int32_t) { }
    void display(StageObject*, double, double) { }
    bool willPerformKeyEquivalent(KeyboardEventObject*) { return false; }
    bool performKeyEquivalent(KeyboardEventObject*, int32_t) { return false; }

protected:
    void listenerAdded(String* type) override { onSelectListenerChange(type); }
    void listenerRemoved(String* type) override { onSelectListenerChange(type); }

private:
    // Gives each item's submenu a script object (and so on below it) the
    // first time a "select" listener comes or goes; later changes walk
    // nothing.
    void onSelectListenerChange(String* type);

    std::unique_ptr<PlatformMenu> m_platformMenu;
    bool m_selectPropagationDone = false;
};

// Makes its menus only in the process's main player: elsewhere (a worker's
// player) construction raises 3731 before anything is allocated.
class MenuClass : public ClassClosure {
public:
    explicit MenuClass(VTable* cvtable);
    using InstanceType = MenuObject;
};

} // namespace tvmplus
