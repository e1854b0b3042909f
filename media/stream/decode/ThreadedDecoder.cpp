// media/stream/decode/ThreadedDecoder.cpp
#include "media/stream/decode/ThreadedDecoder.h"

#include "media/stream/decode/AudioFormatFlags.h"
#include "media/stream/decode/SoftwareVideoDecoders.h"
#include "media/stream/decode/SoundCodecDecoder.h"

#include <cstring>
#include <thread>

namespace {

// Runs a stream's audio and video decoding on two threads between the sample queues and the
// reader. push fills the queues; audioLoop turns samples into PCM for readAudio, while videoLoop
// feeds the video decoder and, in software mode, fills the frame pool that getFrame empties. The
// loops rest on wake events, and pairs of work counters let caughtUp tell whether a pass has
// covered all that was asked. m_threadLock covers starting and stopping the threads and is taken
// before m_decoderLock, under which the video decoder is replaced. The loops never take
// m_threadLock, so it may be held while waiting for them.
ThreadedDecoder::Factories& factoryTable()
{
    static ThreadedDecoder::Factories table { VP6Decoder::create, SorensonDecoder::create,
        StreamScreenVideoDecoder::create, SoundCodecDecoder::create };
    return table;
}

// The decoder table, searched in this order; index 0 is the platform's.
struct TableEntry {
    int32_t codec;
    MediaDecoder* (*ThreadedDecoder::Factories::*software)(void*);
};
// The first row that matches and configures wins, and m_decoderIndex remembers it so that
// videoError can search on behind it. The row with no software member must stay first, because
// chooseDecoder knows it by its index.
constexpr TableEntry kTable[] = {
    { kCodecAvc, nullptr },
    { 4, &ThreadedDecoder::Factories::vp6 },
    { 5, &ThreadedDecoder::Factories::vp6 },
    { 2, &ThreadedDecoder::Factories::sorenson },
    { 3, &ThreadedDecoder::Factories::screenVideo },
    { 6, &ThreadedDecoder::Factories::screenVideo },
};
constexpr int32_t kTableSize = int32_t(sizeof kTable / sizeof kTable[0]);

// The longest wait for one loop to end, 100 seconds; stopThreads waits for the two in turn.
constexpr int kThreadStopMs = 100000;

} // namespace

// There is one static table, so this changes the choice for every wrapper from its next decoder
// on; decoders already made stay. A null video entry is passed over by chooseDecoder, while a null
// audio entry makes configure fail.
void ThreadedDecoder::setFactories(const Factories& factories)
{
    factoryTable() = factories;
}

const ThreadedDecoder::Factories& ThreadedDecoder::factories()
{
    return factoryTable();
}

// The wrapper's own client.

void ThreadedDecoderClient::renderModeChanged(int32_t kind, int32_t mode)
{
    if (!m_owner)
        return;
    // A 0 means no change and is filled in from the record: with kind 1 and mode 1 recorded, a
    // notice of (0, 2) is passed on as (1, 2).
    kind = kind ? kind : m_owner->m_audioRecord.renderKind;
    mode = mode ? mode : m_owner->m_audioRecord.renderMode;
    m_owner->m_audioRecord.renderKind = kind;
    m_owner->m_audioRecord.renderMode = mode;
    if (m_downstream)
        m_downstream->renderModeChanged(kind, mode);
}

void ThreadedDecoderClient::drained(int32_t kind)
{
    // A decoder can also run empty between two samples; only after endOfData does that mean the
    // stream is finished.
    if (m_downstream && m_owner && m_owner->m_endOfData)
        m_downstream->drained(kind);
}

void ThreadedDecoderClient::videoSizeChanged(int32_t width, int32_t height)
{
    if (m_downstream)
        m_downstream->videoSizeChanged(width, height);
}

// The PCM queue reports format changes itself, when the reader reaches them.
void ThreadedDecoderClient::audioFormatChanged(int64_t, const AudioFormatRecord&)
{
}

// Only stores the code. The video loop collects videoStatus after a refused push, so a replacement
// is chosen on its own thread and not inside the call of the decoder that would be released.
void ThreadedDecoderClient::error(int32_t kind, int32_t code)
{
    (kind == kSampleAudio ? audioStatus : videoStatus) = code;
}

