// player/display/tests/records/CairoReference.h: what the frame tests hold
// the raster's pictures against: an outline of quadratic pieces as a cairo
// path, and how far two pictures' colour channels lie apart over a box.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace cairoreference {

// A closed outline in twips: a start and quadratic pieces (control, anchor).
struct QuadOutline {
    int32_t startX, startY;
    struct Piece {
        int32_t cx, cy, x, y;
    };
    std::vector<Piece> pieces;
};

// The outline as a closed cairo path in pixels (20 twips each), each
// quadratic as the cubic that draws the same curve.
inline void addOutlinePath(cairo_t* cr, const QuadOutline& outline)
{
    const double s = 1.0 / 20;
    double x = outline.startX * s;
    double y = outline.startY * s;
    cairo_move_to(cr, x, y);
    for (const QuadOutline::Piece& p : outline.pieces) {
        const double cx = p.cx * s, cy = p.cy * s, ex = p.x * s, ey = p.y * s;
        cairo_curve_to(cr, x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), ex + 2.0 / 3 * (cx - ex),
            ey + 2.0 / 3 * (cy - ey), ex, ey);
        x = ex;
        y = ey;
    }
    cairo_close_path(cr);
}

// An image surface's pixels, row by row, as 32-bit words.
inline std::vector<uint32_t> pixelsOf(cairo_surface_t* image)
{
    cairo_surface_flush(image);
    const int32_t width = cairo_image_surface_get_width(image);
    const int32_t height = cairo_image_surface_get_height(image);
    const uint8_t* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::vector<uint32_t> out;
    for (int32_t py = 0; py < height; ++py)
        for (int32_t px = 0; px < width; ++px)
            out.push_back(reinterpret_cast<const uint32_t*>(data + size_t(py) * size_t(stride))[px]);
    return out;
}

// The outline filled, anti-aliased, in fill over a width × height picture
// of background (both 0xRRGGBB), as pixelsOf gives it.
inline std::vector<uint32_t> filledOutline(
    const QuadOutline& outline, int32_t width, int32_t height, uint32_t background, uint32_t fill)
{
    const auto source = [](cairo_t* cr, uint32_t rgb) {
        cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    };
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    source(cr, background);
    cairo_paint(cr);
    addOutlinePath(cr, outline);
    source(cr, fill);
    cairo_fill(cr);
    std::vector<uint32_t> out = pixelsOf(image);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return out;
}

struct ChannelDistance {
    int32_t worst = 0;
    double mean = 0;
};

// The red, green and blue distances of two pictures (0xRRGGBB at x, y
// through ours and theirs) over the pixels x0..x1, y0..y1.
template <class Ours, class Theirs>
ChannelDistance channelDistance(int32_t x0, int32_t x1, int32_t y0, int32_t y1, Ours ours, Theirs theirs)
{
    ChannelDistance out;
    int64_t total = 0;
    int64_t count = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            const uint32_t a = ours(x, y);
            const uint32_t b = theirs(x, y);
            for (int shift : { 0, 8, 16 }) {
                const int32_t d = std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF));
                out.worst = std::max(out.worst, d);
                total += d;
                ++count;
            }
        }
    }
    out.mean = count ? double(total) / double(count) : 0;
    return out;
}

} // namespace cairoreference
