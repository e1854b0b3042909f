// media/jpegxr/JxrMacroblockDecoder.cpp
#include "media/jpegxr/JxrMacroblockDecoder.h"

#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrCodecContext.h"
#include "media/jpegxr/JxrMemory.h"

namespace jpegxr {

namespace {

constexpr uint64_t kMostTiles = 1931190;

// The entropy-coded macroblock layers are not decoded yet: every tile is
// refused as unsupported, so no caller ever receives made-up samples.
int32_t decodeTile(JxrCodecContext* c, JxrByteStream&, int, int, int)
{
    return c->fail(-5);
}

} // namespace

int32_t jxrDecodeTiles(JxrCodecContext* c, JxrByteStream& in)
{
    bool frequency = c->modeFlags & JxrCodecContext::kFrequencyModeFlag;
    bool indexed = c->modeFlags & JxrCodecContext::kIndexTableFlag;
    uint64_t tiles = uint64_t(c->tileRows) * uint64_t(c->tileColumns);
    if (tiles > kMostTiles)
        return c->fail(-6);
    c->tileQuant = static_cast<JxrTileQuant*>(jxrAllocArray(tiles, sizeof(JxrTileQuant)));
    if (!c->tileQuant)
        return c->fail(-6);
    // Without an index table a restricted row would be read from wherever
    // the first tile lies.
    if (c->tileRowToDecode >= 0 && (!indexed || c->tileRowToDecode >= c->tileRows))
        return c->fail(-5);
    int bands = 1;
    if (frequency) {
        if (c->bandsPresent > 4)
            return c->fail(-1);
        bands = c->bandsPresent == 4 ? 4 : 4 - c->bandsPresent;
    }
    int32_t result = 0;
    for (int band = 0; band < bands && result == 0; ++band) {
        for (int row = 0; row < c->tileRows && result == 0; ++row) {
            if (c->tileRowToDecode >= 0 && row != c->tileRowToDecode)
                continue;
            for (int column = 0; column < c->tileColumns && result == 0; ++column) {
                if (frequency || indexed) {
                    uint64_t entry
                        = (uint64_t(row) * uint64_t(c->tileColumns) + uint64_t(column)) * uint64_t(bands)
                        + uint64_t(band);
                    if (!c->indexTable || entry >= uint64_t(c->indexEntryCount))
                        return c->fail(-1);
                    in.seekFromMark(int64_t(c->indexTable[entry] & INT64_MAX));
                }
                result = decodeTile(c, in, row, column, band);
            }
        }
    }
    jxrFree(c->tileQuant);
    c->tileQuant = nullptr;
    return result;
}

} // namespace jpegxr
