// player/events/natives/EventDispatcherObject.cpp: registration of
// listeners and the dispatcher's native state.
#include "player/events/natives/EventDispatcherObject.h"

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/events/natives/EventClassNumbers.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/String.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace tvmplus {

namespace {

// Keeps a dispatcher's listener entries, and the counts and broadcast registrations that go with
// them. addEventListener and removeEventListener intern the type, change one entry in a priority
// group's list, and then adjust the touch and gesture tallies and the broadcast lists. Entries
// hold tagged pointers whose references are managed by hand, so storing and releasing one must
// agree on the tag. listenerListFor drops entries with collected functions lazily, after a sweep.
// Render listeners added while there is no display list wait in pendingRender until
// attachPendingRender or flushPendingRender hands them over.
SecurityContext* callerSecurityContext(TvmCore* core)
{
    auto* context = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

// The frame events whose listeners put a display object on its display
// list's broadcast list of that type.
struct FrameBroadcast {
    int32_t type;
    // Pointers to members, because the counter lives in a dispatcher's table and the list in a
    // display list's events: one row serves whichever pair is at hand.
    int32_t BroadcastCounts::*counter;
    DisplayListEvents::BroadcastList DisplayListEvents::*list;
};
// Registration, unregistration and dropAllRegistrations all loop over these rows, so a further
// frame event handled the same way needs only a row here.
constexpr FrameBroadcast kFrameBroadcasts[] = {
    { kEnterFrameType, &BroadcastCounts::enterFrame, &DisplayListEvents::enterFrame },
    { kFrameConstructedType, &BroadcastCounts::frameConstructed, &DisplayListEvents::frameConstructed },
    { kExitFrameType, &BroadcastCounts::exitFrame, &DisplayListEvents::exitFrame },
};

// Compares addresses, so type must be interned. Both ends are included: 126 to 133 takes at most
// eight comparisons.
bool isIn(String* type, PlayerTvmCore* core, int32_t first, int32_t last)
{
    for (int32_t i = first; i <= last; ++i)
        if (core->constantString(i) == type)
            return true;
    return false;
}

} // namespace

EventDispatcherObject::EventDispatcherObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
    // Native code that makes a dispatcher outside running script makes it
    // for the content of the object's toplevel.
    CodeContext* context = core()->currentCodeContext();
    if (!context && toplevel())
        context = static_cast<PlayerToplevel*>(toplevel())->codeContext();
    // gcTrace reports this pointer to the collector, so it is stored through the write barrier, as
    // the other traced fields are.
    gc()->writeBarrier(this, &m_codeContext, context);
}

// When the VM keeps no call stack, m_creationStack stays null and withCreationStack later returns
// its report unchanged.
void EventDispatcherObject::recordCreationStack()
{
    TvmCore* vm = core();
    if (!vm->keepsCallStack())
        return;
    if (StackTrace* trace = StackTrace::capture(vm))
        gc()->writeBarrier(this, &m_creationStack, trace);
}

// Appends the trace on a new line after the report. A null report stays null, and an absent or
// empty trace adds nothing, not even the line break.
String* EventDispatcherObject::withCreationStack(String* report)
{
    if (!report || !m_creationStack)
        return report;
    String* trace = StackTrace::format(m_creationStack, core());
    if (!trace || trace->length() == 0)
        return report;
    PlayerTvmCore* player = playerCore();
    return player->concatStrings(player->concatStrings(report, player->newStringLatin1("\n")), trace);
}

// Gives back by hand the references that the entries, the type keys and m_target hold, before the
// table's storage goes.
EventDispatcherObject::~EventDispatcherObject()
{
    m_depth = 0;
    m_overflowReported = false;
    if (m_table) {
        for (bool capture : { true, false })
            for (auto& group : m_table->groups(capture))
                for (auto& [type, list] : group->types) {
                    for (ListenerEntry& entry : list->entries) {
                        auto* held = static_cast<CountedObject*>(entry.pointer());
                        // A weak entry points to a weak reference that was never retained, so
                        // there is no count to lower. For the others destructorMayRelease is asked
                        // first, which is why this loop does not simply call releaseEntry.
                        if (entry.tag() != ListenerEntry::kWeak && destructorMayRelease(this, held))
                            held->decrementRef();
                        entry.listener = 0;
                    }
                    // Gives back the reference that getListenerList took when it made the key.
                    releaseFieldOfDying(this, &type);
                }
        m_table.reset();
    }
    releaseFieldOfDying(this, &m_target);
    // The code context was stored without taking a count, so clearing the field is enough.
    m_codeContext = nullptr;
}

// Reports the collector pointers held in the listener table as well as the object's own fields. A
// new collector pointer in an entry or in the table needs a line here, or this object would not
// keep its referent alive.
bool EventDispatcherObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_target);
    gc->traceObjectPointer(m_codeContext);
    gc->traceObjectPointer(m_creationStack);
    if (m_table)
        for (bool capture : { true, false })
            for (const auto& group : m_table->groups(capture))
                for (const auto& [type, list] : group->types) {
                    gc->traceObjectPointer(type);
                    for (const ListenerEntry& entry : list->entries) {
                        // For a weak entry this is the weak reference object and not the function,
                        // so tracing it does not keep the function alive.
                        gc->traceObjectPointer(entry.pointer());
                        gc->traceObjectPointer(entry.context);
                    }
                }
    if (m_table)
        for (SecurityContext* context : m_table->pendingRender)
            gc->traceObjectPointer(context);
    return false;
}

