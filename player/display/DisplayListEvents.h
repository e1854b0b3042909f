// player/display/DisplayListEvents.h
//
// DisplayListEvents: a display list's broadcast lists, one per event the
// frame loop raises itself ("enterFrame", "frameConstructed", "exitFrame":
// display objects; "frameLabel": the FrameLabel objects of its clips'
// timelines), so that the loop reaches every listener without walking the
// tree; and the listeners of "render" with the security contexts of the
// render listeners and of the requests to invalidate the stage. A
// dispatcher enters a broadcast list with its first listener of that type
// and leaves with its last (the event dispatch's bookkeeping).
//
// Invariants:
//  1. The broadcast lists hold their dispatchers weakly: a dispatcher the
//     collector frees drops out at the next snapshot.
//  2. render and renderContexts have one entry per render listener.
//  3. The lists' storage is reached through the record's root; the record
//     lives outside the collector and holds the collector it was made on.
#pragma once

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/DataList.h"
#include "runtime/vm/core/GCList.h"
#include "runtime/vm/core/WeakRefList.h"

#include <functional>

class SecurityContext;

namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

class DisplayListEvents {
public:
    using BroadcastList = tvmplus::WeakRefList<tvmplus::ScriptObject*>;

    explicit DisplayListEvents(VHgc::GC* gc)
        : m_root(gc, this, sizeof(*this))
        , enterFrame(gc)
        , frameConstructed(gc)
        , exitFrame(gc)
        , frameLabel(gc)
        , render(gc)
        , renderContexts(gc)
        , renderRequests(gc)
        , renderUseCounts(gc)
    {
    }
    DisplayListEvents(const DisplayListEvents&) = delete;
    DisplayListEvents& operator=(const DisplayListEvents&) = delete;

    // Appends a weak reference to dispatcher.
    static void addBroadcastListener(BroadcastList& list, tvmplus::ScriptObject* dispatcher);
    // Removes the first entry of dispatcher, if any.
    static void removeBroadcastListener(BroadcastList& list, tvmplus::ScriptObject* dispatcher);
    // Drops the entries of collected dispatchers, then appends the live
    // ones to out in list order: dispatching walks out, so listeners added
    // or removed meanwhile do not disturb it.
    static void snapshotBroadcastListeners(BroadcastList& list, tvmplus::AtomList& out);
    // Removes from the four broadcast lists every dispatcher that belongs
    // (to a movie being unloaded), walking each list from its end.
    void removeBroadcastListeners(const std::function<bool(tvmplus::ScriptObject*)>& belongs);
    // A render listener of dispatcher registered by code of context: a new
    // registration, or (counted: content of version 10 and later) one more
    // use of the pair's registration.
    void addRenderRegistration(tvmplus::ScriptObject* dispatcher, SecurityContext* context, bool counted);
    // Undoes one: counted, one use less and the registration gone with its
    // last; otherwise gone at once.
    void releaseRenderRegistration(tvmplus::ScriptObject* dispatcher, SecurityContext* context, bool counted);
    // The pair's position in render and renderContexts, -1 when none; its
    // use count (1 for a registration made without one).
    int32_t findRenderRegistration(tvmplus::ScriptObject* dispatcher, SecurityContext* context) const;
    int32_t renderUseCount(uint32_t at) const
    {
        return at < renderUseCounts.length() ? renderUseCounts.get(at) : 1;
    }
    // Empties the broadcast lists and the render lists (teardown).
    void clearBroadcastLists();

private:
    // First: it covers the lists before they allocate their storage.
    VHgc::GCRoot m_root;

public:
    BroadcastList enterFrame;
    BroadcastList frameConstructed;
    BroadcastList exitFrame;
    BroadcastList frameLabel;
    tvmplus::AtomList render;
    tvmplus::GCList<SecurityContext*> renderContexts;
    // One entry per request to invalidate the stage, by the requester's
    // context.
    tvmplus::GCList<SecurityContext*> renderRequests;
    // The use count of each render registration, by its position.
    tvmplus::DataList<int32_t> renderUseCounts;
};
