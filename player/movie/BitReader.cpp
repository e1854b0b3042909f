// player/movie/BitReader.cpp
#include "player/movie/BitReader.h"

#include "player/display/DisplayGeometry.h"

// Decodes bit-packed records from the block the base stream reader holds. Each record method
// starts with reset, draws its fields through getBits and getSBits, which come here when the
// buffered bits run short, and ends with syncToByte so that the position is right for byte reads
// again. The InTag variants add limits around the plain readers.
void BitReader::refill()
{
    const int32_t length = blockLength();
    // A position equal to the length passes: it loads 32 zero bits and moves on by 4, so the next
    // refill is the one that reports the error.
    if (m_position < 0 || m_position > length) {
        // Nothing of the block lies ahead: zeros, and the position stays.
        m_error = true;
        m_bitBuffer = 0;
        m_bitCount = 32;
        return;
    }
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const int64_t at = int64_t(m_position) + i;
        const uint32_t byte = at < length ? data()[at] : 0;
        word |= byte << (24 - 8 * i);
    }
    m_position += 4;
    m_bitBuffer = word;
    m_bitCount = 32;
}

uint32_t BitReader::getBitsRefilling(int32_t n)
{
    // The remaining bits are the high part of the result.
    const int32_t have = m_bitCount;
    // With no bits left the shift would be by 32, which is undefined, hence the test here and
    // again in the result.
    const uint32_t high = have > 0 ? m_bitBuffer >> (32 - have) : 0;
    refill();
    // With 3 bits left and n = 10, rest is 7: the 3 old bits move up by 7 and the 7 new ones fill
    // in below.
    const int32_t rest = n - have;
    const uint32_t low = take(rest);
    return have > 0 ? high << rest | low : low;
}

void BitReader::readRect(SRECT* out)
{
    reset();
    const int32_t n = int32_t(getBits(5));
    out->xmin = getSBits(n);
    out->xmax = getSBits(n);
    out->ymin = getSBits(n);
    out->ymax = getSBits(n);
    // With n = 11 the record takes 49 bits of the 64 loaded; of the 15 left, one whole byte goes
    // back, so the position ends 7 bytes past the start.
    syncToByte();
}

void BitReader::readMatrix(MATRIX* out)
{
    reset();
    out->a = out->d = MATRIX::kOne;
    out->b = out->c = 0;
    if (getBit()) {
        const int32_t n = int32_t(getBits(5));
        out->a = getSBits(n);
        out->d = getSBits(n);
    }
    if (getBit()) {
        const int32_t n = int32_t(getBits(5));
        out->b = getSBits(n);
        out->c = getSBits(n);
    }
    const int32_t n = int32_t(getBits(5));
    out->tx = getSBits(n);
    out->ty = getSBits(n);
    out->form = MATRIX::kFixed;
    syncToByte();
    // Tested only after syncToByte, since the read-ahead could put the position past the block for
    // a record that fits.
    if (m_position > blockLength())
        m_error = true;
}

void BitReader::readMatrixInTag(MATRIX* out)
{
    // On this return out keeps what the caller put there.
    if (m_error || m_position < 0 || m_position >= blockLength())
        return;
    readMatrix(out);
    if (m_position > m_end)
        m_error = true;
}

void BitReader::readColorTransform(ColorTransform* out, bool withAlpha)
{
    reset();
    // The high bit, read first, says offsets follow; the low bit multipliers.
    out->flags = int32_t(getBits(2));
    const int32_t n = int32_t(getBits(4));
    out->alphaMultiplier = 256;
    out->alphaOffset = 0;
    // A count of at most 15 bits fits the 16-bit fields.
    if (out->flags & ColorTransform::kHasMultipliers) {
        out->redMultiplier = int16_t(getSBits(n));
        out->greenMultiplier = int16_t(getSBits(n));
        out->blueMultiplier = int16_t(getSBits(n));
        if (withAlpha)
            out->alphaMultiplier = int16_t(getSBits(n));
    } else {
        out->redMultiplier = out->greenMultiplier = out->blueMultiplier = 256;
    }
    if (out->flags & ColorTransform::kHasOffsets) {
        out->redOffset = int16_t(getSBits(n));
        out->greenOffset = int16_t(getSBits(n));
        out->blueOffset = int16_t(getSBits(n));
        if (withAlpha)
            out->alphaOffset = int16_t(getSBits(n));
    } else {
        out->redOffset = out->greenOffset = out->blueOffset = 0;
    }
    syncToByte();
}

void BitReader::readColorTransformInTag(ColorTransform* out, bool withAlpha)
{
    if (m_error || m_position < 0 || m_position >= blockLength())
        return;
    readColorTransform(out, withAlpha);
    if (m_position > blockLength() || m_position > m_end)
        m_error = true;
}
