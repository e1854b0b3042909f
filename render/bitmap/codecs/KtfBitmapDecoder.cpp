// render/bitmap/codecs/KtfBitmapDecoder.cpp
#include "render/bitmap/codecs/KtfBitmapDecoder.h"

#include "render/bitmap/codecs/BitmapDecode.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>
#include <cstring>

namespace {

// Constructing the decoder already runs a full first read, and that work is discarded with it, so
// the later decode reads the file again. The null core is enough because decode is not called
// here.
bool ktfReadHeader(const uint8_t* data, uint32_t length, SBitmapCore* core)
{
    KtfBitmapDecoder decoder(data, length, nullptr, nullptr);
    if (!decoder.readHeader())
        return false;
    core->setupWithoutPixels(SBitmapCore::kFormat32, int32_t(decoder.width()), int32_t(decoder.height()));
    core->setTransparent(decoder.transparent());
    return true;
}

// decode calls readHeader again itself; this is harmless, as it only recomputes the same fields
// from the reader.
bool ktfDecodeInto(const uint8_t* data, uint32_t length, SBitmapCore* core, CorePlayer* player)
{
    KtfBitmapDecoder decoder(data, length, core, player);
    return decoder.readHeader() && decoder.decode();
}

const ExternalImageDecoder kKtfDecoder = { &ktfReadHeader, &ktfDecodeInto };

// Each cube face's place in its level's cross, in face units.
constexpr uint32_t kKtfFaceCell[6][2] = { { 0, 1 }, { 2, 1 }, { 1, 2 }, { 1, 0 }, { 3, 1 }, { 1, 1 } };

} // namespace

KtfBitmapDecoder::KtfBitmapDecoder(
    const uint8_t* bytes, uint32_t count, SBitmapCore* core, CorePlayer* player)
    : m_core(core)
    , m_reader(player, bytes, count, true, 0)
{
    // The outcome is kept because a constructor cannot return it; readHeader and, through it,
    // decode refuse to go on when it is false.
    m_firstRead = m_reader.read(KtfReader::kTargetPixels);
}

KtfBitmapDecoder::~KtfBitmapDecoder()
{
    unlock();
}

bool KtfBitmapDecoder::readHeader(bool* complete)
{
    if (!m_firstRead)
        return false;
    const uint32_t code = m_reader.code();
    const uint32_t w = 1u << m_reader.log2Width(), h = 1u << m_reader.log2Height();
    // Block codes get three columns side by side. A flat 64 x 64 texture makes a sheet of 64 x 96
    // with one column and 192 x 96 with three; a cube of that size with one column needs 256 x
    // 288, for its cross of four by three faces and the half-size row below.
    const uint32_t columns = code >= 2 && code <= 5 ? 3 : 1;
    const bool cube = m_reader.isCube();
    m_width = columns * w * (cube ? 4 : 1);
    m_height = cube ? 3 * (h / 2) + 3 * h : h + h / 2;
    m_transparent = code == 1 || code == 4 || code == 5;
    if (complete)
        *complete = true;
    return true;
}

KtfBitmapDecoder::Origin KtfBitmapDecoder::levelOrigin(
    bool cube, uint32_t width0, uint32_t height0, uint32_t level, uint32_t face)
{
    // Level 0 at the top; the rest on one row below it, left to right.
    Origin origin { 0, 0 };
    // For a flat 64 x 64 texture, level 3 starts at y 64 and at x 32 + 16 = 48, after levels 1 and
    // 2. For a cube of that size, level 2 starts at x 128 and y 192, and face 0 then adds one face
    // height of 16, giving y 208.
    if (level > 0) {
        origin.y = cube ? 3 * height0 : height0;
        for (uint32_t l = 1; l < level; ++l)
            origin.x += std::max(1u, width0 >> l) * (cube ? 4 : 1);
    }
    if (cube) {
        const uint32_t s = std::max(1u, width0 >> level);
        origin.x += kKtfFaceCell[face][0] * s;
        origin.y += kKtfFaceCell[face][1] * s;
    }
    return origin;
}

