// player/display/DisplayListEvents.h
//
// DisplayListEvents: a display list's listeners of the broadcast frame
// events (enter frame, frame constructed, exit frame, frame label: the
// FrameLabel objects of its clips' timelines) and of "render", with
// the security contexts of the render listeners and of the requests to
// invalidate the stage. The player's broadcasts read them; the display
// objects' listener natives fill them.
//
// Invariants:
//  1. render and renderContexts have one entry per render listener.
//  2. The lists' storage is reached through the record's root; the record
//     lives outside the collector and holds the collector it was made on.
#pragma once

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/GCList.h"

class SecurityContext;

class DisplayListEvents {
public:
    explicit DisplayListEvents(VHgc::GC* gc)
        : m_root(gc, this, sizeof(*this))
        , enterFrame(gc)
        , frameConstructed(gc)
        , exitFrame(gc)
        , frameLabel(gc)
        , render(gc)
        , renderContexts(gc)
        , renderRequests(gc)
    {
    }
    DisplayListEvents(const DisplayListEvents&) = delete;
    DisplayListEvents& operator=(const DisplayListEvents&) = delete;

private:
    // First: it covers the lists before they allocate their storage.
    VHgc::GCRoot m_root;

public:
    tvmplus::AtomList enterFrame;
    tvmplus::AtomList frameConstructed;
    tvmplus::AtomList exitFrame;
    tvmplus::AtomList frameLabel;
    tvmplus::AtomList render;
    tvmplus::GCList<SecurityContext*> renderContexts;
    // One entry per request to invalidate the stage, by the requester's
    // context.
    tvmplus::GCList<SecurityContext*> renderRequests;
};
