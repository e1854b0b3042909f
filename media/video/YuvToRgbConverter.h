// media/video/YuvToRgbConverter.h
//
// YuvToRgbConverter: the table-driven YCbCr-to-RGB converter of the software
// video codecs, for four colour matrices in video or full range.
//
// Each of the 768 entries (256 luma, 256 Cr, 256 Cb) holds its contribution
// to blue, green and red as three 10-bit fields (bits 0-9, 10-19, 20-29),
// each biased so that no field is negative and none borrows from the next.
// The sum of one luma, one Cr and one Cb entry minus kCorrection holds, per
// channel, the unclipped value plus 256 (0..767 for every input), so a
// channel needs clipping exactly when its field is outside 256..511: one
// mask test covers all three. The result always equals the per-channel
// formula clip(y(Y) + r(Cr)), clip(y(Y) + gr(Cr) + gb(Cb)), clip(y(Y) + b(Cb)).
#pragma once

#include <cstdint>

class YuvToRgbConverter {
public:
    static constexpr int kEntries = 768;
    static constexpr int kLuma = 0;
    static constexpr int kCr = 256;
    static constexpr int kCb = 512;

    // Null only when the allocator fails.
    static YuvToRgbConverter* create(int32_t matrix, bool fullRange);
    static void destroy(YuvToRgbConverter* converter);
    // Refills every entry and coefficient unless both equal the recorded ones.
    static void setMatrix(YuvToRgbConverter* converter, int32_t matrix, bool fullRange);

    // 0xAARRGGBB with A = 0xFF.
    uint32_t toArgb(uint8_t y, uint8_t cb, uint8_t cr) const { return toArgb(y, chromaOf(cb, cr)); }
    // The chroma half of a conversion, shared by the four pixels of a sample.
    uint32_t chromaOf(uint8_t cb, uint8_t cr) const
    {
        return m_entries[kCr + cr] + m_entries[kCb + cb] - kCorrection;
    }
    uint32_t toArgb(uint8_t y, uint32_t chroma) const
    {
        const uint32_t sum = m_entries[kLuma + y] + chroma;
        if (((sum ^ kInRange) & kRangeMask) == 0) [[likely]]
            return 0xFF000000u | ((sum >> 4) & 0xFF0000u) | ((sum >> 2) & 0xFF00u) | (sum & 0xFFu);
        return toArgbClipped(sum);
    }
    // Premultiplied: alpha 0 gives 0, every channel is limited to alpha.
    uint32_t toArgb(uint8_t y, uint8_t cb, uint8_t cr, uint8_t alpha) const;

    // A whole 4:2:0 picture (chroma at half width and height, rounded up)
    // into 0xAARRGGBB pixels with A = 0xFF, outStride pixels apart, in
    // fixed point rather than through the tables: luma and each chroma
    // term carry five fraction bits and are rounded once, at the sum. The
    // vector paths (AVX2, then SSE2, as the processor has them) run the
    // same integer steps as the scalar one, so all give the same bytes.
    void convertPicture(const uint8_t* y, int32_t yStride, const uint8_t* u, int32_t uStride,
        const uint8_t* v, int32_t vStride, int32_t width, int32_t height, uint32_t* out,
        int32_t outStride) const;
    // Two rows of a 4:2:0 picture that share one chroma row (y1 and out1
    // none for a lone row), through the tables eight pixels a step on AVX2
    // processors: the same bytes as toArgb gives each pixel. Answers how
    // many pixels of each row it converted, a multiple of 8 (0 without
    // AVX2); the caller converts the rest.
    int32_t convertRowPairByTables(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr,
        int32_t width, uint32_t* out0, uint32_t* out1) const;
    // The widest path convertPicture may use: 0 scalar, 1 SSE2, 2 AVX2
    // (the processor's best at start). A higher level than the processor
    // has is lowered to it; answers the level now in force.
    static int32_t setVectorLevel(int32_t level);
    static int32_t vectorLevel();

    // A table's terms as products the rows compute: (x * factor + bias)
    // >> shift, checked against every entry when the matrix is set.
    struct TermFit {
        int32_t factor = 0, bias = 0, shift = 0;
    };
    enum Term { kLumaTerm, kRedFromCr, kGreenFromCr, kBlueFromCb, kGreenFromCb, kTermCount };

    int32_t matrix() const { return m_matrix; }
    bool fullRange() const { return m_fullRange; }
    int32_t lumaOffset() const { return m_lumaOffset; }

private:
    static constexpr uint32_t kCorrection = 256u << 10;
    static constexpr uint32_t kInRange = 0x100u | (0x100u << 10) | (0x100u << 20);
    static constexpr uint32_t kRangeMask = 0x300u | (0x300u << 10) | (0x300u << 20);

    static uint32_t toArgbClipped(uint32_t sum);
    void fitTableTerms();

    uint32_t m_entries[kEntries];
    // The matrix as integers, for callers that do their own arithmetic.
    int32_t m_lumaOffset = 0;
    int32_t m_lumaGain128 = 0;
    int32_t m_redFromCr64 = 0;
    int32_t m_blueFromCb64 = 0;
    int32_t m_greenFromCr64 = 0;
    int32_t m_greenFromCb64 = 0;
    int32_t m_chromaOffset = 128;
    // The picture conversion's factors, 13 fraction bits: luma, red from
    // Cr, green from Cr and Cb (negative), blue from Cb.
    uint16_t m_lumaFactor = 0;
    int16_t m_redFactor = 0;
    int16_t m_greenCrFactor = 0;
    int16_t m_greenCbFactor = 0;
    int16_t m_blueFactor = 0;
    TermFit m_termFits[kTermCount];
    bool m_termsFit = false;
    int32_t m_matrix = -1;
    bool m_fullRange = false;
};