// Depends on m_width and m_height from readHeader for its bounds. A false return can leave earlier
// levels already written.
bool KtfBitmapDecoder::copyLevels(
    const KtfReader& reader, uint32_t columnX, uint8_t* pixels, int32_t rowBytes)
{
    const uint32_t w0 = 1u << reader.log2Width(), h0 = 1u << reader.log2Height();
    for (uint32_t face = 0; face < reader.faceCount(); ++face)
        for (uint32_t level = 0; level < reader.mipCount(); ++level) {
            // An empty level is no failure: its place keeps the background that clear wrote.
            if (reader.levelEmpty(level))
                continue;
            const uint32_t w = std::max(1u, w0 >> level), h = std::max(1u, h0 >> level);
            const Origin at = levelOrigin(reader.isCube(), w0, h0, level, face);
            // The sums are made in 64 bits so that they cannot wrap round and pass the bounds
            // test.
            const uint64_t x = uint64_t(columnX) + at.x;
            if (x + w > m_width || uint64_t(at.y) + h > m_height)
                return false;
            const uint8_t* source = reader.levelData(level, face);
            if (!source || source + size_t(w) * h * 4 > reader.image() + reader.imageSize())
                return false;
            // Source rows are packed at w * 4 bytes, while the bitmap has its own stride, so the
            // rows are copied one at a time.
            for (uint32_t row = 0; row < h; ++row)
                std::memcpy(pixels + size_t(at.y + row) * rowBytes + x * 4, source + size_t(row) * w * 4,
                    size_t(w) * 4);
        }
    return true;
}

void KtfBitmapDecoder::unlock()
{
    // The flag makes repeated calls harmless: decode unlocks on its exits and the destructor calls
    // this again.
    if (m_locked) {
        m_core->unlockBits();
        m_locked = false;
    }
}

bool KtfBitmapDecoder::decode()
{
    if (!m_core || !readHeader())
        return false;
    // 1. The sheet's format, size and transparency; its pixels locked.
    if (!m_core->setup(SBitmapCore::kFormat32, int32_t(m_width), int32_t(m_height), nullptr, false, false))
        return false;
    m_core->setTransparent(m_transparent);
    m_core->lockBits(true);
    m_locked = true;
    uint8_t* pixels = m_core->getPixelBuffer();
    if (!pixels) {
        unlock();
        return false;
    }
    const int32_t rowBytes = m_core->rowBytes();
    const uint32_t code = m_reader.code();
    // The sheet has areas no level covers, such as the corners of a cube's cross, so it is filled
    // first: transparent black, or opaque white when the sheet has no transparency.
    auto clear = [&] {
        for (uint32_t row = 0; row < m_height; ++row)
            std::memset(pixels + size_t(row) * rowBytes, m_transparent ? 0 : 0xFF, size_t(m_width) * 4);
    };
    bool ok = true;
    if (code <= 1) {
        // 2. Pixel codes: the first read's levels.
        clear();
        ok = copyLevels(m_reader, 0, pixels, rowBytes);
    } else if (code <= 5) {
        // 3. Block codes: one column for each of DXT, PVRTC and ETC1, each a
        // full read of its own.
        clear();
        // Must agree with the column width in readHeader, where three of these make up m_width. A
        // flat texture 64 wide has its columns at x 0, 64 and 128.
        const uint32_t column = (1u << m_reader.log2Width()) * (m_reader.isCube() ? 4 : 1);
        // The three reads reuse m_reader, so each is copied out before the next begins. The
        // targets must stay consecutive from kTargetDxtPixels in the order of the columns, and the
        // first failure ends the loop.
        for (int32_t i = 0; i < 3 && ok; ++i) {
            ok = m_reader.read(KtfReader::kTargetDxtPixels + i)
                && copyLevels(m_reader, uint32_t(i) * column, pixels, rowBytes);
        }
    }
    // 4. Other codes draw nothing. 6. Unlocked on every exit.
    unlock();
    return ok;
}

void installKtfBitmapDecoder()
{
    registerExternalImageDecoder(BitmapDecoderKind::TextureContainer, &kKtfDecoder);
}
