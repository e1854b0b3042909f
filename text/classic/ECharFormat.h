// text/classic/ECharFormat.h
//
// ECharFormat: a character format of a classic text field, interned in the
// field's table and pointed to by index from every EChar. A value type:
// copies carry the cached metrics together with their valid bit.
//
// Invariants: target holds at most 31 bytes and is always NUL-terminated;
// text colours carry alpha 0xFF; ascent, descent and tabUnit are current
// exactly when kMetricsValid is set (-1 when stale).
#pragma once

#include <cstdint>

#include "player/core/base/VexaString.h"

class EFont;
class EDevice;

struct ECharFormat {
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kItalic = 0x2;
    static constexpr uint32_t kUnderline = 0x8;
    static constexpr uint32_t kDoubleByteFont = 0x40; // double-byte line-break rules
    static constexpr uint32_t kKerning = 0x100;
    static constexpr uint32_t kMetricsValid = 0x4000;
    static constexpr int32_t kTargetCapacity = 33;
    static constexpr int32_t kMaxTargetBytes = 31;
    static constexpr int32_t kShortUrlBytes = 128;

    EFont* font; // owned
    char target[kTargetCapacity] = {};
    VexaString url { "" };
    VexaString imageHtml { "" };
    uint32_t flags = 0;
    uint32_t color = 0xFF000000; // 0xAARRGGBB
    int32_t size = -1; // minus the height in twips; -1 = not set
    int32_t letterSpacing = 0; // twips
    int32_t ascent = -1; // layout units
    int32_t descent = -1;
    int32_t tabUnit = -1;

    ECharFormat();
    ECharFormat(const ECharFormat& other);
    ECharFormat& operator=(const ECharFormat& other);
    ~ECharFormat();

    void copyFrom(const ECharFormat& other);
    void invalidateMetrics();
    // keepFull: the movie is of version 8 or later; older ones keep 128 bytes.
    void setUrl(const char* text, bool keepFull);
    void setTarget(const char* text);
    void setFace(const char* name, int version);
    void set(const char* face, int32_t newSize, uint32_t newFlags, uint32_t newColor, int version);

    // Ignores the case of target and the metrics-valid bit.
    bool operator==(const ECharFormat& other) const;
    // As == without target, url and imageHtml.
    bool sameAppearance(const ECharFormat& other) const;

    // Asks device for ascent, descent and tabUnit unless they are current.
    void updateMetrics(EDevice* device, int version);
};