void ThreadedDecoderClient::stateChanged(int32_t kind, int32_t state)
{
    if (m_downstream)
        m_downstream->stateChanged(kind, state);
}

void ThreadedDecoderClient::setAuxiliaryValue(int64_t value)
{
    if (m_downstream)
        m_downstream->setAuxiliaryValue(value);
}

void ThreadedDecoderClient::discardShownFrame()
{
    // Pictures already waiting in the pool go too; otherwise the next getFrame could still hand
    // one of them out.
    if (m_owner && m_owner->m_framePool)
        m_owner->m_framePool->flush();
    if (m_downstream)
        m_downstream->discardShownFrame();
}

void ThreadedDecoderClient::exclusivePlaybackStarted()
{
    if (m_downstream)
        m_downstream->exclusivePlaybackStarted();
}

// The wrapper asks for a replay itself after replacing a decoder.
void ThreadedDecoderClient::replayNeeded()
{
}

void ThreadedDecoderClient::firstFrameReady()
{
}

void ThreadedDecoderClient::setPresentationAllowed(uint8_t value)
{
    if (m_downstream)
        m_downstream->setPresentationAllowed(value);
}

// The wrapper.

ThreadedDecoder::ThreadedDecoder(void* factoryContext, PlatformDecoderFactory* platform)
    : m_factoryContext(factoryContext)
    , m_platform(platform)
{
}

ThreadedDecoder::~ThreadedDecoder()
{
    // The threads must end first, because the loops use the sample queues and the pool that are
    // emptied next.
    shutDown(true);
    m_audioSamples.clear(false);
    m_videoSamples.clear(false);
    m_framePool.reset();
}

bool ThreadedDecoder::getCapabilities(VideoOutputHost*, DecoderCapabilities& caps)
{
    static constexpr int32_t kVideo[] = { kCodecAvc, 4, 5, 2, kNoCodec, 3, 6 };
    static constexpr int32_t kAudio[] = { 32, 224, 160, 96, 80, 64, 176, 16, 112, 128, 0, 48, kNoCodec };
    // AVC only with the platform's decoder of table entry 0: a stream
    // otherwise falls back to the null decoder and keeps its clock.
    bool platformAvc = false;
    // Support is found by making a decoder and releasing it at once; without one, the list starts
    // at its second entry.
    if (m_platform)
        if (MediaDecoder* probe = m_platform->createDecoder(kCodecAvc, kNoCodec)) {
            probe->release();
            platformAvc = true;
        }
    const int32_t* video = platformAvc ? kVideo : kVideo + 1;
    const int32_t videoCount = platformAvc ? 7 : 6;
    for (int32_t i = 0; i < videoCount && caps.videoCodecs && i < caps.videoCapacity; ++i)
        caps.videoCodecs[i] = video[i];
    for (int32_t i = 0; i < 13 && caps.audioFormats && i < caps.audioCapacity; ++i)
        caps.audioFormats[i] = kAudio[i];
    // The counts are the full ones even when an array is null or shorter: with room for 3 video
    // codecs, 3 are written and the count is still 6 or 7.
    caps.videoCount = videoCount;
    caps.audioCount = 13;
    caps.flags = DecoderCapabilities::kThreadedWrapper;
    return true;
}

void ThreadedDecoder::audioEntry(void* self)
{
    static_cast<ThreadedDecoder*>(self)->audioLoop();
}

void ThreadedDecoder::videoEntry(void* self)
{
    static_cast<ThreadedDecoder*>(self)->videoLoop();
}

void ThreadedDecoder::startThreads(bool audio, bool video)
{
    // A thread started has its first pass to make before it has seen its
    // work.
    if (audio && !m_audioThread.isRunning()) {
        // Set before the thread starts, because the loop tests it first and would otherwise end at
        // once.
        m_audioRunning = true;
        m_audioWork.fetch_add(1, std::memory_order_release);
        m_audioThread.start(audioEntry, this, "StreamAudioDecode");
    }
    if (video && !m_videoThread.isRunning()) {
        m_videoRunning = true;
        m_videoWork.fetch_add(1, std::memory_order_release);
        m_videoThread.start(videoEntry, this, "StreamVideoDecode");
    }
}

