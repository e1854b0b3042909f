// game/screens/SoundManager.cpp: the game's one sound manager. Eight library
// music tracks start together, silent and looping without end, shortly after
// start-up and are never stopped, so they stay in step and a change of music
// is only a cross-fade of volume between two of them, one 100 ms step at a
// time. Effects and jingles play by library class name; the two mute
// switches apply to what plays and are announced on the manager itself.
#include "gen/game/SoundManager.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenGuards.h"
#include "gen/game/GameMembers.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <string>
#include <string_view>
#include <vector>

namespace tvmplus {

using namespace game;

namespace {

// The largest int32_t value, passed as the loop count to a sound's play call; playSound passes 0
// instead for a sound that should not loop.
constexpr int32_t kLoopForever = 2147483647;

// One music channel: how it is asked for, where it is kept and what plays in it. A new track needs
// its row in kStartOrder and also its field in kMuteOrder and kStopOrder, or the music switch and
// the restart will pass it over.
struct Track {
    const char* name; // the track name that selects it; null for a lobby player
    // The script property on the manager that holds the channel returned by play.
    const char* field;
    // The library class built to get the sound; startAllMusic makes a new instance each time it
    // runs.
    const char* musicClass;
};

// The eight music channels in the order set-up starts them.
constexpr Track kStartOrder[] = {
    { nullptr, "track_phonograph", "phonograph_music" },
    { nullptr, "track_jukebox", "jukebox_music" },
    { "order", "track_order", "orderscreen_music" },
    { nullptr, "track_boombox", "boombox_music" },
    { "grill", "track_grill", "grillscreen_music" },
    { "build", "track_build", "buildscreen_music" },
    { "other", "track_other", "other_music" },
    { "title", "track_title", "title_music" },
};

// The order the music switch silences them and a restart stops them.
constexpr const char* kMuteOrder[] = { "track_boombox", "track_jukebox", "track_phonograph", "track_order",
    "track_grill", "track_build", "track_other", "track_title" };
// Names the same eight fields as kMuteOrder, with only the last four in a different order. The
// restart uses it twice, to stop the channels and then to clear the fields.
constexpr const char* kStopOrder[] = { "track_boombox", "track_jukebox", "track_phonograph", "track_order",
    "track_build", "track_grill", "track_title", "track_other" };

// Sent on each tick of the fade timer, so fadeMusic runs once per step.
constexpr const char* kTimer = "timer";
// Sent once the timer has used up its repeats; the set-up timer has one repeat, so setupEngine
// runs after a single delay.
constexpr const char* kTimerComplete = "timerComplete";

// Builds a new transform on every call, with the pan centred at 0. Callers may change the result
// freely without touching a channel that already plays.
Atom transformOf(Toplevel* t, double volume)
{
    return construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, 0) });
}

// The channel of silence plays nothing and keeps the identity transform it
// was made with: its full volume is what ends a fade to silence at the
// first step, so no fade or switch ever lowers it.
bool isSilence(Toplevel* t, Atom me, Atom channel)
{
    // Compares the atoms themselves, so only the very object kept in track_none counts as silence,
    // not another channel that happens to be quiet.
    return channel == get(t, me, gamelib::members::SoundManager::track_none);
}

// channel.soundTransform = transform, for a channel other than silence.
void setTransform(Toplevel* t, Atom me, Atom channel, Atom transform)
{
    // The null test lets callers pass whatever getSoundTrack or a field gave them, including a
    // channel that has not been started yet.
    if (!atomIsNullOrUndefined(channel) && !isSilence(t, me, channel))
        set(t, channel, "soundTransform", transform);
}

// Replaces the channel's whole transform, so the pan goes back to 0 along with the volume change.
void setVolume(Toplevel* t, Atom me, Atom channel, double volume)
{
    setTransform(t, me, channel, transformOf(t, volume));
}

// Starts the eight music classes, silent and looping, into their fields.
void startAllMusic(Toplevel* t, Atom me)
{
    // A script Array holds them while the rest are made: the collector
    // sees what the stack and the heap's objects hold, not a C++ vector's
    // buffer.
    const Atom sounds = construct(t, "Array");
    // All eight sounds are built before the first one plays, so the loop that starts them has no
    // construction between two starts and the tracks begin close together.
    for (const Track& track : kStartOrder)
        call(t, sounds, "push", { construct(t, track.musicClass) });
    // One silent transform serves all eight play calls. Later volume changes assign a new
    // transform to a channel and never alter this one.
    const Atom silent = transformOf(t, 0);
    // The sounds were pushed in kStartOrder, so index i in the script Array belongs to row i; the
    // element is read as a property named "0", "1" and so on.
    for (size_t i = 0; i < std::size(kStartOrder); ++i)
        set(t, me, kStartOrder[i].field,
            call(t, get(t, sounds, std::to_string(i)), "play",
                { number(t, 0), number(t, kLoopForever), silent }));
}

