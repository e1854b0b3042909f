// player/core/SoundMixPlayer.cpp
#include "player/core/SoundMixPlayer.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundBlockOps.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/sound/SoundMixHooks.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/SoundCompletion.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/StreamSoundState.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Written by setScriptChannelHooks with release and read with acquire, so a reader that sees a
// function also sees what was set up before it. Null means nothing is registered and the step is
// skipped.
std::atomic<void (*)(CSoundChannel*)> g_completeChannel { nullptr };
std::atomic<void (*)(CSoundChannel*)> g_dropChannel { nullptr };
std::atomic<void (*)(CSoundChannel*)> g_topUpChannel { nullptr };

// Fills in complete and drop only; topUpScriptFedChannels loads the third pointer itself.
ScriptChannelHooks scriptChannelHooks()
{
    ScriptChannelHooks hooks;
    hooks.complete = g_completeChannel.load(std::memory_order_acquire);
    hooks.drop = g_dropChannel.load(std::memory_order_acquire);
    return hooks;
}

void dropChannelObject(CSoundChannel* channel)
{
    if (auto drop = g_dropChannel.load(std::memory_order_acquire))
        drop(channel);
}

SoundXform playerTransform(CorePlayer* player)
{
    return player->soundMixerTransform();
}

// A channel that ended naturally, waiting on the player's completion list
// to be reported on the main thread; it holds the list's reference.
class ChannelCompletion final : public SoundCompletion {
public:
    // Takes over the reference it is given without counting up; the destructor drops it, whether
    // or not the completion was delivered.
    explicit ChannelCompletion(CSoundChannel* channel)
        : m_channel(channel)
    {
    }
    ~ChannelCompletion() override { m_channel->release(); }
    ChannelCompletion(const ChannelCompletion&) = delete;
    ChannelCompletion& operator=(const ChannelCompletion&) = delete;

    void deliver(CorePlayer* player) override
    {
        // The script channel is told before the legacy sound, and a channel that has both gets
        // both calls.
        if (m_channel->channelObject)
            if (auto complete = scriptChannelHooks().complete)
                complete(m_channel);
        // A legacy Sound that was collected meanwhile has unlinked itself.
        if (auto* sound = static_cast<LegacyScriptObject*>(m_channel->legacySound); sound && player) {
            // Unlinked before the call, so script run by it finds the channel already detached
            // from its sound.
            m_channel->legacySound = nullptr;
            TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
            const uint32_t base = stack.depth();
            if (player->callFunctionByName(sound, nullptr, "onSoundComplete", 0, false, 0, 0))
                player->doActions(1);
            // Whatever the call left on the argument stack is popped: with a depth of 3 before and
            // 5 after, two values go.
            while (stack.depth() > base)
                stack.pop();
        }
    }

private:
    CSoundChannel* m_channel;
};

void queueCompletion(CorePlayer* player, CSoundChannel* channel)
{
    // Without a player there is no list to wait on, so the reference passed in is dropped here
    // rather than handed to a ChannelCompletion.
    if (!player) {
        channel->release();
        return;
    }
    player->pushSoundCompletion(new ChannelCompletion(channel));
}

bool isPaused(CorePlayer* player)
{
    return player->paused();
}

bool isMuted(CorePlayer* player)
{
    return player->soundMuted();
}

const void* threadMovie(void* thread)
{
    return static_cast<ScriptThread*>(thread)->movie();
}

// Only the result 1 grants access; every other result counts as a refusal. Both pointers must
// really be SecurityContext objects, as the casts check nothing.
bool mayAccess(const void* caller, const void* owner)
{
    constexpr uint32_t kAllowed = 1;
    return static_cast<const SecurityContext*>(caller)->accessResult(
               static_cast<const SecurityContext*>(owner))
        == kAllowed;
}

bool streamEnded(void* thread)
{
    // A thread without stream sound state counts as not ended.
    const StreamSoundState* state = static_cast<ScriptThread*>(thread)->soundStreamState();
    return state && state->ended;
}

bool characterInMovie(const void* character)
{
    return static_cast<const CharacterDefinition*>(character)->movie != nullptr;
}

