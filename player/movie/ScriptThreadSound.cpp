// player/movie/ScriptThreadSound.cpp: the timeline's sound and video tags:
// sound definitions, event sounds started on the mixer, the stream sound
// fed from the timeline's own tags and pacing it, and the frame index of
// video streams.
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundCounter.h"
#include "media/sound/StreamAudioPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/EventSound.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ScriptThreadTags.h"
#include "player/movie/SoundInfoReader.h"
#include "player/movie/StreamSoundState.h"
#include "player/movie/TagCodes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr uint16_t kTagDefineSound = 14;
constexpr uint16_t kTagStartSound = 15;
constexpr uint16_t kTagStartSound2 = 89;
constexpr int kCompressionMp3 = 2;
// The load-request bit of a sound loaded as a movie.
constexpr uint32_t kLoadedAsSound = 1u << 11;

bool soundsMuted(const ScriptThread& thread)
{
    const ScriptPlayer* movie = thread.movie();
    return !movie || movie->soundsMuted();
}

// Starts sound as an event sound with the sound-info record at the
// reader; nothing for a record that is no sound or in a muted movie. A
// short record sets the reader's error; the dispatcher aborts.
void playEventSound(ScriptThread& thread, CharacterDefinition* sound)
{
    if (!sound || sound->kind != CharacterDefinition::kSound || soundsMuted(thread))
        return;
    startEventSound(thread.player(), thread.movie(), sound, thread.reader(), &thread);
}

// The sound bound to className, or to one of its bases, in the domain of
// the thread's movie, as the VM binding finds it; null without a binding.
CharacterDefinition* soundOfClass(ScriptThread& thread, const char* className)
{
    CorePlayer* player = thread.player();
    CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
    ScriptPlayer* movie = thread.movie();
    return binding && movie && className ? binding->findCharacterForClass(movie, className) : nullptr;
}

bool feedThread(CSoundChannel* channel)
{
    return static_cast<ScriptThread*>(channel->streamThread)->feedStreamSound();
}

} // namespace

void ThreadTagHandlers::defineSound(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newCharacter(thread, CharacterDefinition::kSound, code);
    if (!record)
        return;
    BitReader& r = thread.reader();
    record->soundFormat = r.readU8();
    record->sampleCount = r.readU32();
    const int compression = record->soundFormat >> 4;
    // Compressions the mixer cannot play take the definition away.
    if (compression > 11 || compression == 9 || compression == 10) {
        thread.movie()->freeCharacter(record->id, true);
        return;
    }
    if (compression == kCompressionMp3)
        record->seekSamples = r.readU16();
    if (r.error() || r.end() < r.position()) {
        r.setError();
        abortPlayer(thread);
        return;
    }
    takeDefinitionRest(thread, record);
    record->rawAudio = code == kTagRawAudio;
    SoundDefinition& sound = record->soundDefinition;
    sound.format = record->soundFormat;
    sound.owner = thread.movie();
    sound.sampleCount = int32_t(std::min<uint32_t>(record->sampleCount, INT32_MAX));
    sound.seekSamples = record->seekSamples;
    sound.setData(record->data, std::max(record->length, 0));
    // What the data holds bounds the declared count (an MP3 of another rate
    // counted in the declared rate's samples).
    sound.computeSampleCount();
}

void ThreadTagHandlers::startSound(ScriptThread& thread, uint16_t)
{
    const StreamSoundState* state = thread.soundStreamState();
    if (thread.hasFlag(ScriptThread::kSilent) || (state && state->channel))
        return;
    const uint16_t id = thread.reader().readU16();
    ScriptPlayer* movie = thread.movie();
    if (!movie || thread.reader().error())
        return;
    playEventSound(thread, movie->findCharacter(id));
}

void ThreadTagHandlers::startSound2(ScriptThread& thread, uint16_t)
{
    const StreamSoundState* state = thread.soundStreamState();
    ScriptPlayer* movie = thread.movie();
    if (thread.hasFlag(ScriptThread::kSilent) || (state && state->channel) || !movie || !movie->isTX3())
        return;
    BitReader& r = thread.reader();
    const char* name = r.readString();
    if (!name || r.position() > r.end()) {
        r.setError();
        return;
    }
    playEventSound(thread, soundOfClass(thread, name));
}

