// media/video/vp6/tests/Vp6TestEncoder.h
//
// A small VP6 encoder for the tests: no Debian package writes VP6, so the
// fixtures come from here. It writes the bitstream the decoder reads
// (boolean coder, header, model updates, modes and vectors, tokens) from a
// plan of choices it draws from a seeded generator, and keeps a mirror of
// the decoder's contexts so that every choice is coded as the decoder will
// read it. Pictures are made from a target pattern: key frames code it as
// DC levels, inter frames move it with vectors and small residuals.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vp6 {
struct VP6HuffmanTree;
}

// Raw bits, most significant first (the raw header and Huffman tokens).
class Vp6BitWriter {
public:
    void put(uint32_t value, int32_t n);
    std::vector<uint8_t> m_out;

private:
    int32_t m_bits = 0;
};

// The code of a leaf of a Huffman tree as the decoder walks it.
bool vp6HuffmanCodeOf(const vp6::VP6HuffmanTree& tree, int32_t leaf, uint32_t* code, int32_t* length);

class Vp6BoolEncoder {
public:
    void put(int32_t bit, int32_t probability);
    // The even-odds bit: always exactly one doubling.
    void put128(int32_t bit);
    void putBits(uint32_t value, int32_t n);
    // A value the encoder is free to choose: each bit where the range is
    // 255 is written as 1 (see oddAfterWideRange); returns what was written.
    uint32_t putFreeBits(uint32_t wanted, int32_t n);
    // Times a bit of odd probability followed an even-odds 0 at range 255.
    // There the two conventions for the even-odds bit disagree: ours keeps
    // range 256 and shifts, libavcodec keeps 128; the fixtures avoid it.
    int32_t oddAfterWideRange() const { return m_oddAfterWideRange; }
    std::vector<uint8_t> finish();
    // Range and pending state, for the tests of the coder itself.
    uint32_t range() const { return m_range; }

private:
    void shift();
    void carry();

    uint64_t m_low = 0;
    int32_t m_bits = 8; // significant bits of m_low
    uint32_t m_range = 255;
    std::vector<uint8_t> m_out;
    int32_t m_oddAfterWideRange = 0;
};

struct Vp6FrameOptions {
    bool key = true;
    int32_t quantizer = 30;
    int32_t version = 6;
    int32_t profile = 0; // 0 simple, 3 advanced
    bool separated = false;
    bool goldenRefresh = false;
    int32_t edgeFilter = 0; // 0, 2 or 3
    int32_t filterMode = 0;
    int32_t varianceThreshold = 0;
    int32_t maxVectorLength = 0;
    int32_t filterSet = 16;
    bool huffman = false;
    // Model updates drawn at random (with their carry rule).
    bool modelUpdates = false;
    // Inter frames: the modes to draw from (empty: every mode).
    std::vector<int32_t> modes;
    // Largest vector component drawn, in quarter pixels.
    int32_t vectorReach = 12;
    // Chance in 256 of an AC coefficient per block position batch.
    int32_t acDensity = 60;
    // Inter frames, when not 0: the first macroblock is coded in mode 2
    // with the vector (0, this); when it breaks the limits, nothing more of
    // the frame is written, as the decoder stops reading there.
    int32_t firstVectorY = 0;
};

class Vp6TestEncoder {
public:
    // width and height: multiples of 16.
    Vp6TestEncoder(int32_t width, int32_t height, uint32_t seed);
    ~Vp6TestEncoder();
    // The pattern key frames aim at: luma(x, y) levels; stripes by default.
    void setPattern(int32_t kind) { m_pattern = kind; }
    std::vector<uint8_t> encode(const Vp6FrameOptions& options);
    // Summed over every frame (see Vp6BoolEncoder::oddAfterWideRange).
    int32_t oddAfterWideRange() const { return m_oddAfterWideRange; }

    struct Mirror;

private:
    int32_t m_width, m_height;
    int32_t m_pattern = 0;
    int32_t m_oddAfterWideRange = 0;
    std::unique_ptr<Mirror> m_mirror;
};

// A whole stream: a key frame then inter frames of varied options.
std::vector<std::vector<uint8_t>> vp6TestStream(int32_t width, int32_t height, int32_t frames, uint32_t seed,
    int32_t pattern, bool advanced, bool huffman);
