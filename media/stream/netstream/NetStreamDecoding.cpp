// media/stream/netstream/NetStreamDecoding.cpp: decode start and decoder
// choice, the kept configuration samples and the stream's failure.
#include "media/stream/decode/SoundCodecDecoder.h"
#include "media/stream/decode/ThreadedDecoder.h"
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"

#include <cstring>
#include <typeinfo>

namespace {

// Gets a stream from queued media to a configured decoder and tears that down again.
// requestDecoderStart marks a start as pending, and startDecoding reads the codecs from the queued
// heads, picks a decoder through a replaceable factory record and queues the kept configuration
// for it. Decoder state and m_pending are guarded by m_decoderLock, which startDecoding takes
// before the direct queue's and play buffer's locks. Samples are reference counted, with m_pending
// and the kept pointers each holding their own reference. failPlayback ends a start that could not
// be configured, and releaseDecoding gives everything back.
MediaDecoder* hardwareFromView(NetStream*, View* view, int32_t codec)
{
    return view ? view->createVideoDecoder(codec, true) : nullptr;
}

MediaDecoder* threadedWrapper(NetStream* stream)
{
    return ThreadedDecoder::create(nullptr, stream ? stream->platformDecoders() : nullptr);
}

// The sound a main decoder that takes PCM does not list is decoded by the
// player's sound decoders.
MediaDecoder* soundCodecDecoder(NetStream* stream)
{
    return SoundCodecDecoder::create(stream ? stream->player() : nullptr);
}

int32_t playerClock(NetStream* stream)
{
    return stream->player() ? stream->player()->clock() : 0;
}

// The static is built with the defaults on first use and shared by all streams of the process.
NetStreamDecoderFactory& factoryRecord()
{
    static NetStreamDecoderFactory factory { hardwareFromView, threadedWrapper, soundCodecDecoder,
        playerClock };
    return factory;
}

} // namespace

MediaDecoder* ViewPlatformDecoders::createDecoder(int32_t videoCodec, int32_t)
{
    // Asks with false where hardwareFromView asks with true; without a view there is no platform
    // decoder.
    return view ? view->createVideoDecoder(videoCodec, false) : nullptr;
}

// The rate, channels and sample size of a sound-format byte.
AudioFormatRecord NetStream::audioFormatOf(uint8_t soundByte)
{
    // For 0x2A, bits 2 and 3 give index 2, so 22050 Hz; bit 1 is set for 16 bits and bit 0 is
    // clear for mono. The upper four bits are the codec and are not read here.
    static constexpr int32_t kRates[4] = { 5512, 11025, 22050, 44100 };
    AudioFormatRecord record;
    record.rate = kRates[(soundByte >> 2) & 3];
    record.channels = (soundByte & 1) ? 2 : 1;
    record.sampleBits = (soundByte & 2) ? 16 : 8;
    // AAC always reports 44.1 kHz stereo in its byte; its own header says more.
    return record;
}

// Replaces the whole record and fills empty entries with the defaults, so an earlier override does
// not linger and an empty factory restores the defaults.
void setNetStreamDecoderFactory(const NetStreamDecoderFactory& factory)
{
    NetStreamDecoderFactory& record = factoryRecord();
    record = factory;
    if (!record.hardware)
        record.hardware = hardwareFromView;
    if (!record.wrapper)
        record.wrapper = threadedWrapper;
    if (!record.audio)
        record.audio = soundCodecDecoder;
    if (!record.clock)
        record.clock = playerClock;
}

const NetStreamDecoderFactory& netStreamDecoderFactory()
{
    return factoryRecord();
}

int32_t NetStream::nowMs()
{
    return factoryRecord().clock(this);
}

// Only marks the start. startDecoding does the work, and raises the flag again when the queues do
// not yet tell the codecs.
void NetStream::requestDecoderStart()
{
    m_decoderClient.reset();
    m_decoderStartPending = true;
    m_timeFrozen = true;
    m_frozenTimeMs = -1;
}

void NetStream::setStepTarget(int32_t ms, bool stepping)
{
    m_stepTarget = ms;
    m_stepping = stepping;
    m_seekPending = true;
    m_needFirstFrame = true;
}

