// player/display/CorePlayerUnload.cpp: what an unloaded movie leaves in the
// player's broadcast lists.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/DisplayListManager.h"
#include "player/display/DisplayScriptHooks.h"

void CorePlayer::forgetUnloadedContent(ScriptPlayer* movie)
{
    // Only the script side knows whose a listener is; without it no
    // listener was ever registered.
    if (!movie || !m_displayHooks)
        return;
    DisplayScriptHooks* hooks = m_displayHooks;
    DisplayListIterator lists(*m_displayLists);
    while (DisplayList* list = lists.next())
        list->events().removeBroadcastListeners(
            [&](tvmplus::ScriptObject* listener) { return hooks->belongsToMovie(listener, movie); });
    hooks->forgetPlayerListenersOfMovie(movie);
}
