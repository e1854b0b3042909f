// platform/ios/audio/VoiceProcessingStreamOutput.cpp
#include "platform/ios/audio/VoiceProcessingStreamOutput.h"

#include "media/sound/SoundFormat.h"
#include "media/sound/StreamAudioPlayer.h"
#include "platform/ios/audio/AudioSession.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>
#include <cstring>

namespace {

VoiceProcessingStreamOutput::EnhancedMicrophone g_microphone;

} // namespace

void VoiceProcessingStreamOutput::setEnhancedMicrophone(const EnhancedMicrophone& query)
{
    g_microphone = query;
}

const VoiceProcessingStreamOutput::EnhancedMicrophone& VoiceProcessingStreamOutput::enhancedMicrophone()
{
    return g_microphone;
}

VoiceProcessingStreamOutput::VoiceProcessingStreamOutput(StreamAudioPlayer& player)
    : m_player(player)
{
}

VoiceProcessingStreamOutput::~VoiceProcessingStreamOutput()
{
    close();
}

void VoiceProcessingStreamOutput::preferBluetoothInput()
{
    // The session stand-in has no hands-free inputs to offer; the request
    // is counted as the system would see it.
    ++m_preferredInputRequests;
}

bool VoiceProcessingStreamOutput::open()
{
    if (m_unitRunning)
        return true;
    // Without the enhanced microphone's manager there is no unit to play
    // through; with one, the unit is the manager's (its echo-cancelling
    // input), which is not made on this host yet.
    preferBluetoothInput();
    return true;
}

int32_t VoiceProcessingStreamOutput::render(uint8_t* out, int32_t frames)
{
    const int32_t frameBytes = soundformat::bytesPerFrame(m_player.format());
    const int32_t wanted = std::max(frames, 0) * frameBytes;
    AudioBufferNode* used = nullptr;
    int32_t given = 0;
    {
        CriticalSectionLocker locker(&m_lock);
        if (m_paused) {
            std::memset(out, 0, size_t(wanted));
            return frames;
        }
        if (m_player.usesJitterBuffer() && m_scratch) {
            if (m_player.decodeVoiceFrame(m_scratch.get()) > 0) {
                used = m_scratch.get();
                given = std::min(used->bytes, wanted);
                std::memcpy(out, used->data.get(), size_t(given));
            }
        } else if (!m_pending.empty()) {
            used = m_pending.front();
            m_pending.pop_front();
            given = std::min(used->bytes, wanted);
            std::memcpy(out, used->data.get(), size_t(given));
        }
    }
    if (used)
        m_player.bufferPlayed(used);
    if (given == 0) {
        std::memset(out, 0, size_t(wanted));
        return frames;
    }
    return given / frameBytes;
}

void VoiceProcessingStreamOutput::onRouteChange(int32_t property, int32_t reason)
{
    if (property != AudioSession::kRouteChangeProperty || reason != 1)
        return;
    preferBluetoothInput();
}

void VoiceProcessingStreamOutput::stop()
{
    std::deque<AudioBufferNode*> handBack;
    {
        CriticalSectionLocker locker(&m_lock);
        m_paused = false;
        handBack.swap(m_pending);
    }
    for (AudioBufferNode* node : handBack)
        m_player.bufferPlayed(node);
}

void VoiceProcessingStreamOutput::close()
{
    stop();
    m_unitRunning = false;
    m_scratch.reset();
}

void VoiceProcessingStreamOutput::pause()
{
    CriticalSectionLocker locker(&m_lock);
    m_paused = true;
}

void VoiceProcessingStreamOutput::resume()
{
    CriticalSectionLocker locker(&m_lock);
    m_paused = false;
}

bool VoiceProcessingStreamOutput::isPaused() const
{
    CriticalSectionLocker locker(&m_lock);
    return m_paused;
}

void VoiceProcessingStreamOutput::enqueue(AudioBufferNode* node)
{
    CriticalSectionLocker locker(&m_lock);
    m_pending.push_back(node);
}

int32_t VoiceProcessingStreamOutput::pendingCount() const
{
    CriticalSectionLocker locker(&m_lock);
    return int32_t(m_pending.size());
}
