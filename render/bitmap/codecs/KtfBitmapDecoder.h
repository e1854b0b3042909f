// render/bitmap/codecs/KtfBitmapDecoder.h
//
// KtfBitmapDecoder: texture container files ("image/ktf") shown as a
// bitmap. The result is a preview sheet rather than a texture: every mip
// level of every face and, for the block codes, the DXT, PVRTC and ETC1
// versions side by side, so that a designer sees what each GPU family will
// show. It is the image decoders' external decoder of kind 5, registered at
// start-up (installKtfBitmapDecoder).
#pragma once

#include "render/3d/ktf/KtfReader.h"

#include <cstdint>

class CorePlayer;
class SBitmapCore;

class KtfBitmapDecoder {
public:
    // Runs the first read (decoded pixels) at once. core may be null when
    // only the size is wanted.
    KtfBitmapDecoder(const uint8_t* bytes, uint32_t count, SBitmapCore* core, CorePlayer* player);
    ~KtfBitmapDecoder();
    KtfBitmapDecoder(const KtfBitmapDecoder&) = delete;
    KtfBitmapDecoder& operator=(const KtfBitmapDecoder&) = delete;

    // False when the first read failed; else records the sheet's size and
    // transparency.
    bool readHeader(bool* complete = nullptr);
    // Fills the bitmap with the sheet; the pixels are unlocked on return.
    bool decode();

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    bool transparent() const { return m_transparent; }

    struct Origin {
        uint32_t x, y;
    };
    // Where a level of a face starts inside its family column of the sheet.
    static Origin levelOrigin(bool cube, uint32_t width0, uint32_t height0, uint32_t level, uint32_t face);

private:
    bool copyLevels(const KtfReader& reader, uint32_t columnX, uint8_t* pixels, int32_t rowBytes);
    void unlock();

    SBitmapCore* m_core;
    KtfReader m_reader;
    bool m_firstRead;
    uint32_t m_width = 0, m_height = 0;
    bool m_transparent = false;
    bool m_locked = false;
};

// Registers the decoder for kind 5 with the image decoders.
void installKtfBitmapDecoder();