void ThreadedDecoder::stopThreads()
{
    // Both flags fall and both loops are signalled before either wait, so they wind down side by
    // side. Without the signal the video loop could sleep on for up to a second.
    m_audioRunning = false;
    m_videoRunning = false;
    m_videoWake.signal();
    m_audioWake.signal();
    m_audioThread.waitForStop(kThreadStopMs);
    m_videoThread.waitForStop(kThreadStopMs);
}

void ThreadedDecoder::shutDown(bool releaseVideo)
{
    std::lock_guard<std::recursive_mutex> threads(m_threadLock);
    // Nothing below may run beside the loops: audioLoop works on the PCM queue and the audio
    // decoder, and videoLoop on the kept sample. The lock above is recursive because configure
    // already holds it.
    stopThreads();
    m_pcmQueue.reset();
    if (m_audioDecoder) {
        m_audioDecoder->release();
        m_audioDecoder = nullptr;
    }
    if (m_keptConfig) {
        m_keptConfig->release();
        m_keptConfig = nullptr;
    }
    if (releaseVideo) {
        // Pooled pictures carry a reference to their decoder, taken in videoLoop, so they are
        // given back before the wrapper drops its own.
        if (m_framePool)
            m_framePool->flush();
        std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
        if (m_videoDecoder) {
            m_videoDecoder->release();
            m_videoDecoder = nullptr;
        }
    }
}

bool ThreadedDecoder::chooseDecoder(const CodecRecord& record, int32_t firstIndex)
{
    CodecRecord request = record;
    request.audioCodec = kNoCodec;
    request.client = &m_client;
    // No video is a success without a decoder, so callers look at m_videoDecoder, not at this
    // result, to decide whether a video thread is needed.
    if (record.videoCodec == kNoCodec)
        return true;
    AudioFormatRecord output;
    MediaDecoder* chosen = nullptr;
    for (int32_t index = firstIndex; index < kTableSize && !chosen; ++index) {
        const TableEntry& entry = kTable[index];
        if (entry.codec != record.videoCodec || (index == 0 && record.preferSoftware))
            continue;
        std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
        MediaDecoder* made = nullptr;
        // Row 0 has to be told apart before entry.software is used, since its member pointer is
        // null.
        if (index == 0)
            made = record.platformFactory ? record.platformFactory->createDecoder(kCodecAvc, kNoCodec)
                                          : nullptr;
        else if (auto make = factoryTable().*entry.software)
            made = make(m_factoryContext);
        if (!made)
            continue;
        int32_t videoList[16], audioList[16];
        DecoderCapabilities caps { videoList, 16, 0, audioList, 16, 0, 0 };
        made->getCapabilities(record.videoHost, caps);
        output = AudioFormatRecord {};
        output.renderMode = 1;
        // configure may change the record it is given, so each candidate gets a fresh copy and a
        // refused one leaves no trace for the next.
        CodecRecord copy = request;
        bool configured = made->configure(copy, output);
        // Terminated here because strstr below reads up to a zero byte.
        output.vendorName[sizeof output.vendorName - 1] = 0;
        bool refused = (record.decoderFlags & 1) && std::strstr(output.vendorName, kRefusedDecoderVendor);
        if (configured && !refused) {
            chosen = made;
            m_decoderIndex = index;
        } else {
            made->release();
        }
    }
    if (!chosen)
        return false;
    {
        std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
        m_videoDecoder = chosen;
    }
    m_audioRecord.renderMode = output.renderMode;
    m_audioRecord.outputFlags = output.outputFlags;
    // Refused candidates reported to the same client, so a code left by one of them must not be
    // charged to the chosen decoder.
    m_client.videoStatus = 0;
    // A decoder made later, after a codec change or a failure, starts at the position of the last
    // seek.
    if (m_seekTime != 0)
        chosen->seek(m_seekTime);
    return true;
}

