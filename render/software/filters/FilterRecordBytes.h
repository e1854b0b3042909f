// render/software/filters/FilterRecordBytes.h
//
// The movie records of a filter list, read field by field from a bounded
// run of tag bytes: byte fields little-endian, then a byte of bit fields
// most significant bit first.
#pragma once

#include <cstdint>

// The bytes from start to end (the tag's end). A read that end does not
// cover yields 0, as does every later one, and marks the run failed.
class FilterRecordBytes {
public:
    FilterRecordBytes(const uint8_t* data, int32_t start, int32_t end)
        : m_data(data)
        , m_position(start)
        , m_end(end)
    {
    }
    int32_t position() const { return m_position; }
    bool failed() const { return m_failed; }

    uint32_t u8() { return uint32_t(take(1)); }
    uint32_t u16() { return uint32_t(take(2)); }
    uint32_t u32() { return uint32_t(take(4)); }
    float f32();
    // Red, green, blue, alpha bytes as 0xAARRGGBB.
    uint32_t rgba();
    // Unsigned 16.16, at most 255.
    double blurAmount();
    // Signed 16.16.
    double fixed();

private:
    uint64_t take(int32_t n);

    const uint8_t* m_data;
    int32_t m_position;
    int32_t m_end;
    bool m_failed = false;
};
