// platform/ios/audio/SoundMixIOS.cpp
#include "platform/ios/audio/SoundMixIOS.h"

#include "media/sound/SoundFormat.h"
#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/audio/AudioSession.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>
#include <cstring>

namespace {

// One flag for the whole process, not one per mixer: resignActive sets it, becomeActive clears it,
// and submitBuffer reads it to decide whether mixer buffers 2 and up stay in circulation.
bool g_backgroundPlayback = false;

} // namespace

SoundMixIOS::SoundMixIOS()
{
    init();
}

SoundMixIOS::~SoundMixIOS()
{
    // Torn down here because virtual calls still reach this class's overrides while this body
    // runs; from the base destructor they no longer would.
    destroy();
}

SoundMix* SoundMixIOS::create()
{
    return new SoundMixIOS();
}

bool SoundMixIOS::backgroundPlayback()
{
    return g_backgroundPlayback;
}

int32_t SoundMixIOS::now() const
{
    // With a sink present its clock counts, so time follows what is played rather than the host.
    // submitBuffer subtracts this from a queue's start time, so both must be on the same clock.
    const AudioOutputSink* sink = audioOutputSink();
    return sink ? sink->nowMs() : getElapsedMillis();
}

int64_t SoundMixIOS::pumpByClock()
{
    // An open that succeeds leaves m_openError as it was, so a failure followed by a working retry
    // is what lets the pump run; close clears the error and ends it.
    if (m_openError == 0 || !m_running)
        return -1;
    CriticalSectionLocker hold(&lock());
    const int32_t at = now();
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_clockStartMs = at;
        return kQueueBufferBytes / 4;
    }
    // Widened before multiplying: in 32 bits, ms * 44100 would overflow after about 48 seconds.
    // 100 ms after the first call this gives 4,410 frames.
    const int64_t due = int64_t(at - m_clockStartMs) * 44100 / 1000 - m_clockConsumed;
    return due < 0 ? -1 : due;
}

const AudioQueueBuffer* SoundMixIOS::queueBuffer(int buffer) const
{
    return buffer >= 0 && buffer < kMostBuffers ? m_queueBuffers[buffer] : nullptr;
}

void SoundMixIOS::getOutputFormat(uint32_t& format, int32_t& bufferCount, int32_t& bufferBytes)
{
    // Only the layout bits are replaced; the caller's other format bits pass through.
    format = (format & ~soundformat::kLayoutBits) | soundformat::kOutputLayout;
    bufferCount = 2;
    bufferBytes = kQueueBufferBytes;
    m_queue = nullptr;
    m_running = false;
    m_openError = 0;
    // Negative means no volume is known yet, so the next open takes the queue's own instead of
    // setting one.
    m_volume = -1.0f;
}

void SoundMixIOS::setUseSpeakerphoneForVoice(bool flag)
{
    SoundMix::setUseSpeakerphoneForVoice(flag);
    AudioSession::state().speakerphoneForVoice = flag;
    AudioSession::applySpeakerOverride();
}

void SoundMixIOS::applyPlaybackMode()
{
    AudioSession::addRouteChangeListener();
    const char* category = nullptr;
    switch (playbackMode()) {
    case 0:
        category = AudioSession::kCategoryPlayback;
        break;
    case 1:
        category = AudioSession::kCategoryPlayAndRecord;
        AudioSession::state().speakerphoneForVoice = useSpeakerphoneForVoice();
        break;
    case 2:
        category = AudioSession::kCategoryAmbient;
        break;
    // An unknown mode leaves the session's mode and category as they were.
    default:
        return;
    }
    AudioSession::state().playbackMode = playbackMode();
    AudioSession::setCategory(category);
    AudioSession::applySpeakerOverride();
}

bool SoundMixIOS::open(uint32_t)
{
    AudioSession::initialize();
    if (!m_interruptionListenerAdded) {
        AudioSession::addInterruptionListener(&SoundMixIOS::onInterruption, this);
        m_interruptionListenerAdded = true;
    }
    applyPlaybackMode();
    // Every channel block exists before the first callback.
    for (int i = 0; i < kMostBlocks; ++i)
        takeBlock();
    // The loop above took the blocks just to have them made; the count starts over so that they
    // can be handed out again.
    resetBlocksTaken();
    const AudioStreamFormat format;
    AudioQueue* queue = nullptr;
    if (const int32_t status = AudioQueue::newOutput(format, &SoundMixIOS::onBufferDone, this, &queue)) {
        m_queue = nullptr;
        m_openError = status;
        return false;
    }
    for (int i = 0; i < kMostBuffers; ++i) {
        queue->allocateBuffer(kQueueBufferBytes, &m_queueBuffers[i]);
        // Buffer 0 starts free and can take a full 4,096 bytes (1,024 frames, about 23 ms). The
        // others start as never used, which submitBuffer cuts to 128 bytes on their first use.
        m_queueBuffers[i]->userData = i == 0 ? kFree : kNeverUsed;
    }
    if (const int32_t status = queue->start()) {
        AudioQueue::dispose(queue);
        std::fill(std::begin(m_queueBuffers), std::end(m_queueBuffers), nullptr);
        m_queue = nullptr;
        m_openError = status;
        return false;
    }
    // Queue and flag are both set before the first fill, since submitBuffer drops whatever it is
    // given while either is missing.
    m_queue = queue;
    m_running = true;
    {
        CriticalSectionLocker hold(&lock());
        // Still set from an earlier failed open: just mixer buffer 0 is filled then, and
        // pumpByClock keeps the clock.
        if (m_openError != 0) {
            fillBuffer(0, true);
        } else {
            for (int i = 0; i < kMostBuffers; ++i)
                fillBuffer(i, true);
        }
    }
    // A volume kept from before is put on the new queue; otherwise the queue's own is remembered.
    if (m_volume >= 0)
        m_queue->setVolume(m_volume);
    else
        m_volume = m_queue->volume();
    return true;
}