bool ThreadedDecoder::configure(CodecRecord& codecs, AudioFormatRecord& audioFormat)
{
    if (codecs.decodingMode == kModeHardware)
        return false;
    std::lock_guard<std::recursive_mutex> threads(m_threadLock);
    shutDown(true);
    m_displayTime = 0;
    m_decodedCount = 0;
    m_awaitingFrame = true;
    m_endOfData = false;
    m_audioEndSent = m_videoEndSent = false;
    m_queueLimit = codecs.queueLimitMs;
    m_client.setDownstream(codecs.client);
    // Has to precede chooseDecoder, which writes the render mode and output flags of the chosen
    // decoder into this record.
    m_audioRecord = audioFormat;
    m_videoRecord = codecs;
    if (!chooseDecoder(codecs, 0))
        return false;
    if (!m_framePool)
        m_framePool = std::make_unique<DecodedFramePool>(this, 1);
    // Made even when there is no audio codec yet: a format change sample can configure it later,
    // in audioLoop.
    if (auto make = factoryTable().audio)
        m_audioDecoder = make(m_factoryContext);
    if (!m_framePool || !m_audioDecoder)
        return false;
    m_client.audioStatus = 0;
    if (codecs.audioCodec != kNoCodec) {
        CodecRecord audioOnly = codecs;
        audioOnly.videoCodec = kNoCodec;
        audioOnly.decodingMode = kModeSoftware;
        audioOnly.client = &m_client;
        if (!m_audioDecoder->configure(audioOnly, m_audioRecord))
            return false;
    }
    m_videoRecord = codecs;
    audioFormat = m_audioRecord;
    // The queue gets the stream's client directly, since the wrapper's own client passes no format
    // change on. It must exist before startThreads, because audioLoop dereferences it without a
    // test.
    m_pcmQueue = std::make_unique<PcmBufferQueue>(codecs.client, 4096, 10);
    m_pcmQueue->setByteRate(
        byteRateOf(m_audioRecord), m_audioRecord.channels * bytesPerSampleOf(m_audioRecord));
    startThreads(true, m_videoDecoder != nullptr);
    return true;
}

bool ThreadedDecoder::push(MediaSample* sample, bool)
{
    const int32_t limit = m_queueLimit;
    switch (sample->type) {
    case kSampleAudio:
    case kSampleEmpty:
    case kSampleAudioFormatChange:
        // A limit of 0 means none. False leaves the sample with the caller; true means the wrapper
        // has taken it over.
        if (limit && m_audioSamples.span() >= limit)
            return false;
        m_audioSamples.push(sample);
        m_audioWork.fetch_add(1, std::memory_order_release);
        m_audioWake.signal();
        return true;
    case kSampleVideo:
    case kSampleVideoCodecChange:
        // A sample that is already due gets in over the limit, or the picture being waited for
        // could be shut out. With a limit of 1000, a span of 1200 and a display time of 5000, a
        // sample at 4900 is taken and one at 5100 refused.
        if (limit && m_videoSamples.span() >= limit && sample->time > m_displayTime)
            return false;
        m_videoSamples.push(sample);
        m_videoWork.fetch_add(1, std::memory_order_release);
        // Signals only while the queued span is below 1. Otherwise the loop comes round through
        // its poll, a picture taken or given back, or caughtUp, which signals when the counters
        // differ.
        if (m_videoSamples.span() < 1)
            m_videoWake.signal();
        return true;
    default:
        // An unknown type counts as taken, so that the caller does not offer it again.
        sample->release();
        return true;
    }
}

void ThreadedDecoder::getStats(DecoderStats& stats)
{
    std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
    if (m_videoDecoder)
        m_videoDecoder->getStats(stats);
    stats.audioBytesQueued = m_audioSamples.byteTotal();
    stats.videoBytesQueued = m_videoSamples.byteTotal();
    // m_decodedCount holds the samples takeNextToDecode skipped. They are added to what the
    // decoder itself reported, so the decoder has to be asked first.
    stats.droppedFrames += m_decodedCount + (m_framePool ? m_framePool->droppedCount() : 0);
    stats.frameRate = 0;
}

void ThreadedDecoder::endOfData()
{
    std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
    m_endOfData = true;
    m_audioEndSent = m_videoEndSent = false;
    // Each loop passes the end on to its decoder once it sees it.
    m_audioWork.fetch_add(1, std::memory_order_release);
    m_videoWork.fetch_add(1, std::memory_order_release);
}

