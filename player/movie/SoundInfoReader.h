// player/movie/SoundInfoReader.h
//
// The sound-info record of StartSound, StartSound2 and button sounds, read
// into a sound channel. Every envelope point the record declares is
// consumed, so the reader ends just past the record whatever its length;
// only the first SoundEnvelope::kMostPoints are kept.
#pragma once

#include "media/sound/CSoundChannel.h"

class StreamReader;

// False when the record ran past the reader's end (its error flag set).
bool readSoundInfo(StreamReader& reader, CSoundChannel* channel);
// Moves past one sound-info record without keeping it.
bool skipSoundInfo(StreamReader& reader);