// Stops the fade timer, takes its listener off and drops it.
void dropFadeTimer(Toplevel* t, Atom me)
{
    // With no timer there is nothing to undo, which makes a second call harmless.
    const Atom timer = get(t, me, gamelib::members::SoundManager::fadeTimer);
    if (atomIsNullOrUndefined(timer))
        return;
    call(t, timer, "stop");
    // The event name and the method must match those switchMusic registered, or the listener would
    // stay on the timer.
    call(t, timer, "removeEventListener",
        { textAtom(t, kTimer), method(t, me, gamelib::members::SoundManager::fadeMusic) });
    set(t, me, gamelib::members::SoundManager::fadeTimer, kNullAtom);
}

// Sends an event that bubbles and cannot be cancelled, carrying nothing but its type.
void dispatchPlain(Toplevel* t, Atom me, const char* type)
{
    call(t, me, "dispatchEvent",
        { construct(t, "vexa.events.Event", { textAtom(t, type), kTrueAtom, kFalseAtom }) });
}

// Copies the string into keep and returns a view of it, so keep must outlive the result and stay
// unchanged while the view is in use. Null and the empty string both give an empty view; a caller
// that must tell them apart tests the pointer.
std::string_view nameOf(String* s, std::string& keep)
{
    keep.clear();
    if (s) {
        const StringUtf8Copy copy(s);
        keep.assign(copy.c_str(), size_t(copy.length()));
    }
    return keep;
}

} // namespace

// Only stores the game object and schedules the set-up. No music channel exists until setupEngine
// runs, and switchMusic copes with requests that come before then.
void SoundManager_construct(EventDispatcherObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = p_gameObj ? p_gameObj->toAtom() : kNullAtom;
    set(t, me, gamelib::members::SoundManager::gameObj, module);
    const bool onDevice = get(t, module, gamelib::members::GameModule::isIOS) == kTrueAtom;
    call(t, me, gamelib::members::SoundManager::delaySetupEngine, { number(t, onDevice ? 250 : 600) });
}

void SoundManager_delaySetupEngine(EventDispatcherObject* self, double p_delay, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The timer is kept in a field so that setupEngine can find it again, take its listener off
    // and let it go.
    const Atom timer = construct(t, "vexa.utils.Timer", { number(t, p_delay), number(t, 1) });
    set(t, me, gamelib::members::SoundManager::setupDelayTimer, timer);
    call(t, timer, "addEventListener",
        { textAtom(t, kTimerComplete), method(t, me, gamelib::members::SoundManager::setupEngine) });
    call(t, timer, "start");
}

// Runs once from the set-up timer. The silent channel must exist before the closing switchMusic,
// because an unset or unknown track name resolves to it, and isInitialized must already be true by
// then, or that call would merely store the track again and return.
void SoundManager_setupEngine(EventDispatcherObject* self, TimerEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::SoundManager::track_none, construct(t, "vexa.media.SoundChannel"));
    startAllMusic(t, me);
    const Atom api = get(t,
        get(t, get(t, me, gamelib::members::SoundManager::gameObj), gamelib::members::any::apiHelper),
        gamelib::members::APIHelper::api);
    // Each pair is an event type and its handler. The event types are the names of this class's
    // own methods, so an API request named like muteSound reaches apiMutedSound, which calls
    // muteSound.
    static const char* const requests[][2] = { { gamelib::members::SoundManager::muteSound,
                                                   gamelib::members::SoundManager::apiMutedSound },
        { gamelib::members::SoundManager::unmuteSound, gamelib::members::SoundManager::apiUnmutedSound },
        { gamelib::members::SoundManager::muteMusic, gamelib::members::SoundManager::apiMutedMusic },
        { gamelib::members::SoundManager::unmuteMusic, gamelib::members::SoundManager::apiUnmutedMusic } };
    for (const auto& request : requests)
        call(t, api, "addEventListener",
            { textAtom(t, request[0]), method(t, me, request[1]), kFalseAtom, number(t, 0), kFalseAtom });
    set(t, me, gamelib::members::SoundManager::isInitialized, kTrueAtom);
    const Atom timer = get(t, me, gamelib::members::SoundManager::setupDelayTimer);
    if (!atomIsNullOrUndefined(timer)) {
        call(t, timer, "removeEventListener",
            { textAtom(t, kTimerComplete), method(t, me, gamelib::members::SoundManager::setupEngine) });
        set(t, me, gamelib::members::SoundManager::setupDelayTimer, kNullAtom);
    }
    // Starts the last track asked for during the delay; earlier requests were overwritten by later
    // ones.
    call(t, me, gamelib::members::SoundManager::switchMusic,
        { get(t, me, gamelib::members::SoundManager::trackAfterInitialized) });
}

