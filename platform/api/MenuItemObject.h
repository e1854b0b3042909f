// platform/api/MenuItemObject.h
//
// MenuItemObject: the native half of vexa.display.NativeMenuItem. Script
// sees an item that reaches no menu (MenuObject.h); what stays live is the
// item's platform side, made on first use, and the entry by which the
// platform reports that the item was chosen: dispatchSelect sends "select"
// to the item, then hands the same event to its menu, which passes it up to
// the root menu while no listener stops it. The device's platform items
// belong to no menu and are never chosen; a platform with menus installs a
// PlatformMenuItemFactory whose items are.
//
// Invariants:
//  1. The platform item lives exactly as long as the script item; the
//     listener it reports through is the item's own and is told first when
//     the item dies, so a late report reaches nothing.
//  2. label, enabled and isSeparator are script fields (m_slots): the
//     default text menu refreshes them in place.
#pragma once

#include "gen/platform/NativeMenuItem.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <functional>
#include <memory>
#include <string>

namespace tvmplus {

class EventObject;
class MenuItemObject;
class MenuObject;
class PlatformMenu;

// What the platform tells an item's owner: the item was chosen. userAction
// says the user chose it, so the player treats the listeners' work as the
// user's for the call (what only a user may start is then allowed).
class PlatformMenuItemListener {
public:
    MenuItemObject* owner() const { return m_owner; }
    void setOwner(MenuItemObject* owner) { m_owner = owner; }
    // Without an owner, or a player to run it in, nothing happens.
    void itemSelected(bool userAction);

private:
    MenuItemObject* m_owner = nullptr; // not owned; cleared when it dies
};

// The platform's side of one item. The device's holds nothing: it is in no
// menu, has no submenu and shows no label.
class PlatformMenuItem {
public:
    virtual ~PlatformMenuItem() = default;
    virtual PlatformMenu* menu() { return nullptr; }
    virtual PlatformMenu* submenu() { return nullptr; }
    virtual void setLabel(const std::u16string&) { }
};

// Makes the platform items, each for the listener it reports to.
// Process-wide; without one the device's items are made.
class PlatformMenuItemFactory {
public:
    virtual ~PlatformMenuItemFactory() = default;
    virtual std::unique_ptr<PlatformMenuItem> makeItem(PlatformMenuItemListener* listener, bool separator)
        = 0;
};

class MenuItemObject : public EventDispatcherObject {
public:
    MenuItemObject(VTable* vtable, ScriptObject* delegate)
        : EventDispatcherObject(vtable, delegate)
    {
    }
    ~MenuItemObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    static void setPlatformItemFactory(PlatformMenuItemFactory* factory);

    // The item's platform item, made on the first call from its listener and
    // separator flag, its label handed over when it has one.
    PlatformMenuItem* platformItem();
    // The menu the platform item is in, as its script object; null when it
    // is in none.
    MenuObject* menu();

    // --- Entries of the platform item ----------------------------------------------
    // The item was chosen: "select" (not bubbling, not cancelable) on the
    // item when a listener wants it, else the item is only made its target;
    // then, unless a listener stopped its propagation, the same event goes to
    // the item's menu (MenuObject::redispatchSelect). Answers whether a
    // listener prevented the default; false, with nothing sent, when the
    // player is shutting down or gone, or script is running on this thread
    // (the platform reported from inside a listener). A listener's error is
    // reported as uncaught.
    virtual bool dispatchSelect();

    platformlib::NativeMenuItemSlots m_slots {};

protected:
    // dispatchSelect with the event makeEvent builds (in the item's
    // toplevel, inside the entry).
    bool deliverSelection(const std::function<EventObject*()>& makeEvent);

private:
    std::unique_ptr<PlatformMenuItemListener> m_listener;
    std::unique_ptr<PlatformMenuItem> m_platformItem;
};

class MenuItemClass : public ClassClosure {
public:
    explicit MenuItemClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = MenuItemObject;
};

} // namespace tvmplus
