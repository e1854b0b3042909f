// player/display/DisplayListEvents.cpp
#include "player/display/DisplayListEvents.h"

#include "runtime/vm/core/ScriptObject.h"

void DisplayListEvents::addBroadcastListener(BroadcastList& list, tvmplus::ScriptObject* dispatcher)
{
    if (dispatcher)
        list.add(dispatcher);
}

void DisplayListEvents::removeBroadcastListener(BroadcastList& list, tvmplus::ScriptObject* dispatcher)
{
    if (!dispatcher)
        return;
    const int32_t at = list.indexOf(dispatcher);
    if (at >= 0)
        list.removeAt(uint32_t(at));
}

// Whatever out already holds stays in front of the new entries.
void DisplayListEvents::snapshotBroadcastListeners(BroadcastList& list, tvmplus::AtomList& out)
{
    // Reserved before the collected entries are dropped, so this is an upper bound.
    out.ensureCapacity(out.length() + list.length());
    list.removeCollected();
    // An entry whose dispatcher reads back as null is skipped, so out receives no null atom.
    for (uint32_t i = 0; i < list.length(); ++i)
        if (tvmplus::ScriptObject* dispatcher = list.get(i))
            out.add(dispatcher->toAtom());
}

// The render registrations and their use counts are left as they are.
void DisplayListEvents::removeBroadcastListeners(const std::function<bool(tvmplus::ScriptObject*)>& belongs)
{
    // Going down from the end, a removal shifts only entries already visited, so none is skipped.
    for (BroadcastList* list : { &enterFrame, &frameConstructed, &exitFrame, &frameLabel })
        for (uint32_t i = list->length(); i-- > 0;) {
            tvmplus::ScriptObject* dispatcher = list->get(i);
            // A collected dispatcher reads as null and is not passed to belongs; its entry waits
            // for the next snapshot.
            if (dispatcher && belongs(dispatcher))
                list->removeAt(i);
        }
}

void DisplayListEvents::clearBroadcastLists()
{
    enterFrame.clear();
    frameConstructed.clear();
    exitFrame.clear();
    frameLabel.clear();
    render.clear();
    renderContexts.clear();
    renderRequests.clear();
    renderUseCounts.setLength(0);
}

int32_t DisplayListEvents::findRenderRegistration(
    tvmplus::ScriptObject* dispatcher, SecurityContext* context) const
{
    if (!dispatcher)
        return -1;
    const tvmplus::Atom atom = dispatcher->toAtom();
    // Both the dispatcher and the context must match, so one dispatcher registered under two
    // contexts has two registrations.
    for (uint32_t i = 0; i < render.length() && i < renderContexts.length(); ++i)
        if (render.get(i) == atom && renderContexts.get(i) == context)
            return int32_t(i);
    return -1;
}

void DisplayListEvents::addRenderRegistration(
    tvmplus::ScriptObject* dispatcher, SecurityContext* context, bool counted)
{
    if (!dispatcher)
        return;
    // Registrations made without a count (directly into the lists) use once.
    while (renderUseCounts.length() < render.length())
        renderUseCounts.add(1);
    const int32_t at = findRenderRegistration(dispatcher, context);
    if (at < 0) {
        render.add(dispatcher->toAtom());
        renderContexts.add(context);
        // The loop above has brought the counts level with render, so this one lands at the new
        // registration's index: with three registrations and one count, two ones are added first
        // and this goes to index 3.
        renderUseCounts.add(1);
    } else if (counted) {
        renderUseCounts.set(uint32_t(at), renderUseCounts.get(uint32_t(at)) + 1);
    }
}

void DisplayListEvents::releaseRenderRegistration(
    tvmplus::ScriptObject* dispatcher, SecurityContext* context, bool counted)
{
    const int32_t at = findRenderRegistration(dispatcher, context);
    if (at < 0)
        return;
    // The counts may be shorter than render; filling them up makes index at valid for the read and
    // the removal below.
    while (renderUseCounts.length() < render.length())
        renderUseCounts.add(1);
    const uint32_t i = uint32_t(at);
    // With a count of 2, a counted release leaves 1 and returns, and the next one removes the
    // registration. An uncounted release removes it whatever the count.
    if (counted && renderUseCounts.get(i) > 1) {
        renderUseCounts.set(i, renderUseCounts.get(i) - 1);
        return;
    }
    // The three lists are matched by index, so they drop the same one together; otherwise later
    // registrations would pair with another's context or count.
    render.removeAt(i);
    renderContexts.removeAt(i);
    renderUseCounts.removeAt(i);
}