// Replaces all eight channels with new ones at volume 0 and leaves the playing and fading names as
// they were. A fade that is running carries on with the new channels, since fadeMusic looks them
// up by name at every step.
void SoundManager_restoreSoundAfterAd(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // A script exception from a stop call is logged and goes no further, so the fields are still
    // cleared and the music is started again.
    guarded(
        [&] {
            for (const char* field : kStopOrder) {
                const Atom channel = get(t, me, field);
                if (!atomIsNullOrUndefined(channel))
                    call(t, channel, "stop");
            }
        },
        [&](const ScriptException&) { logError(t, text(t, "Error clearing music tracks after ad")); });
    for (const char* field : kStopOrder)
        set(t, me, field, kNullAtom);
    startAllMusic(t, me);
}

// Asks for a track by name. Before set-up the name is only remembered; while music is muted the
// change is immediate and silent; otherwise it starts a fade that fadeMusic carries out step by
// step.
void SoundManager_switchMusic(EventDispatcherObject* self, String* p_track, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom track = p_track ? p_track->toAtom() : kNullAtom;
    if (get(t, me, gamelib::members::SoundManager::isInitialized) != kTrueAtom) {
        set(t, me, gamelib::members::SoundManager::trackAfterInitialized, track);
        return;
    }
    // No fade is needed when nothing can be heard. Only the playing name has to change, as
    // unmuteMusic reads it to decide which channel to raise.
    if (get(t, me, gamelib::members::SoundManager::isMusicMute) == kTrueAtom) {
        setVolume(t, me,
            call(t, me, gamelib::members::SoundManager::getSoundTrack,
                { get(t, me, gamelib::members::SoundManager::playingWhichTrack) }),
            0);
        set(t, me, gamelib::members::SoundManager::playingWhichTrack, track);
        setVolume(t, me, call(t, me, gamelib::members::SoundManager::getSoundTrack, { track }), 0);
        return;
    }
    TvmCore* core = t->core();
    const Atom fading = get(t, me, gamelib::members::SoundManager::fadingWhichTrack);
    const Atom playing = get(t, me, gamelib::members::SoundManager::playingWhichTrack);
    const bool toFading = core->equals(track, fading) == kTrueAtom;
    // The name "none" in fadingWhichTrack marks that no fade is running.
    const bool fadeUnderWay = core->equals(fading, textAtom(t, "none")) != kTrueAtom;
    // Nothing to do when the running fade already leads to this track, or when "none" is asked for
    // while "none" is playing. Restarting the fade here would make the volume jump.
    if (toFading && (core->equals(track, playing) == kTrueAtom || fadeUnderWay))
        return;
    // Example: during a fade from "title" to "grill", a request for "title" sets title to 0 and
    // grill to maxVolume, makes grill the playing track, and then fades from grill back to title.
    if (fadeUnderWay) {
        // Finish the running fade at once.
        dropFadeTimer(t, me);
        setVolume(t, me, call(t, me, gamelib::members::SoundManager::getSoundTrack, { playing }), 0);
        setVolume(t, me, call(t, me, gamelib::members::SoundManager::getSoundTrack, { fading }),
            numberOf(t, get(t, me, gamelib::members::SoundManager::maxVolume)));
        set(t, me, gamelib::members::SoundManager::playingWhichTrack, fading);
        set(t, me, gamelib::members::SoundManager::fadingWhichTrack, textAtom(t, "none"));
    }
    set(t, me, gamelib::members::SoundManager::fadingWhichTrack, track);
    if (atomIsNullOrUndefined(get(t, me, gamelib::members::SoundManager::fadeTimer))) {
        // The repeat count of 0 keeps the timer ticking until dropFadeTimer stops it, so the
        // length of a fade depends on the volumes and not on a number of ticks.
        const Atom timer = construct(
            t, "vexa.utils.Timer", { get(t, me, gamelib::members::SoundManager::fadeSpeed), number(t, 0) });
        set(t, me, gamelib::members::SoundManager::fadeTimer, timer);
        call(t, timer, "addEventListener",
            { textAtom(t, kTimer), method(t, me, gamelib::members::SoundManager::fadeMusic) });
        call(t, timer, "start");
    }
}

