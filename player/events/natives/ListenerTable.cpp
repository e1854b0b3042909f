// player/events/natives/ListenerTable.cpp
#include "player/events/natives/ListenerTable.h"

#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/gc/GCWeakRef.h"

namespace tvmplus {

// Answers the function to call, or null when the entry is dead. A strong entry gives its pointer,
// a weak one whatever its weak reference still holds, and a closure only while it is callable.
FunctionObject* ListenerEntry::live() const
{
    switch (tag()) {
    case kStrong:
        return static_cast<FunctionObject*>(pointer());
    case kWeak:
        return static_cast<FunctionObject*>(static_cast<VHgc::GCWeakRef*>(pointer())->get());
    case kClosure: {
        auto* closure = static_cast<MethodClosure*>(pointer());
        return closure->isCallable() ? closure : nullptr;
    }
    }
    return nullptr;
}

// Does not ask whether a closure is still callable, so a dead closure entry can still be found.
// Closures are compared by equals, so another closure object may match.
bool ListenerEntry::matches(FunctionObject* function) const
{
    switch (tag()) {
    case kStrong:
        return pointer() == function;
    case kWeak:
        return static_cast<VHgc::GCWeakRef*>(pointer())->get() == function;
    case kClosure: {
        MethodClosure* other = function->asMethodClosure();
        return other && static_cast<MethodClosure*>(pointer())->equals(other);
    }
    }
    return false;
}

// Must agree with matches: closures that are equal need the same hash, or find would report a miss
// for a listener that is present.
uint64_t ListenerEntry::matchKey(FunctionObject* function)
{
    if (MethodClosure* closure = function->asMethodClosure())
        return closure->hash();
    return reinterpret_cast<uintptr_t>(function);
}

int64_t ListenerList::find(FunctionObject* function)
{
    // The index is built by the first search at or above the threshold. It counts entries for each
    // key and holds no positions.
    if (entries.size() >= kIndexThreshold && !index) {
        index = std::make_unique<std::unordered_map<uint64_t, uint32_t>>();
        index->reserve(127);
        // Dead entries too: each leaves the index when the purge removes it.
        for (const ListenerEntry& entry : entries)
            ++(*index)[entry.key];
    }
    // The index answers misses at once; a hit is confirmed by matching, as
    // two listeners may share a key.
    if (index && !index->count(ListenerEntry::matchKey(function)))
        return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].matches(function))
            return int64_t(i);
    return -1;
}

void ListenerList::append(const ListenerEntry& entry)
{
    entries.push_back(entry);
    // Without an index nothing is lost, since find later builds it from all entries.
    if (index)
        ++(*index)[entry.key];
}

void ListenerList::removeAt(size_t at)
{
    if (index) {
        // The key is read before the entry is erased. With two entries sharing it, the count drops
        // to 1 and the key stays.
        auto it = index->find(entries[at].key);
        if (it != index->end() && --it->second == 0)
            index->erase(it);
    }
    entries.erase(entries.begin() + at);
}

ListenerList* PriorityGroup::listFor(String* type) const
{
    // Names are compared by pointer, so type must be an interned String.
    for (const auto& [name, list] : types)
        if (name == type)
            return list.get();
    return nullptr;
}

PriorityGroup* ListenerTable::group(bool useCapture, int32_t priority, bool create)
{
    auto& list = groups(useCapture);
    size_t at = 0;
    // Stops at the first group that is not lower, which is also the place to insert. With groups
    // -1, 0 and 5, priority 3 stops at position 2 and goes before 5.
    while (at < list.size() && list[at]->priority < priority)
        ++at;
    if (at < list.size() && list[at]->priority == priority)
        return list[at].get();
    if (!create)
        return nullptr;
    auto made = std::make_unique<PriorityGroup>();
    made->priority = priority;
    return list.insert(list.begin() + at, std::move(made))->get();
}

} // namespace tvmplus