void ThreadTagHandlers::soundStreamHead(ScriptThread& thread, uint16_t)
{
    StreamSoundState& state = thread.getSoundStreamState();
    BitReader& r = thread.reader();
    state.playbackFormat = r.readU8();
    state.streamFormat = r.readU8();
    state.samplesPerFrame = r.readU16();
    const ScriptPlayer* movie = thread.movie();
    state.loadedAsMovie = movie && (movie->loadFlags() & kLoadedAsSound);
    state.samplesPerFrameForSync = state.loadedAsMovie ? 0 : state.samplesPerFrame;
    if (state.compression() == kCompressionMp3)
        state.latencySeek = int16_t(r.readU16());
}

void ThreadTagHandlers::soundStreamBlock(ScriptThread& thread, uint16_t)
{
    const StreamSoundState* playing = thread.soundStreamState();
    if (thread.hasFlag(ScriptThread::kSilent) || (playing && playing->channel))
        return;
    CorePlayer* player = thread.player();
    ScriptPlayer* movie = thread.movie();
    StreamSoundState& state = thread.getSoundStreamState();
    if (!player || !movie || !thread.isPlaying() || movie->soundsMuted()
        || state.compression() > StreamSoundState::kMostStreamCompression)
        return;
    SoundDefinition& sound = state.definition;
    sound = {};
    sound.format = state.streamFormat;
    sound.owner = movie;
    sound.sampleCount = state.samplesPerFrame;
    sound.samplesPerFrame = state.samplesPerFrameForSync;
    sound.seekSamples = state.latencySeek;
    sound.complete = false;
    auto* channel = new CSoundChannel(player, movie->securityContext());
    channel->sound = &sound;
    channel->feed = &feedThread;
    channel->streamThread = &thread;
    channel->transformThread = &thread;
    channel->captureOwner = movie->securityContext();
    channel->seekSamples = state.latencySeek;
    channel->seekPending = state.compression() == kCompressionMp3;
    // Before the first ShowFrame the timeline stands at -1; its sound
    // starts at the stream's beginning.
    state.startFrame = std::max(thread.currentFrame(), 0);
    state.ended = false;
    state.waiting = false;
    state.framesFed = thread.currentFrame();
    // The feeder starts at this block's own header, whichever form it has.
    state.readPosition = thread.reader().tagStart();
    state.restarted = true;
    state.pendingSkip = 0;
    state.ownThread = movie == &thread;
    state.channel = SoundChannelRef(channel);
    player->threadRegistry().streamSoundThreads().push_back(&thread);
    if (!processSoundMix().addChannel(channel, movie->version())) {
        state.channel.reset();
        std::erase(player->threadRegistry().streamSoundThreads(), &thread);
    }
}

CSoundChannel* ScriptThread::startSound(CharacterDefinition* sound, int32_t loops, double offsetSeconds,
    LegacyScriptObject* soundObject, SoundCounter* counter)
{
    CorePlayer* owner = player();
    ScriptPlayer* own = movie();
    if (!owner || !own || !sound || sound->kind != CharacterDefinition::kSound || soundsMuted(*this))
        return nullptr;
    const double inPoint = std::clamp(offsetSeconds * 44100, 0.0, 2147483647.0);
    auto* channel = new CSoundChannel(owner, own->securityContext());
    channel->sound = &sound->soundDefinition;
    channel->character = sound;
    channel->startingThread = this;
    channel->transformThread = this;
    channel->captureOwner = own->securityContext();
    channel->loops = std::max(loops, 0);
    channel->inPoint = int32_t(inPoint);
    channel->legacySound = soundObject;
    if (counter) {
        counter->set(int64_t(inPoint));
        SoundCounter::link(channel, counter);
    }
    if (!processSoundMix().addChannel(channel, own->version())) {
        SoundCounter::link(channel, nullptr);
        channel->legacySound = nullptr;
        channel->release();
        return nullptr;
    }
    return channel;
}

