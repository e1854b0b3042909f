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

void DisplayListEvents::snapshotBroadcastListeners(BroadcastList& list, tvmplus::AtomList& out)
{
    out.ensureCapacity(out.length() + list.length());
    list.removeCollected();
    for (uint32_t i = 0; i < list.length(); ++i)
        if (tvmplus::ScriptObject* dispatcher = list.get(i))
            out.add(dispatcher->toAtom());
}

void DisplayListEvents::removeBroadcastListeners(const std::function<bool(tvmplus::ScriptObject*)>& belongs)
{
    for (BroadcastList* list : { &enterFrame, &frameConstructed, &exitFrame, &frameLabel })
        for (uint32_t i = list->length(); i-- > 0;) {
            tvmplus::ScriptObject* dispatcher = list->get(i);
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
}
