// player/movie/ScriptThread.cpp
#include "player/movie/ScriptThread.h"

#include "player/core/CorePlayer.h"

ScriptThread::ScriptThread(CorePlayer* player)
    : m_player(player)
{
    if (m_player)
        m_player->registerThread(this);
}

ScriptThread::~ScriptThread()
{
    if (m_player)
        m_player->unregisterThread(this);
}

void ScriptThread::advanceFrame()
{
    ++m_currentFrame;
}
