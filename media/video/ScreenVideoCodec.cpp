// media/video/ScreenVideoCodec.cpp
#include "media/video/ScreenVideoCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// The palette a version-2 stream starts with, until a palette record
// replaces it (0xRRGGBB).
constexpr uint32_t kDefaultPalette[ScreenVideoCodec::kPaletteColours] = {
    0x000000,
    0x333333,
    0x666666,
    0x999999,
    0xCCCCCC,
    0xFFFFFF,
    0x330000,
    0x660000,
    0x990000,
    0xCC0000,
    0xFF0000,
    0x003300,
    0x006600,
    0x009900,
    0x00CC00,
    0x00FF00,
    0x000033,
    0x000066,
    0x000099,
    0x0000CC,
    0x0000FF,
    0x333300,
    0x666600,
    0x999900,
    0xCCCC00,
    0xFFFF00,
    0x003333,
    0x006666,
    0x009999,
    0x00CCCC,
    0x00FFFF,
    0x330033,
    0x660066,
    0x990099,
    0xCC00CC,
    0xFF00FF,
    0xFFFF33,
    0xFFFF66,
    0xFFFF99,
    0xFFFFCC,
    0xFF33FF,
    0xFF66FF,
    0xFF99FF,
    0xFFCCFF,
    0x33FFFF,
    0x66FFFF,
    0x99FFFF,
    0xCCFFFF,
    0xCCCC33,
    0xCCCC66,
    0xCCCC99,
    0xCCCCFF,
    0xCC33CC,
    0xCC66CC,
    0xCC99CC,
    0xCCFFCC,
    0x33CCCC,
    0x66CCCC,
    0x99CCCC,
    0xFFCCCC,
    0x999933,
    0x999966,
    0x9999CC,
    0x9999FF,
    0x993399,
    0x996699,
    0x99CC99,
    0x99FF99,
    0x339999,
    0x669999,
    0xCC9999,
    0xFF9999,
    0x666633,
    0x666699,
    0x6666CC,
    0x6666FF,
    0x663366,
    0x669966,
    0x66CC66,
    0x66FF66,
    0x336666,
    0x996666,
    0xCC6666,
    0xFF6666,
    0x333366,
    0x333399,
    0x3333CC,
    0x3333FF,
    0x336633,
    0x339933,
    0x33CC33,
    0x33FF33,
    0x663333,
    0x993333,
    0xCC3333,
    0xFF3333,
    0x003366,
    0x336600,
    0x660033,
    0x006633,
    0x330066,
    0x663300,
    0x336699,
    0x669933,
    0x993366,
    0x339966,
    0x663399,
    0x996633,
    0x6699CC,
    0x99CC66,
    0xCC6699,
    0x66CC99,
    0x9966CC,
    0xCC9966,
    0x99CCFF,
    0xCCFF99,
    0xFF99CC,
    0x99FFCC,
    0xCC99FF,
    0xFFCC99,
    0x111111,
    0x222222,
    0x444444,
    0x555555,
    0xAAAAAA,
    0xBBBBBB,
    0xDDDDDD,
    0xEEEEEE,
};

// Room for a block's inflated bytes: a little more than 3 bytes a pixel,
// so a colour-coded block (up to 2 bytes a pixel) and a full one both fit.
int32_t inflatedRoom(int32_t blockWidth, int32_t blockHeight)
{
    // A 64 x 64 block has 4096 pixels: 4096 * 312 / 100 is 12779, plus 64 is 12843, and rounding
    // down to a multiple of 16 gives 12832, above the 12288 bytes its pixels fill.
    return (blockWidth * blockHeight * 312 / 100 + 64) & ~15;
}

// Bits 3 and 4 of the flags: 0 means three bytes a pixel, 2 means colour codes; expandColourCodes
// turns 1 and 3 down.
int32_t colourDepth(const ScreenVideoBlock& block)
{
    return (block.flags >> 3) & 3;
}

// Grows but never shrinks, so bytes decoded earlier stay in place for a block that gets only part
// of its pixels anew.
void ensureSize(std::vector<uint8_t>& buffer, int32_t bytes)
{
    if (buffer.size() < size_t(bytes))
        buffer.resize(size_t(bytes), 0);
}

} // namespace

