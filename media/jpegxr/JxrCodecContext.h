// media/jpegxr/JxrCodecContext.h
//
// JxrCodecContext: one decoding (or encoding) of one image plane of a JPEG
// XR codestream. It carries the header values, the tile layout, the
// quantisers, the adaptive entropy-coding state, the macroblock buffers,
// the caller's callback and a sticky error code: once the code is set,
// setters do nothing and getters answer 0, so a caller may configure
// without checking each step and test error() once.
//
// Codes: -1 bad argument or index, -2 not this format, -5 invalid
// parameter, format or state, -6 out of memory.
#pragma once

#include "media/jpegxr/JxrPixelFormats.h"

#include <cstdint>

namespace jpegxr {

class JxrCodecContext;
class JxrByteStream;

// (context, macroblock column, macroblock row, samples): one 16 x 16
// macroblock of signed 32-bit values (layouts in JxrOutputConversion.h).
using JxrMacroblockCallback
    = void (*)(JxrCodecContext* context, int32_t column, int32_t row, int32_t* samples);

// Internal colour formats (INTERNAL_CLR_FMT).
enum JxrInternalFormat : uint8_t {
    kInternalYOnly = 0,
    kInternalYuv420 = 1,
    kInternalYuv422 = 2,
    kInternalYuv444 = 3,
    kInternalYuvK = 4,
    kInternalNComponent = 6,
};

// The encoder's window record: explicit flag, then the four margins.
struct JxrWindow {
    uint8_t explicitMargins;
    uint8_t top, left, bottom, right;
};

// One adaptive code-table choice.
struct JxrAdaptiveVlc {
    int32_t discriminant1;
    int32_t discriminant2;
    int32_t tableIndex;
    int32_t deltaTableIndex;
    int32_t delta2TableIndex;
};

// The adaptive model of one band: how many low bits travel raw.
struct JxrAdaptiveModel {
    int32_t bitsLuma, bitsChroma;
    int32_t stateLuma, stateChroma;
    void init(int band);
};

// One macroblock of one component as decoded: its coefficients (DC at 0,
// the lowpass values at 1..15, block b's fifteen highpass values from
// 16 + 15b) and what prediction and dequantisation need of it.
struct JxrMacroblock {
    int32_t* coefficients;
    int32_t predictors[7]; // the DC, then lowpass values saved for the neighbours
    uint8_t lpQpIndex;
    uint8_t hpQp;
    uint8_t dcQp, lpQp; // the quantisers in force for it
    uint8_t hpPredictMode;
    int32_t hpBlockPattern;
    int32_t hpModelBits[2];
};

// A tile's quantisers: DC per component, LP and HP sets by component and set.
struct JxrTileQuant {
    uint8_t dc[16];
    uint8_t lp[16][16];
    uint8_t hp[16][16];
};

class JxrCodecContext {
public:
    static constexpr int kMaxChannels = 16;
    static constexpr int kVlcSlots = 20;

    // Bits of modeFlags, high to low.
    static constexpr uint8_t kTilingFlag = 0x80;
    static constexpr uint8_t kFrequencyModeFlag = 0x40;
    static constexpr uint8_t kIndexTableFlag = 0x04;
    // Bits of formatFlags, high to low.
    static constexpr uint8_t kShortHeaderFlag = 0x80;
    static constexpr uint8_t kLongWordFlag = 0x40;
    static constexpr uint8_t kWindowingFlag = 0x20;
    static constexpr uint8_t kTrimFlexbitsFlag = 0x10;
    static constexpr uint8_t kAlphaPlaneFlag = 0x01;
    // Bits of planeFlags, low to high.
    static constexpr uint8_t kScaledArithmetic = 0x01;
    static constexpr uint8_t kDcUniform = 0x02;
    static constexpr uint8_t kUseDcQp = 0x04;
    static constexpr uint8_t kLpUniform = 0x08;
    static constexpr uint8_t kUseLpQp = 0x10;
    static constexpr uint8_t kHpUniform = 0x20;

