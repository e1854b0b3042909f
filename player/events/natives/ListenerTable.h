// player/events/natives/ListenerTable.h
//
// ListenerTable: the listeners of one dispatcher, by phase (capture, or
// target and bubbling), priority and type, with the counts of the
// broadcast registrations they made. Kept in the dispatcher's own memory
// and traced by it (EventDispatcherObject::gcTrace), so every store of a
// collected pointer goes through the dispatcher's write barrier.
//
// Invariants:
//  1. The groups of a phase are in ascending order of priority, one per
//     priority; the dispatch walks them from the last to the first.
//  2. Within a group, each type's list keeps registration order; groups and
//     lists stay when they empty.
//  3. A function is registered at most once per type and phase (matching
//     by ListenerEntry::matches, whatever the priority).
//  4. A list of kIndexThreshold or more entries, once a lookup asked, keeps
//     a hash index of its entries' match keys.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class SecurityContext;
class ScriptPlayer;

namespace VHgc {
class GC;
class GCWeakRef;
} // namespace VHgc

namespace tvmplus {

class FunctionObject;
class MethodClosure;
class String;

// One registration. listener is a tagged word: kStrong a FunctionObject
// held counted; kClosure a method closure held counted (for a weak
// registration its weak form, which holds method and receiver weakly);
// kWeak a GCWeakRef to the function.
struct ListenerEntry {
    enum Tag : uintptr_t { kStrong = 1, kClosure = 2, kWeak = 7 };
    static constexpr uintptr_t kTagMask = 7;

    uintptr_t listener = 0;
    SecurityContext* context = nullptr; // of the code that registered it
    ScriptPlayer* movie = nullptr; // not traced: only compared
    uint64_t key = 0; // match key at registration (see matchKey)

    Tag tag() const { return Tag(listener & kTagMask); }
    void* pointer() const { return reinterpret_cast<void*>(listener & ~kTagMask); }
    // The function while it lives; null once the collector took it (or, for
    // a weak closure, its receiver).
    FunctionObject* live() const;
    // The same listener: the same function, or for closures the same method
    // on the same receiver; a plain function never matches a closure.
    bool matches(FunctionObject* function) const;
    // Equal for every function that matches().
    static uint64_t matchKey(FunctionObject* function);
};

struct ListenerList {
    static constexpr size_t kIndexThreshold = 50;
    std::vector<ListenerEntry> entries;
    // Match key to the count of entries with it; built on first need.
    std::unique_ptr<std::unordered_map<uint64_t, uint32_t>> index;
    uint32_t purgeStamp = 0;

    // The position of the entry function matches, or -1.
    int64_t find(FunctionObject* function);
    void append(const ListenerEntry& entry);
    // Removes entries[at], keeping the order of the others.
    void removeAt(size_t at);
};

struct PriorityGroup {
    int32_t priority = 0;
    // By interned type (counted); few types per group, so a short list.
    std::vector<std::pair<String*, std::unique_ptr<ListenerList>>> types;

    ListenerList* listFor(String* type) const;
};

// The counters of the broadcast registrations: entries of a type that puts
// the dispatcher in a list of the display list, the player or the core.
struct BroadcastCounts {
    int32_t touch = 0;
    int32_t gesture = 0;
    int32_t enterFrame = 0;
    int32_t frameConstructed = 0;
    int32_t exitFrame = 0;
    int32_t activate = 0;
    int32_t deactivate = 0;
    int32_t throttle = 0;
    int32_t frameLabel = 0;
};

struct ListenerTable {
    std::vector<std::unique_ptr<PriorityGroup>> capture;
    std::vector<std::unique_ptr<PriorityGroup>> bubble;
    BroadcastCounts counts;
    // The security contexts of "render" listeners added while the
    // dispatcher belonged to no display list; they register when it joins
    // one (flushPendingRender). Traced by the dispatcher.
    std::vector<SecurityContext*> pendingRender;

    std::vector<std::unique_ptr<PriorityGroup>>& groups(bool useCapture)
    {
        return useCapture ? capture : bubble;
    }
    // The group of priority, made (in order) when asked.
    PriorityGroup* group(bool useCapture, int32_t priority, bool create);
};

} // namespace tvmplus
