// media/sound/SoundMix.cpp: the channel list, its admission limits,
// stopping and purging, the device's start and stop and the buffer cycle.
#include "media/sound/SoundMix.h"

#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMixHooks.h"
#include "platform/ios/ElapsedMillis.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>
#include <cstring>

namespace {

using Locker = CriticalSectionLocker;

// Keeps the linked list of playing channels and runs the output device through calls the subclass
// supplies. addChannel admits, prepares and appends a channel with a reference of its own; the
// stop methods mark channels, and purge unlinks the marked ones, or puts that off while m_mixing
// is set. For output, markBufferPlayed notes that a buffer has been heard, and the next fillBuffer
// for that index tells the channels so before it mixes into the buffer and submits it again.
void notePlaying(CorePlayer* player, bool playing)
{
    if (auto note = soundMixHooks().noteSoundPlaying)
        note(player, playing);
}

std::unique_ptr<SoundDecoder> decoderFor(CorePlayer* player, uint32_t format)
{
    const uint32_t shifted = soundformat::codec(format) << 4;
    // AAC needs the configuration only a stream carries: a timeline or
    // event sound of it never starts.
    if (soundformat::codec(format) == soundformat::kCodecAac)
        return nullptr;
    // The hook is asked first; when it is absent or answers null, the built-in decoder for the
    // codec is used.
    if (auto create = soundMixHooks().createDecoder)
        if (auto supplied = create(player, shifted))
            return supplied;
    return SoundDecoder::create(shifted);
}

} // namespace

SoundMix::SoundMix()
    : m_lock(std::make_unique<PlatformCriticalSection>())
{
}

SoundMix::~SoundMix()
{
    // The list's references go with the mixer; the device is the
    // subclass's, closed by destroy.
    for (CSoundChannel* channel = m_channels; channel;) {
        // Read before release, which may free the channel. A channel that others still hold lives
        // on, so its mixer pointer is cleared as well.
        CSoundChannel* next = channel->next;
        channel->mixer = nullptr;
        channel->next = nullptr;
        channel->release();
        channel = next;
    }
    m_channels = nullptr;
}

int32_t SoundMix::now() const
{
    return getElapsedMillis();
}

void SoundMix::getOutputFormat(uint32_t& format, int32_t&, int32_t&)
{
    // Replaces the low four bits and keeps the rest of the word; the buffer count and size stay as
    // the caller set them.
    format = (format & ~soundformat::kLayoutBits) | soundformat::kOutputLayout;
}

void SoundMix::init()
{
    Locker hold(m_lock.get());
    m_idlePumps = 0;
    m_purgeNeeded = false;
    m_completionQueued = false;
    m_captureEnabled = false;
    std::memset(m_captureSamples, 0, sizeof m_captureSamples);
    std::fill(std::begin(m_captureOwners), std::end(m_captureOwners), nullptr);
    uint32_t format = soundformat::kOutputLayout;
    int32_t count = 4;
    int32_t bytes = 4096;
    getOutputFormat(format, count, bytes);
    m_outputFormat = format;
    m_bufferCount = m_configuredBuffers = std::clamp(count, 0, kMostBuffers);
    // Whole 16-bit stereo frames only, so every block and buffer holds
    // whole frames.
    m_bufferBytes = std::max(bytes, 0) & ~3;
    // With the defaults, 4,096 bytes at 4 bytes a frame are 1,024 frames, and the same number of
    // 44k units because the shift at 44.1 kHz is 0.
    m_bufferFrames = m_bufferBytes / soundformat::bytesPerFrame(format);
    m_bufferFrames44 = m_bufferFrames << soundformat::rateShift(format);
}

int SoundMix::channelCount() const
{
    Locker hold(m_lock.get());
    int count = 0;
    for (const CSoundChannel* channel = m_channels; channel; channel = channel->next)
        ++count;
    return count;
}

