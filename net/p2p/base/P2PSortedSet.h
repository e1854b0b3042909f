// net/p2p/base/P2PSortedSet.h
//
// P2PSortedSet: the library's ordered collection, a skip list ordered by a
// comparator over its items' keys (the item itself unless a subclass says
// otherwise), owning its items through retain and release callbacks.
//
// Order: ascending under less; inside a run of keys neither less than the
// other, a new item goes after every item whose key it is not equal to and
// before the first it is equal to, so find answers the latest equal one. A
// unique set instead replaces an equal item (the new one retained, the old
// released).
//
// Invariants:
//  1. Level 0 links every node in order; a node of level k is linked at
//     levels 0 to k and was allocated with room for exactly k + 1 links.
//  2. The set's level is the highest level the header links at (0 when
//     empty) and never exceeds kMaxLevel; it rises by at most one an insert.
//  3. Only a node at the front of its run when it was inserted draws a level
//     above 0.
//  4. The update path of a search holds, at every level, the last node
//     before the searched position, also after the scan has stepped through
//     a run at level 0: an unlink then bypasses the node at every level it
//     is linked at.
//
// Levels come from the set's own embedded P2PMinStdRandom unless another
// P2PLevelSource is set; without any (a null source) every node has level 0
// (ordered and correct, but searched in linear time).
#pragma once

#include "net/p2p/base/P2PComparator.h"
#include "net/p2p/base/P2PMinStdRandom.h"
#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PList;

class P2PSortedSet : public P2PObject {
public:
    static constexpr int32_t kMaxLevel = 19;
    static constexpr int32_t kHeaderLinks = 21;

    using ItemFunction = int (*)(void* item, void* userData);
    using SafeItemFunction = bool (*)(void* item, void* userData);

    // Aborts the process when less or equal is null.
    P2PSortedSet(P2PComparator::Function less, P2PComparator::Function equal, P2PItemCallback retain,
        P2PItemCallback release);
    // Retains the comparator when told to own it. Aborts for a null one.
    P2PSortedSet(
        P2PComparator* comparator, bool ownComparator, P2PItemCallback retain, P2PItemCallback release);
    ~P2PSortedSet() override;

    virtual const void* keyOf(const void* item) const { return item; }

    void setLevelSource(P2PLevelSource* source) { m_levels = source; }

    // 1, or 0 only when node storage fails.
    int insert(void* item);
    void* find(const void* key) const;
    bool contains(const void* key) const { return find(key) != nullptr; }
    int remove(const void* key);
    // Removes the item whose key is this very pointer.
    int removeExact(const void* key);
    int removeFirst();
    void* firstItem() const;
    int32_t count() const { return m_count; }
    int32_t level() const { return m_level; }
    bool isUnique() const { return m_unique; }
    void clear();

    // Calls function in ascending order while its result has bit 0 set;
    // answers the last result (1 for an empty set).
    int forEach(ItemFunction function, void* userData) const;
    // The same over a snapshot kept with the given callbacks, so the set may
    // change during the calls; stops at the first false.
    void forEachSafely(
        SafeItemFunction function, void* userData, P2PItemCallback retain, P2PItemCallback release) const;
    // In list order, stopping at the first failure.
    int insertAll(const P2PList* list);
    // True when the list grew by exactly the set's count.
    bool appendAllTo(P2PList* list) const;
    // False for a null set or when an insert failed; a set added to itself
    // changes nothing.
    bool addAll(const P2PSortedSet* other);

protected:
    P2PSortedSet(P2PComparator::Function less, P2PComparator::Function equal, P2PItemCallback retain,
        P2PItemCallback release, bool unique);

private:
    // A node: slot 0 the item, slot 1 + i the link at level i.
    using Node = void*;

    static Node* link(Node* node, int32_t level) { return static_cast<Node*>(node[1 + level]); }
    static void setLink(Node* node, int32_t level, Node* to) { node[1 + level] = to; }

    void initialise(P2PComparator* comparator, bool owns, P2PItemCallback retain, P2PItemCallback release);
    Node* search(const void* key, bool exact, Node** update, bool* advanced) const;
    int32_t drawLevel();
    int unlink(Node* node, Node** update);

    P2PComparator* m_comparator = nullptr;
    bool m_ownsComparator = false;
    bool m_unique = false;
    P2PItemCallback m_retain = p2pIdentityItem;
    P2PItemCallback m_release = p2pIdentityItem;
    int32_t m_count = 0;
    int32_t m_level = 0;
    Node* m_header = nullptr;
    P2PMinStdRandom m_generator;
    P2PLevelSource* m_levels = &m_generator;
};

} // namespace p2p