bool isTimelineKind(int32_t kind)
{
    return kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kMovieRoot
        || kind == CharacterDefinition::kLoadedMovieRoot;
}

// The stream transforms of the timeline's display ancestry, innermost
// first, up to (not including) its movie's root.
bool timelineTransform(void* threadPointer, SoundXform& out, CorePlayer*& player)
{
    auto* thread = static_cast<ScriptThread*>(threadPointer);
    ScriptPlayer* movie = thread->movie();
    if (!movie)
        return false;
    // The caller's player is kept when the thread has none.
    player = thread->player() ? thread->player() : player;
    out = {};
    // The movie's own thread has no ancestry below the root, so it keeps the default transform.
    if (thread == movie)
        return true;
    SObject* node = thread->rootObject();
    if (!node) {
        // A thread with no display object has no parents to walk, so its own stream transform is
        // the whole answer.
        if (const StreamSoundState* state = thread->soundStreamState())
            out = state->transform;
        return true;
    }
    SObject* root = movie->rootObject();
    // The walk includes the node itself. For a sprite B inside a sprite A under the root, B's
    // transform is applied first, then A's is composed around it, and the root's is left out.
    // Objects of other kinds, and timelines without stream state, are passed over.
    for (SObject* at = node; at && at != root; at = at->parent())
        if (isTimelineKind(at->characterType()))
            if (ScriptThread* timeline = at->thread())
                if (const StreamSoundState* state = timeline->soundStreamState())
                    out = soundblock::composeSoundXform(state->transform, out);
    return true;
}

} // namespace

// May be called repeatedly; the first call alone fills the table, and later ones leave it as it
// is.
void installSoundMixHooks()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Entries the platform registered (its decoders) stay.
        SoundMixHooks hooks = soundMixHooks();
        hooks.isPaused = &isPaused;
        hooks.streamEnded = &streamEnded;
        hooks.characterInMovie = &characterInMovie;
        hooks.timelineTransform = &timelineTransform;
        hooks.queueCompletion = &queueCompletion;
        hooks.dropChannelObject = &dropChannelObject;
        hooks.playerTransform = &playerTransform;
        hooks.isMuted = &isMuted;
        hooks.threadMovie = &threadMovie;
        hooks.mayAccess = &mayAccess;
        hooks.contentVersion = [](CorePlayer* player) { return player->apiLevel(); };
        hooks.playerClock = [](CorePlayer* player) { return player->clock(); };
        // The frame gate's block: no frame runs while a stream's output
        // stops under it.
        hooks.setAudioStopInProgress = [](CorePlayer* player, bool on) {
            // The earlier state is returned so that the caller can put it back, rather than
            // unblocking frames that something else had blocked.
            const bool was = player->frameBlocked();
            player->setFrameBlocked(on);
            return was;
        };
        setSoundMixHooks(hooks);
    });
}

// Each pointer is stored on its own, so a reader on another thread may briefly see a mix of old
// and new hooks. Passing null for one takes it out.
void setScriptChannelHooks(const ScriptChannelHooks& hooks)
{
    g_completeChannel.store(hooks.complete, std::memory_order_release);
    g_dropChannel.store(hooks.drop, std::memory_order_release);
    g_topUpChannel.store(hooks.topUp, std::memory_order_release);
}

namespace {

// Every script-fed channel of player tops up its ring from script, outside
// the sound lock (listeners run script); each is held while it does.
void topUpScriptFedChannels(SoundMix& mix, CorePlayer& player)
{
    auto topUp = g_topUpChannel.load(std::memory_order_acquire);
    if (!topUp)
        return;
    CSoundChannel* fed[SoundMix::kMostChannels];
    int count = 0;
    {
        // The lock covers only the collecting of channels; the script that fills them runs after
        // it is released.
        CriticalSectionLocker hold(&mix.lock());
        for (CSoundChannel* channel = mix.firstChannel(); channel && count < SoundMix::kMostChannels;
             channel = channel->next)
            if (channel->player == &player && channel->channelObject && channel->sound
                && !channel->stopRequested
                && soundformat::codec(channel->sound->format) == soundformat::kCodecDynamic) {
                // This reference keeps the channel alive once the lock is gone, even if script run
                // for an earlier channel stops it.
                channel->addRef();
                fed[count++] = channel;
            }
    }
    for (int i = 0; i < count; ++i) {
        // Checked again because an earlier top-up may have detached this channel. The reference is
        // released either way.
        if (fed[i]->channelObject && fed[i]->mixer)
            topUp(fed[i]);
        fed[i]->release();
    }
}

} // namespace