// An estimate over the base size. One phase with a single group of 5 types adds 8 + 8 for the
// group array, 48 for the group and 8 * (8 / 2) = 32 for the type table, 96 bytes in all. The
// listener entries themselves are not counted.
uint64_t EventDispatcherObject::memorySize() const
{
    uint64_t size = ScriptObject::memorySize();
    if (!m_table)
        return size;
    for (bool capture : { true, false }) {
        const auto& groups = m_table->groups(capture);
        if (groups.empty())
            continue;
        size += 8 + 8 * uint64_t(groups.size());
        for (const auto& group : groups) {
            size += 48;
            // The type table's storage, as an atom table of that many types
            // would hold it (capacity a power of two, from 4).
            uint64_t capacity = 4;
            // Doubles until the types fit: 4 types stay at 4, 5 types take 8.
            while (capacity < group->types.size())
                capacity *= 2;
            size += 8 * (capacity / 2);
        }
    }
    return size;
}

PlayerTvmCore* EventDispatcherObject::playerCore() const
{
    return PlayerTvmCore::of(core());
}

// Returns the dispatcher part of object, or null for a null object or one that is no dispatcher.
EventDispatcherObject* EventDispatcherObject::of(ScriptObject* object)
{
    if (!object)
        return nullptr;
    // The dispatch walks ask this of every node on a path, and a cast walks
    // the class chain comparing type names. Its answer depends only on the
    // object's most derived type, so the last few types' answers are kept.
    constexpr std::ptrdiff_t kNotADispatcher = PTRDIFF_MIN;
    struct Answer {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
    };
    // One cache per thread, so no lock is needed.
    static thread_local Answer answers[16];
    const std::type_info* type = &typeid(*object);
    // The shift leaves the top four bits of the 64-bit product, an index from 0 to 15. Two types
    // that share a slot evict each other, which costs a repeated cast but never a wrong answer,
    // since the type is compared first.
    Answer& answer = answers[(reinterpret_cast<uintptr_t>(type) * 0x9E3779B97F4A7C15u) >> 60];
    if (answer.type != type) {
        auto* dispatcher = dynamic_cast<EventDispatcherObject*>(object);
        answer.type = type;
        // The distance from the ScriptObject part to the dispatcher part is the same for all
        // objects of one most derived type. Zero is a valid distance, so a failed cast needs a
        // marker of its own.
        answer.offset = dispatcher ? reinterpret_cast<char*>(dispatcher) - reinterpret_cast<char*>(object)
                                   : kNotADispatcher;
    }
    if (answer.offset == kNotADispatcher)
        return nullptr;
    return reinterpret_cast<EventDispatcherObject*>(reinterpret_cast<char*>(object) + answer.offset);
}

// Without a target m_target stays null. A given one is stored as a counted reference, which the
// destructor releases.
void EventDispatcherObject::ctor(ScriptObject* target)
{
    if (target)
        storeCountedField(gc(), this, &m_target, target);
}

// Asks about the event target and not this object, so a dispatcher that stands in for a display
// object counts as one.
bool EventDispatcherObject::isDisplayObject()
{
    return isInstanceOfPlatformClass(eventTarget(), kDisplayObjectClass);
}

