// net/p2p/base/P2PSortedSet.cpp
#include "net/p2p/base/P2PSortedSet.h"

#include "net/p2p/base/P2PLevelSource.h"
#include "net/p2p/base/P2PList.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstdlib>

namespace p2p {

P2PSortedSet::P2PSortedSet(P2PComparator::Function less, P2PComparator::Function equal,
    P2PItemCallback retain, P2PItemCallback release)
    : P2PSortedSet(less, equal, retain, release, false)
{
}

P2PSortedSet::P2PSortedSet(P2PComparator::Function less, P2PComparator::Function equal,
    P2PItemCallback retain, P2PItemCallback release, bool unique)
{
    if (!less || !equal)
        abort();
    m_unique = unique;
    // The set's own comparator: born with the one reference the set keeps.
    initialise(new P2PComparator(less, equal), true, retain, release);
}

P2PSortedSet::P2PSortedSet(
    P2PComparator* comparator, bool ownComparator, P2PItemCallback retain, P2PItemCallback release)
{
    if (!comparator)
        abort();
    if (ownComparator)
        comparator->retain();
    initialise(comparator, ownComparator, retain, release);
}

void P2PSortedSet::initialise(
    P2PComparator* comparator, bool owns, P2PItemCallback retain, P2PItemCallback release)
{
    m_comparator = comparator;
    m_ownsComparator = owns;
    m_retain = retain ? retain : p2pIdentityItem;
    m_release = release ? release : p2pIdentityItem;
    m_header = static_cast<Node*>(VHgc::libraryCallocHook(1 + kHeaderLinks, sizeof(Node)));
    if (!m_header)
        abort();
}

P2PSortedSet::~P2PSortedSet()
{
    clear();
    VHgc::libraryFreeHook(m_header);
    if (m_ownsComparator)
        m_comparator->release();
}

P2PSortedSet::Node* P2PSortedSet::search(const void* key, bool exact, Node** update, bool* advanced) const
{
    // 1. Down the levels, to the last node whose key is less than the key.
    Node* at = m_header;
    for (int32_t i = m_level; i >= 0; --i) {
        for (Node* next = link(at, i); next && m_comparator->less(keyOf(next[0]), key); next = link(at, i))
            at = next;
        update[i] = at;
    }
    // 2. Along the key's run at level 0, to the node the identity test
    // accepts. Stepping past a node keeps the path exact at every level that
    // node is linked at, so that an unlink can bypass it everywhere.
    bool stepped = false;
    for (Node* node = link(at, 0); node; node = link(at, 0)) {
        const void* nodeKey = keyOf(node[0]);
        if (m_comparator->less(key, nodeKey))
            break;
        if (exact ? nodeKey == key : m_comparator->equal(nodeKey, key)) {
            if (advanced)
                *advanced = stepped;
            return node;
        }
        update[0] = node;
        for (int32_t i = 1; i <= m_level && link(update[i], i) == node; ++i)
            update[i] = node;
        at = node;
        stepped = true;
    }
    if (advanced)
        *advanced = stepped;
    return nullptr;
}

int32_t P2PSortedSet::drawLevel()
{
    if (!m_levels)
        return 0;
    int32_t level = 0;
    while (level < kMaxLevel && m_levels->next() < P2PLevelSource::kMaximum / 3)
        ++level;
    return level;
}

int P2PSortedSet::insert(void* item)
{
    const void* key = keyOf(item);
    Node* update[kHeaderLinks];
    bool advanced = false;
    if (Node* found = search(key, false, update, &advanced); found && m_unique) {
        m_retain(item);
        void* old = found[0];
        found[0] = item;
        m_release(old);
        return 1;
    }
    // A node behind items of its own run stays at level 0: only the front
    // of a run is reached from above.
    int32_t level = advanced ? 0 : drawLevel();
    const bool raises = level > m_level;
    if (raises)
        level = m_level + 1;
    Node* node = static_cast<Node*>(VHgc::libraryCallocHook(size_t(level) + 2, sizeof(Node)));
    if (!node)
        return 0;
    if (raises) {
        update[level] = m_header;
        m_level = level;
    }
    node[0] = item;
    m_retain(item);
    for (int32_t i = level; i >= 0; --i) {
        setLink(node, i, link(update[i], i));
        setLink(update[i], i, node);
    }
    ++m_count;
    return 1;
}

int P2PSortedSet::unlink(Node* node, Node** update)
{
    for (int32_t i = 0; i <= m_level && link(update[i], i) == node; ++i)
        setLink(update[i], i, link(node, i));
    void* item = node[0];
    VHgc::libraryFreeHook(node);
    --m_count;
    while (m_level > 0 && !link(m_header, m_level))
        --m_level;
    // Last, so that a release that reaches back into the set finds it whole.
    m_release(item);
    return 1;
}

void* P2PSortedSet::find(const void* key) const
{
    Node* update[kHeaderLinks];
    Node* found = search(key, false, update, nullptr);
    return found ? found[0] : nullptr;
}

int P2PSortedSet::remove(const void* key)
{
    Node* update[kHeaderLinks];
    Node* found = search(key, false, update, nullptr);
    return found ? unlink(found, update) : 0;
}

int P2PSortedSet::removeExact(const void* key)
{
    Node* update[kHeaderLinks];
    Node* found = search(key, true, update, nullptr);
    return found ? unlink(found, update) : 0;
}

int P2PSortedSet::removeFirst()
{
    Node* first = link(m_header, 0);
    if (!first)
        return 0;
    Node* update[kHeaderLinks];
    for (int32_t i = 0; i <= m_level; ++i)
        update[i] = m_header;
    return unlink(first, update);
}

void* P2PSortedSet::firstItem() const
{
    Node* first = link(m_header, 0);
    return first ? first[0] : nullptr;
}

void P2PSortedSet::clear()
{
    // Detached first: a release that reaches back into the set sees it empty.
    Node* node = link(m_header, 0);
    for (int32_t i = 0; i < kHeaderLinks; ++i)
        setLink(m_header, i, nullptr);
    m_count = 0;
    m_level = 0;
    while (node) {
        Node* next = link(node, 0);
        void* item = node[0];
        VHgc::libraryFreeHook(node);
        m_release(item);
        node = next;
    }
}

int P2PSortedSet::forEach(ItemFunction function, void* userData) const
{
    int result = 1;
    for (Node* node = link(m_header, 0); node;) {
        Node* next = link(node, 0);
        result = function(node[0], userData);
        if (!(result & 1))
            break;
        node = next;
    }
    return result;
}

void P2PSortedSet::forEachSafely(
    SafeItemFunction function, void* userData, P2PItemCallback retain, P2PItemCallback release) const
{
    P2PList snapshot(retain, release);
    appendAllTo(&snapshot);
    while (snapshot.count()) {
        const bool more = function(snapshot.firstItem(), userData);
        snapshot.removeFirst();
        if (!more)
            break;
    }
}

int P2PSortedSet::insertAll(const P2PList* list)
{
    if (!list)
        return 0;
    for (int32_t h = list->nextHandle(0); h > 0; h = list->nextHandle(h))
        if (!insert(list->itemAt(h)))
            return 0;
    return 1;
}

bool P2PSortedSet::appendAllTo(P2PList* list) const
{
    if (!list)
        return false;
    const uint32_t before = list->count();
    for (Node* node = link(m_header, 0); node; node = link(node, 0))
        if (list->append(node[0]) < 0)
            break;
    return list->count() == before + uint32_t(m_count);
}

bool P2PSortedSet::addAll(const P2PSortedSet* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    struct Adding {
        P2PSortedSet* into;
        bool failed;
    } adding { this, false };
    other->forEachSafely(
        [](void* item, void* userData) {
            Adding& state = *static_cast<Adding*>(userData);
            if (!state.into->insert(item))
                state.failed = true;
            return !state.failed;
        },
        &adding, other->m_retain, other->m_release);
    return !adding.failed;
}

} // namespace p2p
