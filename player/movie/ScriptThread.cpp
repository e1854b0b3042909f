// player/movie/ScriptThread.cpp
#include "player/movie/ScriptThread.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/StreamAudioPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/SObject.h"
#include "player/movie/StreamSoundState.h"
#include "runtime/gc/GCRoot.h"

#include <algorithm>
#include <climits>

ScriptThread::ScriptThread(CorePlayer* player)
    : m_player(player)
{
    reset();
    if (m_player)
        m_player->threadRegistry().registerThread(this);
}

ScriptThread::~ScriptThread()
{
    if (m_handle) {
        m_handle->thread = nullptr;
        // The first reference is the thread's own.
        releaseThreadHandle(m_handle);
    }
    unlinkNodes();
    stopStreamSound();
    // Event sounds this timeline started take their transform from the
    // movie's root timeline from now on.
    processSoundMix().threadRemoved(this, movie());
    // The object outlives the clip: it no longer stands for one.
    if (m_scriptObject && m_scriptObject->getScriptThread() == this)
        m_scriptObject->detachClip();
    m_scriptObjectRoot.reset();
    // Only the registry: the player's other lists may already be gone when
    // the player's own members end (destroy leaves them all).
    if (m_player)
        m_player->threadRegistry().unregisterThread(this);
}

void ScriptThread::reset()
{
    m_currentFrame = -1;
    m_currentLabel = nullptr;
    setFlag(kEnded, false);
    setFlag(kSkipNextAdvance, false);
    setFlag(kSilent, false);
    m_limit = 0;
    m_reader.setPosition(0);
    m_reader.attach(nullptr, 0, -1);
    m_reader.clearError();
    stopStreamSound();
    if (m_streamSound)
        m_streamSound->playbackFormat = 11;
    m_totalFrames = 0;
    m_status = 0;
    m_flags |= kLoop | kPlaying | kPlayRequested;
    noteWalkState();
}

void ScriptThread::attachTagData(
    const StreamReader& source, int32_t start, int32_t length, int32_t frames, int32_t fileOffset)
{
    // The sprite's tags lie inside the movie's block: its reader shares the
    // block and reads from start up to start + length.
    const int64_t end = int64_t(start) + (length > 0 ? length : 0);
    m_reader.attach(source.buffer(), start, int32_t(std::min<int64_t>(end, INT32_MAX)));
    m_reader.clearError();
    m_startPosition = start;
    m_limit = int32_t(std::min<int64_t>(end, INT32_MAX));
    m_totalFrames = frames;
    m_fileOffset = fileOffset;
}

void ScriptThread::unlinkNodes()
{
    // Nodes placed by this timeline name it as theirs: none may read it
    // once it is gone. A live root keeps its subtree alive, and a root that
    // is collected first clears this link.
    std::vector<SObject*> pending;
    if (m_rootObject)
        pending.push_back(m_rootObject);
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        if (node->thread() == this)
            node->setThread(nullptr);
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            pending.push_back(child);
    }
    m_rootObject = nullptr;
}

void ScriptThread::destroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    unlinkNodes();
    setFlag(kRemovingThread, true);
    m_limit = 0;
    stopStreamSound();
    if (m_player)
        m_player->forgetThread(this);
    if (m_handle) {
        m_handle->thread = nullptr;
        releaseThreadHandle(m_handle);
        m_handle = nullptr;
    }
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