// True only when some display list currently shows the target's node; a display object without a
// node, or in a detached tree, gives false.
bool EventDispatcherObject::isOnStage()
{
    if (!isDisplayObject())
        return false;
    EventDispatcherObject* dispatcher = of(eventTarget());
    SObject* node = dispatcher ? dispatcher->displayNode() : nullptr;
    return node && playerCore()->player()->displayListManager().listShowing(node);
}

// Refuses while the player is absent, aborting, shutting down or closing, and while the collector
// sweeps. dispatchEventFunction then returns true without calling a listener.
bool EventDispatcherObject::canDispatch()
{
    PlayerTvmCore* player = playerCore();
    CorePlayer* corePlayer = player->player();
    if (!corePlayer || corePlayer->abortFlag() || corePlayer->isShuttingDown() || corePlayer->isClosing())
        return false;
    return !gc()->isSweeping();
}

// --- Registration ---------------------------------------------------------------------

void EventDispatcherObject::storeEntryListener(ListenerEntry& entry, FunctionObject* listener, bool weak)
{
    // Pointer and tag share one word, with the tag in the pointer's low bits. The tag also tells
    // releaseEntry whether a reference was taken, so the two must change together.
    uintptr_t word;
    if (MethodClosure* closure = listener->asMethodClosure()) {
        // A weak method closure is stored as a counted weak copy. The entry owns that copy and
        // keeps the kClosure tag, so it is released like a strong one.
        ScriptObject* held = weak ? closure->weakCopy() : closure;
        retainCounted(held);
        word = reinterpret_cast<uintptr_t>(held) | ListenerEntry::kClosure;
    } else if (weak) {
        // No reference is taken here; the function may be collected, after which live() gives
        // nothing and the entry is purged.
        word = reinterpret_cast<uintptr_t>(VHgc::GC::getWeakRef(listener)) | ListenerEntry::kWeak;
    } else {
        retainCounted(listener);
        word = reinterpret_cast<uintptr_t>(listener) | ListenerEntry::kStrong;
    }
    gc()->writeBarrier(this, &entry.listener, word);
}

void EventDispatcherObject::releaseEntry(ListenerEntry& entry)
{
    // The counterpart of storeEntryListener: kStrong and kClosure entries were retained there,
    // kWeak ones were not.
    if (entry.tag() != ListenerEntry::kWeak)
        releaseCounted(static_cast<CountedObject*>(entry.pointer()));
    entry.listener = 0;
}

// Both arguments are checked before anything is changed. Callers must go on with the returned
// string, since later comparisons with constantString are by address.
String* EventDispatcherObject::checkedType(String* type, FunctionObject* listener)
{
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    toplevel->checkNull(type, "type");
    toplevel->checkNull(listener, "listener");
    return core()->internString(type);
}

void EventDispatcherObject::addEventListener(
    String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference)
{
    type = checkedType(type, listener);
    // A listener is registered once per type and phase, at its first
    // priority.
    ListenerList* found = nullptr;
    size_t position = 0;
    // The group of the requested priority is skipped here because list->find below covers it. A
    // listener present at priority 0 and added again at 5 is found in group 0, and the call
    // changes nothing.
    if (findListener(type, useCapture, listener, &found, &position, &priority))
        return;
    if (!m_table)
        m_table = std::make_unique<ListenerTable>();
    ListenerList* list = getListenerList(type, useCapture, priority, true);
    // The remaining duplicate case: the same listener at the same priority.
    if (list->find(listener) >= 0)
        return;
    ListenerEntry entry;
    // Taken from the listener as passed in, since the stored word may refer to a weak copy or a
    // weak reference instead.
    entry.key = ListenerEntry::matchKey(listener);
    storeEntryListener(entry, listener, useWeakReference);
    // This is the context of the code that registers, not of the dispatcher. Later access checks
    // use it, and so does the release of a render registration when a movie unloads.
    gc()->writeBarrier(this, &entry.context, callerSecurityContext(core()));
    entry.movie = PlayerToplevel::callingMovie(core());
    // The entry goes in before the counts and broadcasts, which expect the table to exist.
    list->append(entry);
    playerCore()->noteListenerAdded(type);
    countTouchAndGesture(type, 1);
    registerBroadcast(type);
    listenerAdded(type);
}

