// render/gpu/device/CGBitmapContext.cpp
#include "render/gpu/device/CGBitmapContext.h"

// Validates a description of the caller's pixel memory and records it; nothing is copied, and
// space is only checked for null.
std::unique_ptr<CGBitmapContext> CGBitmapContext::create(uint8_t* data, int32_t width, int32_t height,
    int32_t bitsPerComponent, int32_t bytesPerRow, const CGColorSpace* space, uint32_t bitmapInfo)
{
    if (!data || !space || width < 1 || height < 1 || (bitsPerComponent != 5 && bitsPerComponent != 8))
        return nullptr;
    // Computed in 64 bits to avoid overflow: width 100 needs 200 bytes at 5 bits, 400 at 8.
    const int64_t rowBytes = int64_t(width) * (bitsPerComponent == 5 ? 2 : 4);
    if (bytesPerRow < rowBytes)
        return nullptr;
    std::unique_ptr<CGBitmapContext> context(new CGBitmapContext);
    context->m_data = data;
    context->m_width = width;
    context->m_height = height;
    context->m_bitsPerComponent = bitsPerComponent;
    context->m_bytesPerRow = bytesPerRow;
    context->m_bitmapInfo = bitmapInfo;
    return context;
}
