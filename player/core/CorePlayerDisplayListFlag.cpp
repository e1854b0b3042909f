// player/core/CorePlayerDisplayListFlag.cpp: the switch the player sets on
// all its display lists at once.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"

void CorePlayer::setDisplayListFlag(bool value)
{
    for (DisplayListIterator lists(*m_displayLists); DisplayList* list = lists.next();)
        list->fieldWindowOff = value;
}