// Takes its reference at the very end, so a false answer leaves the channel unlisted and without a
// reference from the mixer. A channel that already has a mixer is refused, since a second append
// would corrupt the list.
bool SoundMix::addChannel(CSoundChannel* channel, int32_t version)
{
    if (!channel || channel->mixer)
        return false;
    channel->inPoint = std::max(channel->inPoint, 0);
    channel->outPoint = std::max(channel->outPoint, 0);
    int active = 0;
    int older = 0;
    {
        Locker hold(m_lock.get());
        for (const CSoundChannel* c = m_channels; c; c = c->next)
            if (!c->stopRequested) {
                ++active;
                older += c->version < 8;
            }
    }
    // A starter of version 7 or lower is refused once eight unmarked channels below version 8 are
    // listed; newer channels do not count against it. kMostChannels holds for every version.
    if ((version <= 7 && older > 7) || active >= kMostChannels) {
        // A stop request needs no room in the list, so it is carried out even when the limits
        // refuse the channel; prepareChannel, which otherwise does it, is not reached.
        if (!channel->isStreamed() && (channel->syncFlags & CSoundChannel::kStop))
            stopSound(channel->sound);
        return false;
    }
    if (isRunning())
        m_idlePumps = 0;
    else
        startDevice();
    // startDevice returns nothing, so the device's state tells whether it opened. Without a device
    // the channels already listed are stopped too.
    if (!isRunning()) {
        stopAll();
        return false;
    }
    if (channel->channelObject)
        m_captureEnabled = true;
    if (channel->netStream)
        m_streamedAudio = true;
    // A waiting channel is listed unprepared; startWaitingChannels prepares it later.
    if (!channel->waiting && !prepareChannel(*channel))
        return false;
    channel->prevFrameValid = false;
    channel->version = version;
    purge();
    Locker hold(m_lock.get());
    // This is the reference that purge or the destructor later gives up.
    channel->addRef();
    channel->mixer = this;
    channel->next = nullptr;
    CSoundChannel** tail = &m_channels;
    while (*tail)
        tail = &(*tail)->next;
    *tail = channel;
    notePlaying(channel->player, true);
    return true;
}

// Answers false and leaves both arrays alone until capture is enabled, which addChannel does for a
// channel with a channelObject.
bool SoundMix::copyCapture(int16_t (&samples)[2 * 512], const void* (&owners)[kMostBlocks]) const
{
    Locker hold(m_lock.get());
    if (!m_captureEnabled)
        return false;
    std::copy(std::begin(m_captureSamples), std::end(m_captureSamples), samples);
    std::copy(std::begin(m_captureOwners), std::end(m_captureOwners), owners);
    return true;
}

// Makes the decoder if needed and moves it to the first sample to play. A streamed channel skips
// the stop, single-instance and in/out point rules. False means the channel must not play, which
// is also the answer once a kStop request has been carried out.
bool SoundMix::prepareChannel(CSoundChannel& channel)
{
    if (!channel.decoder && channel.sound)
        channel.decoder = decoderFor(channel.player, channel.sound->format);
    if (!channel.decoder || !channel.sound)
        return false;
    // purge adds these counts to playedSamples for version 10 and up, so counts from an earlier
    // run must not remain.
    std::fill(std::begin(channel.blockSamples), std::end(channel.blockSamples), 0);
    channel.lastBlockSamples = 0;
    if (channel.isStreamed()) {
        channel.lastPlayedTime = channel.startTime = now();
        channel.decoder->start(channel.sound, true, channel.sound->recountOnStart);
        if (channel.onReset)
            channel.onReset(channel);
        return true;
    }
    // A refused channel is never listed: marking it only keeps it from
    // being taken for a playing one.
    if (channel.syncFlags & CSoundChannel::kStop) {
        channel.stopRequested = true;
        purge();
        stopSound(channel.sound);
        return false;
    }
    if ((channel.syncFlags & CSoundChannel::kNoMultiple) && isSoundPlaying(channel.sound)) {
        channel.stopRequested = true;
        purge();
        return false;
    }
    const int shift = soundformat::rateShift(channel.sound->format);
    // In and out points are in 44k units, positions at the sound's own rate: at 22,050 Hz the
    // shift is 1, so an inPoint of 8,000 becomes 4,000.
    channel.position = channel.inPoint >> shift;
    channel.endPosition = std::min(channel.outPoint >> shift, channel.sound->sampleCount);
    channel.envelopePosition = 0;
    // An empty range is refused, for example an outPoint of 0 or an inPoint at or past the sound's
    // end.
    if (channel.position >= channel.endPosition) {
        channel.stopRequested = true;
        purge();
        return false;
    }
    channel.decoder->start(channel.sound, true, false);
    // Decoding into null skips to the in point. It must follow start, which resets the decoder.
    if (channel.position > 0)
        channel.decoder->decode(nullptr, channel.position);
    return true;
}

