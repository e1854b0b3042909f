// platform/linux/HostViewClient.h
//
// HostViewClient: the Linux host's side of a view. Its window and screen
// stand in for the device's (design: the host layer answers what the
// device would): the client rectangle is the window's, the fit rectangle
// the screen's. It owns the stage layer, which shows in the host's window
// when there is one and otherwise keeps each presented frame, and makes
// software display contexts on the player's GL ES 1 context. Asked for the
// GPU, it makes the GL display context of the player's render engine
// (GPU or direct mode); a refusal makes the view fall back to software.
#pragma once

#include "platform/ios/gl/EAGLLayer.h"
#include "player/input/ViewClient.h"

#include <memory>

class CTPlayer;
class EAGLContext;

class HostViewClient final : public ViewClient {
public:
    // A window of width x height on a screen of the same size; window is
    // the native window the layer shows in (0: headless).
    HostViewClient(int32_t width, int32_t height, CTPlayer* player, unsigned long window);
    ~HostViewClient() override;

    DisplayContext* createDisplayContext(View& view, bool useGPU, int32_t modeIndex, const int32_t size[2],
        const int32_t pixelSize[2]) override;
    // Memory surfaces for what asks before the first display context
    // exists (a BitmapData made by a document class's constructor).
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;
    // The window and screen take the stage's size (known once the movie's
    // header is read).
    void setStageSize(int32_t width, int32_t height);
    bool canDraw() override { return m_visible; }
    // A hidden or minimised window shows nothing: the player skips it.
    void setVisible(bool visible) { m_visible = visible; }

    EAGLLayer& layer() { return m_layer; }

    // The window's input method commits nothing itself and takes no
    // confirming code as a key: the view inserts what it confirms.
    bool imeHandles(uint32_t) override { return false; }
    bool imeAccepts(uint32_t) override { return false; }

private:
    // The GL ES 1 context software contexts present with: the player's
    // main context when it is one, else one of the client's own.
    std::shared_ptr<EAGLContext> softwareContext();

    CTPlayer* m_player;
    EAGLLayer m_layer;
    std::shared_ptr<EAGLContext> m_ownContext;
    bool m_visible = true;
};
