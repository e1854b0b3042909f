// player/movie/EventSound.h
//
// Starting an event sound (a StartSound tag, a button's sound) on the
// process's mixer: one CSoundChannel of the sound character with the
// sound-info record read into it.
#pragma once

struct CharacterDefinition;
class CorePlayer;
class ScriptPlayer;
class ScriptThread;
class StreamReader;
struct SoundXform;

// Starts sound, a sound character of movie, with the sound-info record at
// info; thread is the timeline that started it (null for a button), whose
// display ancestry gives its transform; a button's sound plays at the
// player's button transform (transform). False only when the record ran
// past the reader's end; a sound the mixer refuses is no error.
bool startEventSound(CorePlayer* player, ScriptPlayer* movie, CharacterDefinition* sound, StreamReader& info,
    ScriptThread* thread, const SoundXform* transform = nullptr);
