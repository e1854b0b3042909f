// platform/linux/ScreenCompositor.cpp
#include "platform/linux/ScreenCompositor.h"

#include <algorithm>
#include <cmath>

// Negative sizes become 0, which leaves no pixels, and blend then drops whatever is drawn. The
// buffer is sized from m_width and m_height, so both must stay declared before m_pixels.
ScreenCompositor::ScreenCompositor(int32_t width, int32_t height, uint32_t background)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(size_t(m_width) * size_t(m_height), background | 0xFF000000u)
{
}

void ScreenCompositor::blend(int32_t x, int32_t y, uint32_t source)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint32_t& target = m_pixels[size_t(y) * size_t(m_width) + size_t(x)];
    const uint32_t alpha = source >> 24;
    if (alpha == 0xFF) {
        target = source;
        return;
    }
    // Source over, premultiplied: each channel plus the target's share left.
    const uint32_t rest = 255 - alpha;
    uint32_t out = 0xFF000000u;
    for (const int shift : { 0, 8, 16 }) {
        // Adding 127 rounds the division to nearest: 128 at alpha 128 over a target of 255 gives
        // 128 + (255 * 127 + 127) / 255 = 255. The cap below keeps a channel brighter than its
        // alpha from spilling into the next one.
        const uint32_t channel = ((source >> shift) & 0xFF) + (((target >> shift) & 0xFF) * rest + 127) / 255;
        out |= std::min<uint32_t>(channel, 255) << shift;
    }
    target = out;
}

void ScreenCompositor::drawStageLayer(const Picture& layer, double scale, int32_t x, int32_t y)
{
    // The form !(scale > 0) also refuses NaN, which scale <= 0 would let through.
    if (!layer.pixels || layer.width <= 0 || layer.height <= 0 || !(scale > 0))
        return;
    const Frame frame { x, y, int32_t(std::lround(layer.width * scale)),
        int32_t(std::lround(layer.height * scale)) };
    drawImageView(layer, frame, 0);
}

void ScreenCompositor::drawStageLayer(const Picture& layer, const Frame& frame)
{
    drawImageView(layer, frame, 0);
}

void ScreenCompositor::drawImageView(const Picture& image, const Frame& frame, int32_t orientation)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0 || frame.width <= 0 || frame.height <= 0)
        return;
    // Only the overlap with the screen is walked, while u and v still count from the frame's own
    // corner, so clipping does not shift the picture: x -10 and width 30 draw columns 0 to 19.
    const int32_t x0 = std::max(frame.x, 0), x1 = std::min(frame.x + frame.width, m_width);
    const int32_t y0 = std::max(frame.y, 0), y1 = std::min(frame.y + frame.height, m_height);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            // The pixel's place in the frame, 0 to 1 from its top left corner.
            const double u = (x - frame.x + 0.5) / frame.width;
            const double v = (y - frame.y + 0.5) / frame.height;
            double su = u, sv = v;
            switch (orientation) {
            case 1: // down: turned half round
                su = 1 - u;
                sv = 1 - v;
                break;
            case 2: // left: the picture's top at the frame's left
                su = 1 - v;
                sv = u;
                break;
            case 3: // right: the picture's top at the frame's right
                su = v;
                sv = 1 - u;
                break;
            default:
                break;
            }
            // A picture 2 wide in a frame 4 wide has su 0.125, 0.375, 0.625 and 0.875, so it reads
            // columns 0, 0, 1, 1.
            const int32_t sx = std::clamp(int32_t(su * image.width), 0, image.width - 1);
            const int32_t sy = std::clamp(int32_t(sv * image.height), 0, image.height - 1);
            blend(x, y, image.pixels[size_t(sy) * size_t(image.width) + size_t(sx)]);
        }
}