// Copies the pointers without adding references; the samples still belong to m_pending.
std::vector<MediaSample*> NetStream::pendingSamples()
{
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    return m_pending;
}

size_t NetStream::pendingCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    return m_pending.size();
}

// Takes neither the lock nor a reference: the caller holds m_decoderLock and gives up one
// reference, which releaseDecoding drops for samples still queued.
void NetStream::appendPending(MediaSample* sample)
{
    m_pending.push_back(sample);
}

// The frame is handed back to the decoder that made it, so this must run before that decoder is
// released or replaced.
void NetStream::releaseCurrentFrame()
{
    if (!m_currentFrame.empty() && m_decoder)
        m_decoder->releaseFrame(m_currentFrame);
    m_currentFrame = {};
}

// The reference from overMessage is the one m_keptAvcConfig holds, and the returned pointer is not
// an extra one. Whoever queues the sample adds a reference first, as requeueConfigSamples does.
MediaSample* NetStream::rememberAvcConfig(const std::shared_ptr<MediaMessageBuffer>& message)
{
    MediaSample* sample = MediaSample::overMessage(message);
    sample->kind = kKindConfiguration;
    sample->headerLength = 5;
    if (m_keptAvcConfig)
        m_keptAvcConfig->release();
    m_keptAvcConfig = sample;
    return sample;
}

// With nothing kept yet, the answer is true. Sizes are compared first, so memcmp does not read
// past the shorter of the two.
bool NetStream::isCurrentAvcConfig(const MediaMessageBuffer& message) const
{
    if (!m_keptAvcConfig)
        return true;
    return int32_t(message.dataSize()) == m_keptAvcConfig->size
        && std::memcmp(message.payload(), m_keptAvcConfig->data, message.dataSize()) == 0;
}

