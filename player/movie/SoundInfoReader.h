// player/movie/SoundInfoReader.h
//
// The sound-info record of StartSound, StartSound2 and button sounds, read
// into a sound channel. Every envelope point the record declares is
// consumed, so the reader ends just past the record whatever its length;
// only the first SoundChannel::kMostEnvelopePoints are kept.
#pragma once

#include "media/sound/SoundChannel.h"

class StreamReader;

// False when the record ran past the reader's end (its error flag set).
bool readSoundInfo(StreamReader& reader, SoundChannel* channel);
// Moves past one sound-info record without keeping it.
bool skipSoundInfo(StreamReader& reader);