void SoundMix::purge()
{
    Locker hold(m_lock.get());
    // The list stays as it is during a mix; the flag records that a purge is still due.
    if (m_mixing) {
        m_purgeNeeded = true;
        return;
    }
    m_purgeNeeded = false;
    const bool deviceRuns = isRunning();
    // link addresses the pointer that leads to the current channel, so the head needs no special
    // case, and after an unlink it already leads to the next channel.
    for (CSoundChannel** link = &m_channels; *link;) {
        CSoundChannel* channel = *link;
        if (!channel->stopRequested) {
            link = &channel->next;
            continue;
        }
        // Once unlinked, the channel gets no more blockPlayed calls from fillBuffer, so its
        // outstanding block counts are credited now and zeroed.
        if (channel->version >= 10) {
            for (int32_t& samples : channel->blockSamples) {
                channel->playedSamples += samples;
                samples = 0;
            }
            channel->lastBlockSamples = 0;
        }
        if (deviceRuns)
            notePlaying(channel->player, false);
        *link = channel->next;
        channel->next = nullptr;
        channel->stopRequested = false;
        channel->mixer = nullptr;
        auto queue = soundMixHooks().queueCompletion;
        if (channel->completed && (channel->legacySound || channel->channelObject) && queue) {
            // The list's reference goes along with the queued channel, which is why this path
            // skips the release below.
            queue(channel->player, channel);
            m_completionQueued = true;
            continue;
        }
        if (channel->channelObject)
            if (auto drop = soundMixHooks().dropChannelObject)
                drop(channel);
        channel->release();
    }
}

// Marks without unlinking, so callers follow it with purge. match runs under the lock.
void SoundMix::markStopped(bool (*match)(const CSoundChannel&, const void*), const void* what)
{
    Locker hold(m_lock.get());
    for (CSoundChannel* channel = m_channels; channel; channel = channel->next)
        if (match(*channel, what)) {
            channel->stopRequested = true;
            m_purgeNeeded = true;
        }
}

void SoundMix::stopAll()
{
    markStopped([](const CSoundChannel&, const void*) { return true; }, nullptr);
    purge();
}

void SoundMix::stopSound(const SoundDefinition* sound)
{
    markStopped([](const CSoundChannel& c, const void* s) { return c.sound == s; }, sound);
    purge();
}

// A null sound stops everything the thread started. A null thread must return early, because
// threadRemoved sets startingThread to null and such channels would all match.
void SoundMix::stopThreadSounds(const void* thread, const SoundDefinition* sound)
{
    if (!thread)
        return;
    {
        Locker hold(m_lock.get());
        for (CSoundChannel* channel = m_channels; channel; channel = channel->next)
            if (channel->startingThread == thread && (!sound || channel->sound == sound)) {
                channel->stopRequested = true;
                m_purgeNeeded = true;
            }
    }
    purge();
}

bool SoundMix::isSoundPlaying(const SoundDefinition* sound) const
{
    Locker hold(m_lock.get());
    for (const CSoundChannel* channel = m_channels; channel; channel = channel->next)
        if (channel->sound == sound && !channel->stopRequested)
            return true;
    return false;
}

void SoundMix::stopPlayer(CorePlayer* player)
{
    markStopped([](const CSoundChannel& c, const void* p) { return c.player == p; }, player);
    purge();
}