// For 100 / 64 the remainder is 36 and the result 2; for 128 / 64 they are 0 and 2. A null
// remainder is skipped.
int32_t ceilDiv(int32_t a, int32_t b, int32_t* remainder)
{
    if (remainder)
        *remainder = a % b;
    return a / b + (a % b ? 1 : 0);
}

// Each pair of bytes holds a block size in its top four bits, in steps of 16, and an image size in
// the other twelve. The pair 0x31 0x40 gives blocks (3 + 1) * 16 = 64 wide and an image 0x140 =
// 320 wide. An image size of 0 passes here; configure refuses it.
bool readScreenVideoHeader(const uint8_t* bytes, int32_t length, ScreenVideoHeader* out)
{
    if (length < 5)
        return false;
    out->blockWidth = ((bytes[1] >> 4) + 1) * 16;
    out->imageWidth = (bytes[1] & 0x0F) << 8 | bytes[2];
    out->blockHeight = ((bytes[3] >> 4) + 1) * 16;
    out->imageHeight = (bytes[3] & 0x0F) << 8 | bytes[4];
    return true;
}

ScreenVideoCodec::~ScreenVideoCodec() = default;

// With this base version, a block that needs decompress fails its frame. Primed and difference
// blocks call zlib directly and do not come through here.
bool ScreenVideoCodec::decompress(uint8_t*, int32_t*, const uint8_t*, int32_t)
{
    return false;
}

uint32_t ScreenVideoCodec::defaultPaletteEntry(int32_t index)
{
    return index >= 0 && index < kPaletteColours ? kDefaultPalette[index] : 0;
}

// Before the first version-2 frame the codec has no palette of its own, so the defaults answer.
uint32_t ScreenVideoCodec::paletteEntry(int32_t index) const
{
    if (!m_palette)
        return defaultPaletteEntry(index);
    return index >= 0 && index < kPaletteColours ? m_palette[index] : 0;
}

// The counts go to zero with the blocks, so blockAt answers null for every position and paintInto
// draws nothing.
void ScreenVideoCodec::freeGrid()
{
    m_grid.clear();
    m_blocksPerRow = 0;
    m_blockRows = 0;
}

// Frames leave out blocks that did not change, so the grid must outlive a frame: calling this
// again with the same sizes loses nothing, while one changed size drops every block's pixels. The
// palette and the colour table are not touched.
bool ScreenVideoCodec::configure(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight)
{
    if (!m_grid.empty() && width == m_imageWidth && height == m_imageHeight && blockWidth == m_blockWidth
        && blockHeight == m_blockHeight)
        return true;
    m_scratch.clear();
    freeGrid();
    if (width <= 0 || height <= 0 || blockWidth <= 0 || blockHeight <= 0)
        return false;
    m_blockWidth = blockWidth;
    m_blockHeight = blockHeight;
    // Scratch holds a block's inflated colour codes or an inflated palette of 128 * 3 = 384 bytes;
    // the floor of 1024 keeps room for the palette however small the blocks are.
    m_scratch.resize(size_t(std::max(1024, inflatedRoom(blockWidth, blockHeight))));
    m_imageWidth = width;
    m_imageHeight = height;

    int32_t widthRemainder = 0, heightRemainder = 0;
    // An image 100 wide in blocks of 64 gets two columns, the first 64 wide and the last 36.
    const int32_t perRow = ceilDiv(width, blockWidth, &widthRemainder);
    const int32_t rows = ceilDiv(height, blockHeight, &heightRemainder);
    m_grid.resize(size_t(perRow) * size_t(rows));
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < perRow; ++j) {
            auto block = std::make_unique<ScreenVideoBlock>();
            // The top band and the right column take what is left over.
            block->rows = i == rows - 1 && heightRemainder ? heightRemainder : blockHeight;
            block->columns = j == perRow - 1 && widthRemainder ? widthRemainder : blockWidth;
            m_grid[size_t(i) * size_t(perRow) + size_t(j)] = std::move(block);
        }
    }
    m_blocksPerRow = perRow;
    m_blockRows = rows;
    return true;
}

