// media/sound/SoundMixBuffer.cpp: buffer mixing. Every listed channel
// decodes its next stretch into one of the mixer's blocks in its own
// format; the block is converted to the output layout, shaped by the
// channel's envelope and transform, and all blocks are summed with
// saturation into the output buffer. Runs under the sound lock.
#include "media/sound/DynamicSoundSource.h"
#include "media/sound/SoundBlockOps.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/sound/SoundMixHooks.h"
#include "player/core/base/CriticalSectionLocker.h"

#include <algorithm>
#include <cstring>

namespace {

bool exhaustedSource(const CSoundChannel& channel)
{
    const auto* source = dynamic_cast<const DynamicSoundSource*>(channel.decoder.get());
    return source && source->exhausted();
}

// A write position in a block that may be absent (the channel then
// advances without output).
struct Cursor {
    uint8_t* at;
    int bytesPerFrame;
    uint8_t silence;

    void silent(int32_t frames)
    {
        if (at && frames > 0) {
            std::memset(at, silence, size_t(frames) * bytesPerFrame);
            at += size_t(frames) * bytesPerFrame;
        }
    }
    void advance(int32_t frames)
    {
        if (at && frames > 0)
            at += size_t(frames) * bytesPerFrame;
    }
};

Cursor cursorFor(uint8_t* block, uint32_t format)
{
    return { block, soundformat::bytesPerFrame(format),
        uint8_t(soundformat::isSixteenBit(format) ? 0 : 128) };
}

bool playerPaused(CorePlayer* player)
{
    auto paused = soundMixHooks().isPaused;
    return player && paused && paused(player);
}

// A block that will not be heard passes its samples when the decoder can,
// else decodes them as any other.
int32_t decodeOrPass(SoundDecoder& decoder, const Cursor& cursor, int32_t count, bool unheard)
{
    if (unheard)
        if (const int32_t passed = decoder.pass(count); passed >= 0)
            return passed;
    uint8_t* at = cursor.at;
    // A block longer than the decoder takes in one call (a 44.1 kHz block
    // of G.711) comes in equal calls, each within its limit.
    const int32_t most = std::max(decoder.mostPerCall(), 1);
    if (count <= most)
        return decoder.decode(at, count);
    const int32_t calls = (count + most - 1) / most;
    const int32_t step = (count + calls - 1) / calls;
    int32_t produced = 0;
    while (produced < count) {
        const int32_t wanted = std::min(step, count - produced);
        const int32_t got
            = decoder.decode(at ? at + size_t(produced) * size_t(cursor.bytesPerFrame) : nullptr, wanted);
        if (got <= 0)
            break;
        produced += got;
        if (got < wanted)
            break;
    }
    return produced;
}

SoundXform playerXform(CorePlayer* player)
{
    auto transform = soundMixHooks().playerTransform;
    return player && transform ? transform(player) : SoundXform {};
}

} // namespace

void SoundMix::mixBuffer(int index)
{
    if (index < 0 || index >= kMostBuffers || !m_buffers[index])
        return;
    CriticalSectionLocker hold(m_lock.get());
    m_mixing = true;
    bool idle = true;
    int mixed = 0;
    for (CSoundChannel* channel = m_channels; channel; channel = channel->next) {
        if (channel->waiting) {
            idle = false;
            continue;
        }
        if (channel->stopRequested || !channel->sound || playerPaused(channel->player))
            continue;
        if (!(channel->isStreamed() && channel->starved))
            idle = false;
        int16_t* block = takeBlock();
        if (block)
            m_blockOwners[m_blocksTaken - 1] = channel->captureOwner;
        if (mixChannel(*channel, reinterpret_cast<uint8_t*>(block), index))
            m_mixed[mixed++] = block;
    }
    m_mixing = false;
    m_idlePumps = idle ? m_idlePumps + 1 : 0;
    int16_t* out = m_buffers[index].get();
    const int32_t samples = m_bufferBytes / 2;
    soundblock::sumBlocks(out, m_mixed, mixed, samples, m_sumScratch);
    if (m_captureEnabled) {
        for (int b = 0; b < kMostBlocks; ++b)
            m_captureOwners[b] = b < m_blocksTaken ? m_blockOwners[b] : nullptr;
        const int32_t frames = m_bufferFrames;
        for (int32_t f = 0; f < 512; ++f) {
            m_captureSamples[f] = f < frames ? out[2 * f] : 0;
            m_captureSamples[512 + f] = f < frames ? out[2 * f + 1] : 0;
        }
    }
    m_blocksTaken = 0;
}

