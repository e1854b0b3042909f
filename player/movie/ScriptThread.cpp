// player/movie/ScriptThread.cpp
#include "player/movie/ScriptThread.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "runtime/gc/GCRoot.h"

ScriptThread::ScriptThread(CorePlayer* player)
    : m_player(player)
{
    if (m_player)
        m_player->registerThread(this);
}

ScriptThread::~ScriptThread()
{
    if (m_handle) {
        m_handle->thread = nullptr;
        // The first reference is the thread's own.
        releaseThreadHandle(m_handle);
    }
    if (m_rootObject && m_rootObject->thread() == this)
        m_rootObject->setThread(nullptr);
    // The object outlives the clip: it no longer stands for one.
    if (m_scriptObject && m_scriptObject->getScriptThread() == this)
        m_scriptObject->detachClip();
    m_scriptObjectRoot.reset();
    if (m_player)
        m_player->unregisterThread(this);
}

void ScriptThread::advanceFrame()
{
    if (m_playing)
        ++m_currentFrame;
}

void ScriptThread::reset()
{
    m_currentFrame = -1;
    m_limit = 0;
    m_reader.setPosition(0);
    m_reader.attach(nullptr, 0, -1);
    m_reader.clearError();
    m_totalFrames = 0;
    m_status = 0;
    m_playing = true;
}

void ScriptThread::setScriptObject(LegacyScriptObject* object)
{
    if (object && !m_scriptObjectRoot && m_player)
        m_scriptObjectRoot
            = std::make_unique<VHgc::GCRoot>(m_player->gc(), &m_scriptObject, sizeof m_scriptObject);
    if (object)
        object->incrementRef();
    if (m_scriptObject)
        m_scriptObject->decrementRef();
    m_scriptObject = object;
}

ScriptThread::Handle* ScriptThread::getThreadHandle(ScriptThread* thread)
{
    if (!thread->m_handle)
        thread->m_handle = new Handle { thread, 1 };
    return thread->m_handle;
}

void ScriptThread::releaseThreadHandle(Handle* handle)
{
    if (handle && --handle->count == 0)
        delete handle;
}
