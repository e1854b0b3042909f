// media/sound/SpeakerManager.cpp
#include "media/sound/StreamAudioPlayer.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>

namespace {

// Holds the output factory and the list of live stream players, so that all outputs can be torn
// down and rebuilt together. The list does not own its players: each must unregister before it
// dies. The manager calls into players while holding its own lock, so a thread that holds a
// player's lock must not wait for the manager's.
StreamOutputFactory g_outputFactory = nullptr;

} // namespace

std::unique_ptr<AudioBufferNode> AudioBufferNode::create(int32_t capacity, StreamAudioPlayer* owner)
{
    if (capacity < 0)
        return nullptr;
    // The base constructor is protected, so make_unique needs this local derived type.
    struct Made final : AudioBufferNode { };
    auto node = std::make_unique<Made>();
    node->owner = owner;
    node->capacity = capacity;
    node->data = std::make_unique<uint8_t[]>(size_t(capacity) + 1);
    return node;
}

void setStreamOutputFactory(StreamOutputFactory factory)
{
    g_outputFactory = factory;
}

std::unique_ptr<StreamAudioOutput> selectStreamOutput(StreamAudioPlayer& player)
{
    return g_outputFactory ? g_outputFactory(player) : nullptr;
}

SpeakerManager& SpeakerManager::instance()
{
    static SpeakerManager manager;
    return manager;
}

void SpeakerManager::registerPlayer(StreamAudioPlayer* player)
{
    CriticalSectionLocker locker(&m_lock);
    m_players.insert(m_players.begin(), player);
}

void SpeakerManager::unregisterPlayer(StreamAudioPlayer* player)
{
    CriticalSectionLocker locker(&m_lock);
    auto found = std::find(m_players.begin(), m_players.end(), player);
    if (found != m_players.end())
        m_players.erase(found);
}

bool SpeakerManager::allStreamsEnded()
{
    CriticalSectionLocker locker(&m_lock);
    return std::all_of(m_players.begin(), m_players.end(), [](StreamAudioPlayer* p) { return p->ended(); });
}

void SpeakerManager::stopAllOutputs()
{
    CriticalSectionLocker locker(&m_lock);
    for (StreamAudioPlayer* player : m_players) {
        // Disabling comes first so that no message queues new audio between the steps. The reset
        // needs the old output still attached, to stop it and release its nodes.
        player->disable();
        player->reset(true);
        player->replaceOutput(nullptr);
    }
}

void SpeakerManager::recreateAllOutputs()
{
    CriticalSectionLocker locker(&m_lock);
    for (StreamAudioPlayer* player : m_players) {
        // The output is in place before messages are accepted again.
        player->replaceOutput(selectStreamOutput(*player));
        player->enable();
    }
}
