// media/sound/StreamAudioPlayer.cpp
#include "media/sound/StreamAudioPlayer.h"

#include "media/sound/SoundBlockOps.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMixHooks.h"
#include "platform/ios/ElapsedMillis.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <speex/speex_jitter.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace soundformat;
using soundblock::applySoundXform;
using soundblock::composeSoundXform;

namespace {

// Decodes a stream's audio messages into pooled PCM nodes, queues them on an output and derives
// the media time from the nodes handed back. Ordinary formats are decoded and enqueued by
// playMessage; voice formats go as packets into a jitter buffer, from which decodeVoiceFrame fills
// one node per call. The message lock serialises arriving messages and output changes, and is
// taken before either of the others. The jitter lock covers the packet buffer and the decoding of
// voice, the state lock the queue length, the node list and the clock values.
constexpr int32_t kMostTransformPercent = 65536;

bool isG711(uint32_t codecId)
{
    return codecId == kCodecALaw || codecId == kCodecMuLaw;
}

// The rate a format's frames are timed at.
int32_t rateOf(uint32_t format)
{
    return codecRateHz(format);
}

// Reads five big-endian signed numbers, so 00 00 00 64 is 100. Left-to-right comes before
// right-to-left here, unlike in SoundXform. The caller must have checked that 20 bytes are there.
SoundXform readXform(const uint8_t* bytes)
{
    int32_t values[5];
    for (int i = 0; i < 5; ++i) {
        const uint8_t* b = bytes + 4 * i;
        values[i]
            = int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]));
    }
    SoundXform x;
    x.volume = values[0];
    x.leftToLeft = values[1];
    x.leftToRight = values[2];
    x.rightToRight = values[3];
    x.rightToLeft = values[4];
    return x;
}

// The player's own decoder wins, and the factory is the fallback. Both take the codec in the high
// four bits, as in a format byte: codec 11 is passed as 176.
std::unique_ptr<SoundDecoder> makeDecoder(CorePlayer* player, uint32_t codecId)
{
    if (auto create = soundMixHooks().createDecoder)
        if (auto decoder = create(player, codecId << 4))
            return decoder;
    return SoundDecoder::create(codecId << 4);
}

} // namespace

StreamAudioPlayer::StreamAudioPlayer(CorePlayer* player, StreamAudioFeed* source, bool convertVoiceRates)
    : m_player(player)
    , m_source(source)
    , m_clock(nullptr)
    , m_nativeVoiceRates(!convertVoiceRates)
{
    m_sound.format = m_formatByte;
    m_sound.sampleCount = 256;
    makeJitterBuffer(20);
    m_output = selectStreamOutput(*this);
    // Registration comes last, because from here on the manager may disable, reset or re-equip
    // this player.
    SpeakerManager::instance().registerPlayer(this);
}

// An explicit m_clock wins, then the player's clock, then the host's elapsed time. Clock values
// are only compared with each other, so the source should not change while audio is playing.
int32_t StreamAudioPlayer::now() const
{
    if (m_clock)
        return m_clock();
    const auto clock = soundMixHooks().playerClock;
    return m_player && clock ? clock(m_player) : getElapsedMillis();
}

int32_t StreamAudioPlayer::contentVersion() const
{
    // Without a player to ask, the newest content.
    constexpr int32_t kNewest = 76;
    const auto version = soundMixHooks().contentVersion;
    return m_player && version ? version(m_player) : kNewest;
}

// Both locks are needed because m_player is read under either one: by reset under the message
// lock, and by bufferPlayed, through now, under the state lock.
void StreamAudioPlayer::forgetPlayer()
{
    CriticalSectionLocker messageLock(&m_messageLock);
    CriticalSectionLocker state(&m_stateLock);
    m_player = nullptr;
}

StreamAudioPlayer::~StreamAudioPlayer()
{
    // Unregistering first keeps the manager from reaching a player that is being taken apart. The
    // reset must follow while the output, nodes and jitter buffer still exist, since it uses all
    // three.
    SpeakerManager::instance().unregisterPlayer(this);
    reset(true);
    {
        CriticalSectionLocker jitter(&m_jitterLock);
        if (m_jitter)
            jitter_buffer_destroy(m_jitter);
        m_jitter = nullptr;
    }
    disable();
    m_output.reset();
}

// Replaces the jitter buffer outright, so packets still waiting in the old one are lost.
void StreamAudioPlayer::makeJitterBuffer(int step)
{
    CriticalSectionLocker jitter(&m_jitterLock);
    if (m_jitter)
        jitter_buffer_destroy(m_jitter);
    m_jitter = jitter_buffer_init(step);
    m_jitterStep = step;
}

// Chooses between the two roads from the format in force, so the answer can change whenever
// m_sound.format does.
bool StreamAudioPlayer::usesJitterBuffer() const
{
    const uint32_t id = codec(m_sound.format);
    return isG711(id) || id == kCodecSpeex || m_useJitterBuffer;
}

