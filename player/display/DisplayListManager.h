// player/display/DisplayListManager.h
//
// DisplayListManager: the player's display lists (one per window), newest
// first, with the live iterators that walk them. Adding or removing a list
// ends every registered iteration in progress (its next answers null), so a
// walk that dispatches events never returns a list destroyed under it.
//
// Invariants:
//  1. The manager owns its lists; the first one added is the main list and
//     lives until the manager goes.
//  2. Every registered iterator is in the iterator list until it ends.
#pragma once

#include "runtime/vm/core/UnmanagedPointerList.h"

#include <cstdint>

#include <memory>

class DisplayList;
class DisplayListIterator;
class SObject;

class DisplayListManager {
public:
    DisplayListManager() = default;
    ~DisplayListManager();
    DisplayListManager(const DisplayListManager&) = delete;
    DisplayListManager& operator=(const DisplayListManager&) = delete;

    // Takes list; it becomes the head. Ends the iterations in progress.
    DisplayList* addDisplayList(std::unique_ptr<DisplayList> list);
    // Ends the iterations in progress, then unlinks and destroys list.
    // False (nothing done) for the main list or one not here.
    bool removeDisplayList(DisplayList* list);
    DisplayList* mainDisplayList() const { return m_main; }
    // The list whose tree holds node (by its top), or null.
    DisplayList* listShowing(SObject* node) const;
    bool contains(const DisplayList* list) const;
    bool isEmpty() const { return m_head == nullptr; }
    uint32_t liveIterators() const { return m_iterators.length(); }
    // The focus-event dispatch of every list, those added later included:
    // the script objects' event dispatch serves all windows of the player.
    // (The type is DisplayList::FocusEventDispatch.)
    using FocusEventDispatch
        = bool (*)(void* context, SObject* target, const char* type, SObject* related, int32_t detail);
    void setFocusEventDispatch(FocusEventDispatch dispatch, void* context);

private:
    friend class DisplayListIterator;
    struct Element {
        std::unique_ptr<DisplayList> displayList;
        Element* next = nullptr;
    };
    void endIterations();

    Element* m_head = nullptr;
    DisplayList* m_main = nullptr;
    FocusEventDispatch m_focusDispatch = nullptr;
    void* m_focusDispatchContext = nullptr;
    tvmplus::UnmanagedPointerList<DisplayListIterator*> m_iterators;
};

// A walk of a manager's lists from the head; a registered walk is ended by
// any change of the manager, an unregistered one must not outlive such a
// change. Ends (leaves the manager's iterator list) when it goes.
class DisplayListIterator {
public:
    DisplayListIterator(DisplayListManager& manager, bool registered = true);
    ~DisplayListIterator();
    DisplayListIterator(const DisplayListIterator&) = delete;
    DisplayListIterator& operator=(const DisplayListIterator&) = delete;

    // The next list, or null at the end.
    DisplayList* next();
    void end();

private:
    friend class DisplayListManager;
    DisplayListManager* m_manager;
    DisplayListManager::Element* m_current;
    bool m_registered;
};