void SoundMix::stopMovie(const void* movie)
{
    // A null movie would match every sound that has no owner.
    if (!movie)
        return;
    markStopped([](const CSoundChannel& c, const void* m) { return c.sound && c.sound->owner == m; }, movie);
    purge();
}

void SoundMix::stopOwnedBy(const void* movie, const void* movieContext)
{
    if (!movie)
        return;
    auto threadMovie = soundMixHooks().threadMovie;
    {
        Locker hold(m_lock.get());
        for (CSoundChannel* channel = m_channels; channel; channel = channel->next) {
            // A channel is tied through its sound's owner, its own owner or the movie of its
            // transformThread. Each test first checks that its pointers are set, so two nulls do
            // not count as a match.
            const bool tied = (channel->sound && channel->sound->owner == movie)
                || (movieContext && channel->owner == movieContext)
                || (channel->transformThread && threadMovie
                    && threadMovie(channel->transformThread) == movie);
            if (tied) {
                channel->stopRequested = true;
                m_purgeNeeded = true;
            }
        }
    }
    purge();
}

namespace {

// A channel without an owner, or a caller without a context, is nobody's
// to guard; without the player's answer everything is reachable.
bool mayReach(const void* caller, const void* owner)
{
    auto mayAccess = soundMixHooks().mayAccess;
    return !caller || !owner || !mayAccess || mayAccess(caller, owner);
}

} // namespace

void SoundMix::stopAccessible(const void* context, CorePlayer* player)
{
    {
        Locker hold(m_lock.get());
        for (CSoundChannel* channel = m_channels; channel; channel = channel->next)
            if (channel->player == player && mayReach(context, channel->owner)) {
                channel->stopRequested = true;
                m_purgeNeeded = true;
            }
    }
    purge();
}

// Looks at the channels of all players, unlike stopAccessible, and includes those marked but not
// yet purged. An empty list gives false.
bool SoundMix::areSoundsInaccessible(const void* context) const
{
    Locker hold(m_lock.get());
    for (const CSoundChannel* channel = m_channels; channel; channel = channel->next)
        if (!mayReach(context, channel->owner))
            return true;
    return false;
}

// Keeps channels from holding a pointer to a removed thread. The transform falls back to the root
// thread, or to null when the root itself goes; startingThread has no fallback, so
// stopThreadSounds no longer finds the channel.
void SoundMix::threadRemoved(void* thread, void* rootThread)
{
    Locker hold(m_lock.get());
    for (CSoundChannel* channel = m_channels; channel; channel = channel->next) {
        if (channel->transformThread == thread)
            channel->transformThread = thread == rootThread ? nullptr : rootThread;
        if (channel->startingThread == thread)
            channel->startingThread = nullptr;
    }
}

// Picks one ready channel per pass and prepares it after the lock scope ends. Each pass clears one
// waiting flag, which brings the loop to its end.
void SoundMix::startWaitingChannels(CorePlayer* player)
{
    for (bool again = true; again;) {
        again = false;
        CSoundChannel* ready = nullptr;
        {
            Locker hold(m_lock.get());
            // A complete sound without data counts as ready too, since nothing more will arrive
            // for it.
            for (CSoundChannel* channel = m_channels; channel; channel = channel->next)
                if (channel->waiting && channel->player == player && channel->sound
                    && (channel->sound->data || channel->sound->complete)) {
                    ready = channel;
                    break;
                }
        }
        if (!ready)
            break;
        ready->waiting = false;
        // A failed start purges: look again from the head.
        if (!prepareChannel(*ready)) {
            // Unlike in addChannel, the channel is already listed here. Some refusals, such as a
            // missing decoder, do not mark it, so it is marked and purged here.
            ready->stopRequested = true;
            purge();
        }
        again = true;
    }
}

void SoundMix::closeIfIdle()
{
    // Pumps times frames per buffer gives the idle time in 44k units: 44 pumps of 1,024 are
    // 45,056, a little over a second. The 64-bit product cannot overflow.
    if (isRunning() && int64_t(m_idlePumps) * m_bufferFrames44 > kIdleSamples && mayCloseWhenIdle())
        stopDevice(false);
}