int32_t StreamAudioPlayer::codecSampleRate() const
{
    return rateOf(m_sound.format);
}

// Answers the samples per channel to expect from one message. Some codecs have a fixed count, some
// derive it from the payload length, and MP3 and AAC rely on the current sound record. A payload
// length of 0 or less asks for the format's default.
int32_t StreamAudioPlayer::frameSamples(uint8_t formatByte, int32_t payloadLength) const
{
    const uint32_t id = codec(formatByte);
    const int shift = rateShift(formatByte);
    // The player reads two frames to a packet and runs Speex at 16 kHz.
    constexpr int kFramesPerPacket = 2;
    constexpr int32_t kSpeexRate = 16000;
    // 192 is codec 12 in the high four bits, so this takes codecs 12 to 15.
    if (formatByte >= 192)
        return 1024;
    switch (id) {
    case kCodecRaw:
    case kCodecRawLittleEndian:
        // 4,096 bytes of 16-bit stereo, at 4 bytes a frame, are 1,024 samples.
        return payloadLength > 0 ? payloadLength / bytesPerFrame(formatByte) : 1024 >> shift;
    case kCodecAdpcm:
        return 2048 >> shift;
    case kCodecMp3:
        // The decoder finds each frame's length; one frame's worth at most.
        return codec(m_sound.format) == kCodecMp3 ? m_sound.sampleCount : 1152;
    case kCodecAac:
        return m_sound.sampleCount;
    case kCodecALaw:
    case kCodecMuLaw:
        return kFramesPerPacket * 80;
    case 9:
        return 1024;
    case kCodecSpeex:
        return kFramesPerPacket * (kSpeexRate < 9000 ? 160 : 320);
    default:
        break;
    }
    // Each whole 64 bytes count as 256 samples and a remainder is ignored: 128 bytes give 512, 100
    // give 256 and 63 give 0.
    if (payloadLength > 0)
        return (payloadLength * 4) / 256 * 256;
    if (id == kCodecNellymoser16k)
        return 768;
    if (id == kCodecNellymoser8k)
        return 256;
    // With no payload to measure, the count grows with the rate: 256 up to 11,000 Hz, 512 at
    // 11,025, 1,024 at 22,050 and 2,048 at 44,100.
    const int32_t rate = rateHz(formatByte);
    int32_t samples = rate <= 11000 ? 256 : 512;
    if (rate > 20000)
        samples *= 2;
    if (rate > 40000)
        samples *= 2;
    return samples;
}

void StreamAudioPlayer::setFormat(uint8_t formatByte, int32_t payloadLength)
{
    // This must run before m_sound is replaced, because frameSamples answers AAC, and MP3 after
    // MP3, from the old record.
    const int32_t samples = frameSamples(formatByte, payloadLength);
    m_formatByte = formatByte;
    m_sound = SoundDefinition();
    m_sound.format = formatByte;
    m_sound.sampleCount = samples;
}

// Estimates a message's length in ms from its header alone, so that playMessage can drop it
// without decoding.
int32_t StreamAudioPlayer::messageDuration(const StreamAudioMessage& message)
{
    if (message.payload.empty())
        return 0;
    const uint8_t formatByte = message.payload[0];
    const int32_t length = int32_t(message.payload.size()) - 1;
    const int32_t samples
        = formatByte == m_formatByte && (codec(formatByte) == kCodecMp3 || codec(formatByte) == kCodecAac)
        ? m_sound.sampleCount
        : frameSamples(formatByte, length);
    // The product is taken in 64 bits so it cannot overflow. 1,152 samples at 44,100 Hz give 26
    // ms.
    return int32_t(int64_t(samples) * 1000 / rateOf(formatByte));
}

// Answers 0 while the queue is within 1.2 times the estimate, then smaller numbers as it grows.
// With an estimate of 200, a queue of 240 gives 0, 241 gives 128, 501 gives 64, 801 gives 32 and
// 1,401 gives 16.
int StreamAudioPlayer::catchUpRatio(int32_t queuedMs, uint32_t estimate)
{
    const double e = estimate;
    if (queuedMs <= 1.2 * e)
        return 0;
    if (queuedMs > e + 1200)
        return 16;
    if (queuedMs > e + 600)
        return 32;
    if (queuedMs > e + 300)
        return 64;
    return 128;
}