bool SoundMix::mixChannel(CSoundChannel& channel, uint8_t* block, int index)
{
    const uint32_t format = channel.sound->format;
    const int shift = soundformat::rateShift(format);
    const int32_t frames = m_bufferFrames44 >> shift;
    const int bytesPerFrame = soundformat::bytesPerFrame(format);
    // A volume of 0 turns every 16-bit output sample into 0, so such a
    // block adds nothing to the sum: the game keeps its music tracks
    // playing at volume 0 all the time.
    const SoundXform transform = block ? effectiveTransform(channel) : SoundXform {};
    const bool silent = block && transform.volume == 0 && soundformat::isSixteenBit(m_outputFormat);
    // Its samples need not even be decoded when the decoder can move on
    // exactly without them. The block's bytes are then never read: neither
    // summed nor, at the sound's own rate of 44 kHz, taken as the kept last
    // frame by a later conversion.
    const bool unheard = silent && shift == 0 && !channel.isStreamed();
    if (channel.isStreamed())
        mixStreamed(channel, block, frames, index);
    else if (channel.channelObject)
        mixScriptSound(channel, block, frames, index, unheard);
    else
        mixTimelineSound(channel, block, frames, unheard);
    const uint8_t silence = soundformat::isSixteenBit(format) ? 0 : 128;
    auto muted = soundMixHooks().isMuted;
    // A muted player's channels advance unheard. Silence is the format's
    // own (128 for 8-bit), so the conversion below keeps it silent.
    if (block && channel.player && muted && muted(channel.player))
        std::memset(block, silence, size_t(frames) * bytesPerFrame);
    if (channel.isStreamed()) {
        if (channel.fadeIn) {
            channel.fadeIn = false;
            SoundEnvelope ramp;
            ramp.pointCount = 2;
            ramp.points[0] = { 0, 0, 0 };
            ramp.points[1] = { uint32_t(std::min(m_bufferFrames44, 11025)), 32768, 32768 };
            if (block)
                soundblock::applyEnvelope(format, block, m_bufferFrames44, 0, ramp);
        }
        auto ended = soundMixHooks().streamEnded;
        if (channel.streamThread && ended && ended(channel.streamThread)) {
            channel.stopRequested = true;
            channel.completed = true;
            m_purgeNeeded = true;
        }
    }
    // A silent block still moves on the bookkeeping that a later audible
    // block starts from: the kept last frame and the envelope's position.
    if (block && frames > 0) {
        uint8_t last[4];
        std::memcpy(last, block + size_t(frames - 1) * bytesPerFrame, size_t(bytesPerFrame));
        if (!channel.prevFrameValid) {
            std::memcpy(channel.prevFrame, block, size_t(bytesPerFrame));
            channel.prevFrameValid = true;
        }
        if (!silent)
            soundblock::convertToOutput(format, block, frames, channel.prevFrame);
        std::memcpy(channel.prevFrame, last, size_t(bytesPerFrame));
    }
    if (channel.envelope.pointCount > 0) {
        if (block && !silent)
            soundblock::applyEnvelope(
                m_outputFormat, block, m_bufferFrames44, channel.envelopePosition, channel.envelope);
        channel.envelopePosition += m_bufferFrames44;
    }
    if (!block)
        return false;
    if (silent) {
        if (channel.wantPeaks)
            channel.leftPeak = channel.rightPeak = 0;
        return false;
    }
    int16_t* samples = reinterpret_cast<int16_t*>(block);
    soundblock::applySoundXform(samples, m_bufferFrames, m_outputFormat, transform);
    if (channel.wantPeaks) {
        int32_t low[2] = { 32767, 32767 };
        int32_t high[2] = { -32768, -32768 };
        for (int32_t i = 0; i < 2 * m_bufferFrames; ++i) {
            low[i & 1] = std::min<int32_t>(low[i & 1], samples[i]);
            high[i & 1] = std::max<int32_t>(high[i & 1], samples[i]);
        }
        channel.leftPeak = m_bufferFrames ? high[0] - low[0] : 0;
        channel.rightPeak = m_bufferFrames ? high[1] - low[1] : 0;
    }
    return true;
}

