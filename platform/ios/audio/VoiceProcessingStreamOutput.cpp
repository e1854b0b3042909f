// platform/ios/audio/VoiceProcessingStreamOutput.cpp
#include "platform/ios/audio/VoiceProcessingStreamOutput.h"

#include "media/sound/SoundFormat.h"
#include "media/sound/StreamAudioPlayer.h"
#include "platform/ios/audio/AudioSession.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <speex/speex_resampler.h>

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
    if (hasUnit())
        return true;
    void* manager = g_microphone.manager ? g_microphone.manager() : nullptr;
    if (!manager) {
        // No echo-cancelling microphone: no unit to play through.
        preferBluetoothInput();
        return true;
    }
    bool opened;
    {
        // The unit is set up while the manager cannot switch the input.
        if (g_microphone.lock)
            g_microphone.lock();
        opened = openUnit();
        if (g_microphone.unlock)
            g_microphone.unlock();
    }
    if (!opened)
        return false;
    preferBluetoothInput();
    return true;
}

bool VoiceProcessingStreamOutput::openUnit()
{
    using Unit = VoiceProcessingUnit;
    m_unit = Unit::instantiate(g_microphone.processor);
    if (!m_unit)
        return false;
    // Every failure tears the unit down, so a later open sets it up anew
    // rather than answering true over a unit that does not play.
    const auto fail = [this] {
        close();
        return false;
    };
    // Playing only: the input bus is the microphone's own unit.
    if (m_unit->setEnableIO(Unit::kScopeInput, Unit::kInputElement, false)
        || m_unit->setEnableIO(Unit::kScopeOutput, Unit::kOutputElement, true))
        return fail();
    AudioSession::SystemAudioSession& session = AudioSession::system();
    AudioStreamFormat unitFormat = m_unit->streamFormat(Unit::kScopeOutput, Unit::kOutputElement);
    unitFormat.sampleRate = session.sampleRate;
    if (m_unit->setStreamFormat(Unit::kScopeInput, Unit::kOutputElement, unitFormat))
        return fail();
    if (m_unit->setRenderCallback(&VoiceProcessingStreamOutput::onUnitRender, this))
        return fail();
    // Voice processing on, with gain control: the echo canceller hears
    // what this unit plays.
    if (m_unit->setBypassVoiceProcessing(false) || m_unit->setAutomaticGainControl(true))
        return fail();
    // The converter: the player's rate and layout to the unit's.
    const uint32_t format = m_player.format();
    m_sourceRate = m_player.outputSampleRate();
    m_bytesPerFrame = soundformat::bytesPerFrame(format);
    int err = 0;
    m_converter = speex_resampler_init(
        1, uint32_t(m_sourceRate), uint32_t(unitFormat.sampleRate), SPEEX_RESAMPLER_QUALITY_MAX, &err);
    if (!m_converter || err != RESAMPLER_ERR_SUCCESS || m_bytesPerFrame < 1)
        return fail();
    // The session: play and record (Bluetooth, default to the speaker), in
    // the voice-chat mode.
    session.category = AudioSession::kCategoryPlayAndRecord;
    session.options = 12;
    session.mode = "AVAudioSessionModeVoiceChat";
    // A new route (a headset) has the unit look for a hands-free input.
    AudioSession::addRouteChangePropertyListener(&VoiceProcessingStreamOutput::onSessionRouteChange, this);
    m_routeListener = true;
    if (m_unit->initialize() || m_unit->start())
        return fail();
    const int32_t frames = m_player.samplesPerFrame() > 0 ? m_player.samplesPerFrame() : 1024;
    m_scratch = AudioBufferNode::create(frames * m_bytesPerFrame, &m_player);
    return true;
}

int32_t VoiceProcessingStreamOutput::pull(int32_t frames)
{
    const int32_t frameBytes = soundformat::bytesPerFrame(m_player.format());
    const int32_t wanted = std::max(frames, 0) * frameBytes;
    AudioBufferNode* used = nullptr;
    int32_t given = 0;
    {
        CriticalSectionLocker locker(&m_lock);
        if (!m_paused) {
            if (m_player.usesJitterBuffer() && m_scratch) {
                if (m_player.decodeVoiceFrame(m_scratch.get()) > 0)
                    used = m_scratch.get();
            } else if (!m_pending.empty()) {
                used = m_pending.front();
                m_pending.pop_front();
            }
        }
        if (used)
            given = used->bytes;
        if (m_renderBuffer.size() < size_t(std::max(given, wanted)))
            m_renderBuffer.resize(size_t(std::max(given, wanted)));
        if (given > 0)
            std::memcpy(m_renderBuffer.data(), used->data.get(), size_t(given));
    }
    if (used)
        m_player.bufferPlayed(used);
    if (given == 0) {
        // Paused or nothing to play: zeros of the size asked for.
        std::memset(m_renderBuffer.data(), 0, size_t(wanted));
        return frames;
    }
    return given / frameBytes;
}

