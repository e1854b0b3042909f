// platform/ios/gl/EAGLContext.cpp
#include "platform/ios/gl/EAGLContext.h"

#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/gl/GLTexturedQuad.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class EAGLSharegroup {
public:
    explicit EAGLSharegroup(EGLContext first)
        : root(first)
    {
    }
    // The context the group's later members share with.
    EGLContext root;
};

namespace {

// The process's display, made with the first context. Guarded by its
// mutex; contexts, surfaces and layers are used by one thread at a time.
struct Host {
    std::mutex mutex;
    EGLDisplay display = EGL_NO_DISPLAY;
    bool tried = false;
    void* x11Display = nullptr;
    uint32_t refused = 0;
    std::vector<EAGLContext*> live;
};

Host& host()
{
    static Host* h = new Host; // lives to the end: contexts may outlive statics
    return *h;
}

thread_local EAGLContext* t_current = nullptr;

EGLDisplay displayLocked(Host& h)
{
    if (h.tried)
        return h.display;
    h.tried = true;
    auto getPlatformDisplay
        = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return h.display;
    EGLDisplay display = h.x11Display
        ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, h.x11Display, nullptr)
        : getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor))
        h.display = display;
    return h.display;
}

EGLDisplay display()
{
    Host& h = host();
    std::lock_guard<std::mutex> hold(h.mutex);
    return displayLocked(h);
}