SoundXform SoundMix::effectiveTransform(const CSoundChannel& channel) const
{
    if (channel.transform) {
        if (!channel.player)
            return {};
        return soundblock::composeSoundXform(*channel.transform, playerXform(channel.player));
    }
    if (channel.transformThread) {
        SoundXform timeline;
        CorePlayer* player = channel.player;
        auto walk = soundMixHooks().timelineTransform;
        if (!walk || !walk(channel.transformThread, timeline, player))
            timeline = {};
        return soundblock::composeSoundXform(playerXform(player), timeline);
    }
    return playerXform(channel.player);
}

void SoundMix::mixStreamed(CSoundChannel& channel, uint8_t* block, int32_t frames, int index)
{
    SoundDefinition& sound = *channel.sound;
    const int shift = soundformat::rateShift(sound.format);
    Cursor cursor = cursorFor(block, sound.format);
    channel.blockSamples[index] = 0;
    int32_t retries
        = sound.samplesPerFrame ? sound.seekSamples / sound.samplesPerFrame + 8 : sound.seekSamples + 1;
    while (frames >= 1) {
        // What the time scaler gave beyond the last block's room first.
        if (channel.timeScaler) {
            const int32_t drained = channel.drainTimeScaled(cursor.at, frames);
            cursor.advance(drained);
            frames -= drained;
            if (frames < 1)
                return;
        }
        const int32_t wanted = std::min(frames, channel.available);
        if (wanted >= 1) {
            int32_t decoded;
            int32_t output;
            if (channel.padSilence || !channel.decoder) {
                cursor.silent(wanted);
                decoded = output = wanted;
            } else if (channel.timeScaler && soundformat::isSixteenBit(sound.format)) {
                // Decoded aside, then scaled at the stream's catch-up
                // divisor into the block.
                int16_t scaled[CSoundChannel::kOverflowBytes / 2];
                const int width = soundformat::isStereo(sound.format) ? 2 : 1;
                const int32_t most = std::min<int32_t>(wanted, CSoundChannel::kOverflowBytes / 2 / width);
                decoded
                    = std::clamp(channel.decoder->decode(reinterpret_cast<uint8_t*>(scaled), most), 0, most);
                output = channel.timeScale(scaled, decoded, cursor.at, frames, channel.catchUpDivisor);
                cursor.advance(output);
            } else {
                decoded = std::clamp(channel.decoder->decode(cursor.at, wanted), 0, wanted);
                output = decoded;
                cursor.advance(decoded);
            }
            if (decoded == 0 && (channel.ended || retries <= 0)) {
                cursor.silent(frames);
                return;
            }
            if (decoded > 0) {
                if (decoded < wanted && sound.samplesPerFrame == 0 && !channel.ended)
                    channel.decoder->shortDecodeNotice(&sound);
                if (!channel.ended)
                    channel.blockSamples[index] += decoded << shift;
                frames -= output;
                channel.available -= decoded;
                retries = 32;
                continue;
            }
            // Nothing came out of the block: ask for the next one.
        }
        const bool more = channel.feed(&channel);
        channel.ended = !more;
        if (more) {
            channel.starved = 0;
            --retries;
        }
        if (channel.available > 0) {
            channel.padSilence = false;
        } else if (channel.seekPending) {
            // A negative seek at a stream's start is that much silence.
            channel.seekPending = false;
            if (channel.seekSamples < 0) {
                channel.available = -channel.seekSamples;
                channel.seekSamples = 0;
            }
            channel.padSilence = true;
        } else {
            // A block that did not come in time is a block of silence.
            channel.available = sound.sampleCount;
            if (channel.available <= 0) {
                cursor.silent(frames);
                return;
            }
            channel.padSilence = true;
        }
    }
}

