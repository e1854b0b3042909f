// render/gpu/device/CGBitmapContext.h
//
// CGBitmapContext: the host's bitmap drawing context, a small record over
// pixel memory its creator owns (a surface's), saying how that memory is
// laid out: 16-bit x1r5g5b5 or 32-bit BGRx words, little-endian, rows
// bytesPerRow apart. Whoever draws into a surface (device text) draws
// through it. CGColorSpace is the device-RGB colour space the contexts
// are made with.
#pragma once

#include <cstdint>
#include <memory>

struct CGColorSpace {
    // The only colour space the surfaces use.
    static std::unique_ptr<CGColorSpace> createDeviceRGB() { return std::make_unique<CGColorSpace>(); }
};

class CGBitmapContext {
public:
    // The bitmap-info words of the surfaces: 16-bit and 32-bit
    // little-endian words whose top bits are skipped.
    static constexpr uint32_t kInfo16Little = 0x1006;
    static constexpr uint32_t kInfo32Little = 0x2006;

    // Null for memory it cannot describe: no data, a size below 1 x 1,
    // bits per component other than 5 or 8, or rows shorter than a row of
    // pixels.
    static std::unique_ptr<CGBitmapContext> create(uint8_t* data, int32_t width, int32_t height,
        int32_t bitsPerComponent, int32_t bytesPerRow, const CGColorSpace* space, uint32_t bitmapInfo);

    uint8_t* data() const { return m_data; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t bitsPerComponent() const { return m_bitsPerComponent; }
    int32_t bitsPerPixel() const { return m_bitsPerComponent == 5 ? 16 : 32; }
    int32_t bytesPerRow() const { return m_bytesPerRow; }
    uint32_t bitmapInfo() const { return m_bitmapInfo; }

private:
    CGBitmapContext() = default;

    uint8_t* m_data = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerComponent = 0;
    int32_t m_bytesPerRow = 0;
    uint32_t m_bitmapInfo = 0;
};