void ThreadedDecoder::setQueueLimit(int32_t ms)
{
    if (m_queueLimit == 0 && ms != 0 && m_videoRecord.audioCodec != kNoCodec && !m_audioRunning) {
        std::lock_guard<std::recursive_mutex> threads(m_threadLock);
        // startThreads passes over a thread that still counts as running, so a loop that is just
        // ending must be gone before a new one can start.
        m_audioThread.waitForStop(kThreadStopMs);
        startThreads(true, false);
    }
    m_queueLimit = ms;
}

bool ThreadedDecoder::reconfigure(CodecRecord& codecs, AudioFormatRecord&)
{
    if (codecs.audioCodec == kFormatAac)
        return false;
    // Only a first video decoder is added here. Once there is one, a change of codec travels as a
    // sample through the queue and takes effect in order with the pictures.
    if (m_videoDecoder || codecs.videoCodec == kNoCodec)
        return true;
    std::lock_guard<std::recursive_mutex> threads(m_threadLock);
    m_videoRunning = false;
    m_videoWake.signal();
    m_videoThread.waitForStop(kThreadStopMs);
    CodecRecord record = m_videoRecord;
    record.videoCodec = codecs.videoCodec;
    // The record takes the new codec only when a decoder was found; otherwise it stays as it was
    // and no video thread starts.
    if (chooseDecoder(record, 0))
        m_videoRecord.videoCodec = codecs.videoCodec;
    startThreads(false, m_videoDecoder != nullptr);
    return true;
}

bool ThreadedDecoder::setRenderFlags(uint8_t flags)
{
    std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
    // Recorded as well as passed on, because switchVideoCodec and videoError configure later
    // decoders from this record.
    m_videoRecord.renderFlags = flags;
    if (m_videoDecoder)
        m_videoDecoder->setRenderFlags(flags);
    return true;
}

void ThreadedDecoder::seek(int32_t ms)
{
    std::lock_guard<std::recursive_mutex> threads(m_threadLock);
    // With both loops stopped, queues, samples in hand, PCM, pictures and decoders can be emptied
    // as one step; a running loop could carry an old sample past the seek.
    stopThreads();
    m_audioSamples.clear(true);
    m_videoSamples.clear(true);
    for (MediaSample** held : { &m_audioInHand, &m_videoInHand })
        if (*held) {
            (*held)->release();
            *held = nullptr;
        }
    if (m_pcmQueue)
        m_pcmQueue->reset();
    if (m_framePool)
        m_framePool->flush();
    {
        std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
        if (m_videoDecoder)
            m_videoDecoder->seek(ms);
    }
    if (m_audioDecoder)
        m_audioDecoder->seek(ms);
    m_awaitingFrame = true;
    m_displayTime = ms;
    m_seekTime = ms;
    // No PCM queue means the wrapper is not configured or was shut down, and audioLoop cannot run
    // without one.
    if (m_pcmQueue)
        startThreads(m_audioDecoder != nullptr, m_videoDecoder != nullptr);
}

bool ThreadedDecoder::stop(bool keepThreads)
{
    // Ends both threads and releases the audio side but keeps the video decoder, which is then
    // asked to stop itself.
    if (!keepThreads)
        shutDown(false);
    std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
    return m_videoDecoder ? m_videoDecoder->stop(keepThreads) : true;
}

bool ThreadedDecoder::getFrame(int32_t ms, DecodedFrame& frame, bool force)
{
    // videoLoop chooses samples and pictures by this time. kAnyFrameTime is a request, not a
    // position, and must not move it.
    if (ms != kAnyFrameTime)
        m_displayTime = ms;
    // A picture taken leaves room for the next: the video loop is woken
    // for it (the stream gives nothing back for its first picture, and
    // the loop's rest would run its whole poll).
    if (m_videoRecord.decodingMode == kModeSoftware && !(m_audioRecord.outputFlags & 1)) {
        if (!m_framePool || !m_framePool->take(ms, frame, force))
            return false;
        m_videoWork.fetch_add(1, std::memory_order_release);
        m_videoWake.signal();
        return true;
    }
    std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
    if (!m_videoDecoder || !m_videoDecoder->getFrame(ms, frame, force))
        return false;
    // The frame names the decoder that made it and holds a reference, so it can go back to that
    // one even after a codec change has put another in its place.
    frame.owner = m_videoDecoder;
    m_videoDecoder->addRef();
    m_awaitingFrame = false;
    m_videoWork.fetch_add(1, std::memory_order_release);
    return true;
}