void SoundMix::restartLoop(CSoundChannel& channel)
{
    if (channel.version >= 10) {
        std::fill(std::begin(channel.blockSamples), std::end(channel.blockSamples), 0);
        channel.playedSamples = 0;
        channel.lastBlockSamples = 0;
    }
    channel.position = channel.inPoint >> soundformat::rateShift(channel.sound->format);
    if (channel.decoder) {
        channel.decoder->start(channel.sound, true, false);
        if (channel.position > 0)
            channel.decoder->decode(nullptr, channel.position);
    }
}

void SoundMix::mixScriptSound(CSoundChannel& channel, uint8_t* block, int32_t frames, int index, bool unheard)
{
    SoundDefinition& sound = *channel.sound;
    const int shift = soundformat::rateShift(sound.format);
    Cursor cursor = cursorFor(block, sound.format);
    channel.blockSamples[index] = 0;
    while (frames >= 1) {
        const int32_t wanted = std::min(frames, channel.endPosition - channel.position);
        if (wanted < 0)
            break;
        int32_t decoded = 0;
        if (wanted > 0 && !(sound.underrun && !sound.complete) && channel.decoder) {
            decoded = std::clamp(decodeOrPass(*channel.decoder, cursor, wanted, unheard), 0, wanted);
            const int state = channel.decoder->state();
            if (decoded == 0 && (state == SoundDecoder::kNoData || state == SoundDecoder::kError)) {
                cursor.silent(frames);
                return;
            }
        }
        channel.blockSamples[index] += decoded << shift;
        if (wanted > 0 && decoded >= wanted) {
            channel.position += wanted;
            cursor.advance(wanted);
            frames -= wanted;
            continue;
        }
        if (sound.complete) {
            if (channel.loops-- >= 2) {
                restartLoop(channel);
                continue;
            }
            cursor.advance(decoded);
            cursor.silent(frames - decoded);
            // A script-fed sound ends once its source has ended and played out.
            if (soundformat::codec(sound.format) != soundformat::kCodecDynamic || exhaustedSource(channel)) {
                channel.completed = true;
                channel.stopRequested = true;
                m_purgeNeeded = true;
            }
            return;
        }
        // Still loading: silence where the data ran out; the play resumes
        // there when more arrives. At the end of what is known, the rest of
        // the buffer is silence rather than a loop that cannot move.
        sound.underrun = true;
        if (wanted == 0) {
            cursor.silent(frames);
            return;
        }
        cursor.advance(decoded);
        cursor.silent(wanted - decoded);
        frames -= wanted;
        channel.position += decoded;
    }
}

void SoundMix::mixTimelineSound(CSoundChannel& channel, uint8_t* block, int32_t frames, bool unheard)
{
    Cursor cursor = cursorFor(block, channel.sound->format);
    while (frames >= 1) {
        const int32_t wanted = std::min(frames, channel.endPosition - channel.position);
        if (wanted < 0)
            break;
        if (wanted == 0) {
            if (channel.loops-- < 2) {
                auto inMovie = soundMixHooks().characterInMovie;
                if (channel.character && inMovie && inMovie(channel.character))
                    channel.completed = true;
                cursor.silent(frames);
                channel.stopRequested = true;
                m_purgeNeeded = true;
                return;
            }
            restartLoop(channel);
            continue;
        }
        if (channel.decoder)
            decodeOrPass(*channel.decoder, cursor, wanted, unheard);
        cursor.advance(wanted);
        frames -= wanted;
        channel.position += wanted;
    }
}