    // Creation and destruction.
    static JxrCodecContext* allocate();
    static JxrCodecContext* create() { return allocate(); }
    static JxrCodecContext* createForEncoding(uint32_t width, uint32_t height, JxrWindow* window);
    static void destroy(JxrCodecContext* context);
    int32_t error() const { return status; }

    // Callbacks and user data.
    void setOutputCallback(JxrMacroblockCallback callback);
    void setInputCallback(JxrMacroblockCallback callback);
    void setUserData(void* data);
    void* userData() const;
    void deliverMacroblock(int32_t column, int32_t row, int32_t* samples);

    // Image and plane parameters.
    void setInternalColorFormat(int format, int channels);
    void setOutputColorFormat(int format);
    void setOutputBitDepth(int depth);
    int outputBitDepth() const;
    void setBandsPresent(int value);
    void setTrimFlexbits(int n);
    void setOverlapMode(int mode);
    void setFrequencyMode(int flag);
    void setAlphaPlane(int flag);
    void setLongWordFlag(int flag);
    void setHardTiling(int flag);
    void setProfile(int code);
    void setLevel(int code);
    void setPixelFormatIndex(int index);
    void setTileColumnCount(int n);
    void setTileRowCount(int n);
    void setTileColumnWidths(uint32_t* array);
    void setTileRowHeights(uint32_t* array);
    void setUniformQuantiser(int index);
    void setQuantiserIndices(const uint8_t* indices);
    void setLosslessQuantiser();

    // Decoder-side parameters.
    void setContainerInfo(int pixelFormat, uint32_t width, uint32_t height, uint32_t alphaOffset,
        uint8_t imageBandPresence, uint8_t alphaBandPresence, int decodeAlphaPlane);
    void setTileRowToDecode(int32_t row);

    // Getters (0 once an error is set).
    uint32_t width() const;
    uint32_t height() const;
    uint32_t paddedWidthOf() const;
    uint32_t paddedHeightOf() const;
    int channelCount() const;
    bool isTiled() const;
    bool hasAlphaPlane() const;
    int32_t tileColumnCount() const;
    int32_t tileRowCount() const;
    uint32_t tileColumnWidth(int i) const;
    uint32_t tileRowHeight(int i) const;
    // The window margins, so that a caller can cut the delivered padded
    // macroblocks down to the image.
    uint32_t marginTopOf() const;
    uint32_t marginLeftOf() const;

    // Profile and level limits; 0 or -5 (not stored).
    int32_t checkProfile(int byRange) const;
    int32_t checkLevel(int byRange) const;
    void allocateBuffers(int encoding);
    void allocateFrequencyBuffers(uint32_t macroblockRows);

    // Adaptive coding state.
    void resetVlcTable(int slot);
    void adaptVlcTable1(int slot);
    void adaptVlcTable2(int slot, int maximum);
    void adaptLowpassVlcTables();
    void adaptHighpassVlcTables();
    void resetLowpassVlcTables();
    void resetHighpassVlcTables();
    void resetCbpVlcTables();
    void updateModel(int32_t sums[2], JxrAdaptiveModel& model, int band);
    void updateCbpPredictor(int chroma, int ones);
    void resetCbpPredictor();
    void resetLpCbpCounters();
    void updateLpCbpCounters(int pattern, int full);
    void resetLowpassScan();
    void resetHighpassScans();
    void resetLowpassTotals();
    void resetHighpassTotals();
    bool isTileStart(uint32_t column, uint32_t row) const;
    bool isSixteenthColumn(uint32_t column) const;
    bool isVlcAdaptPoint(int tileColumn, uint32_t column);

    int32_t fail(int32_t code)
    {
        if (status == 0)
            status = code;
        return code;
    }
    void releaseBuffers();

