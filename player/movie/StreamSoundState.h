// player/movie/StreamSoundState.h
//
// StreamSoundState: a timeline's stream sound, made on first use and kept
// as long as its thread. The stream heads set its format; the first block
// met while the timeline plays starts a channel that the timeline feeds
// from its own tags, frame by frame, and that paces the timeline while it
// plays.
//
// Invariants:
//  1. channel is null while no stream plays; while one plays the thread is
//     in its player's list of stream-sound threads, and the mixer lists the
//     channel until the stream ends or the mixer's sounds are stopped.
//  2. readPosition is the offset of the next tag the feeder reads, inside
//     the thread's tag data; framesFed counts the frames whose blocks the
//     channel has been handed.
#pragma once

#include "media/sound/CSoundChannel.h"
#include "media/sound/SoundXform.h"

#include <cstdint>
#include <memory>

struct StreamSoundState {
    // The compressions a stream may use (0 to 6).
    static constexpr int kMostStreamCompression = 6;

    bool ended = false;
    bool waiting = false;
    uint32_t playbackFormat = 11;
    // Compression in the high nibble, then the rate (2 bits), size and type.
    uint8_t streamFormat = 0;
    uint16_t samplesPerFrame = 0;
    int32_t blockLength = 0;
    int16_t latencySeek = 0;
    // 0 for a sound loaded as a movie, whose stream does not pace frames.
    uint16_t samplesPerFrameForSync = 0;
    bool loadedAsMovie = false;
    // The thread's reference to its stream's channel, and what the channel
    // plays: the block the feeder handed last.
    SoundChannelRef channel {};
    SoundDefinition definition {};
    // The timeline's frame when the stream started: the stream's position
    // counts from there.
    int32_t startFrame = 0;
    int32_t framesFed = 0;
    int32_t readPosition = 0;
    int32_t leftVolume = 100;
    int32_t rightVolume = 100;
    int32_t volume = 100;
    bool ownThread = false;
    // When the feeder last ran out of loaded data (the player's clock, ms).
    double dryTime = 0;
    // MP3: the seek samples still to skip, carried to the next block.
    int32_t pendingSkip = 0;
    bool restarted = true;
    // What script set as the sprite's soundTransform.
    SoundXform transform {};

    int compression() const { return streamFormat >> 4; }
    // 3, 2, 1 or 0 for the rates 5.5, 11, 22 and 44 kHz.
    int rateShift() const { return 3 - ((streamFormat >> 2) & 3); }
};
