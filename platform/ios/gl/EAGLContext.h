// platform/ios/gl/EAGLContext.h
//
// EAGLContext: a GL ES context of API 1, 2 or 3, the host's own over EGL
// (through the system's GL ES driver). What the player and the display
// contexts ask of it: make one (possibly in another context's sharegroup),
// make it current on the calling thread, give a renderbuffer storage from
// a layer, present that renderbuffer.
//
// Headless contexts of API 2 and 3 have no surface at all; an API 1
// context has a 1 x 1 buffer of its own (the driver needs one to make it
// current). On a host with a display (setHostDisplay before the first
// context), contexts are made on that display, so a layer with a window
// can present to it.
//
// Host setting: refused APIs. A context of a refused API is not made, as
// on a device without that API; tests that draw nothing refuse every API
// so that their players make no context.
//
// The first context made puts the driver's GL entry points in force
// (GLEntryPoints), unless a test has put a table of its own there.
#pragma once

#include "platform/ios/gl/GLEntryPoints.h"

#include <cstdint>
#include <memory>
#include <vector>

class EAGLLayer;

// The objects shared by a context and the contexts made in its group.
class EAGLSharegroup;

class EAGLContext {
public:
    enum API : int32_t { kAPI1 = 1, kAPI2 = 2, kAPI3 = 3 };

    // Null when the API is refused or the driver cannot make the context.
    static std::unique_ptr<EAGLContext> create(int32_t api, EAGLSharegroup* sharegroup = nullptr);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int32_t api() const { return m_api; }
    EAGLSharegroup* sharegroup() const { return m_sharegroup.get(); }

    // The calling thread's current context (null: none). Setting null
    // releases the thread's context; false when the driver refused.
    static bool setCurrentContext(EAGLContext* context);
    static EAGLContext* currentContext();

    // Storage for the renderbuffer bound to target, at the layer's pixel
    // size (RGBA8, or RGB565 when its drawable properties ask); the
    // renderbuffer then presents to the layer. Must be current.
    bool renderbufferStorage(GLenum target, EAGLLayer* layer);
    // Shows the renderbuffer bound to target on the layer it took storage
    // from; false when it took none or the window cannot be reached. The
    // caller's framebuffer, renderbuffer and texture bindings and its
    // viewport are as they were afterwards.
    bool presentRenderbuffer(GLenum target);
    // A rectangle of a renderbuffer, counted from its top left (right and
    // bottom exclusive); empty when left >= right or top >= bottom.
    struct Rect {
        int32_t left;
        int32_t top;
        int32_t right;
        int32_t bottom;
    };
    // presentRenderbuffer, from a caller that changed only the pixels in
    // the count rectangles since it last presented it: a headless layer that
    // still keeps that present reads back only those (none when every one is
    // empty or count is 0); any other reads it whole. Rectangles are clamped
    // to the renderbuffer and may come in any order; a pixel in two is read
    // twice. A renderbuffer keeps its pixels from present to present.
    bool presentRenderbuffer(GLenum target, const Rect* rects, int32_t count);

    // --- Host settings -------------------------------------------------------------------
    // Bit (1 << api) set: contexts of that API are refused.
    static void setRefusedAPIs(uint32_t mask);
    static uint32_t refusedAPIs();
    static constexpr uint32_t kRefuseAll = (1u << kAPI1) | (1u << kAPI2) | (1u << kAPI3);
    // The X11 display windowed layers live on; before the first context
    // only (false afterwards).
    static bool setHostDisplay(void* x11Display);

private:
    friend class EAGLLayer;
    EAGLContext(int32_t api, std::shared_ptr<EAGLSharegroup> group, void* context, void* surface);
    bool presentToWindow(EAGLLayer& layer, GLuint renderbuffer);
    // The rectangles when the layer keeps this renderbuffer's last
    // read-back at its size, else the whole image (rects null).
    void readBack(EAGLLayer& layer, GLuint renderbuffer, const Rect* rects, int32_t count);
    // A rectangle of the bound framebuffer, within it, into the layer's
    // image, turned upright.
    void readRect(EAGLLayer& layer, GLsizei width, GLsizei height, const Rect& rect);
    // A framebuffer of this context with renderbuffer as its colour
    // attachment; the caller restores the binding.
    GLuint bindPresentFramebuffer(GLuint renderbuffer);

    struct Storage {
        GLuint renderbuffer;
        EAGLLayer* layer;
        GLsizei width;
        GLsizei height;
    };

    int32_t m_api;
    std::shared_ptr<EAGLSharegroup> m_sharegroup;
    void* m_context;
    // The 1 x 1 buffer of an API 1 context; null for the others.
    void* m_surface;
    std::vector<Storage> m_storages;
    GLuint m_presentFramebuffer = 0;
    GLuint m_presentTexture = 0;
    GLsizei m_presentTextureWidth = 0;
    GLsizei m_presentTextureHeight = 0;
    // Whether the driver reads BGRA without converting (its own format
    // for the framebuffer); -1 until the first read-back asks.
    int32_t m_readsBGRA = -1;
    // A row of the read-back while it is turned upright; a rectangle
    // narrower than the image, as GL reads it (rows packed, bottom first).
    std::vector<uint32_t> m_rowScratch;
    std::vector<uint32_t> m_rectScratch;
};