    // Fields (the decoder's and encoder's working state).
    int32_t status = 0;
    int32_t widthMinus1 = 0, heightMinus1 = 0;
    uint32_t paddedWidth = 0, paddedHeight = 0;
    int32_t hardTiling = 0;
    uint8_t modeFlags = 0;
    uint8_t formatFlags = kShortHeaderFlag;
    uint8_t outputFormat = 0;
    int32_t outputColorFormat = 0;
    uint8_t internalFormat = 0;
    int32_t pixelFormatIndex = 0;
    uint8_t trimFlexbits = 0;
    uint8_t bandsPresent = 0, bandsKept = 0;
    uint8_t componentCount = 0;
    uint8_t chromaCenterX = 0, chromaCenterY = 0;
    int32_t tileColumns = 0, tileRows = 0;
    uint32_t* tileWidths = nullptr; // tileColumns sizes then tileColumns starts
    uint32_t* tileHeights = nullptr;
    bool ownsTileArrays = false;
    uint64_t* indexTable = nullptr;
    int32_t indexEntryCount = 0;
    int32_t tileRowToDecode = -1;
    uint16_t marginTop = 0, marginLeft = 0, marginBottom = 0, marginRight = 0;
    uint8_t planeFlags = kScaledArithmetic;
    uint8_t shiftBits = 0, mantissaLength = 0, exponentBias = 0;
    int32_t lpQuantCount = 0, hpQuantCount = 0;
    int32_t currentRow = 0;
    JxrAdaptiveVlc vlc[kVlcSlots] = {};
    int32_t lpCbpCountMax = 0, lpCbpCountZero = 0;
    int32_t cbpMode[2] = {}, cbpCountZero[2] = {}, cbpCountMax[2] = {};
    int32_t lpScan[15] = {}, lpTotals[15] = {};
    int32_t hpScan[2][15] = {}, hpTotals[2][15] = {};
    int32_t dcComponentMode = 0, lpComponentMode = 0, hpComponentMode = 0;
    uint8_t dcQuant[16] = {};
    uint8_t lpQuant[16][16] = {};
    uint8_t hpQuant[16][16] = {};
    JxrTileQuant* tileQuant = nullptr;
    JxrAdaptiveModel dcModel = {}, lpModel = {}, hpModel = {};
    JxrMacroblockCallback outputCallback = nullptr;
    JxrMacroblockCallback sourceCallback = nullptr;
    void* userDataPointer = nullptr;
    JxrCodecContext* alphaContext = nullptr;
    int32_t deliversRows = 1;
    uint8_t profile = 111, level = 255;
    // Container information (decoding).
    int32_t expectedWidth = 0, expectedHeight = 0;
    uint8_t expectedChannels = 0;
    uint8_t expectedAlpha = 0;
    uint8_t separateAlpha = 0;
    int32_t expectedBitDepth = 0, expectedColorFormat = 0;
    uint8_t imageBandPresence = 0, alphaBandPresence = 0;
    uint8_t decodesAlphaPlane = 0;
    // Macroblock buffers, made by allocateBuffers. The store holds the
    // macroblocks as decoded: two rows in spatial mode (the current and the
    // one above it), a tile row when tile columns must be gathered into
    // whole rows, the whole image in frequency mode. The ring holds the
    // four rows reconstruction works on, oldest first.
    int32_t* rowCoefficients[kMaxChannels][5] = {};
    int32_t* bandStore[kMaxChannels] = {};
    JxrMacroblock* storeRecords[kMaxChannels] = {};
    uint32_t storeRows = 0;
    uint32_t storeBase = 0; // the absolute macroblock row of store row 0
    int32_t* chromaBelow[kMaxChannels] = {}; // the last chroma row of each column, for 4:2:0 doubling
    bool buffersAllocated = false;
    JxrMacroblock* storeAt(int c, uint32_t row, uint32_t column)
    {
        return &storeRecords[c][((row - storeBase) % storeRows) * (paddedWidth / 16) + column];
    }

private:
    JxrCodecContext() = default;
    ~JxrCodecContext();
    uint32_t macroblocksAcross() const { return paddedWidth / 16; }
    uint32_t macroblocksDown() const { return paddedHeight / 16; }
};

int32_t quantiserStep(const JxrCodecContext* context, int index, int shift);
int absLevelVlcSlot(int band, int selector);

} // namespace jpegxr
