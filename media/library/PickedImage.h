// media/library/PickedImage.h
//
// PickedImage: a picture as a picker hands it over, before it is encoded
// for script code: 32-bit words stored blue, green, red, alpha in memory
// (premultiplied), top row first, the alpha layout its source names and
// the orientation it is to be shown in.
//
// orientImage redraws a picture so that its pixels are upright: the result
// has orientation Up and, for the quarter turns, its sides swapped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace medialibrary {

// How a picture's source lays out alpha; the values its image records use.
enum AlphaInfo : uint32_t {
    kAlphaNone = 0,
    kAlphaPremultipliedLast = 1,
    kAlphaPremultipliedFirst = 2,
    kAlphaLast = 3,
    kAlphaFirst = 4,
    kAlphaNoneSkipLast = 5,
    kAlphaNoneSkipFirst = 6,
};

// How a picture is to be shown; its pixels are stored as the sensor
// delivered them.
enum Orientation : int32_t {
    kUp = 0,
    kDown = 1,
    kLeft = 2,
    kRight = 3,
    kUpMirrored = 4,
    kDownMirrored = 5,
    kLeftMirrored = 6,
    kRightMirrored = 7,
};

struct PickedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t alphaInfo = kAlphaNoneSkipFirst;
    int32_t orientation = kUp;

    // No pixels: a picture whose source has no bitmap of its own.
    bool hasPixels() const
    {
        return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height);
    }
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The picture redrawn upright at scale 1 (a new picture, also for Up); an
// orientation above 7 counts as Up.
std::shared_ptr<PickedImage> orientImage(const PickedImage& image);
// The application shell's turn of a picture (its size in points, stored
// at scale 1) to orientation on a screen of screenScale: Up gives the
// picture itself, an orientation above 7 none, any other a new picture of
// the turned size in points drawn at the screen's scale.
std::shared_ptr<PickedImage> rotatedToOrientation(
    const std::shared_ptr<PickedImage>& image, int32_t orientation, int32_t screenScale);

} // namespace medialibrary