// A config of the API's renderable type: with a window and a pbuffer
// surface type for API 1 (its own buffer, and the windows it presents
// to), with windows for the others on a windowed host.
EGLConfig chooseConfig(EGLDisplay display, int32_t api, bool windowed)
{
    const EGLint renderable = api == EAGLContext::kAPI1 ? EGL_OPENGL_ES_BIT
        : api == EAGLContext::kAPI2                     ? EGL_OPENGL_ES2_BIT
                                                        : EGL_OPENGL_ES3_BIT;
    EGLint surfaces = api == EAGLContext::kAPI1 ? EGL_PBUFFER_BIT : 0;
    if (windowed)
        surfaces |= EGL_WINDOW_BIT;
    const EGLint attributes[] = { EGL_RENDERABLE_TYPE, renderable, EGL_SURFACE_TYPE, surfaces, EGL_RED_SIZE,
        8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

// ABGR bytes as read back (R, G, B, A in memory) to a 0xAARRGGBB word.
inline uint32_t argbOf(uint32_t rgbaBytes)
{
    return (rgbaBytes & 0xFF00FF00u) | (rgbaBytes & 0xFFu) << 16 | (rgbaBytes >> 16 & 0xFFu);
}

// A row read back to the image's words: copied when it came as BGRA,
// else red and blue exchanged. from and to do not overlap.
void putRow(const uint32_t* __restrict from, uint32_t* __restrict to, size_t count, bool bgra)
{
    if (bgra) {
        std::memcpy(to, from, count * 4);
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i greenAlpha = _mm_set1_epi32(int(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0xFF);
    for (; i + 4 <= count; i += 4) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i red = _mm_slli_epi32(_mm_and_si128(words, low), 16);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(words, 16), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
            _mm_or_si128(_mm_and_si128(words, greenAlpha), _mm_or_si128(red, blue)));
    }
#endif
    for (; i < count; ++i)
        to[i] = argbOf(from[i]);
}

} // namespace

std::unique_ptr<EAGLContext> EAGLContext::create(int32_t api, EAGLSharegroup* sharegroup)
{
    if (api < kAPI1 || api > kAPI3 || (refusedAPIs() & (1u << api)))
        return nullptr;
    EGLDisplay d = display();
    if (d == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;
    const bool windowed = host().x11Display != nullptr;
    EGLConfig config = chooseConfig(d, api, windowed);
    if (!config)
        return nullptr;
    const EGLint attributes[] = { EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE };
    EGLContext context
        = eglCreateContext(d, config, sharegroup ? sharegroup->root : EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    if (api == kAPI1) {
        const EGLint size[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
        surface = eglCreatePbufferSurface(d, config, size);
        if (surface == EGL_NO_SURFACE) {
            eglDestroyContext(d, context);
            return nullptr;
        }
    }
    // A context of the same group shares its creator's group object.
    std::shared_ptr<EAGLSharegroup> group;
    if (sharegroup) {
        Host& h = host();
        std::lock_guard<std::mutex> hold(h.mutex);
        for (EAGLContext* other : h.live)
            if (other->m_sharegroup.get() == sharegroup)
                group = other->m_sharegroup;
    }
    if (!group)
        group = std::make_shared<EAGLSharegroup>(context);
    if (const GLEntryPoints* driver = driverGLEntryPoints(); driver && &gl() == &GLEntryPoints::inert())
        setGLEntryPoints(driver);
    return std::unique_ptr<EAGLContext>(new EAGLContext(api, std::move(group), context, surface));
}

EAGLContext::EAGLContext(int32_t api, std::shared_ptr<EAGLSharegroup> group, void* context, void* surface)
    : m_api(api)
    , m_sharegroup(std::move(group))
    , m_context(context)
    , m_surface(surface)
{
    Host& h = host();
    std::lock_guard<std::mutex> hold(h.mutex);
    h.live.push_back(this);
}

EAGLContext::~EAGLContext()
{
    EGLDisplay d = display();
    // Our own GL objects go with the context; the driver deletes them when
    // it is current, so make it current when it can be.
    EAGLContext* previous = t_current;
    if ((m_presentFramebuffer || m_presentTexture) && setCurrentContext(this)) {
        if (m_presentFramebuffer)
            gl().glDeleteFramebuffers(1, &m_presentFramebuffer);
        if (m_presentTexture)
            gl().glDeleteTextures(1, &m_presentTexture);
    }
    if (t_current == this || previous == this)
        setCurrentContext(nullptr);
    else if (t_current != previous)
        setCurrentContext(previous);
    if (m_surface)
        eglDestroySurface(d, m_surface);
    eglDestroyContext(d, m_context);
    Host& h = host();
    std::lock_guard<std::mutex> hold(h.mutex);
    // A layer's image read from this context comes from no storage now.
    for (const Storage& storage : m_storages)
        if (storage.layer->m_imageContext == this)
            storage.layer->m_imageContext = nullptr;
    h.live.erase(std::remove(h.live.begin(), h.live.end(), this), h.live.end());
}

bool EAGLContext::setCurrentContext(EAGLContext* context)
{
    // Already current: nothing to ask of the driver (each band's commit
    // asks).
    if (context == t_current)
        return true;
    EGLDisplay d = display();
    if (d == EGL_NO_DISPLAY)
        return context == nullptr;
    const bool made = context ? eglMakeCurrent(d, context->m_surface, context->m_surface, context->m_context)
                              : eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (!made)
        return false;
    t_current = context;
    return true;
}

EAGLContext* EAGLContext::currentContext()
{
    return t_current;
}

bool EAGLContext::renderbufferStorage(GLenum target, EAGLLayer* layer)
{
    if (!layer || t_current != this)
        return false;
    GLint renderbuffer = 0;
    gl().glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    if (renderbuffer == 0 || layer->pixelWidth() < 1 || layer->pixelHeight() < 1)
        return false;
    const GLenum format
        = layer->drawableProperties.colorFormat == EAGLLayer::kRGB565 ? GL_RGB565 : GL_RGBA8_OES;
    gl().glRenderbufferStorage(target, format, layer->pixelWidth(), layer->pixelHeight());
    Storage storage { GLuint(renderbuffer), layer, layer->pixelWidth(), layer->pixelHeight() };
    auto found = std::find_if(m_storages.begin(), m_storages.end(),
        [&](const Storage& s) { return s.renderbuffer == storage.renderbuffer; });
    // New storage holds none of what a layer kept from the old.
    for (EAGLLayer* kept : { found != m_storages.end() ? found->layer : nullptr, layer })
        if (kept && kept->m_imageContext == this && kept->m_imageRenderbuffer == storage.renderbuffer)
            kept->m_imageContext = nullptr;
    if (found != m_storages.end())
        *found = storage;
    else
        m_storages.push_back(storage);
    return true;
}

GLuint EAGLContext::bindPresentFramebuffer(GLuint renderbuffer)
{
    if (!m_presentFramebuffer)
        gl().glGenFramebuffers(1, &m_presentFramebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_presentFramebuffer);
    gl().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    return m_presentFramebuffer;
}

bool EAGLContext::presentRenderbuffer(GLenum target)
{
    return presentRenderbuffer(target, nullptr, 0);
}

bool EAGLContext::presentRenderbuffer(GLenum, const Rect* rects, int32_t count)
{
    if (t_current != this)
        return false;
    GLint renderbuffer = 0;
    gl().glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    auto found = std::find_if(m_storages.begin(), m_storages.end(),
        [&](const Storage& s) { return s.renderbuffer == GLuint(renderbuffer) && renderbuffer != 0; });
    if (found == m_storages.end())
        return false;
    EAGLLayer& layer = *found->layer;
    GLint framebuffer = 0;
    gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    bool shown = true;
    if (layer.nativeWindow())
        shown = presentToWindow(layer, found->renderbuffer);
    else
        readBack(layer, found->renderbuffer, rects, rects ? std::max(count, 0) : 0);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    gl().glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
    if (shown)
        ++layer.m_presents;
    return shown;
}

void EAGLContext::readBack(EAGLLayer& layer, GLuint renderbuffer, const Rect* rects, int32_t count)
{
    auto storage = std::find_if(m_storages.begin(), m_storages.end(),
        [&](const Storage& s) { return s.renderbuffer == renderbuffer; });
    const GLsizei width = storage->width;
    const GLsizei height = storage->height;
    // Only what changed, over the image this renderbuffer last gave at
    // its size; anything else is read whole.
    const bool kept = rects && layer.m_imageContext == this && layer.m_imageRenderbuffer == renderbuffer
        && layer.m_imageWidth == width && layer.m_imageHeight == height;
    const Rect whole { 0, 0, int32_t(width), int32_t(height) };
    if (!kept) {
        rects = &whole;
        count = 1;
    }
    layer.m_image.resize(size_t(width) * size_t(height));
    layer.m_imageWidth = width;
    layer.m_imageHeight = height;
    layer.m_imageContext = this;
    layer.m_imageRenderbuffer = renderbuffer;
    layer.m_imageSource = nullptr;
    bool bound = false;
    for (int32_t i = 0; i < count; ++i) {
        Rect rect;
        rect.left = std::clamp(rects[i].left, 0, int32_t(width));
        rect.right = std::clamp(rects[i].right, rect.left, int32_t(width));
        rect.top = std::clamp(rects[i].top, 0, int32_t(height));
        rect.bottom = std::clamp(rects[i].bottom, rect.top, int32_t(height));
        if (rect.left == rect.right || rect.top == rect.bottom)
            continue;
        if (!bound) {
            bindPresentFramebuffer(renderbuffer);
            bound = true;
        }
        readRect(layer, width, height, rect);
    }
}

void EAGLContext::readRect(EAGLLayer& layer, GLsizei width, GLsizei height, const Rect& rect)
{
    // The format the driver reads without converting: BGRA only when it
    // says so and can read it; RGBA, which every driver reads, is turned
    // into the image's words here, in the same pass that puts the rows
    // upright (asking for BGRA from RGBA storage had the driver swizzle
    // every pixel before that pass copied it again).
    if (m_readsBGRA < 0) {
        const auto* extensions = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
        GLint preferred = 0;
        GLint preferredType = 0;
        gl().glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &preferred);
        gl().glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &preferredType);
        m_readsBGRA = extensions && std::strstr(extensions, "GL_EXT_read_format_bgra")
                && preferred == GL_BGRA_EXT && preferredType == GL_UNSIGNED_BYTE
            ? 1
            : 0;
    }
    const bool bgra = m_readsBGRA == 1;
    const GLenum format = bgra ? GL_BGRA_EXT : GL_RGBA;
    const int32_t columns = rect.right - rect.left;
    const int32_t rows = rect.bottom - rect.top;
    gl().glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL's first row is the bottom of the screen; the kept image starts at
    // the top.
    if (columns < width) {
        // GL packs what it reads without gaps, and this GL has no row
        // length to read into the image's longer rows: the rectangle is read
        // apart and each of its rows put in place, upright.
        m_rectScratch.resize(size_t(columns) * size_t(rows));
        gl().glReadPixels(
            rect.left, height - rect.bottom, columns, rows, format, GL_UNSIGNED_BYTE, m_rectScratch.data());
        for (int32_t up = 0; up < rows; ++up) {
            const uint32_t* from = m_rectScratch.data() + size_t(rows - 1 - up) * size_t(columns);
            uint32_t* to = layer.m_image.data() + size_t(rect.top + up) * size_t(width) + size_t(rect.left);
            putRow(from, to, size_t(columns), bgra);
        }
        return;
    }
    // Whole rows are read straight into the kept image (a fresh buffer a
    // frame was a zeroed allocation of the whole screen), then turned
    // upright: each pair of rows goes through one scratch row, converted
    // on the way.
    uint32_t* image = layer.m_image.data() + size_t(rect.top) * size_t(width);
    gl().glReadPixels(0, height - rect.bottom, width, rows, format, GL_UNSIGNED_BYTE, image);
    const size_t rowWords = size_t(width);
    m_rowScratch.resize(rowWords);
    int32_t up = 0;
    for (int32_t down = rows - 1; up < down; ++up, --down) {
        uint32_t* upper = image + size_t(up) * rowWords;
        uint32_t* lower = image + size_t(down) * rowWords;
        putRow(lower, m_rowScratch.data(), rowWords, bgra);
        putRow(upper, lower, rowWords, bgra);
        std::memcpy(upper, m_rowScratch.data(), rowWords * 4);
    }
    // The middle row of an odd count stays where it is.
    if (!bgra && up * 2 + 1 == rows) {
        uint32_t* middle = image + size_t(up) * rowWords;
        putRow(middle, m_rowScratch.data(), rowWords, false);
        std::memcpy(middle, m_rowScratch.data(), rowWords * 4);
    }
}

bool EAGLContext::presentToWindow(EAGLLayer& layer, GLuint renderbuffer)
{
    EGLDisplay d = display();
    auto storage = std::find_if(m_storages.begin(), m_storages.end(),
        [&](const Storage& s) { return s.renderbuffer == renderbuffer; });
    const GLsizei width = storage->width;
    const GLsizei height = storage->height;
    if (!layer.m_windowSurface) {
        EGLConfig config = chooseConfig(d, m_api, true);
        if (!config)
            return false;
        layer.m_windowSurface
            = eglCreateWindowSurface(d, config, EGLNativeWindowType(layer.nativeWindow()), nullptr);
        if (layer.m_windowSurface == EGL_NO_SURFACE) {
            layer.m_windowSurface = nullptr;
            return false;
        }
    }
    EGLSurface window = layer.m_windowSurface;
    EGLint windowWidth = 0;
    EGLint windowHeight = 0;
    eglQuerySurface(d, window, EGL_WIDTH, &windowWidth);
    eglQuerySurface(d, window, EGL_HEIGHT, &windowHeight);
    // Where the layer goes, in the window's rows from the bottom: all of it
    // unless the layer has a frame of its own, outside which the window is
    // black.
    const EAGLLayer::WindowFrame& frame = layer.windowFrame();
    const bool framed = frame.width > 0 && frame.height > 0;
    const GLint toX = framed ? frame.x : 0;
    const GLint toY = framed ? windowHeight - frame.y - frame.height : 0;
    const GLsizei toWidth = framed ? frame.width : windowWidth;
    const GLsizei toHeight = framed ? frame.height : windowHeight;
    const auto clearWindow = [&] {
        if (!framed)
            return;
        GLint scissor = 0;
        GLint clear[4] = {};
        gl().glGetIntegerv(GL_SCISSOR_TEST, &scissor);
        gl().glGetIntegerv(GL_COLOR_CLEAR_VALUE, clear);
        gl().glDisable(GL_SCISSOR_TEST);
        gl().glClearColor(0, 0, 0, 1);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        // The context's own state as it was (integers span -1 to 1).
        const auto unit = [](GLint v) { return GLfloat(double(v) / 2147483647.0); };
        gl().glClearColor(unit(clear[0]), unit(clear[1]), unit(clear[2]), unit(clear[3]));
        if (scissor)
            gl().glEnable(GL_SCISSOR_TEST);
    };
    // The copy's source stays the context's own: a framebuffer over the
    // renderbuffer. API 1 has no framebuffer blit, so its image goes
    // through a texture of the context and a quad on the window.
    if (m_api == kAPI1) {
        GLint texture = 0;
        GLint viewport[4] = {};
        gl().glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        gl().glGetIntegerv(GL_VIEWPORT, viewport);
        bindPresentFramebuffer(renderbuffer);
        if (!m_presentTexture)
            gl().glGenTextures(1, &m_presentTexture);
        gl().glBindTexture(GL_TEXTURE_2D, m_presentTexture);
        if (m_presentTextureWidth != width || m_presentTextureHeight != height) {
            gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl().glTexImage2D(
                GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            m_presentTextureWidth = width;
            m_presentTextureHeight = height;
        }
        gl().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        if (!eglMakeCurrent(d, window, window, m_context)) {
            gl().glBindTexture(GL_TEXTURE_2D, GLuint(texture));
            return false;
        }
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        clearWindow();
        gl().glViewport(toX, toY, toWidth, toHeight);
        static const GLfloat kCorners[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
        static const GLfloat kTexels[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
        drawTexturedQuad(2, kCorners, kTexels);
        gl().glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        gl().glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    } else {
        if (!eglMakeCurrent(d, window, window, m_context))
            return false;
        bindPresentFramebuffer(renderbuffer);
        gl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        clearWindow();
        gl().glBlitFramebuffer(
            0, 0, width, height, toX, toY, toX + toWidth, toY + toHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    const bool swapped = eglSwapBuffers(d, window);
    // Back to the context's own surface, as the caller had it.
    eglMakeCurrent(d, m_surface, m_surface, m_context);
    return swapped;
}

void EAGLContext::setRefusedAPIs(uint32_t mask)
{
    Host& h = host();
    std::lock_guard<std::mutex> hold(h.mutex);
    h.refused = mask;
}

uint32_t EAGLContext::refusedAPIs()
{
    Host& h = host();
    std::lock_guard<std::mutex> hold(h.mutex);
    return h.refused;
}

bool EAGLContext::setHostDisplay(void* x11Display)
{
    Host& h = host();
    std::lock_guard<std::mutex> hold(h.mutex);
    if (h.tried)
        return false;
    h.x11Display = x11Display;
    return true;
}

// --- EAGLLayer ----------------------------------------------------------------------------

EAGLLayer::EAGLLayer(int32_t pixelWidth, int32_t pixelHeight)
    : m_width(pixelWidth)
    , m_height(pixelHeight)
{
}

EAGLLayer::~EAGLLayer()
{
    Host& h = host();
    {
        std::lock_guard<std::mutex> hold(h.mutex);
        for (EAGLContext* context : h.live)
            std::erase_if(
                context->m_storages, [&](const EAGLContext::Storage& s) { return s.layer == this; });
    }
    if (m_windowSurface)
        eglDestroySurface(display(), m_windowSurface);
}

void EAGLLayer::setPixelSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
}

bool EAGLLayer::presentPixels(const void* source, const uint8_t* pixels, int32_t width, int32_t height,
    int32_t stride, const EAGLContext::Rect* rects, int32_t count)
{
    if (m_window || !pixels || width < 1 || height < 1 || int64_t(stride) < int64_t(width) * 4)
        return false;
    // Only what changed, over the image this source last gave at its size;
    // anything else (a read-back since, another source, another size) is
    // taken whole.
    const bool kept
        = rects && source && m_imageSource == source && m_imageWidth == width && m_imageHeight == height;
    const EAGLContext::Rect whole { 0, 0, width, height };
    if (!kept) {
        rects = &whole;
        count = 1;
    }
    m_image.resize(size_t(width) * size_t(height));
    m_imageWidth = width;
    m_imageHeight = height;
    m_imageContext = nullptr;
    m_imageRenderbuffer = 0;
    m_imageSource = source;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t left = std::clamp(rects[i].left, 0, width);
        const int32_t right = std::clamp(rects[i].right, left, width);
        const int32_t top = std::clamp(rects[i].top, 0, height);
        const int32_t bottom = std::clamp(rects[i].bottom, top, height);
        if (left == right)
            continue;
        for (int32_t y = top; y < bottom; ++y)
            std::memcpy(m_image.data() + size_t(y) * size_t(width) + size_t(left),
                pixels + ptrdiff_t(y) * ptrdiff_t(stride) + ptrdiff_t(left) * 4, size_t(right - left) * 4);
    }
    ++m_presents;
    return true;
}