// The caller gives no priority, so all groups of the phase are searched. When nothing matches, the
// method returns before any count is lowered.
void EventDispatcherObject::removeEventListener(String* type, FunctionObject* listener, bool useCapture)
{
    type = checkedType(type, listener);
    ListenerList* list = nullptr;
    size_t position = 0;
    if (!findListener(type, useCapture, listener, &list, &position, nullptr))
        return;
    // unregisterBroadcast has no branch for this type, so the player's tally, raised in
    // registerBroadcast, is lowered here.
    if (type == playerCore()->constantString(kUncaughtErrorType))
        playerCore()->removeUncaughtErrorListener();
    // The reference has to be given back while the entry still exists; removeAt discards the word
    // that holds it.
    releaseEntry(list->entries[position]);
    list->removeAt(position);
    playerCore()->noteListenerRemoved(type);
    countTouchAndGesture(type, -1);
    unregisterBroadcast(type);
    listenerRemoved(type);
}

// Searches the groups of one phase for function. The list and position are written only on
// success, and a non-null skipPriority leaves out the group of that priority.
bool EventDispatcherObject::findListener(String* type, bool useCapture, FunctionObject* function,
    ListenerList** list, size_t* position, const int32_t* skipPriority)
{
    if (!m_table)
        return false;
    auto& groups = m_table->groups(useCapture);
    for (size_t g = 0; g < groups.size(); ++g) {
        PriorityGroup* group = groups[g].get();
        if (skipPriority && group->priority == *skipPriority)
            continue;
        ListenerList* candidate = listenerListFor(group, type);
        if (!candidate)
            continue;
        const int64_t at = candidate->find(function);
        if (at >= 0) {
            *list = candidate;
            *position = size_t(at);
            return true;
        }
    }
    return false;
}

// With create false, a missing table, group or list gives null and nothing is made. With create
// true the group and the list are made on demand, but the table must already exist.
ListenerList* EventDispatcherObject::getListenerList(
    String* type, bool useCapture, int32_t priority, bool create)
{
    if (!m_table)
        return nullptr;
    PriorityGroup* group = m_table->group(useCapture, priority, create);
    if (!group)
        return nullptr;
    if (ListenerList* list = listenerListFor(group, type))
        return list;
    if (!create)
        return nullptr;
    // The key is a counted reference, given back in dropAllRegistrations or the destructor.
    retainCounted(type);
    // The pair goes in with a null key first, so that the write barrier can then store the type
    // into the slot at its final address.
    group->types.emplace_back(nullptr, std::make_unique<ListenerList>());
    gc()->writeBarrier(this, &group->types.back().first, type);
    // A new list has no dead entries, so it is stamped as already purged for this sweep.
    group->types.back().second->purgeStamp = gc()->sweepCount();
    return group->types.back().second.get();
}

ListenerList* EventDispatcherObject::listenerListFor(PriorityGroup* group, String* type)
{
    ListenerList* list = group->listFor(type);
    if (!list)
        return nullptr;
    // Entries whose function (or closure receiver) the collector took go
    // at the first lookup after each sweep.
    const uint32_t sweeps = gc()->sweepCount();
    // At most one purge per list and sweep. The test is for inequality, so a wrapped sweep counter
    // does no harm.
    if (list->purgeStamp != sweeps) {
        list->purgeStamp = sweeps;
        // Runs backwards so that removeAt does not shift entries still to be visited. The list can
        // end up empty and is returned all the same, so callers test entries as well as the
        // pointer.
        for (size_t i = list->entries.size(); i-- > 0;)
            if (!list->entries[i].live()) {
                releaseEntry(list->entries[i]);
                list->removeAt(i);
            }
    }
    return list;
}

// Adds delta, 1 or -1, to this dispatcher's own count and to that of the display list showing it.
// Types outside the proximity, touch and gesture ranges leave both alone. The table must exist.
void EventDispatcherObject::countTouchAndGesture(String* type, int32_t delta)
{
    PlayerTvmCore* player = playerCore();
    const bool touch = isIn(type, player, kFirstProximityType, kLastProximityType)
        || isIn(type, player, kFirstTouchType, kLastTouchType);
    const bool gesture = !touch && isIn(type, player, kFirstGestureType, kLastGestureType);
    if (!touch && !gesture)
        return;
    // The list that shows the node now, as insertion and removal tally its
    // subtree; a node shown but not drawn yet has no render target, through
    // which displayListOf finds its list, so its listener would go uncounted.
    SObject* node = displayNode();
    CorePlayer* owner = player->player();
    // displayListOf is used only when there is no node or no player. A node that is not shown
    // gives a null list, and only the dispatcher's own count changes.
    DisplayList* list = node && owner ? owner->displayListManager().listShowing(node) : displayListOf();
    if (touch) {
        m_table->counts.touch += delta;
        if (list)
            list->touchListeners += delta;
    } else {
        m_table->counts.gesture += delta;
        if (list)
            list->gestureListeners += delta;
    }
}