void NetStream::startDecoding()
{
    // Movable holds instead of plain guards, because the exits below that report a status or
    // failure let the locks go first: a status may run script code.
    std::unique_lock<std::recursive_mutex> decoderHold(m_decoderLock);
    std::unique_lock<std::recursive_mutex> directHold(m_queues.directLock);
    std::unique_lock<std::recursive_mutex> bufferHold(m_playBuffer.lock());
    m_decoderStartPending = false;
    // New decoders replace those a close kept for the last picture.
    m_keepsPicture = false;
    // A replay keeps the codecs of the previous start, since it decodes kept samples and not what
    // is queued.
    const bool replaying = (m_decodeOptions & kReplayQueueOn) && m_replayQueue.byteTotal() > 0;
    if (!replaying) {
        // The codecs come afresh from what is queued.
        m_codecs.audioFormat = {};
        MediaMessageBuffer* video = queuedHead(NetStreamBuffer::kVideo);
        MediaMessageBuffer* audio = firstQueuedAudio();
        // With the end reached and nothing queued there is no point in waiting: the code goes on
        // to the branch without codecs, which reports the stop.
        if (!video && !audio && !hasQueuedKind(NetStreamBuffer::kAudio) && !endReached()) {
            // Nothing tells the codecs yet: try again when media arrives.
            m_decoderStartPending = true;
            return;
        }
        // Early data messages (onMetaData at 0) go out before decoding.
        if (!dispatchEarlyData()) {
            m_decoderStartPending = true;
            return;
        }
        // Fetched again, since the dispatch of early data may have changed what heads the queues.
        video = queuedHead(NetStreamBuffer::kVideo);
        audio = firstQueuedAudio();
        // A first video byte of 0x17 gives codec 7. The audio codec stays in its upper bits, so
        // 0xAF gives 0xA0, and later comparisons use that unshifted form.
        m_codecs.videoCodec = video && video->dataSize() > 0 ? video->payload()[0] & 0x0F : kNoCodec;
        m_codecs.audioCodec = audio ? audio->payload()[0] & 0xF0 : kNoCodec;
        if (audio)
            m_codecs.audioFormat = audioFormatOf(audio->payload()[0]);
        // What the feeder's codec-change check compares with.
        m_detectedVideoCodec = m_codecs.videoCodec;
        m_detectedSoundFormat = audio ? audio->payload()[0] : kNoCodec;
        m_codecs.queueLimitMs = decoderQueueLimit(m_playBuffer.bufferTime());
        m_codecs.client = &m_decoderClient;
    }
    if (m_codecs.videoCodec == kNoCodec && m_codecs.audioCodec == kNoCodec) {
        bufferHold.unlock();
        directHold.unlock();
        decoderHold.unlock();
        m_drainAtEnd = true;
        notifyStatus("NetStream.Play.Stop", "status");
        return;
    }
    if (m_decoder) {
        // The picture goes back while its decoder still exists.
        releaseCurrentFrame();
        m_decoder->release();
        m_decoder = nullptr;
    }
    // The target: the attached Video's node and the view of its display
    // list, else the player's main view. A node marked hardware-capable,
    // or a stream preferring hardware, decodes for the hardware path; a
    // plain Video gets the pictures it draws itself.
    SObject* node = attachedVideoNode();
    View* view = nullptr;
    if (DisplayList* list = node ? node->displayList() : nullptr; list && list->platformView())
        view = &list->view();
    if (!view && m_player)
        if (DisplayList* list = m_player->mainDisplayList(); list && list->platformView())
            view = &list->view();
    m_platformDecoders.view = view;
    m_hardwareTarget = false;
    m_codecs.decodingMode = kModeSoftware;
    m_codecs.platformFactory = platformDecoders();
    if (const CharacterDefinition* character = node ? node->character() : nullptr) {
        m_codecs.renderFlags = character->videoFlags;
        if ((m_decodeOptions & kPreferHardware) || (character->videoFlags & kHardwareCapableTarget)) {
            m_hardwareTarget = true;
            m_codecs.decodingMode = kModeHardware;
            if (view)
                view->setNeedsDisplay(true);
        } else {
            node->invalidate();
        }
    }
    if (!m_videoHost)
        m_videoHost = std::make_unique<VideoOutputHost>(m_frameLock, nullptr, false);
    m_codecs.videoHost = m_videoHost.get();
    const int32_t video = m_codecs.videoCodec;
    const int32_t audio = m_codecs.audioCodec;
    // A preference for hardware applies here only if each codec present is one of those listed; an
    // absent one does not stand in the way. The forced software setting is tested afterwards so
    // that it wins.
    if ((m_decodeOptions & kPreferHardware) && (video == kNoCodec || video == kCodecAvc)
        && (audio == kNoCodec || audio == kFormatAac || audio == 0xD0))
        m_codecs.decodingMode = kModeHardware;
    if (m_forceSoftware)
        m_codecs.decodingMode = kModeSoftware;
    m_codecs.preferSoftware |= uint8_t(!useHardwareDecoder());

    int32_t videoList[16], audioList[16];
    // The lists live on this stack frame with room for 16 codecs each, and are valid only during
    // the choice.
    DecoderCapabilities caps { videoList, 16, 0, audioList, 16, 0, 0 };
    // Has a side effect: when the video is listed but the sound is not, a decoder that lists sound
    // 0 is accepted and m_useSeparateAudioDecoder is set. The flag is therefore cleared around
    // each attempt, so a rejected decoder leaves no trace in it.
    auto accepts = [&](const DecoderCapabilities& c) {
        if (!c.listsVideo(m_codecs.videoCodec))
            return false;
        if (c.listsAudio(m_codecs.audioCodec))
            return true;
        if (c.listsAudio(0) && hasVideo()) {
            m_useSeparateAudioDecoder = true;
            return true;
        }
        return false;
    };
    const NetStreamDecoderFactory& factory = factoryRecord();
    MediaDecoder* decoder = nullptr;
    if (m_codecs.decodingMode == kModeHardware) {
        decoder = factory.hardware(this, view, video);
        // The null decoder stands in so that the capability query below needs no test for a
        // missing one.
        if (!decoder)
            decoder = MediaDecoder::createNull();
        m_useSeparateAudioDecoder = false;
        // Listing the codecs is not enough on this path: the decoder must also take the media
        // directly, or the wrapper replaces it.
        if (!(decoder->getCapabilities(nullptr, caps) && accepts(caps)
                && (caps.flags & DecoderCapabilities::kTakesMediaDirectly))) {
            decoder->release();
            m_useSeparateAudioDecoder = false;
            // The rejected decoder has written its counts and flags here; they are cleared before
            // the wrapper is asked.
            caps.videoCount = caps.audioCount = caps.flags = 0;
            decoder = factory.wrapper(this);
            decoder->getCapabilities(nullptr, caps);
            m_codecs.decodingMode
                = (caps.flags & DecoderCapabilities::kRetryAsSoftware) ? kModeSoftwareRetry : kModeSoftware;
        }
    } else {
        decoder = factory.wrapper(this);
        m_useSeparateAudioDecoder = false;
        // A wrapper that cannot take the codecs gives way to the null decoder, so m_decoder is not
        // left empty.
        if (!(decoder->getCapabilities(nullptr, caps) && accepts(caps))) {
            decoder->release();
            m_useSeparateAudioDecoder = false;
            decoder = MediaDecoder::createNull();
        }
    }
    if (m_useSeparateAudioDecoder && !m_audioDecoder) {
        m_audioDecoder = factory.audio ? factory.audio(this) : nullptr;
        // The sound decoder gets a copy, so a failed configure leaves the stream's own format as
        // it was. On success the main decoder is told codec 0 with the format as the copy now
        // stands.
        AudioFormatRecord copy = m_codecs.audioFormat;
        if (m_audioDecoder && m_audioDecoder->configure(m_codecs, copy)) {
            m_codecs.audioCodec = 0;
            m_codecs.audioFormat = copy;
        } else {
            // Not fatal: the main decoder gets the sound format as it is.
            if (m_audioDecoder)
                m_audioDecoder->release();
            m_audioDecoder = nullptr;
            m_useSeparateAudioDecoder = false;
        }
    }
    m_decoder = decoder;
    // The null decoder takes no configuration; a stream left with it
    // plays on its own clock rather than failing.
    const bool isNull = typeid(*decoder) == typeid(MediaDecoder);
    // Only the exact base type counts as the null decoder; a derived one has to configure
    // successfully.
    bool configured = isNull || m_decoder->configure(m_codecs, m_codecs.audioFormat);
    // In the retry mode the same decoder gets a second try as plain software before playback
    // fails.
    if (!configured && m_codecs.decodingMode == kModeSoftwareRetry) {
        m_codecs.decodingMode = kModeSoftware;
        configured = m_decoder->configure(m_codecs, m_codecs.audioFormat);
    }
    if (!configured) {
        bufferHold.unlock();
        directHold.unlock();
        decoderHold.unlock();
        failPlayback();
        return;
    }
    lockHardwareDecoderSetting();
    m_timeFrozen = true;
    // The kept sound configuration takes the time of the first queued sound, or keeps its own when
    // none is queued. The added reference is for m_pending, beside the one the kept pointer holds.
    if (hasAudio() && m_keptAacConfig) {
        if (MediaMessageBuffer* head = queuedHead(NetStreamBuffer::kAudio))
            m_keptAacConfig->time = int32_t(head->timestamp());
        m_keptAacConfig->addRef();
        appendPending(m_keptAacConfig);
    }
    if (hasVideo()) {
        requeueConfigSamples();
        m_needFirstFrame = true;
    }
    // Comes after the configuration samples are queued, so that they precede the replayed ones in
    // m_pending.
    if ((m_decodeOptions & kReplayQueueOn) && m_replayQueue.byteTotal() > 0) {
        m_replayQueue.trimTo(currentTimeMs());
        replayFrom();
    }
    bufferHold.unlock();
    directHold.unlock();
    decoderHold.unlock();
    // Done after the locks are let go, and only for a stream with a buffer time; one without keeps
    // its decoder running.
    if (m_playBuffer.bufferTime() != 0) {
        m_decoder->pause(0, 1000);
        m_decoderPaused = true;
    }
    m_decoderStartPending = false;
}

