// platform/linux/window-tests/WindowPixels.cpp
#include "platform/linux/window-tests/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace {

// The code of the last X error while a read was under way (0: none).
int g_readError = 0;

int noteReadError(Display*, XErrorEvent* error)
{
    // Xlib ignores the handler's return value, so this stored code is the one way the failure gets
    // back to readWindowPixels.
    g_readError = error->error_code;
    return 0;
}

} // namespace

// Pixel (x, y) is word y * width + x: in a window 320 wide, (10, 2) is word 650. The size is
// written only on success, so with an empty result the caller's values stay as they were.
std::vector<uint32_t> readWindowPixels(
    void* x11Display, unsigned long window, int32_t* width, int32_t* height)
{
    auto* display = static_cast<Display*>(x11Display);
    std::vector<uint32_t> pixels;
    XSync(display, False);
    XWindowAttributes attributes;
    // XGetImage fails with BadMatch on a window that is not viewable, so the map state is checked
    // first.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return pixels;
    // Another program's window may be unmapped or resized between the two
    // requests: the read then gives nothing (the callers wait and read
    // again) instead of the default handler ending the process.
    g_readError = 0;
    // The handler belongs to the whole process, not to one display, so it is swapped in only
    // around the read.
    const XErrorHandler previous = XSetErrorHandler(noteReadError);
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    // Brings in any outstanding error while noteReadError is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image || g_readError) {
        if (image)
            XDestroyImage(image);
        return pixels;
    }
    *width = attributes.width;
    *height = attributes.height;
    // XGetPixel deals with the image's depth and byte order; the mask drops the top byte, so
    // 0xFFF6D8E3 becomes 0xF6D8E3.
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

// Compares names exactly, and only those of the root window's direct children; windows nested
// deeper are not searched.
unsigned long findWindowNamed(void* x11Display, const char* name)
{
    auto* display = static_cast<Display*>(x11Display);
    XSync(display, False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title) {
            if (std::strcmp(title, name) == 0)
                found = children[i];
            XFree(title);
        }
    }
    if (children)
        XFree(children);
    return found;
}

void resizeWindowTo(void* x11Display, unsigned long window, int32_t width, int32_t height)
{
    auto* display = static_cast<Display*>(x11Display);
    XResizeWindow(display, window, unsigned(width), unsigned(height));
    // Sends the request without waiting for it to take effect, so a caller has to poll for the new
    // size.
    XFlush(display);
}

bool clickWindowAt(void* x11Display, unsigned long window, int32_t x, int32_t y)
{
    auto* display = static_cast<Display*>(x11Display);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates: with the window at (100, 50), its pixel (60,
    // 30) is (160, 80). Button events carry no position, so the motion must come first.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    // The release a person's click takes, some frames after the press.
    XTestFakeButtonEvent(display, 1, False, 120);
    XFlush(display);
    return true;
}

bool windowWholeOnScreen(void* x11Display, unsigned long window, int32_t* width, int32_t* height)
{
    auto* display = static_cast<Display*>(x11Display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
    *width = attributes.width;
    *height = attributes.height;
    const Screen* screen = DefaultScreenOfDisplay(display);
    // The far edges may touch the screen's: on a screen 1280 wide, a window 320 wide fits at x =
    // 960 but not at 961.
    return rootX >= 0 && rootY >= 0 && rootX + attributes.width <= WidthOfScreen(screen)
        && rootY + attributes.height <= HeightOfScreen(screen);
}

void* openX11Display()
{
    return XOpenDisplay(nullptr);
}

void closeX11Display(void* x11Display)
{
    if (x11Display)
        XCloseDisplay(static_cast<Display*>(x11Display));
}