// The grid owns the block: the pointer holds only until configure builds another grid.
ScreenVideoBlock* ScreenVideoCodec::blockAt(int32_t row, int32_t column) const
{
    if (row < 0 || row >= m_blockRows || column < 0 || column >= m_blocksPerRow)
        return nullptr;
    return m_grid[size_t(row) * size_t(m_blocksPerRow) + size_t(column)].get();
}

// At least three bytes for each pixel of a full block, so also enough for the smaller edge blocks.
// paintInto relies on this when it reads whole rows without looking at pixelBytes.
int32_t ScreenVideoCodec::blockCapacity() const
{
    return std::max(256, inflatedRoom(m_blockWidth, m_blockHeight));
}

// Safe to call for every frame, as each part is made only when absent. Scratch is empty here only
// if configure has not succeeded.
void ScreenVideoCodec::ensureVersion2State()
{
    if (m_scratch.empty())
        m_scratch.resize(size_t(std::max(1024, inflatedRoom(m_blockWidth, m_blockHeight))));
    if (!m_colourTable) {
        m_colourTable = std::make_unique<uint32_t[]>(32768);
        // Each five-bit colour moves to the top of its byte and the low three bits stay 0: 0x7C00,
        // red 31, becomes 0xF80000.
        for (uint32_t c = 0; c < 32768; ++c)
            m_colourTable[c] = ((c >> 10) & 31) << 19 | ((c >> 5) & 31) << 11 | (c & 31) << 3;
    }
    // Made once, so a palette record in one frame stays in force for later frames, until another
    // record replaces it.
    if (!m_palette) {
        m_palette = std::make_unique<uint32_t[]>(kPaletteColours);
        std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), m_palette.get());
    }
}

void ScreenVideoCodec::clearPassMarks()
{
    for (auto& block : m_grid)
        block->decodedThisPass = false;
}

// The result counts the bytes taken after the leading ones: 5 in version 1, 6 in version 2, whose
// sixth is the flags byte. Every version other than kVersion2 is read as version 1.
int32_t ScreenVideoCodec::decodeFrame(const uint8_t* bytes, int32_t length, int32_t version)
{
    if (version != kVersion2) {
        if (length < 5)
            return -1;
        return blockPass(bytes + 5, length - 5, 1);
    }
    // The flags byte and at least one byte after it.
    if (length < 7)
        return -1;
    ensureVersion2State();
    clearPassMarks();
    const uint8_t flags = bytes[5];
    const uint8_t* data = bytes + 6;
    const int32_t available = length - 6;
    int32_t consumed = 0;
    // Flag 1 announces a palette record: a two-byte size, high byte first, then the deflated
    // colours as red, green, blue.
    if (flags & 1) {
        if (available < 2)
            return -1;
        const int32_t size = data[0] << 8 | data[1];
        consumed = 2;
        if (size != 0 && size <= available - 2) {
            int32_t produced = int32_t(m_scratch.size());
            // Only a whole palette replaces the one in force.
            if (decompress(m_scratch.data(), &produced, data + 2, size) && produced == kPaletteColours * 3) {
                for (int32_t i = 0; i < kPaletteColours; ++i)
                    m_palette[i] = uint32_t(m_scratch[size_t(3 * i)]) << 16
                        | uint32_t(m_scratch[size_t(3 * i + 1)]) << 8 | m_scratch[size_t(3 * i + 2)];
            }
            // A record that fails to inflate, or has the wrong length, is stepped over and the
            // frame goes on with the palette in force.
            consumed += size;
        }
    }
    const int32_t first = blockPass(data + consumed, available - consumed, 2);
    // Each block takes at least its two size bytes, so a pass returns 0 only for an empty grid,
    // which counts as a failure too.
    if (first <= 0)
        return -1;
    int32_t total = consumed + first;
    // Flag 2 announces a second run over the whole grid. It works on what the first left behind: a
    // block sent plainly in the first pass can be the base of a primed or difference block in the
    // second.
    if ((flags & 2) && total < available) {
        clearPassMarks();
        const int32_t second = blockPass(data + total, available - total, 2);
        if (second < 0)
            return -1;
        total += second;
    }
    return total;
}