// Puts the dispatcher on the list that belongs to the type. The counters let it join such a list
// once, however many listeners it has. It needs the table and an interned type.
void EventDispatcherObject::registerBroadcast(String* type)
{
    PlayerTvmCore* player = playerCore();
    BroadcastCounts& counts = m_table->counts;
    // The player is told of each uncaught error listener, without a counter here, so each removal
    // has to tell it once as well.
    if (type == player->constantString(kUncaughtErrorType)) {
        player->addUncaughtErrorListener();
        return;
    }
    if (type == player->constantString(kActivateType) || type == player->constantString(kDeactivateType)) {
        const bool active = type == player->constantString(kActivateType);
        // Only the step from 0 to 1 registers: a second activate listener raises the counter to 2
        // and adds nothing. Each of the two types has its own counter.
        if ((active ? counts.activate : counts.deactivate)++ == 0)
            player->addActivateListener(this, active);
        return;
    }
    if (type == player->constantString(kThrottleType)) {
        if (counts.throttle++ == 0)
            player->addThrottleListener(this);
        return;
    }
    if (type == player->constantString(kAllCompleteType)) {
        // The player learns of the listener only when the calling code has a context whose sandbox
        // type is 3; otherwise the entry is kept without a registration.
        SecurityContext* caller = callerSecurityContext(core());
        if (caller && caller->sandboxType() == 3)
            player->addCompleteListener(this);
        return;
    }
    if (type == player->constantString(kRenderType)) {
        if (!isDisplayObject())
            return;
        SecurityContext* caller = callerSecurityContext(core());
        if (DisplayList* list = renderListOf()) {
            // Render registrations are kept by calling context and not in BroadcastCounts. Content
            // of version 10 and up passes true here, and unregisterBroadcast makes the same
            // comparison so that both sides agree.
            list->events().addRenderRegistration(this, caller, player->player()->currentQMVVersion() > 9);
        } else {
            auto& pending = m_table->pendingRender;
            if (std::find(pending.begin(), pending.end(), caller) == pending.end()) {
                // The slot is made empty first and then filled through the write barrier at its
                // place in the vector. The search above keeps each context in the vector once.
                pending.push_back(nullptr);
                gc()->writeBarrier(this, &pending.back(), caller);
            }
        }
        return;
    }
    if (type == player->constantString(kFrameLabelType)) {
        // The entry stays even when the object is no FrameLabel.
        if (!dynamic_cast<FrameLabelObject*>(this))
            static_cast<PlayerToplevel*>(toplevel())->throwTypeError(kFrameLabelNotAllowedError);
        DisplayList* list = displayListOf() ? displayListOf() : player->player()->mainDisplayList();
        // The list is tested first, so without one the counter stays at 0 and a later removal does
        // not try to leave a list that was never joined.
        if (list && counts.frameLabel++ == 0)
            DisplayListEvents::addBroadcastListener(list->events().frameLabel, this);
        return;
    }
    if (!isDisplayObject())
        return;
    DisplayList* list = displayListOf() ? displayListOf() : player->player()->mainDisplayList();
    // The order of the tests matters: the counter is raised only for the matching type and only
    // when there is a list to join.
    for (const FrameBroadcast& kind : kFrameBroadcasts)
        if (list && type == player->constantString(kind.type) && (counts.*kind.counter)++ == 0)
            DisplayListEvents::addBroadcastListener(list->events().*kind.list, this);
}