// Waiting channels are started before the top-up so that they can be fed in the same pass, and the
// idle check comes last, after both steps that could give the mix work.
void runSoundFrameWork(CorePlayer& player)
{
    SoundMix& mix = processSoundMix();
    mix.startWaitingChannels(&player);
    topUpScriptFedChannels(mix, player);
    mix.closeIfIdle();
}

// Finds how many frames the timeline must move to match its streaming sound. The first thread that
// qualifies sets the pace for the player. When the answer is false, framesDue is untouched and
// state.thread stays null.
bool decideSoundSyncedFrame(CorePlayer& player, SoundSyncState& state, int32_t tickStart, int32_t& framesDue)
{
    state.thread = nullptr;
    if (player.paused())
        return false;
    ScriptThread* synced = nullptr;
    for (ScriptThread* thread : player.threadRegistry().streamSoundThreads()) {
        const StreamSoundState* stream = thread->soundStreamState();
        // The channel must be attached to a mixer, and a stream with 0 samples per frame is passed
        // over.
        if (stream && stream->channel && stream->channel->mixer && !stream->ended && !stream->loadedAsMovie
            && stream->definition.samplesPerFrame != 0) {
            synced = thread;
            break;
        }
    }
    if (!synced)
        return false;
    runSoundFrameWork(player);
    const StreamSoundState& stream = *synced->soundStreamState();
    // The frame work above may have run script or closed channels, so the channel is tested again
    // before its position is read.
    if (!stream.channel || !stream.channel->mixer)
        return false;
    // With a start frame of 10, a stream position of 25 and the timeline on frame 33, two frames
    // are due. A negative result means the timeline is ahead of the sound.
    int32_t due = stream.startFrame + stream.channel->streamPosition() - synced->currentFrame();
    if (player.currentQMVVersion() >= 6) {
        // How late the last five ticks came: a steady lateness lets the
        // timeline run ahead by what that lateness covers of the sound.
        state.ring[state.index] = tickStart - int32_t(std::lrint(player.frameDueTime()));
        state.index = (state.index + 1) % SoundSyncState::kRingSize;
        int32_t most = 0;
        int64_t sum = 0;
        for (int32_t late : state.ring) {
            most = std::max(most, late);
            sum += late;
        }
        // The single worst tick is left out, so one hiccup does not count as steady: latenesses of
        // 20, 20, 20, 20 and 300 sum to 380 and leave 80.
        const int64_t steady = sum - most;
        // One unsigned comparison accepts 44 to 3999: a smaller value wraps to a huge number and
        // fails, and so does 4000.
        if (uint64_t(steady - 44) < 3956) {
            const int shift = soundformat::rateShift(stream.definition.format);
            // Times 10 over 441 turns a count of samples at 44100 a second into milliseconds: 1152
            // samples with a shift of 0 give 26, with a shift of 1 they give 52.
            const int32_t block = int32_t((int64_t(stream.definition.sampleCount) << shift) * 10 / 441);
            const double interval = player.frameInterval();
            if (block != 0)
                due += int32_t(
                    (int64_t(std::trunc(interval)) + uint64_t(steady) / 4 + std::lrint(interval * 0.5))
                    / block);
        } else if (most >= 1) {
            // Lateness outside the range starts the history over once any tick was late: five
            // ticks of 5 leave a steady sum of 20, so the ring is zeroed.
            std::fill(std::begin(state.ring), std::end(state.ring), 0);
        }
    }
    // Set only here, once a frame count exists, so a non-null thread goes with a true answer.
    state.thread = synced;
    framesDue = due;

    return true;
}