// Handles one message to its end under the message lock: end of stream, dropping, format change,
// then one of the two roads. The answer is the ms decoded, or a nominal length when nothing was;
// it is 0 for a dropped message, an end of stream or a voice packet.
int32_t StreamAudioPlayer::playMessage(
    const StreamAudioMessage& original, void* holder, const SoundXform* transform)
{
    CriticalSectionLocker messageLock(&m_messageLock);
    // A disabled player ignores the message but still answers one frame's length, and leaves the
    // ended flag as it was.
    if (!m_enabled)
        return int32_t(int64_t(m_sound.sampleCount) * 1000 / codecSampleRate());

    bool waiting;
    int32_t queued;
    uint32_t estimate;
    {
        // These are copied under the state lock because bufferPlayed changes them too; the lock is
        // not held through the decoding that follows.
        CriticalSectionLocker state(&m_stateLock);
        m_ended = original.payload.empty();
        waiting = m_waiting;
        queued = m_queuedMs;
        estimate = m_estimator.estimate();
    }
    if (original.payload.empty()) {
        m_dropBudgetMs = 0;
        bool resume = false;
        {
            CriticalSectionLocker state(&m_stateLock);
            m_estimator.carryOver();
            // A short stream can end before its queue reaches the estimate. Without this, what is
            // queued would stay behind a paused output.
            if (m_waiting && m_queuedMs > 0) {
                m_waiting = false;
                resume = true;
            }
        }
        if (resume && m_output)
            m_output->resume();
        m_rateAdjuster.reset();
        return 0;
    }

    bool voice = usesJitterBuffer();
    // Messages are dropped whole until the budget is used up. A budget of 60 with 26 ms messages
    // goes to 34, 8 and -18, so three are dropped.
    if (m_dropBudgetMs >= 1) {
        m_dropBudgetMs -= messageDuration(original);
        return 0;
    }
    // What the device already holds is not the queue kept short.
    if (m_output)
        queued -= m_output->heldMs();
    if (!voice && queued >= PlayoutDelayEstimator::kCapMs) {
        // The budget is the distance from the cap down to the estimate, less this message, which
        // is itself the first one dropped.
        m_dropBudgetMs = PlayoutDelayEstimator::kCapMs - int32_t(estimate) - messageDuration(original);
        return 0;
    }
    // The output stays paused while the queue builds up; decodeFrame resumes it once the estimate
    // is reached.
    if (!voice && waiting && m_output && !m_output->isPaused())
        m_output->pause();

    // Declared at this level because message may point to it until the method returns.
    StreamAudioMessage converted;
    const StreamAudioMessage* message = &original;
    if (!m_nativeVoiceRates && transcodeVoiceMessage(original, converted))
        message = &converted;

    const uint8_t formatByte = message->payload[0];
    int32_t dataLength = int32_t(message->payload.size()) - 1;
    if (formatByte == m_formatByte) {
        // The device's pull copies the sound record under the jitter lock.
        CriticalSectionLocker jitter(&m_jitterLock);
        m_sound.sampleCount = frameSamples(formatByte, dataLength);
    } else {
        // A bare codec header with no audio behind it.
        if (message->payload.size() == 5 && (formatByte == 0x0B || formatByte == 0x0F))
            return 0;
        // The old format's nodes, decoder and open output are of no use to the new one, so all go
        // before the record changes.
        reset(true);
        // m_formatByte still holds the old format here, because setFormat has not run yet.
        const uint32_t oldCodec = codec(m_formatByte);
        const uint32_t newCodec = codec(formatByte);
        if ((oldCodec == kCodecSpeex && isG711(newCodec)) || (isG711(oldCodec) && newCodec == kCodecSpeex))
            makeJitterBuffer(newCodec == kCodecSpeex ? 10 : 20);
        {
            CriticalSectionLocker jitter(&m_jitterLock);
            setFormat(formatByte, dataLength);
        }
        // Asked again because the new format may belong to the other road.
        voice = usesJitterBuffer();
        {
            CriticalSectionLocker state(&m_stateLock);
            m_estimator.restartSlot();
            // The reset marked the stream ended; this message is its audio.
            m_ended = false;
        }
        m_rateAdjuster.reset();
    }

    const int32_t rate = codecSampleRate();
    {
        CriticalSectionLocker state(&m_stateLock);
        m_estimator.recordArrival(
            message->timestamp, int32_t(int64_t(m_sound.sampleCount) * 1000 / rate), now());
    }

    // This runs for each message, so an output that is already open must accept another call.
    if (!m_output || !m_output->open()) {
        // The device may not take the voice rates, so later voice messages are converted to 11,025
        // or 22,050 Hz before the output is tried again.
        m_nativeVoiceRates = false;
        m_dropBudgetMs = 0;
        CriticalSectionLocker state(&m_stateLock);
        m_ended = true;
        m_estimator.carryOver();
        return 0;
    }

    // A transform travelling with the message is cut off its audio.
    const SoundXform* ownTransform = transform;
    SoundXform carried;
    // The five 4-byte values end the payload. With 120 bytes after the format byte, the first 100
    // are audio and the transform starts at payload offset 101. A transform given by the caller
    // takes precedence, and then nothing is cut off.
    if (!ownTransform && message->streamId == kTransformStreamId && dataLength >= 20) {
        dataLength -= 20;
        carried = readXform(message->payload.data() + 1 + dataLength);
        ownTransform = &carried;
    }

    if (voice) {
        {
            // The output's pull uses the decoder under this same lock, so it must not see one half
            // made.
            CriticalSectionLocker jitter(&m_jitterLock);
            if (!m_decoder)
                makeDecoder();
        }
        putVoicePacket(*message, dataLength);
        return 0;
    }

    // True only when a new decoder also took an AAC configuration. A decoder made without one
    // leaves this false, which is why m_decoder is tested separately.
    const bool configured = !m_decoder && makeDecoder();
    int32_t decodedMs = 0;
    if (m_decoder) {
        m_sound.setData(message->payload.data() + 1, dataLength);
        // A header just applied is not undone by a restart.
        m_decoder->start(&m_sound, !configured, false);
        m_messageTimestamp = message->timestamp;
        // An MP3 message may hold several frames.
        while (decodeFrame(*message, holder, ownTransform, decodedMs) > 0
            && codec(m_sound.format) == kCodecMp3) { }
        // The data belongs to the message, so the record must not keep pointing at it after the
        // call.
        m_sound.setData(nullptr, 0);
    }
    if (decodedMs == 0)
        decodedMs = m_sound.sampleCount << rateShift(m_sound.format);
    return decodedMs;
}