// Walks the grid in storage order, bottom band first and left to right, which is the order of the
// blocks in the data. Each block is a two-byte size, high byte first, and that many bytes. Returns
// the bytes taken, or -1 at the first block that is cut short or fails; the blocks before it are
// already changed.
int32_t ScreenVideoCodec::blockPass(const uint8_t* data, int32_t length, int32_t version)
{
    const int32_t capacity = blockCapacity();
    int32_t at = 0;
    for (auto& cell : m_grid) {
        ScreenVideoBlock& block = *cell;
        if (length - at < 2)
            return -1;
        const int32_t size = data[at] << 8 | data[at + 1];
        at += 2;
        if (size > length - at)
            return -1;
        // A size of 0 means the block is unchanged.
        if (size == 0)
            continue;
        const uint8_t* body = data + at;
        // Moving on before decoding places the next block by the stated size, not by how much the
        // inflater took.
        at += size;
        if (version == 2) {
            const uint8_t flags = body[0];
            int32_t header = 1;
            uint8_t start = 0, height = 0;
            // Flag 4 adds the first row and the row count of a difference, counted in stored rows,
            // so from the block's bottom. The size already includes the flags byte.
            if (flags & 4) {
                if (size - 1 < 2)
                    return -1;
                start = body[1];
                height = body[2];
                header = 3;
            }
            if (block.decodedThisPass)
                continue;
            ensureSize(block.pixels, capacity);
            // The decoders below read these fields from the block, so they are set first.
            block.flags = flags;
            block.differenceStart = start;
            block.differenceHeight = height;
            if (!decodeBlockVersion2(block, body + header, size - header))
                return -1;
            continue;
        }
        ensureSize(block.pixels, capacity);
        int32_t produced = capacity;
        if (!decompress(block.pixels.data(), &produced, body, size))
            return -1;
        // An empty result leaves the old count, so a block painted before stays painted.
        if (produced > 0)
            block.pixelBytes = produced;
    }
    return at;
}

// A block with none of the low three flags stands alone: its data inflates to the pixels, or to
// codes that are expanded into them. Such a block becomes the base for later primed and difference
// blocks; those with a flag set go to decodePrimedOrDifference.
bool ScreenVideoCodec::decodeBlockVersion2(ScreenVideoBlock& block, const uint8_t* data, int32_t length)
{
    const int32_t capacity = int32_t(block.pixels.size());
    int32_t produced = 0;
    if (block.flags & 7) {
        if (!decodePrimedOrDifference(block, data, length))
            return false;
        return true;
    }
    if (colourDepth(block) != 0) {
        int32_t codes = int32_t(m_scratch.size());
        if (!decompress(m_scratch.data(), &codes, data, length))
            return false;
        if (codes > 0) {
            // Kept as codes as well as pixels, because a later primed colour-coded block needs the
            // codes for its dictionary.
            block.colourCodes.assign(m_scratch.begin(), m_scratch.begin() + codes);
            block.colourCodeBytes = codes;
            // Depths 1 and 3 take no codes: the pixels stay as they were.
            produced = std::max(
                0, expandColourCodes(block, m_scratch.data(), codes, block.pixels.data(), capacity));
        }
    } else {
        produced = capacity;
        if (!decompress(block.pixels.data(), &produced, data, length))
            return false;
    }
    // The base is a copy, so difference rows can be written into pixels without altering it.
    if (produced > 0) {
        block.previous.assign(block.pixels.begin(), block.pixels.begin() + produced);
        block.previousBytes = produced;
        block.pixelBytes = produced;
        block.decodedThisPass = true;
    }
    return true;
}