bool SoundMixIOS::close(bool)
{
    if (m_interruptionListenerAdded) {
        AudioSession::removeInterruptionListener(&SoundMixIOS::onInterruption, this);
        m_interruptionListenerAdded = false;
    }
    // Cleared before the queue is disposed of, so that onBufferDone returns at once for a buffer
    // handed back from here on instead of refilling it.
    m_running = false;
    if (m_queue)
        AudioQueue::dispose(m_queue);
    m_queue = nullptr;
    std::fill(std::begin(m_queueBuffers), std::end(m_queueBuffers), nullptr);
    m_openError = 0;
    return true;
}

void SoundMixIOS::shutdown()
{
    close(false);
}

void SoundMixIOS::submitBuffer(BufferDescriptor& descriptor)
{
    if (!m_running || !m_queue)
        return;
    AudioQueueBuffer* target = nullptr;
    // The first buffer not in the queue is taken; when all are queued the submission is dropped.
    for (AudioQueueBuffer* buffer : m_queueBuffers)
        if (buffer && (buffer->userData == kNeverUsed || buffer->userData == kFree)) {
            target = buffer;
            break;
        }
    if (!target)
        return;
    // A never-used buffer takes only 32 frames, so the first round is short.
    const int32_t bytes = target->userData == kNeverUsed ? 128 : std::min(descriptor.size, target->capacity);
    std::memcpy(target->data.get(), descriptor.data, size_t(std::min(bytes, descriptor.size)));
    target->byteSize = bytes;
    // The mixer index travels with the buffer, and onBufferDone reads it back to know which one to
    // refill.
    target->userData = descriptor.index;
    int32_t startMs = 0;
    m_queue->enqueue(target, &startMs);
    // The wait until the buffer starts, never negative: a start at 1040 with the clock at 1017
    // gives 23 ms, a start already past gives 0.
    markBufferPlayed(descriptor.index, std::max(startMs - now(), 0));
    // Outside the background only buffers 0 and 1 circulate: the extra
    // ones primed for the background drain away one by one.
    if (!g_backgroundPlayback && descriptor.index >= 2)
        releaseBuffer(descriptor.index);
}

void SoundMixIOS::onBufferDone(void* mixer, AudioQueue*, AudioQueueBuffer* buffer)
{
    auto* self = static_cast<SoundMixIOS*>(mixer);
    if (!self->m_running)
        return;
    CriticalSectionLocker hold(&self->lock());
    const intptr_t index = buffer->userData;
    // Freed before the refill, because submitBuffer looks for a free buffer; the index is read
    // first, as this overwrites it.
    buffer->userData = kFree;
    if (index >= 0 && index < kMostBuffers)
        self->fillBuffer(int(index), false);
}

void SoundMixIOS::onInterruption(void* mixer, uint32_t interruption)
{
    auto* self = static_cast<SoundMixIOS*>(mixer);
    const bool queueRuns = self->m_queue ? self->m_queue->isRunning() : true;
    // Acts on the end of an interruption alone, and just for a queue that still counts as running.
    if (interruption != AudioSession::kInterruptionEnded || !queueRuns || !self->m_queue)
        return;
    AudioSession::setActive(true);
    if (self->m_queue->start() != 0)
        self->close(false);
}

void SoundMixIOS::resignActive()
{
    // Set even when nothing runs, and before the fills below: submitBuffer would otherwise release
    // buffers 2 and up as soon as they were queued.
    g_backgroundPlayback = true;
    if (!m_running)
        return;
    CriticalSectionLocker hold(&lock());
    int highest = -1;
    for (int i = 0; i < kMostBuffers; ++i)
        if (m_queueBuffers[i] && m_queueBuffers[i]->userData >= 0)
            highest = i;
    // Starts after the highest buffer in use and wraps round. With 0 and 1 queued it visits 2 to
    // 7, then 0 and 1; with none queued highest is -1 and it starts at 0.
    for (int step = 1; step <= kMostBuffers; ++step) {
        const int index = (highest + step) % kMostBuffers;
        bool carried = false;
        for (AudioQueueBuffer* buffer : m_queueBuffers)
            carried = carried || (buffer && buffer->userData == index);
        // An index already in the queue is skipped, or it would be queued twice.
        if (carried)
            continue;
        primeBuffer(index);
        fillBuffer(index, false);
    }
}

void SoundMixIOS::becomeActive()
{
    // Nothing queued is cut off; submitBuffer releases each extra buffer the next time it comes
    // round.
    g_backgroundPlayback = false;
}