// Decodes up to one frame's worth into a pooled node, applies the volume, adjusts the length to
// the queue and enqueues it. It answers 0 when no node can be had or nothing decodes, which ends
// the MP3 loop in playMessage.
int32_t StreamAudioPlayer::decodeFrame(
    const StreamAudioMessage& message, void* holder, const SoundXform* transform, int32_t& decodedMs)
{
    const int32_t frameBytes = bytesPerFrame(m_sound.format);
    const int32_t most = std::max(m_sound.sampleCount, 0);
    // The size depends only on the format and sample count, so a steady stream asks for the same
    // capacity and gets its old nodes back.
    AudioBufferNode* node = takeFreeBuffer(most * frameBytes + kNodeSlack);
    if (!node)
        return 0;
    int32_t samples = 0;
    while (samples < most) {
        // The decoder may limit one call, so the frame is gathered in steps.
        const int32_t step = std::min(most - samples, m_decoder->mostPerCall());
        const int32_t got = m_decoder->decode(node->data.get() + samples * frameBytes, step);
        if (got <= 0)
            break;
        samples += std::min(got, step);
    }
    if (samples <= 0) {
        CriticalSectionLocker state(&m_stateLock);
        node->free = true;
        return 0;
    }
    // Kept from before the rate adjuster runs, so that a shortened node is not taken for the end
    // of the message's data.
    const int32_t decoded = samples;
    applyTransforms(node, samples, holder, transform);

    int32_t queued;
    uint32_t estimate;
    {
        // Read afresh for each frame, since earlier frames of the message lengthened the queue and
        // the output may have shortened it.
        CriticalSectionLocker state(&m_stateLock);
        queued = m_queuedMs;
        estimate = m_estimator.estimate();
    }
    if (m_output)
        queued -= m_output->heldMs();
    // The rate adjusters work on 16-bit samples; 8-bit audio is played as it is.
    if (isSixteenBit(m_sound.format)) {
        const int ratio = catchUpRatio(queued, estimate);
        // An adjuster is made at the first need and then sees every later 16-bit node, even at
        // ratio 0, until the stream ends or is reset. A format change discards it, so the choice
        // by channel count stays right.
        if (ratio != 0 && !m_rateAdjuster) {
            if (isStereo(m_sound.format))
                m_rateAdjuster = std::make_unique<SampleDropper>();
            else
                m_rateAdjuster = std::make_unique<TimeScaleAdjuster>();
        }
        if (m_rateAdjuster)
            samples = std::clamp(m_rateAdjuster->processNode(reinterpret_cast<int16_t*>(node->data.get()),
                                     node->capacity, samples, ratio, m_sound.format),
                0, node->capacity / frameBytes);
    }
    // Measured after the adjustment, so the queue counts what will really sound.
    const int32_t ms = int32_t(int64_t(samples) * 1000 / codecSampleRate());
    node->bytes = samples * frameBytes;
    node->timestamp = message.timestamp + ms;
    node->duration = ms;
    bool resume = false;
    {
        // The node is counted before it is enqueued. Otherwise the output could hand it back
        // first, and bufferPlayed would subtract a duration not yet added.
        CriticalSectionLocker state(&m_stateLock);
        // Audio shorter than 1 ms, such as 20 samples at 22,050 Hz, counts as 0 ms and its node
        // returns to the pool unplayed.
        if (ms > 0)
            m_queuedMs += ms;
        else
            node->free = true;
        if (m_waiting && m_queuedMs >= int32_t(estimate)) {
            m_waiting = false;
            resume = true;
        }
    }
    if (ms > 0) {
        decodedMs += ms;
        m_output->enqueue(node);
    }
    // Resumed after the enqueue and outside the state lock, so the output starts with this node in
    // hand and its callbacks can take that lock.
    if (resume)
        m_output->resume();
    return decoded;
}

