// render/3d/ktf/KtfReader.h
//
// KtfReader: the compressed texture container ("KTF", "image/ktf"). One
// file holds a 2D texture or a cube map with its mip chain; block codes
// hold the same texture in up to four GPU families side by side (DXT,
// PVRTC 4 bpp, ETC1 and, from version 3, ETC2), each device taking its own
// and skipping the others by their length fields. Lossy parts are split
// into planes: LZMA streams (index and flag bits) and JPEG XR images (the
// endpoint colours, one pixel a block), rebuilt here into exact blocks.
//
// read(target) validates the whole file and builds one memory image for
// the target: a 52-byte header in the legacy PVR (version 2) layout, then
// every face's levels, either the blocks of one family as the GPU takes
// them (targets 0 to 3) or 32-bit pixels decoded on the processor
// (targets 4 to 7). Every problem is reported only as false: nothing is
// raised or printed, and the callers turn it into their own errors.
//
// The bytes stay the caller's and must outlive every read. A reader is
// used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CorePlayer;

class KtfReader {
public:
    enum Target : int32_t {
        kTargetDxt = 0,
        kTargetPvrtc = 1,
        kTargetEtc1 = 2,
        kTargetEtc2 = 3,
        kTargetPixels = 4,
        kTargetDxtPixels = 5,
        kTargetPvrtcPixels = 6,
        kTargetEtc1Pixels = 7,
    };
    static constexpr uint32_t kHeaderSize = 52;
    static constexpr uint32_t kMaxLevels = 16;
    static constexpr uint32_t kTag = 0x21525650;

    // apiVersion is the player's (its movie's) version; without a player
    // every long form is admitted.
    KtfReader(CorePlayer* player, const uint8_t* bytes, uint32_t byteCount, bool allowAlphaCodes,
        uint32_t defaultVersion);
    KtfReader(int32_t apiVersion, const uint8_t* bytes, uint32_t byteCount, bool allowAlphaCodes,
        uint32_t defaultVersion);
    ~KtfReader();
    KtfReader(const KtfReader&) = delete;
    KtfReader& operator=(const KtfReader&) = delete;

    // True when the whole file was read for target; starts at byte 0 and
    // replaces the previous memory image. After false the image is
    // incomplete and must not be used.
    bool read(int32_t target);
    // A level of a face inside the memory image; null past the last level
    // or before a read has sized the image.
    uint8_t* levelData(uint32_t level, uint32_t face) const;

    const uint8_t* image() const { return m_image.get(); }
    size_t imageSize() const { return m_imageSize; }
    bool levelEmpty(uint32_t level) const { return level < kMaxLevels && m_levelEmpty[level] != 0; }
    uint8_t formatByte() const { return m_formatByte; }
    uint32_t code() const { return m_formatByte & 0x7F; }
    bool isCube() const { return (m_formatByte & 0x80) != 0; }
    uint32_t faceCount() const { return isCube() ? 6 : 1; }
    uint32_t log2Width() const { return m_log2Width; }
    uint32_t log2Height() const { return m_log2Height; }
    uint32_t mipCount() const { return m_mipCount; }
    uint32_t version() const { return m_version; }
    bool hasAlpha() const { return m_alpha; }

    static bool isBlockCode(uint32_t code) { return (code >= 2 && code <= 5) || (code >= 10 && code <= 13); }
    // The bytes a level of w x h takes in the memory image of target.
    static size_t levelOutputSize(uint32_t code, int32_t target, uint32_t width, uint32_t height);

private:
    struct Cursor;
    bool parseHeader(Cursor& in);
    bool readLevel(Cursor& in, uint32_t level, uint32_t width, uint32_t height);
    bool readPixelLevel(Cursor& in, uint32_t level, uint32_t width, uint32_t height);
    bool readBlockLevel(Cursor& in, uint32_t level, uint32_t width, uint32_t height);
    // -1 failed, 0 every section empty, 1 blocks written into out.
    int processPart(Cursor& in, int family, uint32_t width, uint32_t height, uint8_t* out, size_t capacity);
    void skipPart(Cursor& in, int family);
    int sectionCount(int family) const;
    bool decodeFamily(int family, uint32_t width, uint32_t height, uint8_t* out, size_t scratchBytes);
    void writeHeader();

    int32_t m_apiVersion;
    const uint8_t* m_bytes;
    uint32_t m_byteCount;
    bool m_allowAlphaCodes;
    uint32_t m_defaultVersion;

    int32_t m_target = 0;
    uint32_t m_version = 0;
    uint32_t m_dataLength = 0;
    uint8_t m_formatByte = 0;
    uint32_t m_log2Width = 0, m_log2Height = 0, m_mipCount = 0;
    bool m_alpha = false;
    bool m_modePlane = false;

    std::unique_ptr<uint8_t[]> m_image;
    size_t m_imageSize = 0;
    size_t m_writePosition = 0;
    uint8_t m_levelEmpty[kMaxLevels] = {};
    std::unique_ptr<uint8_t[]> m_scratch;
};