void ThreadTagHandlers::defineVideoStream(ScriptThread& thread, uint16_t code)
{
    CharacterDefinition* record = newCharacter(thread, CharacterDefinition::kVideo, code);
    if (!record)
        return;
    BitReader& r = thread.reader();
    record->videoFrameCount = r.readU16();
    const int32_t width = r.readU16();
    const int32_t height = r.readU16();
    // The smoothing bit is the node's choice, not the stream's.
    record->videoFlags = uint8_t(r.readU8() & ~0x01);
    record->videoCodec = r.readU8();
    record->bounds = { 0, width * 20, 0, height * 20 };
    record->edgeBounds = record->bounds;
    if (record->videoFrameCount == 0)
        return;
    record->videoFrameData.assign(record->videoFrameCount, nullptr);
    record->videoFrameLength.assign(record->videoFrameCount, 0);
}

void ThreadTagHandlers::videoFrame(ScriptThread& thread, uint16_t)
{
    ScriptPlayer* movie = thread.movie();
    BitReader& r = thread.reader();
    const uint16_t id = r.readU16();
    CharacterDefinition* stream = movie && !r.error() ? movie->findCharacter(id) : nullptr;
    if (!stream || stream->kind != CharacterDefinition::kVideo || stream->videoFrameCount == 0
        || stream->videoFrameData.size() != stream->videoFrameCount)
        return;
    const uint16_t frame = r.readU16();
    if (r.error() || r.position() > r.end() || !r.buffer()->covers(r.position(), r.end())) {
        r.setError();
        return;
    }
    const size_t entry = frame % stream->videoFrameCount;
    stream->videoFrameData[entry] = r.buffer()->data() + r.position();
    stream->videoFrameLength[entry] = r.end() - r.position();
}

// --- The thread's stream sound --------------------------------------------------------

StreamSoundState& ScriptThread::getSoundStreamState()
{
    if (!m_streamSound)
        m_streamSound = std::make_unique<StreamSoundState>();
    return *m_streamSound;
}

void ScriptThread::stopStreamSound()
{
    if (!m_streamSound)
        return;
    if (m_streamSound->channel) {
        m_streamSound->channel->stop();
        m_streamSound->channel.reset();
        if (m_player)
            std::erase(m_player->threadRegistry().streamSoundThreads(), this);
    }
    m_streamSound->ownThread = movie() == this;
}

bool ScriptThread::streamSoundAllowsAdvance() const
{
    const StreamSoundState* state = m_streamSound.get();
    if (!state || !state->channel || state->ended)
        return true;
    // A stream the mixer no longer plays (its movie's sounds were stopped)
    // reaches no frame: it holds nothing back.
    if (!state->channel->mixer)
        return true;
    // A sound loaded as a movie plays on without pacing frames.
    if (state->loadedAsMovie || state->definition.samplesPerFrame == 0)
        return true;
    return int64_t(state->startFrame) + state->channel->streamPosition() >= m_currentFrame;
}

