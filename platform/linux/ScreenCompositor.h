// platform/linux/ScreenCompositor.h
//
// ScreenCompositor: the window's screen as the device shows it, for the
// headless screen PNGs. In order, bottom to top: the window's background
// colour, the stage layer's picture under its transform (a scale and an
// offset in screen pixels, or the frame of the view it fills), and the window's image views (the launch
// picture while it shows), each drawn at its frame and turned as its image
// orientation says. Pixels are 0xAARRGGBB words, premultiplied, row 0 at
// the top; the screen is opaque. Scaling samples the nearest pixel.
#pragma once

#include <cstdint>
#include <vector>

class ScreenCompositor {
public:
    // A picture of width x height premultiplied words, row 0 at the top.
    struct Picture {
        const uint32_t* pixels = nullptr;
        int32_t width = 0;
        int32_t height = 0;
    };
    // Where a picture goes on the screen, in screen pixels.
    struct Frame {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    ScreenCompositor(int32_t width, int32_t height, uint32_t background);

    // The stage layer's picture, scaled by scale and placed at (x, y).
    void drawStageLayer(const Picture& layer, double scale, int32_t x, int32_t y);
    // The stage layer's picture filling the frame of the view that shows it
    // (a root view fitted to a full screen's source rectangle scales it up).
    void drawStageLayer(const Picture& layer, const Frame& frame);
    // An image view: the picture filling frame, turned by orientation (0 up,
    // 1 down, 2 left, 3 right: a quarter turn that shows the picture's top
    // at the frame's left, or right).
    void drawImageView(const Picture& image, const Frame& frame, int32_t orientation);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    const std::vector<uint32_t>& pixels() const { return m_pixels; }

private:
    void blend(int32_t x, int32_t y, uint32_t source);

    int32_t m_width;
    int32_t m_height;
    std::vector<uint32_t> m_pixels;
};
