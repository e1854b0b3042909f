// platform/ios/gl/EAGLLayer.h
//
// EAGLLayer: the stage view's drawable. A context gives a renderbuffer its
// storage from the layer (EAGLContext::renderbufferStorage), at the layer's
// pixel size, in the colour format of its drawable properties; presenting
// that renderbuffer shows it:
//  - headless (no native window): the image is read back and kept, rows
//    from the top, for screenshots and tests;
//  - windowed: it is copied to the layer's window and the window's buffers
//    are swapped.
// A headless layer has no display to draw for, so whoever paints its frame
// on the CPU may hand the pixels to its image directly (presentPixels).
#pragma once

#include "platform/ios/gl/EAGLContext.h"

#include <cstdint>
#include <vector>

class EAGLLayer {
public:
    enum ColorFormat : int32_t { kRGBA8 = 0, kRGB565 = 1 };
    struct DrawableProperties {
        bool retainedBacking = false;
        ColorFormat colorFormat = kRGBA8;
    };

    EAGLLayer(int32_t pixelWidth, int32_t pixelHeight);
    ~EAGLLayer();
    EAGLLayer(const EAGLLayer&) = delete;
    EAGLLayer& operator=(const EAGLLayer&) = delete;

    // The size storage is taken at (the view's bounds in device pixels);
    // a renderbuffer keeps the size it was given until it takes storage
    // again.
    int32_t pixelWidth() const { return m_width; }
    int32_t pixelHeight() const { return m_height; }
    void setPixelSize(int32_t width, int32_t height);

    bool opaque = false;
    DrawableProperties drawableProperties;

    // The native window the layer shows in (an X11 window id); 0, the
    // default, keeps the layer headless. Set before storage is taken.
    void setNativeWindow(unsigned long window) { m_window = window; }
    unsigned long nativeWindow() const { return m_window; }
    // Where in its window the layer shows, in window pixels from the top
    // left, scaled to fill it (the view it fills was fitted to a full
    // screen's source rectangle); the rest of the window is black. Empty,
    // the default: the whole window.
    struct WindowFrame {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const WindowFrame&) const = default;
    };
    void setWindowFrame(const WindowFrame& frame) { m_windowFrame = frame; }
    const WindowFrame& windowFrame() const { return m_windowFrame; }

    // The last presented image: 0xAARRGGBB words, row 0 at the top (what
    // the screen shows at its top). Headless layers only; empty before
    // the first present.
    const std::vector<uint32_t>& presentedImage() const { return m_image; }
    int32_t presentedWidth() const { return m_imageWidth; }
    int32_t presentedHeight() const { return m_imageHeight; }
    int32_t presents() const { return m_presents; }

    // Headless, for frames nobody reads (a run that writes only some of
    // its frames): while presentsUnread is set, a software context's
    // present draws nothing onto the layer and reads nothing back, and
    // marks presentSkipped, so that whoever reads the layer next presents
    // once more first (a frame that changed nothing presents nothing).
    bool presentsUnread = false;
    bool presentSkipped = false;

    // Headless: a software context's present copies the surface's
    // committed pixels straight into the image, the bytes a draw and
    // read-back give, without the driver (which draws in software here, a
    // cost the device does not have). Set, it draws its quad on the
    // renderbuffer and reads that back, as it does for a window; tests of
    // that path set it.
    bool presentsThroughGL = false;

    // Headless: the image taken from source's width x height pixels of
    // 32 bits, in the image's words (0xAARRGGBB), row 0 at the top, stride
    // bytes a row. Only the count rectangles (clamped; none when count is 0)
    // when the image was last taken from source at this size, else, and
    // when rects is null, all of it. A present; false (nothing taken) for a
    // windowed layer or a size below 1.
    bool presentPixels(const void* source, const uint8_t* pixels, int32_t width, int32_t height,
        int32_t stride, const EAGLContext::Rect* rects, int32_t count);

private:
    friend class EAGLContext;

    int32_t m_width;
    int32_t m_height;
    unsigned long m_window = 0;
    WindowFrame m_windowFrame;
    // The window's surface, made on the first windowed present.
    void* m_windowSurface = nullptr;
    std::vector<uint32_t> m_image;
    // The storage the image was read from (null: none, or it took new
    // storage since): its rows are read back alone while it is.
    const EAGLContext* m_imageContext = nullptr;
    uint32_t m_imageRenderbuffer = 0;
    // The pixels the image was last taken from (presentPixels; null: none,
    // or a read-back since).
    const void* m_imageSource = nullptr;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    int32_t m_presents = 0;
};
