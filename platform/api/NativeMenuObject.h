// platform/api/NativeMenuObject.h
//
// NativeMenuObject: the native half of vexa.display.NativeMenu, an event
// dispatcher with the menu's items in the order they were added. This
// platform shows no native menu, so display() shows nothing and no item is
// ever selected by the user.
//
// Invariant: every item is held counted in m_items and released when the
// menu dies.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <vector>

namespace tvmplus {

class StageObject;

class NativeMenuObject : public EventDispatcherObject {
public:
    NativeMenuObject(VTable* vtable, ScriptObject* delegate);
    ~NativeMenuObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    // Appends item (TypeError 2007 for null); an item already in the menu
    // stays where it is.
    EventDispatcherObject* addItem(EventDispatcherObject* item);
    int32_t getNumItems() const { return int32_t(m_items.size()); }
    // RangeError 2006 outside 0..numItems-1.
    EventDispatcherObject* getItemAt(int32_t index);
    void display(StageObject* stage, double stageX, double stageY);

private:
    static constexpr size_t kInitialCapacity = 8;

    std::vector<EventDispatcherObject*> m_items;
    // Set while the menu is shown; never on this platform.
    bool m_showing = false;
};

// Makes its menus only in the process's main player: elsewhere (a worker's
// player) construction raises 3731 before anything is allocated.
class NativeMenuClass : public ClassClosure {
public:
    explicit NativeMenuClass(VTable* cvtable);
    using InstanceType = NativeMenuObject;
};

} // namespace tvmplus
