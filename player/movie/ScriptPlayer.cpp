// player/movie/ScriptPlayer.cpp
#include "player/movie/ScriptPlayer.h"

ScriptPlayer::ScriptPlayer(CorePlayer* player)
    : ScriptThread(player)
{
}