// The reverse of registerBroadcast. The registrant matters for render listeners only; when it is
// null, the context of the calling code is used.
void EventDispatcherObject::unregisterBroadcast(String* type, SecurityContext* registrant)
{
    PlayerTvmCore* player = playerCore();
    BroadcastCounts& counts = m_table->counts;
    // A counter going from 1 to 0 takes the dispatcher off its list.
    auto lower = [](int32_t& counter) { return counter > 0 && --counter == 0; };
    // A counter already at 0 stays there and reports false, so a listener that was never counted
    // cannot take the dispatcher off a list. With two listeners, 2 to 1 changes nothing more and 1
    // to 0 removes it.
    if (type == player->constantString(kActivateType)) {
        if (lower(counts.activate))
            player->removeActivateListener(this, true);
        return;
    }
    if (type == player->constantString(kDeactivateType)) {
        if (lower(counts.deactivate))
            player->removeActivateListener(this, false);
        return;
    }
    if (type == player->constantString(kThrottleType)) {
        if (lower(counts.throttle))
            player->removeThrottleListener(this);
        return;
    }
    if (type == player->constantString(kRenderType)) {
        if (!isDisplayObject())
            return;
        SecurityContext* caller = registrant ? registrant : callerSecurityContext(core());
        // Uses the same choice of list as registration, and falls back to the pending contexts
        // when there is none.
        if (DisplayList* renderList = renderListOf()) {
            renderList->events().releaseRenderRegistration(
                this, caller, player->player()->currentQMVVersion() > 9);
        } else {
            auto& pending = m_table->pendingRender;
            pending.erase(std::remove(pending.begin(), pending.end(), caller), pending.end());
        }
        return;
    }
    DisplayList* list = displayListOf() ? displayListOf() : player->player()->mainDisplayList();
    if (!list)
        return;
    DisplayListEvents& events = list->events();
    if (type == player->constantString(kFrameLabelType)) {
        // The cast is tested first because registration counts only FrameLabelObject dispatchers.
        if (dynamic_cast<FrameLabelObject*>(this) && lower(counts.frameLabel))
            DisplayListEvents::removeBroadcastListener(events.frameLabel, this);
        return;
    }
    if (!isDisplayObject())
        return;
    // The counter is lowered last in the condition, so the rows of other types are not touched.
    for (const FrameBroadcast& kind : kFrameBroadcasts)
        if (type == player->constantString(kind.type) && lower(counts.*kind.counter))
            DisplayListEvents::removeBroadcastListener(events.*kind.list, this);
}

// Looks at this dispatcher alone, in both phases and all priorities. Each lookup may purge
// collected entries first, so a list whose functions are all gone counts as empty.
bool EventDispatcherObject::hasListeners(String* type, bool checkSecurity)
{
    if (!m_table)
        return false;
    // One capture listener settles the answer; the access filter below applies only to the other
    // half of the table.
    for (size_t g = 0; g < m_table->groups(true).size(); ++g) {
        ListenerList* list = listenerListFor(m_table->groups(true)[g].get(), type);
        if (list && !list->entries.empty())
            return true;
    }
    // A LoaderInfo is shared by the loading and the loaded content: with
    // checkSecurity, its bubble listeners count only when the caller may
    // reach the code of one of them.
    const bool filtered = checkSecurity && isInstanceOfPlatformClass(eventTarget(), kLoaderInfoClass);
    // When filtering applies and no calling context is found, the bubble listeners do not count
    // and the answer is false.
    SecurityContext* caller = filtered ? callerSecurityContext(core()) : nullptr;
    for (size_t g = 0; g < m_table->groups(false).size(); ++g) {
        ListenerList* list = listenerListFor(m_table->groups(false)[g].get(), type);
        if (!list || list->entries.empty())
            continue;
        if (!filtered)
            return true;
        for (const ListenerEntry& entry : list->entries)
            if (caller && entry.context && caller->canAccess(entry.context))
                return true;
    }
    return false;
}

// Answers for this dispatcher only, whereas willTrigger also asks the application root and the
// ancestors of a display object.
bool EventDispatcherObject::hasEventListener(String* type)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(type, "type");
    return hasListeners(core()->internString(type), true);
}

bool EventDispatcherObject::willTrigger(String* type)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(type, "type");
    // Filled as a side effect of the search and then dropped, since nothing is dispatched.
    std::vector<SObject*> path;
    return isListenedAlongPath(core()->internString(type), true, path);
}

