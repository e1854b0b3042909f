// player/display/ScriptThreadList.h
//
// ScriptThreadList: a singly linked list of timeline threads (newest
// first) that may change while it is walked. Removing the thread an
// iterator stands on moves that iterator on to the following thread;
// iterators may end in any order.
//
// Invariants:
//  1. Each live iterator is on the list's iterator chain exactly once, and
//     its position is a node of the list or null.
//  2. Nodes belong to the list; the threads do not. A list outlives its
//     iterators.
#pragma once

class ScriptThread;
class ScriptThreadListIterator;

class ScriptThreadList {
public:
    ScriptThreadList() = default;
    ~ScriptThreadList();
    ScriptThreadList(const ScriptThreadList&) = delete;
    ScriptThreadList& operator=(const ScriptThreadList&) = delete;

    void add(ScriptThread* thread);
    // Removes the first node holding thread; nothing when there is none.
    void remove(ScriptThread* thread);
    bool contains(const ScriptThread* thread) const;
    bool isEmpty() const { return m_head == nullptr; }

private:
    friend class ScriptThreadListIterator;
    struct Node {
        ScriptThread* thread;
        Node* next;
    };
    Node* m_head = nullptr;
    ScriptThreadListIterator* m_iterators = nullptr;
};

class ScriptThreadListIterator {
public:
    explicit ScriptThreadListIterator(ScriptThreadList& list);
    ~ScriptThreadListIterator();
    ScriptThreadListIterator(const ScriptThreadListIterator&) = delete;
    ScriptThreadListIterator& operator=(const ScriptThreadListIterator&) = delete;

    // The thread at the position, moving on; null at the end.
    ScriptThread* next();
    void rewind();

private:
    friend class ScriptThreadList;
    ScriptThreadList* m_list;
    ScriptThreadListIterator* m_nextIterator;
    ScriptThreadList::Node* m_position;
};
