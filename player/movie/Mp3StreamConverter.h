// player/movie/Mp3StreamConverter.h
//
// Mp3StreamConverter: turns streamed MP3 data, delivery by delivery, into a
// growing stream-sound movie: a head (frame rectangle 200 x 200 twips,
// 1000 frames, a sound stream head) with the first frame found, then per
// MP3 frame a ShowFrame and a stream block of the frame's bytes. Input
// passes through a 10000-byte ring, so frames may straddle deliveries.
//
// Invariants:
//  1. A frame is taken only when the header after it is valid too, or when
//     it ends exactly where the input ends; bytes that start no frame are
//     skipped one at a time, so garbage never stops the stream.
//  2. Sample counts are kept at 44.1 kHz with the remainder carried from
//     frame to frame, so no sample is lost to rounding over a long stream.
#pragma once

#include "player/movie/ContentMovieWriter.h"

#include <cstdint>

class Mp3StreamConverter {
public:
    static constexpr int32_t kRingSize = 10000;
    static constexpr int32_t kSliceSize = 5000;
    // Frames longer than this (in bits) are no frames of a playable stream.
    static constexpr int32_t kLongestFrameBits = 8407;
    static constexpr int32_t kLongFrameSkip = 1050;

    // Converts one delivery into out (cleared first): the movie bytes it
    // adds. movieVersion chooses the header's version; clockMs is the
    // player's clock, kept as the stream's start.
    void convert(
        const uint8_t* bytes, int64_t length, ContentMovieWriter& out, int movieVersion, double clockMs);
    // The End tag that completes the movie.
    static void writeEnd(ContentMovieWriter& out);

    bool headWritten() const { return m_headWritten; }
    int64_t frameCount() const { return m_frames; }
    double durationMs() const { return m_durationMs; }
    // The average frame duration in ms (0 before the first frame).
    double frameIntervalMs() const { return m_frames ? m_durationMs / double(m_frames) : 0; }
    double startTimeMs() const { return m_startTime; }
    int32_t buffered() const { return m_count; }

private:
    bool write(const uint8_t* bytes, int32_t count);
    void peek(int32_t offset, uint8_t* dest, int32_t count) const;
    void consume(int32_t count);
    // The next count bytes of the ring, appended to out.
    void copyOut(int32_t count, ContentMovieWriter& out) const;
    // One slice through the ring into out; moreInput: slices follow in
    // this delivery.
    void convertSlice(const uint8_t* bytes, int32_t count, bool moreInput, ContentMovieWriter& out,
        int movieVersion, double clockMs);
    void writeHead(ContentMovieWriter& out, int movieVersion, int32_t samplesPerFrame, double clockMs);
    void writeFrame(ContentMovieWriter& out, int32_t length, int32_t samples);

    uint8_t m_ring[kRingSize] = {};
    int32_t m_read = 0;
    int32_t m_write = 0;
    int32_t m_count = 0;
    bool m_headWritten = false;
    bool m_firstBlockWritten = false;
    int64_t m_carry = 0;
    int64_t m_frames = 0;
    double m_durationMs = 0;
    double m_frameDuration = 0;
    double m_startTime = 0;
};