// Removes the entries that code of the given movie registered, in both phases. Each list is walked
// backwards so that removal does not skip an entry.
void EventDispatcherObject::removeListenersOfMovie(ScriptPlayer* movie)
{
    if (!m_table || !movie)
        return;
    for (bool capture : { true, false })
        for (auto& group : m_table->groups(capture))
            for (auto& [type, list] : group->types)
                for (size_t i = list->entries.size(); i-- > 0;)
                    if (list->entries[i].movie == movie) {
                        if (type == playerCore()->constantString(kUncaughtErrorType))
                            playerCore()->removeUncaughtErrorListener();
                        // The code unloading the movie is not the code that
                        // registered the listener: a render registration is
                        // released under the registrant's context.
                        SecurityContext* registrant = list->entries[i].context;
                        // The registrant had to be read before this point, because removeAt
                        // discards the entry that holds it.
                        releaseEntry(list->entries[i]);
                        list->removeAt(i);
                        playerCore()->noteListenerRemoved(type);
                        // As removeEventListener: the dispatcher's counts
                        // and broadcast lists follow.
                        countTouchAndGesture(type, -1);
                        unregisterBroadcast(type, registrant);
                        listenerRemoved(type);
                    }
}

// Takes the dispatcher off its broadcast lists and releases its entries in one go. The counters
// are only read, since they disappear with the table at the end.
void EventDispatcherObject::dropAllRegistrations()
{
    gc()->writeBarrier(this, &m_creationStack, static_cast<StackTrace*>(nullptr));
    if (!m_table)
        return;
    PlayerTvmCore* player = playerCore();
    const BroadcastCounts& counts = m_table->counts;
    // A counter above zero stands for a single place on the player's list, so one removal is
    // enough however many listeners it counts.
    if (counts.activate)
        player->removeActivateListener(this, true);
    if (counts.deactivate)
        player->removeActivateListener(this, false);
    if (counts.throttle)
        player->removeThrottleListener(this);
    DisplayList* list = displayListOf() ? displayListOf() : player->player()->mainDisplayList();
    if (list) {
        for (const FrameBroadcast& kind : kFrameBroadcasts)
            if (counts.*kind.counter)
                DisplayListEvents::removeBroadcastListener(list->events().*kind.list, this);
        if (counts.frameLabel)
            DisplayListEvents::removeBroadcastListener(list->events().frameLabel, this);
    }
    if (DisplayList* renderList = isDisplayObject() ? renderListOf() : nullptr)
        renderList->events().releaseRenderRegistration(this, callerSecurityContext(core()), false);
    for (bool capture : { true, false })
        for (auto& group : m_table->groups(capture))
            for (auto& [type, entries] : group->types) {
                for (ListenerEntry& entry : entries->entries) {
                    // Uncaught error listeners were reported to the player one by one, so they are
                    // taken back once for each entry.
                    if (type == player->constantString(kUncaughtErrorType))
                        player->removeUncaughtErrorListener();
                    releaseEntry(entry);
                    player->noteListenerRemoved(type);
                }
                // Returns the reference the key held; the null left behind keeps the released
                // pointer from being used again.
                releaseCounted(type);
                type = nullptr;
            }
    // Comes last because counts refers into the table. A dispatch still running on this object
    // sees the null table and ends its walk.
    m_table.reset();
}

// Prefers the list that shows the node now and falls back to displayListOf. Registration, release
// and flushing all ask here, so they follow the same rule.
DisplayList* EventDispatcherObject::renderListOf()
{
    SObject* node = displayNode();
    CorePlayer* owner = playerCore()->player();
    DisplayList* showing = node && owner ? owner->displayListManager().listShowing(node) : nullptr;
    return showing ? showing : displayListOf();
}

// Moves the waiting contexts to list. With a null list they keep waiting.
void EventDispatcherObject::flushPendingRender(DisplayList* list)
{
    if (!m_table || m_table->pendingRender.empty() || !list)
        return;
    const bool counted = playerCore()->player()->currentQMVVersion() > 9;
    for (SecurityContext* context : m_table->pendingRender)
        list->events().addRenderRegistration(this, context, counted);
    // Emptied so that a later call does not register the same contexts again.
    m_table->pendingRender.clear();
}

// Walks the subtree under root, children before their parent, and hands over the waiting render
// registrations of each dispatcher found. The recursion goes as deep as the display tree, and a
// null root ends it.
void EventDispatcherObject::attachPendingRender(SObject* root)
{
    if (!root)
        return;
    for (SObject* child = root->firstChild(); child; child = child->nextSibling())
        attachPendingRender(child);
    EventDispatcherObject* dispatcher = of(root->scriptObject());
    // Each dispatcher looks up its own list; if there still is none, flushPendingRender leaves its
    // contexts waiting for a later attach.
    if (dispatcher && dispatcher->m_table && !dispatcher->m_table->pendingRender.empty())
        dispatcher->flushPendingRender(dispatcher->renderListOf());
}

} // namespace tvmplus