// A transform given for the message replaces the timeline's, and the player's own is then applied
// on top of either. The combined result touches 16-bit samples only.
void StreamAudioPlayer::applyTransforms(
    AudioBufferNode* node, int32_t samples, void* holder, const SoundXform* transform)
{
    SoundXform xform;
    const SoundMixHooks& hooks = soundMixHooks();
    if (transform) {
        xform = composeSoundXform(xform, *transform);
    } else if (holder && hooks.timelineTransform) {
        SoundXform ancestry;
        // A local copy receives the timeline's player, so the lookup does not change whose
        // transform is applied below.
        CorePlayer* player = m_player;
        if (hooks.timelineTransform(holder, ancestry, player))
            xform = composeSoundXform(xform, ancestry);
    }
    if (m_player && hooks.playerTransform)
        xform = composeSoundXform(xform, hooks.playerTransform(m_player));
    if (xform == SoundXform() || !isSixteenBit(m_sound.format))
        return;
    // A transform carried in a message is outside input: beyond 655 times
    // louder the samples only saturate, and the mixing products stay in range.
    for (int32_t* value :
        { &xform.volume, &xform.leftToLeft, &xform.rightToLeft, &xform.leftToRight, &xform.rightToRight })
        *value = std::clamp(*value, -kMostTransformPercent, kMostTransformPercent);
    applySoundXform(reinterpret_cast<int16_t*>(node->data.get()), samples, m_sound.format, xform);
}

// Called by the output for each node it has finished with. It shortens the queue and ties the
// node's end time to the present clock, from which currentTime counts on.
void StreamAudioPlayer::bufferPlayed(AudioBufferNode* node)
{
    CriticalSectionLocker state(&m_stateLock);
    node->reserved = 0;
    // From here takeFreeBuffer may reuse or delete the node, so the output must not touch it after
    // handing it back.
    node->free = true;
    m_queuedMs -= node->duration;
    m_lastPlayedTimestamp = m_cachedTime = node->timestamp;
    m_lastPlayedClock = now();
    // The queue ran dry, so the next message pauses the output until enough has gathered again.
    // Voice does not wait this way, because its jitter buffer manages the delay.
    if (m_queuedMs <= 0 && !usesJitterBuffer()) {
        m_waiting = true;
        m_lastPlayedTimestamp = 0;
    }
}

// Lets an output report the media time more finely than by whole nodes. If 5,000 was reached 30 ms
// ago and the clock reads 900, then 870 is stored, and at clock 1,000 currentTime answers 5,130.
void StreamAudioPlayer::soundReached(int32_t ms, int32_t agoMs)
{
    CriticalSectionLocker state(&m_stateLock);
    m_lastPlayedTimestamp = m_cachedTime = ms;
    // 0 is kept for "nothing played yet".
    m_lastPlayedClock = now() - std::max(agoMs, 0);
    if (m_lastPlayedClock == 0)
        m_lastPlayedClock = -1;
}

// Hands out a node of exactly the capacity asked for, marked as in use. m_nodes keeps ownership,
// so the caller gives a node back by setting free, not by deleting it. Null means none could be
// made.
AudioBufferNode* StreamAudioPlayer::takeFreeBuffer(int32_t capacity)
{
    CriticalSectionLocker state(&m_stateLock);
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
        AudioBufferNode* node = it->get();
        if (!node->free)
            continue;
        if (node->capacity == capacity) {
            node->free = false;
            // A node handed back unfilled must not count its last audio again.
            node->bytes = node->duration = node->timestamp = 0;
            return node;
        }
        // One free node of another size goes, so the list does not grow.
        if (m_output)
            m_output->bufferReleased(node);
        // The erase invalidates the iterator, so the search has to end here.
        m_nodes.erase(it);
        break;
    }
    std::unique_ptr<AudioBufferNode> made = AudioBufferNode::create(capacity, this);
    if (!made)
        return nullptr;
    AudioBufferNode* node = made.get();
    node->free = false;
    m_nodes.insert(m_nodes.begin(), std::move(made));
    if (m_output)
        m_output->bufferCreated(node);
    return node;
}

// Replaces the decoder and answers whether an AAC configuration was applied, not whether a decoder
// exists.
bool StreamAudioPlayer::makeDecoder()
{
    const uint32_t id = codec(m_sound.format);
    m_decoder = ::makeDecoder(m_player, id);
    if (!m_decoder || id != kCodecAac || !m_source)
        return false;
    const std::vector<uint8_t>* header = m_source->aacConfiguration();
    // Format byte, packet type 0, then the codec's configuration.
    if (!header || header->size() < 3 || (*header)[1] != 0)
        return false;
    if (!m_decoder->applyConfiguration(header->data() + 2, int32_t(header->size()) - 2))
        return false;
    // The source is told only after the decoder has accepted the configuration.
    m_source->aacConfigurationApplied();
    return true;
}