void ThreadedDecoder::releaseFrame(DecodedFrame& frame)
{
    if (MediaDecoder* owner = frame.owner) {
        {
            std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
            // The frame goes back before the reference is dropped, since that release may be the
            // last. Clearing owner afterwards makes a second call do nothing.
            owner->releaseFrame(frame);
            owner->release();
        }
        frame.owner = nullptr;
        m_videoWork.fetch_add(1, std::memory_order_release);
        m_videoWake.signal();
    }
}

bool ThreadedDecoder::readAudio(AudioReadRequest& request)
{
    request.bytesDelivered = 0;
    if (!m_pcmQueue || request.bytesWanted <= 0)
        return false;
    int32_t time = 0;
    request.bytesDelivered
        = int32_t(m_pcmQueue->read(request.destination, uint32_t(request.bytesWanted), time));
    // mediaTime is written only when bytes came. Reading made room in the PCM queue, so the audio
    // loop has work again.
    if (request.bytesDelivered > 0) {
        request.mediaTime = time;
        m_audioWork.fetch_add(1, std::memory_order_release);
        m_audioWake.signal();
    }
    return request.bytesDelivered > 0;
}

bool ThreadedDecoder::caughtUp()
{
    // A loop that has not seen all its work is woken for it (its rest
    // would otherwise run out its poll first).
    bool caught = true;
    if (m_audioRunning && m_audioThread.isRunning()
        && m_audioWorkSeen.load(std::memory_order_acquire) != m_audioWork.load(std::memory_order_acquire)) {
        m_audioWake.signal();
        // No return yet: the video loop may be behind as well and needs its own signal below.
        caught = false;
    }
    if (!m_videoRunning || !m_videoThread.isRunning())
        return caught;
    if (m_videoWorkSeen.load(std::memory_order_acquire) != m_videoWork.load(std::memory_order_acquire)) {
        m_videoWake.signal();
        return false;
    }
    // A video decoder with a thread of its own answers for what it holds;
    // while the loop holds the decoder it is busy with it.
    std::unique_lock<std::recursive_mutex> decoder(m_decoderLock, std::try_to_lock);
    if (!decoder.owns_lock())
        return false;
    return caught && (!m_videoDecoder || m_videoDecoder->caughtUp());
}

void ThreadedDecoder::getVideoSize(int32_t& width, int32_t& height)
{
    std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
    if (m_videoDecoder)
        m_videoDecoder->getVideoSize(width, height);
}

bool ThreadedDecoder::getCodecName(std::string& text)
{
    std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
    return m_videoDecoder && m_videoDecoder->getCodecName(text);
}

void ThreadedDecoder::notifyRenderMode()
{
    if (DecoderClient* client = m_videoRecord.client)
        client->renderModeChanged(m_audioRecord.renderKind, m_audioRecord.renderMode);
}