// The device serves all players, so one listed channel of another player keeps it open. The
// channels stay listed, which lets resumePlayer find them again.
void SoundMix::pausePlayer(CorePlayer* player)
{
    if (!isRunning())
        return;
    {
        Locker hold(m_lock.get());
        for (const CSoundChannel* channel = m_channels; channel; channel = channel->next)
            if (channel->player != player)
                return;
    }
    stopDevice(false);
}

void SoundMix::resumePlayer(CorePlayer* player)
{
    if (isRunning())
        return;
    CSoundChannel* first = nullptr;
    {
        Locker hold(m_lock.get());
        for (CSoundChannel* channel = m_channels; channel && !first; channel = channel->next)
            if (channel->player == player)
                first = channel;
    }
    if (!first)
        return;
    // Set before the device opens, so that it is in place for the first buffer mixed.
    first->fadeIn = true;
    startDevice();
}

void SoundMix::startDevice()
{
    if (isRunning())
        return;
    m_idlePumps = 0;
    allocateBuffers();
    if (hasOutputBuffers()) {
        // Flags left from an earlier run would make fillBuffer report blocks as played that this
        // run has not output.
        std::fill(std::begin(m_played), std::end(m_played), false);
        std::fill(std::begin(m_playedAt), std::end(m_playedAt), 0);
        open(m_outputFormat);
    } else {
        stopDevice(false);
    }
    if (isRunning())
        notePlaying(m_channels ? m_channels->player : nullptr, true);
}

void SoundMix::stopDevice(bool flag)
{
    if (!isRunning())
        return;
    notePlaying(m_channels ? m_channels->player : nullptr, false);
    close(flag);
    Locker hold(m_lock.get());
    // A closed device hands no buffers back, so they are marked free here; otherwise releaseBuffer
    // would refuse them and isBufferFree would answer false.
    for (BufferDescriptor& descriptor : m_descriptors)
        descriptor.inUse = 0;
    for (CSoundChannel* channel = m_channels; channel; channel = channel->next)
        channel->lastPlayedTime = 0;
}

void SoundMix::allocateBuffers()
{
    Locker hold(m_lock.get());
    bool any = false;
    for (const auto& buffer : m_buffers)
        any = any || buffer;
    // Buffers of the right size are kept, so closing and reopening the device does not allocate
    // them again.
    if (any && m_allocatedFrames44 == m_bufferFrames44)
        return;
    freeBuffers();
    m_allocatedFrames44 = m_bufferFrames44;
    // Blocks are in the output layout, 4 bytes a frame: 1,024 frames make 4,096 bytes.
    m_blockBytes = 4 * m_bufferFrames44;
    // primeBuffer takes m_lock again while it is held here, so the lock must be recursive. It
    // raises m_bufferCount for indexes at or past the count, so this loop's bound does not move.
    for (int i = 0; i < m_bufferCount; ++i)
        primeBuffer(i);
}

// Takes no lock itself: the caller must hold it, and the device must be done with the buffers.
// m_bufferCount is left alone, so allocateBuffers can make the same number again.
void SoundMix::freeBuffers()
{
    for (int i = 0; i < kMostBuffers; ++i) {
        m_buffers[i].reset();
        m_descriptors[i] = {};
    }
    for (auto& block : m_blocks)
        block.reset();
    m_blockSamples = 0;
}

// Hands out the next block of this round, or null when all are taken. Blocks are kept for reuse: a
// new one is zeroed, but a reused one still holds old samples.
int16_t* SoundMix::takeBlock()
{
    if (m_blocksTaken >= kMostBlocks || m_bufferFrames44 <= 0)
        return nullptr;
    const int32_t samples = 2 * m_bufferFrames44;
    // A change of buffer size drops every block, since the old ones have the wrong length; 1,024
    // frames need 2,048 samples.
    if (m_blockSamples != samples) {
        for (auto& block : m_blocks)
            block.reset();
        m_blockSamples = samples;
    }
    std::unique_ptr<int16_t[]>& block = m_blocks[m_blocksTaken++];
    if (!block)
        block = std::make_unique<int16_t[]>(size_t(samples));
    return block.get();
}

