// game/screens/SoundManager.cpp: the least form of SoundManager: the game module makes it at start-up,
// effects and music clips play by library class name, and a switch of music asked before set-up is kept
// for it. The tracks, their fades and the mute switches are declared and grow here (docs/waits.md).
#include "gen/game/SoundManager.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

void SoundManager_construct(EventDispatcherObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
}

// Set-up plays the last track asked for before it.
void SoundManager_switchMusic(EventDispatcherObject* self, String* p_track, MethodEnv*)
{
    gamelib::SoundManagerSlotsAccess<> slots(self);
    if (!slots.isInitialized())
        slots.setTrackAfterInitialized(p_track);
}

// A jingle on the music side: silent while music is muted.
EventDispatcherObject* SoundManager_playMusicClip(EventDispatcherObject* self, String* p_name, bool p_loop,
    double p_volume, double p_pan, double p_startTime, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double volume = gamelib::SoundManagerSlotsAccess<>(self).isMusicMute() ? 0 : p_volume;
    const Atom channel = call(t, self->toAtom(), "playSound",
        { p_name ? p_name->toAtom() : kNullAtom, p_loop ? kTrueAtom : kFalseAtom, number(t, volume),
            number(t, p_pan), number(t, p_startTime), kTrueAtom });
    return dynamic_cast<EventDispatcherObject*>(objectOf(channel));
}

// The library sound of that class name, played once or looping until
// stopped; volume -1 is full volume, and a muted manager plays effects at 0.
// A sound that cannot be made or played logs one line and answers null.
EventDispatcherObject* SoundManager_playSound(EventDispatcherObject* self, String* p_name, bool p_loop,
    double p_volume, double p_pan, double p_startTime, bool p_isMusic, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamelib::SoundManagerSlotsAccess<> slots(self);
    double volume = p_volume == -1 ? slots.maxVolume() : p_volume;
    if (slots.isMute() && !p_isMusic)
        volume = 0;
    try {
        const Atom sound = construct(definition(t, p_name));
        const Atom transform
            = construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, p_pan) });
        // A looping sound repeats until its channel is stopped.
        const Atom channel = call(
            t, sound, "play", { number(t, p_startTime), number(t, p_loop ? 2147483647 : 0), transform });
        return dynamic_cast<EventDispatcherObject*>(objectOf(channel));
    } catch (const ScriptException&) {
        logError(t, join(t, { textAtom(t, "Error Playing Sound: "), p_name ? p_name->toAtom() : kNullAtom }));
        return nullptr;
    }
}

} // namespace tvmplus
