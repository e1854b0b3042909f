// player/movie/MovieDecompressor.cpp: the "CMQ" and "ZMQ" body decoders
// and the text check.
#include "player/movie/MovieDecompressor.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

struct MovieDecompressor::State {
    z_stream zlib {};
    bool zlibReady = false;
    lzma_stream lzma = LZMA_STREAM_INIT;
    bool lzmaReady = false;
};

MovieDecompressor::MovieDecompressor(Method method)
    : m_method(method)
    , m_state(std::make_unique<State>())
{
}

std::unique_ptr<MovieDecompressor> MovieDecompressor::create(Method method, int32_t outputLimit)
{
    std::unique_ptr<MovieDecompressor> made(new MovieDecompressor(method));
    made->m_outputLimit = outputLimit;
    if (method == Method::Zlib) {
        if (inflateInit2(&made->m_state->zlib, 15) != Z_OK)
            return nullptr;
        made->m_state->zlibReady = true;
    }
    // The LZMA decoder waits for its property bytes.
    return made;
}

MovieDecompressor::~MovieDecompressor()
{
    if (m_state->zlibReady)
        inflateEnd(&m_state->zlib);
    if (m_state->lzmaReady)
        lzma_end(&m_state->lzma);
}

int MovieDecompressor::decode(
    const uint8_t* in, int32_t count, uint8_t* out, int32_t room, int32_t* produced, int32_t* consumed)
{
    *produced = 0;
    *consumed = 0;
    if (m_failed)
        return kFailed;
    const int result = m_method == Method::Zlib ? inflateStep(in, count, out, room, produced, consumed)
                                                : lzmaStep(in, count, out, room, produced, consumed);
    if (result != kOk)
        m_failed = true;
    return result;
}

int MovieDecompressor::inflateStep(
    const uint8_t* in, int32_t count, uint8_t* out, int32_t room, int32_t* produced, int32_t* consumed)
{
    // Input after the stream's end is ignored.
    if (m_finished || count <= 0)
        return kOk;
    // The last call could not take all its input: the output was full.
    if (m_leftover)
        return kFailed;
    z_stream& z = m_state->zlib;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(count);
    z.next_out = out;
    z.avail_out = uInt(room);
    const int status = inflate(&z, Z_NO_FLUSH);
    *produced = room - int32_t(z.avail_out);
    *consumed = count - int32_t(z.avail_in);
    if (status == Z_STREAM_END) {
        m_finished = true;
        return kOk;
    }
    if (status != Z_OK)
        return kFailed;
    if (z.avail_in)
        m_leftover = true;
    return kOk;
}

int MovieDecompressor::lzmaStep(
    const uint8_t* in, int32_t count, uint8_t* out, int32_t room, int32_t* produced, int32_t* consumed)
{
    // The compressed-length word and the property bytes come first, in as
    // many deliveries as it takes.
    int32_t headerTaken = 0;
    while (m_lzmaHeaderCount < 9 && headerTaken < count)
        m_lzmaHeader[m_lzmaHeaderCount++] = in[headerTaken++];
    *consumed = headerTaken;
    in += headerTaken;
    count -= headerTaken;
    if (m_lzmaHeaderCount < 9 || count <= 0)
        return kOk;
    const int64_t compressedLength = int64_t(m_lzmaHeader[0]) | int64_t(m_lzmaHeader[1]) << 8
        | int64_t(m_lzmaHeader[2]) << 16 | int64_t(m_lzmaHeader[3]) << 24;
    // Input after the stated compressed bytes, or after the end mark.
    if (m_finished || m_lzmaConsumed >= compressedLength)
        return kFailed;
    if (!m_state->lzmaReady) {
        lzma_filter filter { LZMA_FILTER_LZMA1, nullptr };
        if (lzma_properties_decode(&filter, nullptr, m_lzmaHeader + 4, 5) != LZMA_OK)
            return kFailed;
        // No match reaches further back than the body is long, so a larger
        // dictionary would only take memory.
        auto* options = static_cast<lzma_options_lzma*>(filter.options);
        const uint32_t limit = std::max<uint32_t>(LZMA_DICT_SIZE_MIN, uint32_t(std::max(m_outputLimit, 0)));
        options->dict_size = std::min(options->dict_size, limit);
        const lzma_filter filters[] = { filter, { LZMA_VLI_UNKNOWN, nullptr } };
        const lzma_ret status = lzma_raw_decoder(&m_state->lzma, filters);
        std::free(filter.options); // lzma_properties_decode allocated it with malloc
        if (status != LZMA_OK)
            return kFailed;
        m_state->lzmaReady = true;
    }
    lzma_stream& s = m_state->lzma;
    s.next_in = in;
    s.avail_in = size_t(count);
    s.next_out = out;
    s.avail_out = size_t(room);
    lzma_ret status = lzma_code(&s, LZMA_RUN);
    *produced = room - int32_t(s.avail_out);
    if (status == LZMA_OK && s.avail_in && !s.avail_out) {
        // The output is full with input in hand: only an end mark may
        // follow. A probe into spare room decides.
        uint8_t spare[32];
        s.next_out = spare;
        s.avail_out = sizeof spare;
        status = lzma_code(&s, LZMA_RUN);
        if (status != LZMA_STREAM_END)
            status = LZMA_DATA_ERROR;
    }
    const auto taken = int32_t(size_t(count) - s.avail_in);
    *consumed += taken;
    m_lzmaConsumed += taken;
    if (status == LZMA_STREAM_END) {
        m_finished = true;
        return s.avail_in ? kFailed : kOk;
    }
    return status == LZMA_OK && !s.avail_in ? kOk : kFailed;
}

bool MovieTextCheck::examine(const uint8_t* bytes, int32_t count)
{
    for (int32_t i = 0; i < count && m_active && m_examined < kLimit; ++i, ++m_examined) {
        const uint8_t b = bytes[i];
        if (m_pending) {
            if ((b & 0xC0) != 0x80)
                m_active = false;
            else
                --m_pending;
            continue;
        }
        // Lead bytes of 1 to 6-byte sequences.
        if (b < 0x80)
            continue;
        if ((b & 0xE0) == 0xC0)
            m_pending = 1;
        else if ((b & 0xF0) == 0xE0)
            m_pending = 2;
        else if ((b & 0xF8) == 0xF0)
            m_pending = 3;
        else if ((b & 0xFC) == 0xF8)
            m_pending = 4;
        else if ((b & 0xFE) == 0xFC)
            m_pending = 5;
        else
            m_active = false;
    }
    return m_active && m_examined > kLimit - 1;
}