// Affects sounds started from now on: playSound reads the flag when it starts an effect, and
// channels already playing keep their volume.
void SoundManager_muteSound(EventDispatcherObject* self, MethodEnv*)
{
    set(self->toplevel(), self->toAtom(), gamelib::members::SoundManager::isMute, kTrueAtom);
    dispatchPlain(self->toplevel(), self->toAtom(), "soundIsMuted");
}

void SoundManager_unmuteSound(EventDispatcherObject* self, MethodEnv*)
{
    set(self->toplevel(), self->toAtom(), gamelib::members::SoundManager::isMute, kFalseAtom);
    dispatchPlain(self->toplevel(), self->toAtom(), "soundIsNotMuted");
}

void SoundManager_apiMutedSound(EventDispatcherObject* self, EventObject*, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::SoundManager::muteSound);
}

void SoundManager_apiUnmutedSound(EventDispatcherObject* self, EventObject*, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::SoundManager::unmuteSound);
}

// Silences the eight looping channels without stopping them, so they keep their place. A running
// fade is settled first: its target becomes the playing track, which is the one unmuteMusic will
// bring back, and no later tick can raise a volume again.
void SoundManager_muteMusic(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::SoundManager::isMusicMute, kTrueAtom);
    if (!atomIsNullOrUndefined(get(t, me, gamelib::members::SoundManager::fadeTimer))) {
        dropFadeTimer(t, me);
        set(t, me, gamelib::members::SoundManager::playingWhichTrack,
            get(t, me, gamelib::members::SoundManager::fadingWhichTrack));
        set(t, me, gamelib::members::SoundManager::fadingWhichTrack, textAtom(t, "none"));
    }
    for (const char* field : kMuteOrder)
        setVolume(t, me, get(t, me, field), 0);
    dispatchPlain(t, me, "musicIsMuted");
}

// Raises the playing track straight to volume 1 without a fade. This may be a track that
// switchMusic chose while the music was muted.
void SoundManager_unmuteMusic(EventDispatcherObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::SoundManager::isMusicMute, kFalseAtom);
    const Atom playing = get(t, me, gamelib::members::SoundManager::playingWhichTrack);
    if (t->core()->equals(playing, textAtom(t, "none")) != kTrueAtom)
        setVolume(t, me, call(t, me, gamelib::members::SoundManager::getSoundTrack, { playing }), 1);
    dispatchPlain(t, me, "musicIsNotMuted");
}

void SoundManager_apiMutedMusic(EventDispatcherObject* self, EventObject*, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::SoundManager::muteMusic);
}

void SoundManager_apiUnmutedMusic(EventDispatcherObject* self, EventObject*, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::SoundManager::unmuteMusic);
}

// One step of a cross-fade. With a fadeAmount of 0.25 and a maxVolume of 1, the incoming channel
// goes 0.25, 0.5, 0.75, 1 while the outgoing one goes 0.75, 0.5, 0.25, 0, and the fourth step ends
// the fade.
void SoundManager_fadeMusic(EventDispatcherObject* self, TimerEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const double amount = numberOf(t, get(t, me, gamelib::members::SoundManager::fadeAmount));
    const double full = numberOf(t, get(t, me, gamelib::members::SoundManager::maxVolume));
    // Both start at volume 1 and keep it when their channel is null, so a missing incoming channel
    // counts as already at 1 in the test for the end.
    const Atom incoming = transformOf(t, 1);
    const Atom outgoing = transformOf(t, 1);
    const Atom out = call(t, me, gamelib::members::SoundManager::getSoundTrack,
        { get(t, me, gamelib::members::SoundManager::playingWhichTrack) });
    const Atom in = call(t, me, gamelib::members::SoundManager::getSoundTrack,
        { get(t, me, gamelib::members::SoundManager::fadingWhichTrack) });
    const auto volumeOf = [&](Atom transform) { return numberOf(t, get(t, transform, "volume")); };
    if (!atomIsNullOrUndefined(in))
        set(t, incoming, "volume", number(t, volumeOf(get(t, in, "soundTransform")) + amount));
    if (!atomIsNullOrUndefined(out))
        set(t, outgoing, "volume", number(t, volumeOf(get(t, out, "soundTransform")) - amount));
    // The incoming volume alone decides the end. Both volumes are then set exactly, so an
    // overshoot or a rounding error does not remain: 0.9 plus 0.25 ends at maxVolume, not 1.15.
    const bool done = volumeOf(incoming) >= full;
    if (done) {
        set(t, incoming, "volume", number(t, full));
        set(t, outgoing, "volume", number(t, 0));
    }
    setTransform(t, me, in, incoming);
    // Both names can lead to one channel, for instance when the playing track is asked for again
    // after restoreSoundAfterAd. Writing the outgoing volume too would then undo the rise just
    // made.
    if (out != in)
        setTransform(t, me, out, outgoing);
    // The timer goes first, then the target becomes the playing track and "none" marks the fade as
    // over, which is the state switchMusic expects.
    if (done) {
        dropFadeTimer(t, me);
        set(t, me, gamelib::members::SoundManager::playingWhichTrack,
            get(t, me, gamelib::members::SoundManager::fadingWhichTrack));
        set(t, me, gamelib::members::SoundManager::fadingWhichTrack, textAtom(t, "none"));
    }
}