// The audio thread: PCM out of the audio decoder while the queue has room,
// samples into it when it has nothing to give.
void ThreadedDecoder::audioLoop()
{
    while (m_audioRunning && m_audioDecoder) {
        // Read before the pass and stored as seen after it. If a pass begins at 7 and a push
        // raises the count to 8 meanwhile, 7 is stored and caughtUp still answers false.
        const uint32_t work = m_audioWork.load(std::memory_order_acquire);
        PcmBufferQueue& pcm = *m_pcmQueue;
        while (m_audioRunning && pcm.freeRoom() > 0) {
            uint8_t* out = nullptr;
            uint32_t room = pcm.beginWrite(out);
            if (out) {
                AudioReadRequest request { out, int32_t(room), 0, 0 };
                m_audioDecoder->readAudio(request);
                uint32_t written = request.bytesDelivered > 0 ? uint32_t(request.bytesDelivered) : 0;
                // Committed even with 0 bytes, so that the write begun above is closed before a
                // sample is handled.
                pcm.commitWrite(request.mediaTime, written);
                if (written)
                    continue;
            }
            // A sample the decoder refused earlier goes before the queue, which keeps the order.
            MediaSample* sample = m_audioInHand ? m_audioInHand : m_audioSamples.takeOldest();
            m_audioInHand = nullptr;
            if (!sample)
                break;
            if (sample->type == kSampleAudio) {
                // An accepted sample belongs to the decoder. A refused one stays in hand, and the
                // pass ends to let the decoder or the PCM queue move on.
                if (m_audioDecoder->push(sample, false))
                    continue;
                m_audioInHand = sample;
                break;
            }
            if (sample->type == kSampleAudioFormatChange || sample->type == kSampleEmpty) {
                pcm.beginWrite(out);
                // Without a slot the marker waits in hand, so the gap or new format keeps its
                // place behind the PCM decoded before it.
                if (!out) {
                    m_audioInHand = sample;
                    break;
                }
                if (sample->type == kSampleEmpty) {
                    pcm.writeGap(sample->time);
                    sample->release();
                    continue;
                }
                m_audioRecord.rate = sample->markerFormat.rate;
                m_audioRecord.channels = sample->markerFormat.channels;
                m_audioRecord.sampleBits = sample->markerFormat.sampleBits;
                m_videoRecord.audioCodec = sample->markerValue;
                if (sample->markerValue != kNoCodec) {
                    CodecRecord audioOnly = m_videoRecord;
                    audioOnly.videoCodec = kNoCodec;
                    audioOnly.decodingMode = kModeSoftware;
                    audioOnly.client = &m_client;
                    m_audioDecoder->reconfigure(audioOnly, m_audioRecord);
                }
                // An accepted push takes over one reference; this second one keeps the sample
                // alive until its time has been written with the format.
                sample->addRef();
                if (!m_audioDecoder->push(sample, false)) {
                    // Kept for the next turn, the marker not written yet.
                    pcm.commitWrite(0, 0);
                    m_audioInHand = sample;
                    break;
                }
                pcm.writeFormat(sample->time, m_audioRecord);
                sample->release();
                notifyRenderMode();
                continue;
            }
            // A type the audio side has no use for would block it for good.
            sample->release();
        }
        // Passed on once per endOfData call, which lowers m_audioEndSent, and only when no sample
        // waits in the queue. Without an audio codec the decoder is not told.
        if (m_endOfData && !m_audioEndSent && m_audioSamples.empty()
            && m_videoRecord.audioCodec != kNoCodec) {
            m_audioDecoder->endOfData();
            m_audioEndSent = true;
        }
        m_audioWorkSeen.store(work, std::memory_order_release);
        m_audioWake.wait(20);
    }
    if (m_audioInHand) {
        m_audioInHand->release();
        m_audioInHand = nullptr;
    }
    m_audioRunning = false;
}

void ThreadedDecoder::switchVideoCodec(int32_t codec)
{
    m_videoRecord.videoCodec = codec;
    {
        std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
        if (m_videoDecoder) {
            m_videoDecoder->endOfData();
            m_videoDecoder->release();
            m_videoDecoder = nullptr;
        }
        m_decoderIndex = 0;
    }
    // Searches the whole table again for the new codec. If nothing fits, m_videoDecoder stays null
    // and videoLoop ends.
    chooseDecoder(m_videoRecord, 0);
    notifyRenderMode();
}

void ThreadedDecoder::videoError(int32_t kind, int32_t code)
{
    if (kind == kSampleVideo && code == 3 && m_videoDecoder) {
        {
            std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
            m_videoDecoder->release();
            m_videoDecoder = nullptr;
        }
        // The search goes on behind the row that failed: after row 1 it begins at row 2, so the
        // same entry is not tried again.
        if (chooseDecoder(m_videoRecord, m_decoderIndex + 1)) {
            if (m_keptConfig) {
                // The new decoder has not seen the configuration, so it gets the kept one before
                // any picture. push takes over a reference when it accepts; this one is for it,
                // and a refusal gives it back.
                m_keptConfig->addRef();
                std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
                if (!m_videoDecoder->push(m_keptConfig, false))
                    m_keptConfig->release();
            }
            m_restarted = true;
            notifyRenderMode();
            if (DecoderClient* client = m_videoRecord.client)
                client->replayNeeded();
            return;
        }
    }
    // Reached for other codes and when no later row would do. In the second case the decoder is
    // already gone, and videoLoop ends after this call.
    if (DecoderClient* client = m_videoRecord.client)
        client->error(kind, code);
}