bool ScriptThread::feedStreamSound()
{
    StreamSoundState* state = m_streamSound.get();
    if (!state || !state->channel || state->ended)
        return false;
    const double now = m_player ? m_player->frameClock() : 0;
    if (state->waiting) {
        const double bufferMs = m_player ? m_player->soundBufferTime() * 1000.0 : 5000.0;
        if (!state->loadedAsMovie) {
            const ScriptPlayer* owner = movie();
            const double interval = owner ? owner->frameInterval() : 0;
            const int64_t ahead = interval > 0 ? std::llround(bufferMs / interval) : 100;
            const int64_t loaded = owner ? owner->framesLoaded() : 0;
            if (loaded < int64_t(state->framesFed) + ahead)
                return false;
        } else if (now - state->dryTime < bufferMs) {
            return false;
        }
        state->waiting = false;
    }
    // The feeder reads with the thread's reader, put back where the
    // timeline left it; handlers it runs see the tag as the dispatcher
    // would show it.
    BitReader& r = m_reader;
    const int32_t resume = r.position();
    const bool hadError = r.error();
    struct Restore {
        BitReader& r;
        int32_t position;
        bool error;
        ~Restore()
        {
            r.reset();
            r.setPosition(position);
            if (!error)
                r.clearError();
        }
    } restore { r, resume, hadError };
    r.clearError();
    r.reset();
    r.setPosition(state->readPosition);
    for (;;) {
        const int32_t code = r.readTagHeader(m_limit);
        if (code == StreamReader::kTagIncomplete) {
            state->dryTime = now;
            state->waiting = true;
            const ScriptPlayer* owner = movie();
            return owner && owner->completeReported();
        }
        if (code == StreamReader::kTagCorrupt) {
            if (m_player)
                m_player->abortExecution();
            return false;
        }
        const int32_t tagEnd = r.end();
        switch (code) {
        case 0:
            state->readPosition = tagEnd;
            state->ended = true;
            return true;
        case 1:
            state->readPosition = tagEnd;
            ++state->framesFed;
            return true;
        case kTagDefineSound:
        case kTagRawAudio:
            ThreadTagHandlers::defineSound(*this, uint16_t(code));
            break;
        case kTagStartSound:
        case kTagStartSound2: {
            // Event sounds of the frames ahead start with their blocks: the
            // timeline skips them while its stream plays.
            if (code == kTagStartSound) {
                const uint16_t id = r.readU16();
                if (ScriptPlayer* owner = movie(); owner && !r.error())
                    playEventSound(*this, owner->findCharacter(id));
            } else if (movie() && movie()->isTX3()) {
                const char* name = r.readString();
                if (name && r.position() <= tagEnd)
                    playEventSound(*this, soundOfClass(*this, name));
            }
            break;
        }
        case kTagSoundStreamBlock: {
            CSoundChannel& channel = *state->channel;
            state->blockLength = tagEnd - r.position();
            const int compression = state->compression();
            int32_t samples = state->samplesPerFrame;
            if (compression == kCompressionMp3) {
                samples = r.readU16();
                channel.seekSamples = int16_t(r.readU16());
                channel.seekPending = true;
            } else if (compression >= 4 && compression <= 6) {
                samples = state->blockLength * 4;
            }
            if (!r.error() && r.position() <= tagEnd && r.buffer()->covers(r.position(), tagEnd)) {
                // The channel plays this block next: its decoder starts on it,
                // restarting only on the first block after a start or a seek
                // (an MP3 stream's bit reservoir runs across blocks), when an
                // MP3 decoder also skips the block's seek samples.
                state->definition.setData(r.buffer()->data() + r.position(), tagEnd - r.position());
                channel.available = samples;
                const bool started = hasFlag(kStarted) || state->restarted;
                state->definition.seekSamples = compression == kCompressionMp3 && started
                    ? std::max<int32_t>(channel.seekSamples, 0)
                    : 0;
                if (channel.decoder)
                    channel.decoder->start(&state->definition, started, state->loadedAsMovie);
            }
            // The first block fed after a start or a seek clears started.
            setFlag(kStarted, false);
            state->restarted = false;
            break;
        }
        default:
            break;
        }
        if (r.error() || r.position() > tagEnd) {
            if (m_player)
                m_player->abortExecution();
            return false;
        }
        state->readPosition = tagEnd;
        r.reset();
        r.setPosition(tagEnd);
    }
}

StreamAudioPlayer* ScriptThread::getStreamPlayer(StreamAudioFeed* source)
{
    if (!m_streamPlayer || m_streamPlayerSource != source) {
        // The old source's audio stops with its player.
        m_streamPlayer.reset();
        const CTGlobals* globals = m_player ? m_player->globals() : nullptr;
        m_streamPlayer = std::make_unique<StreamAudioPlayer>(
            m_player, source, globals && globals->config().convert8kAnd16kAudio);
        m_streamPlayerSource = source;
    }
    return m_streamPlayer.get();
}

int32_t ScriptThread::playStreamAudio(
    StreamAudioFeed* source, const StreamAudioMessage& message, const SoundXform* transform)
{
    return getStreamPlayer(source)->playMessage(message, this, transform);
}
