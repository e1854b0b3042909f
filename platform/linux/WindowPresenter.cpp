// platform/linux/WindowPresenter.cpp
#include "platform/linux/WindowPresenter.h"

#include <SDL.h>

WindowPresenter::~WindowPresenter()
{
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    // The video subsystem stays up until the process ends: closing and
    // reopening the display connection between windows fails on some
    // servers.
}

bool WindowPresenter::open(const char* title, int32_t width, int32_t height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        m_error = SDL_GetError();
        return false;
    }
    m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    // The software renderer: the surface is painted on the CPU already,
    // and its copy is exact, so the window shows the same pixels.
    m_renderer = m_window ? SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!m_renderer) {
        m_error = SDL_GetError();
        return false;
    }
    return true;
}

bool WindowPresenter::ensureTexture(int32_t width, int32_t height)
{
    if (m_texture && width == m_textureWidth && height == m_textureHeight)
        return true;
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    // The surface's opaque 32-bit word, whose top byte means nothing.
    m_texture
        = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    m_textureWidth = m_texture ? width : 0;
    m_textureHeight = m_texture ? height : 0;
    return m_texture != nullptr;
}

void WindowPresenter::present(PixelSurface& surface, const std::vector<SurfaceRect>& rects)
{
    if (!m_renderer || surface.format() == kSurface16Opaque)
        return;
    const bool fresh = !m_texture || surface.width() != m_textureWidth || surface.height() != m_textureHeight;
    if (!ensureTexture(surface.width(), surface.height()) || !surface.lock(nullptr))
        return;
    m_lastUpdate.clear();
    // A new texture holds nothing yet: it takes the whole surface.
    if (fresh)
        m_lastUpdate.push_back(SurfaceRect { 0, surface.width(), 0, surface.height() });
    else
        m_lastUpdate = rects;
    for (const SurfaceRect& r : m_lastUpdate) {
        const SDL_Rect area { r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin };
        const uint8_t* first
            = surface.getPixels() + ptrdiff_t(r.ymin) * surface.getRowBytes() + ptrdiff_t(r.xmin) * 4;
        SDL_UpdateTexture(m_texture, &area, first, surface.getRowBytes());
    }
    surface.unlock();
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    ++m_presents;
}

std::vector<uint32_t> WindowPresenter::readPixels(int32_t* width, int32_t* height) const
{
    std::vector<uint32_t> pixels;
    int w = 0;
    int h = 0;
    if (!m_renderer || SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return pixels;
    pixels.resize(size_t(w) * size_t(h));
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4) != 0) {
        pixels.clear();
        return pixels;
    }
    for (uint32_t& p : pixels)
        p &= 0xFFFFFFu;
    *width = w;
    *height = h;
    return pixels;
}