// Turns a track name into its channel. Null, "none" and any name not in the table give the silent
// channel; rows without a name can't be selected here. The result is null only while the chosen
// field is still unset.
SoundChannelObject* SoundManager_getSoundTrack(EventDispatcherObject* self, String* p_name, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    std::string keep;
    const std::string_view name = nameOf(p_name, keep);
    const char* field = "track_none";
    for (const Track& track : kStartOrder)
        if (p_name && track.name && name == track.name)
            field = track.field;
    const Atom channel = get(t, self->toAtom(), field);
    return atomIsNullOrUndefined(channel) ? nullptr : static_cast<SoundChannelObject*>(objectOf(channel));
}

// Plays a one-off piece of music through playSound, marked as music so that the effects switch
// does not silence it. The music switch is applied here instead, by passing volume 0.
SoundChannelObject* SoundManager_playMusicClip(EventDispatcherObject* self, String* p_name, bool p_loop,
    double p_volume, double p_pan, double p_startTime, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const double volume = get(t, me, gamelib::members::SoundManager::isMusicMute) == kTrueAtom ? 0 : p_volume;
    const Atom channel = call(t, me, gamelib::members::SoundManager::playSound,
        { p_name ? p_name->toAtom() : kNullAtom, p_loop ? kTrueAtom : kFalseAtom, number(t, volume),
            number(t, p_pan), number(t, p_startTime), kTrueAtom });
    return atomIsNullOrUndefined(channel) ? nullptr : static_cast<SoundChannelObject*>(objectOf(channel));
}

// Builds a sound from its class name and starts it, returning its channel, or null if anything on
// the way throws. A muted effect still plays, at volume 0, so the caller gets a channel in that
// case too.
SoundChannelObject* SoundManager_playSound(EventDispatcherObject* self, String* p_name, bool p_loop,
    double p_volume, double p_pan, double p_startTime, bool p_isMusic, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom name = p_name ? p_name->toAtom() : kNullAtom;
    Atom channel = kNullAtom;
    guarded(
        [&] {
            // The class lookup is inside the guard as well, so a wrong name ends in a log entry
            // and a null result rather than an exception in the caller.
            const Atom sound = construct(definition(t, p_name), {});
            const Atom transform = transformOf(t, 1);
            set(t, transform, "pan", number(t, p_pan));
            double volume = 0;
            // A volume of -1 stands for maxVolume. A muted effect ignores the requested volume,
            // while music passes this test whatever isMute says; the 0 from playMusicClip is not
            // -1, so it stays 0.
            if (get(t, me, gamelib::members::SoundManager::isMute) != kTrueAtom || p_isMusic)
                volume = p_volume != -1 ? p_volume
                                        : numberOf(t, get(t, me, gamelib::members::SoundManager::maxVolume));
            set(t, transform, "volume", number(t, volume));
            channel = call(t, sound, "play",
                { number(t, p_startTime), number(t, p_loop ? kLoopForever : 0), transform });
        },
        [&](const ScriptException&) {
            logError(t, join(t, { textAtom(t, "Error Playing Sound: "), name }));
            // Makes sure a failed call reports null to the caller.
            channel = kNullAtom;
        });
    return atomIsNullOrUndefined(channel) ? nullptr : static_cast<SoundChannelObject*>(objectOf(channel));
}

} // namespace tvmplus