// The kept samples again from the first kept audio (else video) time.
void NetStream::replayFrom()
{
    // Sound decides when both are kept: sound from 4000 and video from 3960 restart at 4000. The
    // seek comes before the samples are queued again.
    int32_t restart = -1;
    if (!m_replayQueue.audio().empty())
        restart = m_replayQueue.audio().front()->time;
    else if (!m_replayQueue.video().empty())
        restart = m_replayQueue.video().front()->time;
    m_frozenTimeMs = restart;
    m_decoder->seek(restart);
    m_replayQueue.replayInto(m_pending);
}

void NetStream::requeueConfigSamples()
{
    std::lock_guard<std::recursive_mutex> direct(m_queues.directLock);
    MediaMessageBuffer* head = queuedHead(NetStreamBuffer::kVideo);
    const bool avc = m_codecs.videoCodec == kCodecAvc;
    // The kept configuration is left out when the queued head is itself one, with second byte 0.
    // Otherwise it is stamped with the head's time, or the current time when nothing is queued.
    if (avc && !(head && head->dataSize() > 1 && head->payload()[1] == 0) && m_keptAvcConfig) {
        m_keptAvcConfig->addRef();
        m_keptAvcConfig->time = head ? int32_t(head->timestamp()) : currentTimeMs();
        appendPending(m_keptAvcConfig);
    }
    // A head such as 0x17 has 1 in its upper four bits and is a keyframe, so decoding can begin
    // there. With 0x27 the value is 2, and the kept keyframe has to come first for the frames that
    // build on it.
    if (head && head->dataSize() > 0 && (head->payload()[0] >> 4) == 1)
        return;
    if (m_keptKeyframe) {
        m_keptKeyframe->addRef();
        m_keptKeyframe->time = currentTimeMs();
        appendPending(m_keptKeyframe);
    }
    if (avc) {
        auto end = std::make_shared<MediaMessageBuffer>(6);
        static constexpr uint8_t kEndOfSequence[6] = { 0x17, 0x02, 0, 0, 0, 0 };
        end->append(kEndOfSequence, 6);
        end->setType(9);
        end->setTimestamp(uint32_t(currentTimeMs()));
        // In front of the frames queued after the seek point; a stream
        // without a buffer time plays it from its direct queue, where the
        // earlier time leaves it the only video until the source goes on.
        if (feedsFromDirectQueue())
            m_queues.direct.insert(std::move(end), nowMs());
        else
            m_playBuffer.pushFront(std::move(end));
        // Wakes the feeder for the message just queued.
        m_feederEvent.signal();
    }
}

