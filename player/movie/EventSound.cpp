// player/movie/EventSound.cpp
#include "player/movie/EventSound.h"

#include "media/sound/SilentSoundMix.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/SoundInfoReader.h"

// Plays a sound character by setting up a new channel, filling it from the sound-info record and
// handing it to the process's mixer. The owner, sound and transform are set before the record is
// read, and the channel is added only if reading succeeds.
bool startEventSound(CorePlayer* player, ScriptPlayer* movie, CharacterDefinition* sound, StreamReader& info,
    ScriptThread* thread, const SoundXform* transform)
{
    // Nothing to play is not a read error; info is left unread.
    if (!movie || !sound || sound->kind != CharacterDefinition::kSound)
        return true;
    auto* channel = new CSoundChannel(player, movie->securityContext());
    channel->sound = &sound->soundDefinition;
    channel->character = sound;
    channel->startingThread = thread;
    channel->transformThread = thread;
    channel->captureOwner = movie->securityContext();
    if (transform)
        channel->setTransform(*transform);
    const bool read = readSoundInfo(info, channel);
    if (read)
        processSoundMix().addChannel(channel, movie->version());
    // Gives up the reference held here on both paths, including when a failed read kept the
    // channel from the mixer.
    channel->release();
    return read;
}
