// tools/movie/Records.cpp
#include "tools/movie/Records.h"

#include <algorithm>
#include <initializer_list>

namespace qmvwriter {

namespace {

// Packs colours, rectangles, matrices and colour transforms into a BitWriter. The bit-packed
// records first find the widest signed field of a group, write that width as a count, then write
// every field of the group in that many bits. Each of them ends with a flush, so whatever follows
// starts on a fresh byte.
uint32_t widestSigned(std::initializer_list<int64_t> values)
{
    uint32_t n = 0;
    for (int64_t v : values)
        n = std::max(n, signedBits(v));
    return n;
}

// A 5-bit count, then each value in that many signed bits.
void writeCountedFields(BitWriter& out, std::initializer_list<int64_t> values)
{
    const uint32_t n = widestSigned(values);
    if (n > 31)
        throw EncodeError("a record field needs more than 31 bits");
    out.bits(n, 5);
    for (int64_t v : values)
        out.signedBits(v, n);
}

} // namespace

void writeRgb(BitWriter& out, Rgba color)
{
    out.u8(color.r);
    out.u8(color.g);
    out.u8(color.b);
}

void writeRgba(BitWriter& out, Rgba color)
{
    writeRgb(out, color);
    out.u8(color.a);
}

void writeRect(BitWriter& out, const Rect& rect)
{
    // With xmax and ymax 200 and the rest 0, each field takes 9 bits: 5 + 4 * 9 = 41 bits, flushed
    // to 6 bytes.
    writeCountedFields(out, { rect.xmin, rect.xmax, rect.ymin, rect.ymax });
    out.flush();
}

void writeMatrix(BitWriter& out, const Matrix& m)
{
    const bool scale = m.a != 0x10000 || m.d != 0x10000;
    out.bit(scale);
    if (scale)
        writeCountedFields(out, { m.a, m.d });
    const bool rotate = m.b != 0 || m.c != 0;
    out.bit(rotate);
    if (rotate)
        writeCountedFields(out, { m.b, m.c });
    // The identity matrix is two 0 flags and a 0 count, 7 bits in one byte.
    writeCountedFields(out, { m.tx, m.ty });
    out.flush();
}

void writeColorTransform(BitWriter& out, const ColorTransform& cx, bool withAlpha)
{
    // This also keeps the two flags below from being set by alpha terms that would then not be
    // written.
    if (!withAlpha && (cx.alphaMult != 256 || cx.alphaAdd != 0))
        throw EncodeError("this colour transform has no alpha terms");
    const bool mult = cx.redMult != 256 || cx.greenMult != 256 || cx.blueMult != 256 || cx.alphaMult != 256;
    const bool add = cx.redAdd != 0 || cx.greenAdd != 0 || cx.blueAdd != 0 || cx.alphaAdd != 0;
    const int64_t mults[] = { cx.redMult, cx.greenMult, cx.blueMult, cx.alphaMult };
    const int64_t adds[] = { cx.redAdd, cx.greenAdd, cx.blueAdd, cx.alphaAdd };
    const size_t written = withAlpha ? 4 : 3;
    uint32_t n = 0;
    for (size_t i = 0; i < written; ++i) {
        // Both groups share one width, but an omitted group does not widen it. Halving red alone
        // gives width 10, because the untouched multipliers of 256 need 10 signed bits.
        if (mult)
            n = std::max(n, signedBits(mults[i]));
        if (add)
            n = std::max(n, signedBits(adds[i]));
    }
    if (n > 15)
        throw EncodeError("a colour transform term needs more than 15 bits");
    // The high bit, read first, says addends follow; the low bit multipliers.
    out.bit(add);
    out.bit(mult);
    out.bits(n, 4);
    for (size_t i = 0; mult && i < written; ++i)
        out.signedBits(mults[i], n);
    for (size_t i = 0; add && i < written; ++i)
        out.signedBits(adds[i], n);
    out.flush();
}

} // namespace qmvwriter
