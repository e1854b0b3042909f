// player/display/CorePlayerUnload.cpp: what an unloaded movie leaves in the
// player's timers and broadcast lists.
#include "player/core/CorePlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/DisplayListManager.h"
#include "player/display/DisplayScriptHooks.h"

void CorePlayer::forgetUnloadedContent(ScriptPlayer* movie)
{
    if (!movie)
        return;
    // Its timers (setInterval, setTimeout, Timer) end with it.
    if (m_intervals)
        m_intervals->cancelOwner(movie);
    // So do the URL loads its code opened, and its media-server
    // connections.
    closeMovieRequests(movie);
    if (m_networkServices->mediaSessions())
        m_networkServices->mediaSessions()->closeForMovie(*this, movie);
    // Only the script side knows whose a listener is; without it no
    // listener was ever registered.
    if (!m_displayHooks)
        return;
    DisplayScriptHooks* hooks = m_displayHooks;
    DisplayListIterator lists(*m_displayLists);
    while (DisplayList* list = lists.next())
        list->events().removeBroadcastListeners(
            [&](tvmplus::ScriptObject* listener) { return hooks->belongsToMovie(listener, movie); });
    hooks->forgetPlayerListenersOfMovie(movie);
}
