// render/bitmap/codecs/TagInflater.h
//
// TagInflater: one zlib stream (window bits 15) over the rest of a bitmap
// record, read in pieces of known size. A stream that ends before a piece
// is full zero-fills what is missing (the rows a short record leaves are
// transparent black); a damaged stream is an error.
#pragma once

#include <zlib.h>

#include <cstdint>

class TagInflater {
public:
    enum class Result { Full, EndedEarly, Error };

    TagInflater(const uint8_t* data, uint32_t length);
    ~TagInflater();
    TagInflater(const TagInflater&) = delete;
    TagInflater& operator=(const TagInflater&) = delete;

    bool ok() const { return m_ok; }
    // Fills length bytes of dest; once the stream has ended every later
    // piece is zero-filled too.
    Result read(uint8_t* dest, uint64_t length);

private:
    z_stream m_stream {};
    bool m_ok = false;
    bool m_ended = false;
};