const uint8_t* SoundMix::buffer(int index) const
{
    return index >= 0 && index < kMostBuffers ? reinterpret_cast<const uint8_t*>(m_buffers[index].get())
                                              : nullptr;
}

void SoundMix::fillBuffer(int index, bool silent)
{
    if (index < 0 || index >= kMostBuffers)
        return;
    Locker hold(m_lock.get());
    // The report concerns the block this buffer held until now, so it must come before the new
    // mix. Clearing the flag makes it happen once. It is made even if the buffer itself has been
    // released.
    if (m_played[index]) {
        m_played[index] = false;
        for (CSoundChannel* channel = m_channels; channel; channel = channel->next)
            channel->blockPlayed(index, m_playedAt[index]);
    }
    if (!m_buffers[index])
        return;
    BufferDescriptor& descriptor = m_descriptors[index];
    prepareBuffer(descriptor);
    // Silence is 0 in 16-bit samples but 128, the midpoint, in unsigned 8-bit ones.
    if (silent)
        std::memset(m_buffers[index].get(), soundformat::isSixteenBit(m_outputFormat) ? 0 : 128,
            size_t(m_bufferBytes));
    else
        mixBuffer(index);
    // Set before the submit, so a markBufferPlayed call made from within it is not overwritten.
    descriptor.inUse = 1;
    submitBuffer(descriptor);
}

// Records the time and leaves the channels to fillBuffer, so it stays short. A delay puts the time
// in the future; a negative one counts as 0.
void SoundMix::markBufferPlayed(int index, int32_t delayMs)
{
    if (index < 0 || index >= kMostBuffers)
        return;
    Locker hold(m_lock.get());
    m_descriptors[index].inUse = 0;
    m_playedAt[index] = now() + std::max(delayMs, 0);
    m_played[index] = true;
}

void SoundMix::primeBuffer(int index)
{
    if (index < 0 || index >= kMostBuffers || m_bufferBytes <= 0)
        return;
    Locker hold(m_lock.get());
    const bool fresh = !m_buffers[index];
    if (fresh)
        m_buffers[index] = std::make_unique<int16_t[]>(size_t(m_bufferBytes) / 2);
    // The descriptor points at memory that m_buffers owns, so it must be rewritten whenever the
    // buffer is made anew.
    m_descriptors[index] = { 0, reinterpret_cast<uint8_t*>(m_buffers[index].get()), m_bufferBytes, index };
    bufferAllocated(m_descriptors[index]);
    if (fresh && index >= m_bufferCount)
        m_bufferCount = std::min(m_bufferCount + 1, kMostBuffers);
}

void SoundMix::releaseBuffer(int index)
{
    if (index < 0 || index >= kMostBuffers)
        return;
    Locker hold(m_lock.get());
    // A buffer in use is kept, because its descriptor was submitted with a pointer to this memory.
    if (m_descriptors[index].inUse || !m_buffers[index])
        return;
    m_buffers[index].reset();
    m_descriptors[index] = {};
    m_bufferCount = std::max(m_bufferCount - 1, 0);
}

bool SoundMix::isBufferFree(int index) const
{
    Locker hold(m_lock.get());
    return index >= 0 && index < kMostBuffers && m_buffers[index] && !m_descriptors[index].inUse;
}

void SoundMix::setPlaybackMode(int32_t mode)
{
    if (mode == m_playbackMode)
        return;
    m_playbackMode = mode;
    applyPlaybackMode();
}

// The order matters: the channels stop first, then the device closes, and after that the buffers
// it was reading are freed. shutdown comes last.
void SoundMix::destroy()
{
    stopAll();
    stopDevice(false);
    {
        Locker hold(m_lock.get());
        freeBuffers();
        // A later channel opens the device again with the buffers it had.
        m_bufferCount = m_configuredBuffers;
    }
    shutdown();
}
