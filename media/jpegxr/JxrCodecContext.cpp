// media/jpegxr/JxrCodecContext.cpp: creation, parameters and getters.
#include "media/jpegxr/JxrCodecContext.h"

#include "media/jpegxr/JxrMemory.h"

#include <cstdio>
#include <new>

namespace jpegxr {

// Creates, configures and destroys the context that the codec's stages share. Creation fixes the
// image size and margins; the setters then check and store parameters, and the getters hand them
// back. Errors stick: after status is set, setters do nothing and getters return 0, false or null,
// so a caller can make a run of calls and check once. Order matters in places: bands and colour
// format come before the quantisers, and tile counts before tile sizes, because the later calls
// read what the earlier ones stored.
JxrCodecContext* JxrCodecContext::allocate()
{
    void* memory = jxrAlloc(sizeof(JxrCodecContext));
    return memory ? new (memory) JxrCodecContext() : nullptr;
}

// Returns null for a zero size, a missing window, sizes that do not fit or failed allocation.
// Without explicit margins the window is also an output: its margins are overwritten with the
// computed ones.
JxrCodecContext* JxrCodecContext::createForEncoding(uint32_t width, uint32_t height, JxrWindow* window)
{
    if (width == 0 || height == 0 || !window)
        return nullptr;
    uint64_t paddedWidth = 0, paddedHeight = 0;
    if (window->explicitMargins == 1) {
        // Explicit margins have to bring both sides to whole 16-sample macroblocks. Adding in 64
        // bits keeps a large size from wrapping and passing the range check below.
        paddedWidth = uint64_t(width) + window->left + window->right;
        paddedHeight = uint64_t(height) + window->top + window->bottom;
        if (paddedWidth % 16 || paddedHeight % 16)
            return nullptr;
    } else {
        window->top = window->left = 0;
        // The outer remainder turns 16 into 0 for a size that is already a multiple. A width of
        // 100 gets a right margin of 12 and pads to 112, while 96 gets 0.
        window->bottom = uint8_t((16 - height % 16) % 16);
        window->right = uint8_t((16 - width % 16) % 16);
        paddedWidth = uint64_t(width) + window->right;
        paddedHeight = uint64_t(height) + window->bottom;
    }
    if (paddedWidth > UINT32_MAX || paddedHeight > UINT32_MAX)
        return nullptr;
    JxrCodecContext* context = allocate();
    if (!context)
        return nullptr;
    context->widthMinus1 = int32_t(width - 1);
    context->heightMinus1 = int32_t(height - 1);
    context->paddedWidth = uint32_t(paddedWidth);
    context->paddedHeight = uint32_t(paddedHeight);
    context->marginTop = window->top;
    context->marginLeft = window->left;
    context->marginBottom = window->bottom;
    context->marginRight = window->right;
    // Starts with one quantiser for the whole plane in every band, which matches the counts of 1
    // on the next line.
    context->planeFlags |= kDcUniform | kLpUniform | kHpUniform;
    context->lpQuantCount = context->hpQuantCount = 1;
    return context;
}

// Takes the alpha context down first, then this one. Null is accepted.
void JxrCodecContext::destroy(JxrCodecContext* context)
{
    if (!context)
        return;
    if (context->alphaContext) {
        JxrCodecContext* alpha = context->alphaContext;
        // The alpha plane shares the tile layout and index table.
        alpha->tileWidths = alpha->tileHeights = nullptr;
        // Cleared so that the alpha destructor does not free a table that this context frees
        // itself.
        alpha->indexTable = nullptr;
        alpha->ownsTileArrays = false;
        // Ends the recursion after one level, even if the alpha context points to another one.
        alpha->alphaContext = nullptr;
        destroy(alpha);
    }
    // The object was built by placement new in jxrAlloc memory, so destructor and free are
    // separate steps; a plain delete would hand the block to the wrong allocator.
    context->~JxrCodecContext();
    jxrFree(context);
}

JxrCodecContext::~JxrCodecContext()
{
    releaseBuffers();
    jxrFree(indexTable);
    jxrFree(tileQuant);
    // Arrays passed to setTileColumnWidths and setTileRowHeights stay the caller's and are not
    // freed here.
    if (ownsTileArrays) {
        jxrFree(tileWidths);
        jxrFree(tileHeights);
    }
}

// Each pointer is cleared after its free, so the destructor, which calls this again, cannot free
// the same block twice.
void JxrCodecContext::releaseBuffers()
{
    for (int c = 0; c < kMaxChannels; ++c) {
        // Bound by reference, so that setting null changes the stored pointer and not a copy.
        for (int32_t*& row : rowCoefficients[c]) {
            jxrFree(row);
            row = nullptr;
        }
        jxrFree(bandStore[c]);
        bandStore[c] = nullptr;
        jxrFree(storeRecords[c]);
        storeRecords[c] = nullptr;
        jxrFree(chromaBelow[c]);
        chromaBelow[c] = nullptr;
    }
    buffersAllocated = false;
}

void JxrCodecContext::setOutputCallback(JxrMacroblockCallback callback)
{
    if (!status)
        outputCallback = callback;
}

void JxrCodecContext::setInputCallback(JxrMacroblockCallback callback)
{
    if (!status)
        sourceCallback = callback;
}

void JxrCodecContext::setUserData(void* data)
{
    if (!status)
        userDataPointer = data;
}

void* JxrCodecContext::userData() const
{
    return status ? nullptr : userDataPointer;
}

// Without a callback the macroblock is dropped and no error is raised.
void JxrCodecContext::deliverMacroblock(int32_t column, int32_t row, int32_t* samples)
{
    if (!status && outputCallback)
        outputCallback(this, column, row, samples);
}

void JxrCodecContext::setInternalColorFormat(int format, int channels)
{
    if (status)
        return;
    internalFormat = uint8_t(format);
    // Format 0 has one component, 1 to 3 have three and 4 has four; only for higher formats does
    // the channels argument count. The quantiser setters and updateModel rely on this number.
    componentCount = uint8_t(format == 0 ? 1 : format <= 3 ? 3 : format == 4 ? 4 : channels);
}

// The format goes into the high four bits of outputFormat and the depth into the low four, so
// format 2 with depth 1 reads 0x21. An unsupported format is only printed: status stays clear and
// outputColorFormat keeps the value.
void JxrCodecContext::setOutputColorFormat(int format)
{
    if (status)
        return;
    outputColorFormat = format;
    if (format >= 1 && format <= 8)
        outputFormat |= uint8_t(format << 4);
    else if (format != 0)
        std::fprintf(stderr, "Unsupported external color format (%d)! \n", format);
}

void JxrCodecContext::setOutputBitDepth(int depth)
{
    if (!status)
        outputFormat = uint8_t((outputFormat & 0xF0) | (depth & 0x0F));
}

int JxrCodecContext::outputBitDepth() const
{
    return status ? 0 : outputFormat & 0x0F;
}

// Call before setUniformQuantiser or setQuantiserIndices, which read bandsPresent to choose the
// arithmetic.
void JxrCodecContext::setBandsPresent(int value)
{
    if (!status)
        bandsPresent = bandsKept = uint8_t(value);
}

void JxrCodecContext::setTrimFlexbits(int n)
{
    if (status)
        return;
    if (n < 0 || n > 15)
        fail(-5);
    else
        trimFlexbits = uint8_t(n);
}

// The mode fills the low two bits of modeFlags; the other flags there are kept.
void JxrCodecContext::setOverlapMode(int mode)
{
    if (status)
        return;
    if (mode < 0 || mode > 3)
        fail(-5);
    else
        modeFlags = uint8_t((modeFlags & ~3) | mode);
}

// Frequency mode needs the index table, so turning it on sets both flags. Turning it off leaves
// the table flag, which tiling sets as well.
void JxrCodecContext::setFrequencyMode(int flag)
{
    if (status)
        return;
    if (flag == 0)
        modeFlags &= uint8_t(~kFrequencyModeFlag);
    else if (flag == 1)
        modeFlags |= kFrequencyModeFlag | kIndexTableFlag;
    else
        fail(-5);
}

void JxrCodecContext::setAlphaPlane(int flag)
{
    if (status)
        return;
    if (flag < 0 || flag > 1)
        fail(-5);
    else
        formatFlags = uint8_t((formatFlags & ~kAlphaPlaneFlag) | flag);
}

void JxrCodecContext::setLongWordFlag(int flag)
{
    if (status)
        return;
    if (flag < 0 || flag > 1)
        fail(-5);
    else
        formatFlags = uint8_t((formatFlags & ~kLongWordFlag) | (flag ? kLongWordFlag : 0));
}

void JxrCodecContext::setHardTiling(int flag)
{
    if (!status)
        hardTiling = flag;
}

void JxrCodecContext::setProfile(int code)
{
    if (status)
        return;
    if (code < 0 || code > 255)
        fail(-5);
    else
        profile = uint8_t(code);
}

void JxrCodecContext::setLevel(int code)
{
    if (status)
        return;
    if (code < 0 || code > 255)
        fail(-5);
    else
        level = uint8_t(code);
}

void JxrCodecContext::setPixelFormatIndex(int index)
{
    if (!status)
        pixelFormatIndex = index;
}

void JxrCodecContext::setTileColumnCount(int n)
{
    if (status)
        return;
    if (n < 1 || n > 4096) {
        fail(-5);
        return;
    }
    tileColumns = n;
    if (n > 1)
        modeFlags |= kTilingFlag | kIndexTableFlag;
}

void JxrCodecContext::setTileRowCount(int n)
{
    if (status)
        return;
    if (n < 1 || n > 4096) {
        fail(-5);
        return;
    }
    tileRows = n;
    if (n > 1)
        modeFlags |= kTilingFlag | kIndexTableFlag;
}

namespace {
// Sizes then starts; a first size of 0 asks for even filling: every tile
// but the last gets total / count, the last the rest.
void fillTileSizes(uint32_t* array, int count, uint32_t total)
{
    if (array[0] == 0) {
        for (int i = 0; i < count - 1; ++i)
            array[i] = total / uint32_t(count);
        uint32_t used = (total / uint32_t(count)) * uint32_t(count - 1);
        array[count - 1] = total - used;
    }
    uint32_t start = 0;
    for (int i = 0; i < count; ++i) {
        array[count + i] = start;
        start += array[i];
    }
}
} // namespace

void JxrCodecContext::setTileColumnWidths(uint32_t* array)
{
    if (status)
        return;
    if (!array || tileColumns < 1) {
        fail(-5);
        return;
    }
    fillTileSizes(array, tileColumns, macroblocksAcross());
    tileWidths = array;
    ownsTileArrays = false;
}

void JxrCodecContext::setTileRowHeights(uint32_t* array)
{
    if (status)
        return;
    if (!array || tileRows < 1) {
        fail(-5);
        return;
    }
    fillTileSizes(array, tileRows, macroblocksDown());
    tileHeights = array;
    ownsTileArrays = false;
}

void JxrCodecContext::setUniformQuantiser(int index)
{
    if (status)
        return;
    dcComponentMode = lpComponentMode = hpComponentMode = 0;
    planeFlags = uint8_t(
        kDcUniform | kLpUniform | kHpUniform | (index != 0 || bandsPresent != 0 ? kScaledArithmetic : 0));
    lpQuantCount = hpQuantCount = 1;
    for (int c = 0; c < kMaxChannels; ++c)
        dcQuant[c] = lpQuant[c][0] = hpQuant[c][0] = uint8_t(index);
}

void JxrCodecContext::setQuantiserIndices(const uint8_t* indices)
{
    if (status)
        return;
    if (!indices) {
        fail(-1);
        return;
    }
    int channels = componentCount;
    bool anyNonZero = false;
    for (int c = 0; c < channels && c < kMaxChannels; ++c) {
        dcQuant[c] = lpQuant[c][0] = hpQuant[c][0] = indices[c];
        anyNonZero |= indices[c] != 0;
    }
    dcComponentMode = lpComponentMode = hpComponentMode = channels == 1 ? 0 : 2;
    planeFlags = uint8_t(
        kDcUniform | kLpUniform | kHpUniform | (bandsPresent != 0 || anyNonZero ? kScaledArithmetic : 0));
    lpQuantCount = hpQuantCount = 1;
}

void JxrCodecContext::setLosslessQuantiser()
{
    if (status)
        return;
    static constexpr uint8_t kZeros[kMaxChannels] = {};
    setQuantiserIndices(kZeros);
    if (componentCount == 1)
        dcComponentMode = lpComponentMode = hpComponentMode = 0;
    else if (componentCount == 3)
        dcComponentMode = lpComponentMode = hpComponentMode = 1;
}

void JxrCodecContext::setContainerInfo(int pixelFormat, uint32_t width, uint32_t height, uint32_t alphaOffset,
    uint8_t imageBands, uint8_t alphaBands, int decodeAlphaPlane)
{
    if (status)
        return;
    if (pixelFormat < 0 || pixelFormat >= kJxrPixelFormatCount) {
        fail(-5);
        return;
    }
    const JxrPixelFormat& format = jxrPixelFormat(pixelFormat);
    expectedWidth = int32_t(width);
    expectedHeight = int32_t(height);
    separateAlpha = alphaOffset != 0;
    imageBandPresence = imageBands;
    alphaBandPresence = alphaBands;
    decodesAlphaPlane = uint8_t(decodeAlphaPlane);
    expectedBitDepth = format.bitDepth;
    expectedColorFormat = format.colorFormat;
    expectedChannels = format.channels;
    expectedAlpha = format.alpha;
}

void JxrCodecContext::setTileRowToDecode(int32_t row)
{
    if (!status)
        tileRowToDecode = row;
}

uint32_t JxrCodecContext::width() const
{
    return status ? 0 : uint32_t(widthMinus1) + 1;
}

uint32_t JxrCodecContext::height() const
{
    return status ? 0 : uint32_t(heightMinus1) + 1;
}

uint32_t JxrCodecContext::paddedWidthOf() const
{
    return status ? 0 : paddedWidth;
}

uint32_t JxrCodecContext::paddedHeightOf() const
{
    return status ? 0 : paddedHeight;
}

int JxrCodecContext::channelCount() const
{
    return status ? 0 : componentCount;
}

bool JxrCodecContext::isTiled() const
{
    return !status && (modeFlags & kTilingFlag);
}

bool JxrCodecContext::hasAlphaPlane() const
{
    return !status && (formatFlags & kAlphaPlaneFlag);
}

int32_t JxrCodecContext::tileColumnCount() const
{
    return status ? 0 : tileColumns;
}

int32_t JxrCodecContext::tileRowCount() const
{
    return status ? 0 : tileRows;
}

uint32_t JxrCodecContext::tileColumnWidth(int i) const
{
    if (status || i < 0 || i > tileColumns)
        return 0;
    if (i < tileColumns)
        return tileWidths ? tileWidths[i] : 0;
    if (tileColumns == 0 || !tileWidths)
        return macroblocksAcross();
    return macroblocksAcross() - tileWidths[tileColumns + tileColumns - 1];
}

uint32_t JxrCodecContext::tileRowHeight(int i) const
{
    if (status || i < 0 || i > tileRows)
        return 0;
    if (i < tileRows)
        return tileHeights ? tileHeights[i] : 0;
    if (tileRows == 0 || !tileHeights)
        return macroblocksDown();
    return macroblocksDown() - tileHeights[tileRows + tileRows - 1];
}

uint32_t JxrCodecContext::marginTopOf() const
{
    return status ? 0 : marginTop;
}

uint32_t JxrCodecContext::marginLeftOf() const
{
    return status ? 0 : marginLeft;
}

} // namespace jpegxr