// The video thread: pictures into the pool while it has room, the next
// due sample into the decoder.
void ThreadedDecoder::videoLoop()
{
    while (m_videoRunning && m_videoDecoder) {
        const uint32_t work = m_videoWork.load(std::memory_order_acquire);
        while (m_videoRunning && m_videoDecoder && m_framePool->hasFreeRecord()) {
            // The same test as in getFrame, and the two must agree: here the pool is filled for
            // it, otherwise getFrame asks the decoder directly and the loop only feeds samples.
            if (m_videoRecord.decodingMode == kModeSoftware && !(m_audioRecord.outputFlags & 1)) {
                std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
                DecodedFrame frame;
                while (
                    m_framePool->hasFreeRecord() && m_videoDecoder->getFrame(m_displayTime, frame, false)) {
                    frame.owner = m_videoDecoder;
                    m_videoDecoder->addRef();
                    // A picture the pool refuses goes back at once, which also drops the reference
                    // just added. releaseFrame takes m_decoderLock again, which works because it
                    // is recursive.
                    if (!m_framePool->put(frame, m_displayTime)) {
                        releaseFrame(frame);
                        break;
                    }
                    m_awaitingFrame = false;
                    frame = DecodedFrame {};
                }
            }
            MediaSample* sample = m_videoInHand;
            m_videoInHand = nullptr;
            if (!sample) {
                int32_t dropped = 0;
                sample = m_videoSamples.takeNextToDecode(m_displayTime, dropped);
                m_decodedCount += uint32_t(dropped);
            }
            if (!sample)
                break;
            if (sample->type == kSampleVideoCodecChange) {
                const int32_t codec = sample->markerValue;
                // After a fallback in render mode 1, a marker for the same codec also leads to
                // switchVideoCodec, so the table is tried from row 0 again instead of staying with
                // the fallback.
                bool softwareRestart = m_audioRecord.renderMode == 1 && m_restarted;
                if (codec != m_videoRecord.videoCodec) {
                    m_restarted = false;
                    sample->release();
                    switchVideoCodec(codec);
                    continue;
                }
                if (softwareRestart) {
                    sample->release();
                    switchVideoCodec(codec);
                    continue;
                }
            }
            // In FLV video data a second byte of 0 marks the AVC configuration record. The latest
            // one is kept for videoError to give to a replacement; the size test comes first
            // because the byte is read.
            if (m_videoRecord.videoCodec == kCodecAvc && sample->type == kSampleVideo && sample->size >= 2
                && sample->data && sample->data[1] == 0) {
                sample->addRef();
                if (m_keptConfig)
                    m_keptConfig->release();
                m_keptConfig = sample;
            }
            bool taken;
            {
                std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
                taken = m_videoDecoder && m_videoDecoder->push(sample, false);
            }
            if (taken)
                continue;
            m_videoInHand = sample;
            // Read and cleared in one step, so each code is handled once. 0 means the decoder is
            // merely full and the sample waits; after an error the loop goes on and offers the
            // same sample to the replacement.
            int32_t status = m_client.videoStatus.exchange(0);
            if (status == 0)
                break;
            videoError(kSampleVideo, status);
        }
        if (m_endOfData && !m_videoEndSent && m_videoSamples.empty()
            && m_videoRecord.videoCodec != kNoCodec) {
            std::lock_guard<std::recursive_mutex> decoder(m_decoderLock);
            if (m_videoDecoder)
                m_videoDecoder->endOfData();
            m_videoEndSent = true;
        }
        m_videoWorkSeen.store(work, std::memory_order_release);
        // A refused sample with room in the pool is offered again after 5 ms, since a decoder that
        // frees up may not signal. Otherwise the loop can rest for a second, as taking or
        // returning a picture wakes it.
        m_videoWake.wait(m_videoInHand && m_framePool->hasFreeRecord() ? 5 : 1000);
    }
    if (m_videoInHand) {
        m_videoInHand->release();
        m_videoInHand = nullptr;
    }
    // caughtUp passes over a loop that is not running, so one that ended for lack of a decoder
    // does not hold it at false.
    m_videoRunning = false;
}