// The output is told of each node before it is freed. reset stops the output first, so that no
// pending node is deleted under it.
void StreamAudioPlayer::deleteNodes()
{
    CriticalSectionLocker state(&m_stateLock);
    for (auto& node : m_nodes)
        if (m_output)
            m_output->bufferReleased(node.get());
    m_nodes.clear();
}

// Returns the player to its state before the first message. playMessage calls this with the
// message lock already held, so that lock must admit the same thread twice. Without flush the
// nodes stay in the pool for reuse.
void StreamAudioPlayer::reset(bool flush)
{
    CriticalSectionLocker messageLock(&m_messageLock);
    if (m_output) {
        // No frame runs while the output stops (its callbacks may be
        // handing nodes back meanwhile).
        const auto stopping = soundMixHooks().setAudioStopInProgress;
        // The earlier flag is put back afterwards, so a stop inside another stop does not clear it
        // too soon.
        const bool was = m_player && stopping && stopping(m_player, true);
        m_output->stop();
        if (m_player && stopping)
            stopping(m_player, was);
    }
    if (flush)
        deleteNodes();
    if (m_output)
        m_output->close();
    {
        // A pull may be decoding at this moment; the lock lets it finish before its decoder and
        // packet go.
        CriticalSectionLocker jitter(&m_jitterLock);
        m_decoder.reset();
        if (m_jitter)
            jitter_buffer_reset(m_jitter);
        m_pendingInsertMs = 0;
        m_lossCount = 0;
        // The packet in hand went with its decoder.
        m_packet.clear();
    }
    m_rateAdjuster.reset();
    // Cleared last, because nodes handed back during the stop change these same values.
    // m_cachedTime is left alone, so currentTime goes on answering the last position.
    CriticalSectionLocker state(&m_stateLock);
    m_queuedMs = 0;
    m_waiting = true;
    m_ended = true;
    m_lastPlayedTimestamp = 0;
    m_lastPlayedClock = 0;
}

// Counts on from the end of the last played node by the time since: 2,000 reached 15 ms ago gives
// 2,015. The message lock is released before the state lock is taken, and a call may wait for a
// message being decoded.
int32_t StreamAudioPlayer::currentTime()
{
    bool paused = false;
    {
        CriticalSectionLocker messageLock(&m_messageLock);
        if (m_enabled && m_output)
            paused = m_output->isPaused();
    }
    CriticalSectionLocker state(&m_stateLock);
    // Time stands still when the stream has ended, nothing is queued, the output is paused or
    // nothing has been played.
    if (m_ended || m_queuedMs < 1 || paused || m_lastPlayedClock == 0)
        return m_cachedTime;
    m_cachedTime = m_lastPlayedTimestamp + (now() - m_lastPlayedClock);
    return m_cachedTime;
}

bool StreamAudioPlayer::isPlaying()
{
    CriticalSectionLocker state(&m_stateLock);
    return !m_ended && m_queuedMs > 0;
}

bool StreamAudioPlayer::ended()
{
    CriticalSectionLocker state(&m_stateLock);
    return m_ended;
}

int32_t StreamAudioPlayer::queuedMs()
{
    CriticalSectionLocker state(&m_stateLock);
    return m_queuedMs;
}

uint32_t StreamAudioPlayer::delayEstimate()
{
    CriticalSectionLocker state(&m_stateLock);
    return m_estimator.estimate();
}

bool StreamAudioPlayer::waiting()
{
    CriticalSectionLocker state(&m_stateLock);
    return m_waiting;
}

// Waits for a message in progress, so once this returns none is still being decoded.
void StreamAudioPlayer::disable()
{
    CriticalSectionLocker messageLock(&m_messageLock);
    m_enabled = false;
}

void StreamAudioPlayer::enable()
{
    CriticalSectionLocker messageLock(&m_messageLock);
    m_enabled = true;
}

// The previous output is destroyed under the message lock without being stopped here, so callers
// reset the player first. With a null output playMessage decodes nothing.
void StreamAudioPlayer::replaceOutput(std::unique_ptr<StreamAudioOutput> output)
{
    CriticalSectionLocker messageLock(&m_messageLock);
    m_output = std::move(output);
}

// --- The jitter-buffer road ------------------------------------------------------------------

void StreamAudioPlayer::putVoicePacket(const StreamAudioMessage& message, int32_t dataLength)
{
    {
        CriticalSectionLocker jitter(&m_jitterLock);
        if (m_jitter && dataLength > 0) {
            JitterBufferPacket packet {};
            packet.data = reinterpret_cast<char*>(const_cast<uint8_t*>(message.payload.data() + 1));
            packet.len = spx_uint32_t(dataLength);
            packet.timestamp = spx_uint32_t(message.timestamp);
            // The span is the length found while decoding earlier packets, since an undecoded
            // packet does not show its own.
            packet.span = spx_uint32_t(m_packetSpan);
            // The buffer copies the data before put returns.
            jitter_buffer_put(m_jitter, &packet);
        }
    }
    // Voice starts at once instead of waiting for the estimate.
    if (m_output && m_output->isPaused())
        m_output->resume();
    CriticalSectionLocker state(&m_stateLock);
    m_waiting = false;
}

