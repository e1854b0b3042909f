// render/software/filters/FilterRecordBytes.cpp
#include "render/software/filters/FilterRecordBytes.h"

#include <cstring>

// Every field reader draws on this; the first byte lands lowest, so 34 12 reads as 0x1234.
uint64_t FilterRecordBytes::take(int32_t n)
{
    if (m_failed || int64_t(m_end) - m_position < n) {
        // The position stays at the start of the field that did not fit.
        m_failed = true;
        return 0;
    }
    uint64_t value = 0;
    for (int32_t i = 0; i < n; ++i)
        value |= uint64_t(m_data[m_position + i]) << (8 * i);
    m_position += n;
    return value;
}

float FilterRecordBytes::f32()
{
    const uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t FilterRecordBytes::rgba()
{
    // Declarators are evaluated left to right, which keeps the reads in record order.
    const uint32_t r = u8(), g = u8(), b = u8(), a = u8();
    return a << 24 | r << 16 | g << 8 | b;
}

double FilterRecordBytes::blurAmount()
{
    const double value = u32() / 65536.0;
    return value > 255 ? 255 : value;
}

double FilterRecordBytes::fixed()
{
    // Casting before the division keeps the sign: 0xFFFF8000 gives -0.5.
    return int32_t(u32()) / 65536.0;
}