// Called without the decoding locks. The decoder goes under m_decoderLock, but the feeder is
// stopped and the statuses sent after it is released, with the failure told before the stop.
void NetStream::failPlayback()
{
    {
        std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
        releaseCurrentFrame();
        if (m_decoder) {
            m_decoder->release();
            m_decoder = nullptr;
        }
    }
    stopFeeder();
    notifyStatus("NetStream.Play.Failed", "status");
    notifyStatus("NetStream.Play.Stop", "status");
}

void NetStream::releaseDecoding()
{
    m_playBuffer.stopAudioOutput();
    // The feeder stops before the lock is taken and the samples are freed, so it is not working on
    // them meanwhile.
    stopFeeder();
    std::lock_guard<std::recursive_mutex> hold(m_decoderLock);
    for (MediaSample* sample : m_pending)
        sample->release();
    m_pending.clear();
    // These references are apart from those in m_pending: a configuration both kept and queued is
    // released twice, matching the addRef made when it was queued.
    for (MediaSample** kept : { &m_keptAvcConfig, &m_keptAacConfig, &m_keptKeyframe })
        if (*kept) {
            (*kept)->release();
            *kept = nullptr;
        }
    m_replayQueue.clear();
    // Must precede the decoder's release, since the frame is returned through m_decoder.
    releaseCurrentFrame();
    if (m_decoder)
        m_decoder->release();
    if (m_audioDecoder)
        m_audioDecoder->release();
    m_decoder = m_audioDecoder = nullptr;
}