// Fills the node with the next voice frame and adds it to the queue, but leaves playing it to the
// caller. It answers the sample count, 0 when there is nothing to play now, and -1 when the format
// or the missing decoder, buffer or node rules out this road.
int32_t StreamAudioPlayer::decodeVoiceFrame(AudioBufferNode* node)
{
    int32_t samples = 0;
    int32_t timestamp = 0;
    int32_t frameBytes;
    uint32_t format;
    {
        CriticalSectionLocker jitter(&m_jitterLock);
        // Copied under the lock, because a new message may change the record once the lock is
        // released.
        format = m_sound.format;
        frameBytes = bytesPerFrame(format);
        const uint32_t id = codec(format);
        const int32_t rate = rateOf(format);
        int32_t frameMs;
        int32_t frame;
        if (isG711(id)) {
            frameMs = 10;
            frame = 80;
        } else if (id == kCodecSpeex) {
            frameMs = 20;
            frame = 320;
        } else if ((id == kCodecMp3 || id == kCodecAac) && m_useJitterBuffer) {
            frameMs = 20;
            // A fiftieth of a second: 882 samples at 44,100 Hz.
            frame = rate / 50;
        } else if ((id == kCodecNellymoser16k || id == kCodecNellymoser8k || id == kCodecNellymoser)
            && m_useJitterBuffer) {
            // These codecs are taken a whole message's worth at a time, so the frame length
            // follows the samples: 256 at 8,000 Hz are 32 ms.
            frame = m_sound.sampleCount;
            frameMs = int32_t(int64_t(frame) * 1000 / rate);
        } else {
            return -1;
        }
        if (!m_jitter || !m_decoder || !node)
            return -1;
        if (node->capacity < frame * frameBytes || frame <= 0)
            return 0;
        uint8_t* out = node->data.get();
        const auto conceal = [&] {
            int32_t got = m_decoder->decodeConcealing(out, frame);
            return std::clamp(got, 0, frame);
        };

        // What the packet in hand still holds comes first.
        if (!m_packet.empty())
            samples = std::clamp(m_decoder->decode(out, frame), 0, frame);
        if (samples > 0) {
            // The buffer's clock has to advance for this frame too, although no packet was asked
            // for.
            jitter_buffer_tick(m_jitter);
            m_lastDecodeMs += int32_t(int64_t(samples) * 1000 / rateHz(format));
            timestamp = m_lastDecodeMs + m_lastPacketTimestamp;
        } else if (m_pendingInsertMs < 1) {
            // Later puts carry the length of the packet just used up.
            if (m_lastDecodeMs > 0)
                m_packetSpan = m_lastDecodeMs;
            char buffer[4096];
            JitterBufferPacket packet {};
            packet.data = buffer;
            packet.len = sizeof buffer;
            spx_int32_t offset = 0;
            const int answer = jitter_buffer_get(m_jitter, &packet, frameMs, &offset);
            if (answer == JITTER_BUFFER_OK) {
                // Copied out of the stack buffer because later calls go on decoding from it.
                // m_packetSound points into m_packet, which must therefore stay unchanged while
                // the packet is in use.
                m_packet.assign(buffer, buffer + std::min<size_t>(packet.len, sizeof buffer));
                m_packetSound = m_sound;
                m_packetSound.setData(m_packet.data(), int32_t(m_packet.size()));
                m_decoder->start(&m_packetSound, true, false);
                m_lastPacketTimestamp = int32_t(packet.timestamp);
                m_lossCount = 0;
                samples = std::clamp(m_decoder->decode(out, frame), 0, frame);
                m_lastDecodeMs = frameMs;
                timestamp = frameMs + int32_t(packet.timestamp);
            } else if (answer == JITTER_BUFFER_MISSING) {
                m_packet.clear();
                // Five frames at most stand in for lost packets; then silence.
                if (m_lossCount <= 4)
                    samples = conceal();
                ++m_lossCount;
                timestamp = frameMs + int32_t(packet.timestamp);
            } else if (answer == JITTER_BUFFER_INSERTION) {
                m_packet.clear();
                samples = conceal();
                // The buffer wants more delay. A span of 60 with 20 ms frames conceals one frame
                // now and leaves 40, so the next two calls conceal as well before a packet is
                // asked for again.
                m_pendingInsertMs = int32_t(packet.span) - frameMs;
                m_insertTimestamp = frameMs + int32_t(packet.timestamp);
                timestamp = m_insertTimestamp;
            }
            // The delay is adjusted only while the decoder reports little voice activity, where a
            // jump is least audible.
            if (m_decoder->activity() <= 29)
                jitter_buffer_update_delay(m_jitter, &packet, nullptr);
            jitter_buffer_tick(m_jitter);
        } else {
            // Inserted frames share the loss count, so a long insertion also falls silent.
            if (m_lossCount <= 4)
                samples = conceal();
            m_pendingInsertMs -= frameMs;
            m_insertTimestamp += frameMs;
            timestamp = m_insertTimestamp;
            ++m_lossCount;
        }
    }
    if (samples <= 0)
        return 0;
    node->bytes = samples * frameBytes;
    node->duration = int32_t(int64_t(samples) * 1000 / rateOf(format));
    node->timestamp = timestamp;
    {
        // bufferPlayed subtracts this again, so the caller must hand back each node for which it
        // got samples.
        CriticalSectionLocker state(&m_stateLock);
        m_queuedMs += node->duration;
    }
    // With no holder or transform passed, only the player's own transform is applied to voice.
    applyTransforms(node, samples, nullptr, nullptr);
    return samples;
}

