// media/library/ImageOrientation.cpp
#include "media/library/PickedImage.h"

#include <algorithm>

namespace medialibrary {

std::shared_ptr<PickedImage> orientImage(const PickedImage& image)
{
    auto result = std::make_shared<PickedImage>();
    result->alphaInfo = image.alphaInfo;
    result->orientation = kUp;
    const int32_t orientation = image.orientation >= 0 && image.orientation <= 7 ? image.orientation : kUp;
    const int32_t w = image.width;
    const int32_t h = image.height;
    const bool quarterTurn = orientation == kLeft || orientation == kRight || orientation == kLeftMirrored
        || orientation == kRightMirrored;
    result->width = quarterTurn ? h : w;
    result->height = quarterTurn ? w : h;
    if (!image.hasPixels())
        return result;
    result->pixels.assign(size_t(w) * size_t(h), 0);
    // Where the source pixel at column x, row y (from the top left) lands;
    // the pixel covering [x, x + 1) mirrors onto the one covering
    // [w - x - 1, w - x).
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int32_t tx = x;
            int32_t ty = y;
            switch (orientation) {
            case kDown:
                tx = w - 1 - x, ty = h - 1 - y;
                break;
            case kLeft:
                tx = y, ty = w - 1 - x;
                break;
            case kRight:
                tx = h - 1 - y, ty = x;
                break;
            case kUpMirrored:
                tx = w - 1 - x;
                break;
            case kDownMirrored:
                ty = h - 1 - y;
                break;
            case kLeftMirrored:
                tx = h - 1 - y, ty = w - 1 - x;
                break;
            case kRightMirrored:
                tx = y, ty = x;
                break;
            default:
                break;
            }
            result->pixels[size_t(ty) * size_t(result->width) + size_t(tx)] = image.at(x, y);
        }
    }
    return result;
}

std::shared_ptr<PickedImage> rotatedToOrientation(
    const std::shared_ptr<PickedImage>& image, int32_t orientation, int32_t screenScale)
{
    if (!image || orientation > 7 || orientation < 0)
        return nullptr;
    if (orientation == kUp)
        return image;
    PickedImage turned = *image;
    turned.orientation = orientation;
    std::shared_ptr<PickedImage> upright = orientImage(turned);
    const int32_t scale = std::max(screenScale, 1);
    if (scale == 1 || !upright->hasPixels())
        return upright;
    // Each point becomes scale x scale pixels.
    auto scaled = std::make_shared<PickedImage>();
    scaled->width = upright->width * scale;
    scaled->height = upright->height * scale;
    scaled->alphaInfo = upright->alphaInfo;
    scaled->pixels.resize(size_t(scaled->width) * size_t(scaled->height));
    for (int32_t y = 0; y < scaled->height; ++y)
        for (int32_t x = 0; x < scaled->width; ++x)
            scaled->pixels[size_t(y) * size_t(scaled->width) + size_t(x)] = upright->at(x / scale, y / scale);
    return scaled;
}

} // namespace medialibrary
