// platform/ios/audio/VoiceProcessingUnit.cpp
#include "platform/ios/audio/VoiceProcessingUnit.h"

#include "platform/ios/audio/AudioSession.h"

#include <algorithm>
#include <cstring>

namespace {

// Plays a caller's 16-bit mono samples by keeping four buffers turning on an audio queue. start()
// allocates and fills them; a buffer handed back comes through onBufferDone() to fill() again,
// which pulls the next slice, passes it to the far end unless bypassed, and enqueues it. A set
// m_queue marks the unit initialised and m_running keeps the buffers turning, so the format and
// render callback come first, then initialize(), then start().
AudioStreamFormat sessionFormat()
{
    AudioStreamFormat format;
    format.sampleRate = AudioSession::system().sampleRate;
    format.channelsPerFrame = 1;
    format.bitsPerChannel = 16;
    format.bytesPerFrame = format.bytesPerPacket = 2;
    return format;
}

bool validBus(int32_t scope, int32_t element)
{
    return (scope == VoiceProcessingUnit::kScopeInput || scope == VoiceProcessingUnit::kScopeOutput)
        && (element == VoiceProcessingUnit::kInputElement || element == VoiceProcessingUnit::kOutputElement);
}

} // namespace

std::unique_ptr<VoiceProcessingUnit> VoiceProcessingUnit::instantiate(const VoiceProcessor& processor)
{
    if (!audioOutputSink())
        return nullptr;
    return std::unique_ptr<VoiceProcessingUnit>(new VoiceProcessingUnit(processor));
}

VoiceProcessingUnit::VoiceProcessingUnit(const VoiceProcessor& processor)
    : m_processor(processor)
    , m_format(sessionFormat())
{
}

VoiceProcessingUnit::~VoiceProcessingUnit()
{
    // The queue holds this object as its callback's client, so it has to be disposed of before the
    // members go.
    uninitialize();
}

int32_t VoiceProcessingUnit::setEnableIO(int32_t scope, int32_t element, bool on)
{
    // The input bus records on the input scope, the output bus plays on the
    // output scope; nothing else can be switched.
    if (scope == kScopeInput && element == kInputElement)
        m_inputEnabled = on;
    else if (scope == kScopeOutput && element == kOutputElement)
        m_outputEnabled = on;
    else
        return kBadProperty;
    return 0;
}

AudioStreamFormat VoiceProcessingUnit::streamFormat(int32_t, int32_t) const
{
    return m_format;
}

// NaN fails every comparison, so the negated rate checks refuse it as well. Scope and element are
// checked separately: either bus is accepted on either scope.
int32_t VoiceProcessingUnit::setStreamFormat(int32_t scope, int32_t element, const AudioStreamFormat& format)
{
    // What the render callback gives is what plays: 16-bit mono linear PCM,
    // at a rate the queues take.
    if (!validBus(scope, element) || format.formatId != fourCharCode("lpcm") || format.channelsPerFrame != 1
        || format.bitsPerChannel != 16 || !(format.sampleRate >= 1000) || !(format.sampleRate <= 192000))
        return kBadProperty;
    // The queue was made with m_format and the slice sized from it; a new format has to wait for
    // uninitialize().
    if (m_queue)
        return kBadProperty;
    m_format = format;
    m_format.bytesPerFrame = m_format.bytesPerPacket = 2;
    return 0;
}

int32_t VoiceProcessingUnit::setRenderCallback(RenderCallback callback, void* client)
{
    m_render = callback;
    m_client = client;
    return 0;
}

int32_t VoiceProcessingUnit::setBypassVoiceProcessing(bool bypass)
{
    m_bypass = bypass;
    return 0;
}

int32_t VoiceProcessingUnit::setAutomaticGainControl(bool on)
{
    m_gainControl = on;
    if (m_processor.setGainControl)
        m_processor.setGainControl(on);
    return 0;
}

int32_t VoiceProcessingUnit::initialize()
{
    if (m_queue)
        return 0;
    if (!m_outputEnabled || !m_render)
        return kNotInitialized;
    // At 16000 Hz and 0.02 s this gives 320 frames, or 640 bytes a buffer; a duration too short
    // for one frame still gives 1.
    m_framesPerSlice = std::max(1, int32_t(m_format.sampleRate * AudioSession::system().ioBufferDuration));
    if (const int32_t status
        = AudioQueue::newOutput(m_format, &VoiceProcessingUnit::onBufferDone, this, &m_queue)) {
        m_queue = nullptr;
        return status;
    }
    return 0;
}

int32_t VoiceProcessingUnit::start()
{
    if (!m_queue)
        return kNotInitialized;
    // Going on would allocate four more buffers and set them turning too.
    if (m_running)
        return 0;
    // Set before priming, since fill() returns without enqueuing while this is false.
    m_running = true;
    for (int i = 0; i < kBuffers; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        m_queue->allocateBuffer(m_framesPerSlice * 2, &buffer);
        fill(buffer);
    }
    if (const int32_t status = m_queue->start()) {
        m_running = false;
        return status;
    }
    return 0;
}

void VoiceProcessingUnit::onBufferDone(void* self, AudioQueue*, AudioQueueBuffer* buffer)
{
    static_cast<VoiceProcessingUnit*>(self)->fill(buffer);
}

void VoiceProcessingUnit::fill(AudioQueueBuffer* buffer)
{
    // A buffer handed back after stop() is not queued again, which ends its turn.
    if (!m_running)
        return;
    auto* samples = reinterpret_cast<int16_t*>(buffer->data.get());
    // A negative answer counts as no frames, and one above the slice is cut to it, so the padding
    // below starts within the slice.
    const int32_t frames = std::clamp(m_render(m_client, samples, m_framesPerSlice), 0, m_framesPerSlice);
    // A short render is padded: the slice is always played whole, on time.
    std::fill(samples + frames, samples + m_framesPerSlice, int16_t(0));
    buffer->byteSize = m_framesPerSlice * 2;
    // The canceller hears what is about to play.
    if (!m_bypass && m_processor.playedOut)
        m_processor.playedOut(samples, m_framesPerSlice);
    if (m_queue->enqueue(buffer, nullptr) != 0)
        m_queue->stop();
}

void VoiceProcessingUnit::stop()
{
    // Cleared first, so a buffer that comes back while the queue stops is not refilled.
    m_running = false;
    if (m_queue)
        m_queue->stop();
}

void VoiceProcessingUnit::uninitialize()
{
    stop();
    AudioQueue::dispose(m_queue);
    m_queue = nullptr;
}