// Stretches the samples in place, so the array must have room for outCount. The first two samples
// stay as they are, and a request that would not lengthen the audio does nothing.
void StreamAudioPlayer::resampleLinear(int16_t* samples, int32_t count, int32_t outCount)
{
    if (count < 2 || outCount <= count)
        return;
    samples[outCount - 1] = samples[count - 1];
    const double step = double(outCount) / double(count);
    // Backwards, so that each input sample is read before it is overwritten.
    for (int32_t i = outCount - 2; i >= 2; --i) {
        const double x = i / step;
        // The step exceeds 1, so k + 1 is at most i and has not been overwritten. The cap keeps k
        // + 1 within the input. Stretching 160 samples to 220, output 110 falls exactly on input
        // 80.
        const int32_t k = std::min(int32_t(std::floor(x)), count - 2);
        samples[i] = int16_t(std::lround(samples[k] + (x - k) * (samples[k + 1] - samples[k])));
    }
}

// Decodes a voice message and rewrites it as 16-bit PCM at 11,025 or 22,050 Hz. False means
// playMessage goes on with the original, either because the codec is not a voice one or because
// nothing decoded.
bool StreamAudioPlayer::transcodeVoiceMessage(const StreamAudioMessage& message, StreamAudioMessage& out)
{
    if (message.payload.size() < 2)
        return false;
    const uint8_t formatByte = message.payload[0];
    const uint32_t id = codec(formatByte);
    const bool sixteenK = id == kCodecNellymoser16k || id == kCodecSpeex;
    if (!sixteenK && id != kCodecNellymoser8k && !isG711(id))
        return false;
    SoundDecoder* transcoder = m_transcoders.get(id, true);
    if (!transcoder)
        return false;
    const int32_t length = int32_t(message.payload.size()) - 1;
    SoundDefinition& sound = m_transcoderSound;
    sound = SoundDefinition();
    sound.format = formatByte;
    sound.sampleCount = frameSamples(formatByte, length);
    sound.setData(message.payload.data() + 1, length);
    transcoder->start(&sound, true, false);

    // Room for the widest stretch: 22050 / 16000 of what decodes.
    const int32_t most = std::max(sound.sampleCount, 1);
    // Two bytes a sample and twice the decoded length, which is more than the stretch of about
    // 1.38 needs.
    m_block.assign(size_t(most) * 2 * 2 + 4, 0);
    int16_t* pcm = reinterpret_cast<int16_t*>(m_block.data());
    int32_t decoded = 0;
    while (decoded < most) {
        const int32_t step = std::min(most - decoded, transcoder->mostPerCall());
        const int32_t got = transcoder->decode(reinterpret_cast<uint8_t*>(pcm + decoded), step);
        if (got <= 0)
            break;
        decoded += std::min(got, step);
    }
    if (decoded <= 0)
        return false;
    // 160 G.711 samples become 220 and 640 Speex samples become 882. For the other codecs each
    // 64-byte block gives 352, since 256 samples stretch by the same ratio at either rate.
    int32_t widened;
    if (isG711(id))
        widened = int32_t(int64_t(decoded) * 11025 / 8000);
    else if (id == kCodecSpeex)
        widened = int32_t(int64_t(decoded) * 22050 / 16000);
    else
        widened = (length / 64) * 352;
    // The result is never shorter than what was decoded, as resampleLinear only lengthens, and
    // never longer than the block.
    widened = std::clamp(widened, decoded, most * 2);
    resampleLinear(pcm, decoded, widened);
    out.timestamp = message.timestamp;
    out.streamId = message.streamId;
    out.payload.resize(size_t(widened) * 2 + 1);
    // The new format byte names raw 16-bit mono at 22,050 or 11,025 Hz, so the message takes the
    // ordinary road instead of the jitter buffer's.
    out.payload[0] = sixteenK ? 0x0A : 0x06;
    std::memcpy(out.payload.data() + 1, pcm, size_t(widened) * 2);
    return true;
}