int32_t VoiceProcessingStreamOutput::render(uint8_t* out, int32_t frames)
{
    const int32_t frameBytes = soundformat::bytesPerFrame(m_player.format());
    const int32_t given = std::min(pull(frames), std::max(frames, 0));
    std::memcpy(out, m_renderBuffer.data(), size_t(given * frameBytes));
    return given;
}

int32_t VoiceProcessingStreamOutput::onUnitRender(void* self, int16_t* out, int32_t frames)
{
    return static_cast<VoiceProcessingStreamOutput*>(self)->convert(out, frames);
}

int32_t VoiceProcessingStreamOutput::convert(int16_t* out, int32_t frames)
{
    if (!m_converter || m_bytesPerFrame < 1)
        return 0;
    const uint32_t format = m_player.format();
    const bool stereo = soundformat::isStereo(format);
    const bool sixteen = soundformat::isSixteenBit(format);
    spx_uint32_t sourceRate = 0;
    spx_uint32_t unitRate = 0;
    speex_resampler_get_rate(m_converter, &sourceRate, &unitRate);
    int32_t produced = 0;
    while (produced < frames) {
        if (m_sourceAt >= m_source.size()) {
            // As many source frames as these output frames take, and one
            // more for the filter; a node gives all it holds.
            const int32_t ask
                = int32_t(int64_t(frames - produced) * m_sourceRate / std::max<int64_t>(unitRate, 1)) + 1;
            const int32_t got = pull(ask);
            m_source.resize(size_t(got));
            m_sourceAt = 0;
            for (int32_t i = 0; i < got; ++i) {
                const uint8_t* frame = m_renderBuffer.data() + size_t(i * m_bytesPerFrame);
                const auto sample = [&](int c) {
                    if (sixteen) {
                        int16_t v;
                        std::memcpy(&v, frame + 2 * c, 2);
                        return int32_t(v);
                    }
                    return (int32_t(frame[c]) - 128) << 8; // 8-bit PCM is unsigned
                };
                // The unit plays one channel: a stereo frame is its mean.
                m_source[size_t(i)] = int16_t(stereo ? (sample(0) + sample(1)) / 2 : sample(0));
            }
            if (got == 0)
                break;
        }
        spx_uint32_t in = spx_uint32_t(m_source.size() - m_sourceAt);
        spx_uint32_t outFrames = spx_uint32_t(frames - produced);
        speex_resampler_process_int(
            m_converter, 0, m_source.data() + m_sourceAt, &in, out + produced, &outFrames);
        m_sourceAt += in;
        produced += int32_t(outFrames);
        if (in == 0 && outFrames == 0)
            break;
    }
    return produced;
}

bool VoiceProcessingStreamOutput::usesVoiceProcessing() const
{
    return m_player.contentVersion() > 20;
}

void VoiceProcessingStreamOutput::onSessionRouteChange(void* self, int32_t property, int32_t reason)
{
    static_cast<VoiceProcessingStreamOutput*>(self)->onRouteChange(property, reason);
}

void VoiceProcessingStreamOutput::onRouteChange(int32_t property, int32_t reason)
{
    if (property != AudioSession::kRouteChangeProperty || reason != 1)
        return;
    preferBluetoothInput();
    if (!m_unit)
        return;
    // The new device plays, the microphone's unit records.
    using Unit = VoiceProcessingUnit;
    if (m_unit->setEnableIO(Unit::kScopeInput, Unit::kInputElement, false)
        || m_unit->setEnableIO(Unit::kScopeOutput, Unit::kOutputElement, true))
        close();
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
    if (m_routeListener) {
        AudioSession::removeRouteChangePropertyListener(
            &VoiceProcessingStreamOutput::onSessionRouteChange, this);
        m_routeListener = false;
    }
    stop();
    m_unit.reset();
    if (m_converter)
        speex_resampler_destroy(m_converter);
    m_converter = nullptr;
    m_renderBuffer = {};
    m_source.clear();
    m_sourceAt = 0;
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
