// player/movie/MovieDecompressor.h
//
// MovieDecompressor: the decoder of a compressed movie's body, fed one
// delivery at a time and writing straight into the movie's one buffer:
// zlib's inflate for "CMQ", liblzma's raw LZMA1 decoder for "ZMQ" (the
// body starts with a 4-byte count of the raw LZMA bytes after the 5
// property bytes, then the properties). MovieTextCheck: the test that a
// "CMQ" stream is text that only looks like a movie.
#pragma once

#include <cstdint>
#include <memory>

class MovieDecompressor {
public:
    enum class Method { Zlib, Lzma };
    // Results of decode.
    static constexpr int kOk = 0;
    static constexpr int kFailed = -4;

    // Null when the decoder cannot be set up. outputLimit is the most the
    // body can decode to: an LZMA dictionary is never made larger (the
    // properties come from the file and may ask for gigabytes).
    static std::unique_ptr<MovieDecompressor> create(Method method, int32_t outputLimit);
    ~MovieDecompressor();
    MovieDecompressor(const MovieDecompressor&) = delete;
    MovieDecompressor& operator=(const MovieDecompressor&) = delete;

    Method method() const { return m_method; }
    // Decodes one delivery into out (room bytes free); *produced gets the
    // bytes written and *consumed the input bytes the decoder took (for
    // the text check). kOk or kFailed; once failed it stays failed.
    int decode(
        const uint8_t* in, int32_t count, uint8_t* out, int32_t room, int32_t* produced, int32_t* consumed);
    bool finished() const { return m_finished; }

private:
    explicit MovieDecompressor(Method method);
    int inflateStep(
        const uint8_t* in, int32_t count, uint8_t* out, int32_t room, int32_t* produced, int32_t* consumed);
    int lzmaStep(
        const uint8_t* in, int32_t count, uint8_t* out, int32_t room, int32_t* produced, int32_t* consumed);

    struct State;
    Method m_method;
    std::unique_ptr<State> m_state;
    bool m_finished = false;
    bool m_failed = false;
    // zlib: the last call stopped with input in hand (its output was full).
    bool m_leftover = false;
    int32_t m_outputLimit = 0;
    // LZMA: the compressed-length word and the 5 property bytes.
    uint8_t m_lzmaHeader[9] = {};
    int32_t m_lzmaHeaderCount = 0;
    int64_t m_lzmaConsumed = 0;
};

// Examines the first 4096 bytes of a stream; the first byte that breaks
// UTF-8 switches the check off. A check still on after 4096 bytes, or at
// the end of the load, means the "movie" is text.
class MovieTextCheck {
public:
    static constexpr int32_t kLimit = 4096;
    bool active() const { return m_active; }
    void arm()
    {
        m_active = true;
        m_examined = 0;
        m_pending = 0;
    }
    void switchOff() { m_active = false; }
    int32_t examined() const { return m_examined; }
    // Examines up to kLimit - examined bytes; answers true when the check
    // is still on after more than kLimit - 1 bytes: the stream is text.
    bool examine(const uint8_t* bytes, int32_t count);

private:
    bool m_active = false;
    int32_t m_examined = 0;
    // Continuation bytes still expected by the current sequence.
    int32_t m_pending = 0;
};