// Builds the block from the last plainly decoded pixels: priming uses them as a dictionary, a
// difference copies the rows outside its region. Neither result is stored in previous, so a run of
// such blocks all start from the same base instead of from one another.
bool ScreenVideoCodec::decodePrimedOrDifference(ScreenVideoBlock& block, const uint8_t* data, int32_t length)
{
    // Without a base there is nothing to prime with or copy from.
    if (block.previousBytes == 0)
        return false;
    const int32_t capacity = int32_t(block.pixels.size());
    const int32_t depth = colourDepth(block);
    z_stream stream {};
    const bool hasData = length > 0;
    // Negative window bits select raw deflate, with no zlib header; zlib accepts a dictionary for
    // a raw stream before any input, as priming needs.
    if (hasData && inflateInit2(&stream, (block.flags & 1) ? -15 : 15) != Z_OK)
        return false;
    // Ends the inflater on every return below, and only when it was started.
    struct End {
        z_stream* stream;
        bool active;
        ~End()
        {
            if (active)
                inflateEnd(stream);
        }
    } end { &stream, hasData };

    if (block.flags & 1) {
        const uint8_t* prime = block.previous.data();
        int32_t primeBytes = block.previousBytes;
        // The dictionary must be of the same kind as the output: a colour-coded stream inflates to
        // codes, so earlier codes serve it, and pixels stand in when there are none.
        if (depth != 0 && block.colourCodeBytes > 0) {
            prime = block.colourCodes.data();
            primeBytes = block.colourCodeBytes;
        }
        if (primeBytes == 0)
            return false;
        // The raw inflater's window holds the priming bytes, as though
        // they had been inflated just before the block's data.
        if (hasData && inflateSetDictionary(&stream, prime, uInt(primeBytes)) != Z_OK)
            return false;
    }

    int32_t regionStart = 0;
    int32_t copied = 0;
    if (block.flags & 4) {
        if (block.previousBytes > capacity)
            return false;
        const int32_t rowBytes = block.columns * 3;
        // For 64 columns a row is 192 bytes. Start 10 and height 4 give a region from byte 1920 to
        // 2688; of 12288 base bytes, 11520 are copied and the stream supplies the other 768.
        regionStart = block.differenceStart * rowBytes;
        const int32_t regionBytes = block.differenceHeight * rowBytes;
        // Height 0 copies the whole base and leaves the row count open: inflated rows go in from
        // the start row on.
        if (block.differenceHeight == 0) {
            if (regionStart > capacity)
                return false;
            std::memcpy(block.pixels.data(), block.previous.data(), size_t(block.previousBytes));
            copied = block.previousBytes;
        } else {
            // The region must lie inside the base, the buffer and the block's own rows, or the
            // copies below would run past an end.
            const int32_t regionEnd = regionStart + regionBytes;
            if (regionEnd > block.previousBytes || regionEnd > capacity || regionEnd > block.rows * rowBytes)
                return false;
            std::memcpy(block.pixels.data(), block.previous.data(), size_t(regionStart));
            std::memcpy(block.pixels.data() + regionEnd, block.previous.data() + regionEnd,
                size_t(block.previousBytes - regionEnd));
            copied = regionStart + block.previousBytes - regionEnd;
        }
        // A difference without data is just the copied rows.
        if (!hasData) {
            block.pixelBytes = copied;
            block.decodedThisPass = copied > 0;
            return true;
        }
    } else if (!hasData) {
        return true;
    }

    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(length);
    int32_t produced = copied;
    // Codes cannot be inflated in place, since they expand to more bytes than they take, so they
    // pass through scratch.
    if (depth != 0) {
        stream.next_out = m_scratch.data();
        stream.avail_out = uInt(m_scratch.size());
        const int result = inflate(&stream, Z_FINISH);
        // A stream the encoder flushed without ending it is whole once
        // every input byte is taken.
        if (result != Z_STREAM_END
            && !(result == Z_BUF_ERROR && stream.avail_in == 0 && stream.avail_out > 0))
            return false;
        const int32_t codes = int32_t(m_scratch.size() - stream.avail_out);
        const int32_t written = expandColourCodes(
            block, m_scratch.data(), codes, block.pixels.data() + regionStart, capacity - regionStart);
        produced += std::max(0, written);
    } else {
        uint8_t* out = block.pixels.data() + regionStart;
        const uInt room = uInt(capacity - regionStart);
        stream.next_out = out;
        stream.avail_out = room;
        // Z_OK is accepted here, so a stream flushed without an end, or one that fills the room,
        // still counts.
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            // Half-inflated rows would show as garbage.
            std::memset(out, 0, room);
            return false;
        }
        produced += int32_t(room - stream.avail_out);
    }
    // With a height of 0 the base is counted whole and the inflated rows again on top, so the sum
    // can exceed the buffer.
    produced = std::min(produced, capacity);
    if (produced > 0) {
        block.pixelBytes = produced;
        block.decodedThisPass = true;
    }
    return true;
}

