// platform/linux/window-tests/WindowPixels.cpp
#include "platform/linux/window-tests/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<uint32_t> readWindowPixels(
    void* x11Display, unsigned long window, int32_t* width, int32_t* height)
{
    auto* display = static_cast<Display*>(x11Display);
    std::vector<uint32_t> pixels;
    XSync(display, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return pixels;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    *width = attributes.width;
    *height = attributes.height;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}
