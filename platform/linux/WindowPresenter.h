// platform/linux/WindowPresenter.h
//
// WindowPresenter: the host's window. A present copies the rectangles
// painted since the last one into the window's texture and shows it; a
// surface of another size (after a resize) makes a new texture, filled
// whole. The window's pixels can be read back (the on-screen tests).
#pragma once

#include "render/gpu/SoftwareDisplayContext.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

class WindowPresenter final : public SoftwareDisplayContext::Presenter {
public:
    WindowPresenter() = default;
    ~WindowPresenter() override;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Opens a resizable window of width x height; false with error() set
    // when there is no display.
    bool open(const char* title, int32_t width, int32_t height);
    const std::string& error() const { return m_error; }
    SDL_Window* window() const { return m_window; }

    void present(PixelSurface& surface, const std::vector<SurfaceRect>& rects) override;
    int32_t presents() const { return m_presents; }
    // Rectangles copied into the texture by the last present.
    const std::vector<SurfaceRect>& lastUpdate() const { return m_lastUpdate; }
    // The window's pixels as 32-bit words 0x00RRGGBB, row by row; empty
    // when they cannot be read.
    std::vector<uint32_t> readPixels(int32_t* width, int32_t* height) const;

private:
    bool ensureTexture(int32_t width, int32_t height);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    int32_t m_presents = 0;
    std::vector<SurfaceRect> m_lastUpdate;
    std::string m_error;
};