// Turns codes into blue, green, red triples. A byte below 0x80 is a palette index; a byte from
// 0x80 up joins the next one as a 15-bit colour. So 0x05 is palette entry 5, and 0xFC 0x00 is
// table entry 0x7C00.
int32_t ScreenVideoCodec::expandColourCodes(const ScreenVideoBlock& block, const uint8_t* codes,
    int32_t count, uint8_t* buffer, int32_t capacity) const
{
    // The test assumes two-byte codes, 3 pixel bytes for every 2. One-byte codes give 3 for each,
    // so the loop also checks the room before each pixel.
    if (colourDepth(block) != 2 || int64_t(count) * 3 / 2 > capacity)
        return -1;
    int32_t used = 0;
    int32_t written = 0;
    while (used < count && written + 3 <= capacity) {
        const uint8_t code = codes[used++];
        uint32_t rgb;
        if (code & 0x80) {
            // A two-byte code cut off at the end is dropped.
            if (used >= count)
                break;
            rgb = m_colourTable[size_t(code & 0x7F) << 8 | codes[used++]];
        } else {
            rgb = m_palette[code];
        }
        buffer[written] = uint8_t(rgb);
        buffer[written + 1] = uint8_t(rgb >> 8);
        buffer[written + 2] = uint8_t(rgb >> 16);
        written += 3;
    }
    return written;
}

// Image and target may differ in size: the top left part common to both is painted, and target
// pixels beyond it are left as they were.
void ScreenVideoCodec::paintInto(const PixelTarget& target) const
{
    if (target.format != PixelTarget::kFormat32 || !target.pixels)
        return;
    const int32_t width = std::min<int32_t>(int32_t(target.width), m_imageWidth);
    const int32_t height = std::min<int32_t>(int32_t(target.rows), m_imageHeight);
    auto rowAt = [&](int32_t y) {
        // In a bottom-up target of 240 rows, picture row 0 is memory row 239.
        const int32_t memoryRow = target.bottomUp ? int32_t(target.rows) - 1 - y : y;
        return reinterpret_cast<uint32_t*>(target.pixels + intptr_t(memoryRow) * target.rowBytes);
    };
    // Grid row 0 is the bottom band; the picture's top is the last row.
    int32_t bandTop = 0;
    // An image 100 high in blocks of 64 has 36 rows in grid row 1, painted at rows 0 to 35, and 64
    // in grid row 0, painted at 36 to 99, its first stored row at 99.
    for (int32_t i = m_blockRows - 1; i >= 0; --i) {
        const int32_t bandRows = blockAt(i, 0)->rows;
        for (int32_t j = 0; j < m_blocksPerRow; ++j) {
            const ScreenVideoBlock& block = *blockAt(i, j);
            const int32_t left = j * m_blockWidth;
            // Zero or negative for a block wholly right of the target, which the row loop then
            // skips.
            const int32_t columns = std::min(block.columns, width - left);
            const bool painted = block.pixelBytes > 0;
            for (int32_t r = 0; r < block.rows && columns > 0; ++r) {
                // Stored rows run from the band's bottom up.
                const int32_t y = bandTop + block.rows - 1 - r;
                if (y >= height)
                    continue;
                uint32_t* out = rowAt(y) + left;
                if (!painted) {
                    std::fill(out, out + columns, 0xFF000000u);
                    continue;
                }
                // Rows are packed with no padding, at the block's own width, so an edge block has
                // shorter rows than its neighbours.
                const uint8_t* in = block.pixels.data() + size_t(r) * size_t(block.columns) * 3;
                for (int32_t c = 0; c < columns; ++c, in += 3)
                    out[c] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
            }
        }
        bandTop += bandRows;
    }
}
