// platform/linux/HostViewClient.h
//
// HostViewClient: the stage layer's part of the device's view client
// (CTViewClient answers the rest). Its window and screen stand in for the
// device's: the client rectangle is the window's, the fit rectangle the
// screen's. It owns the stage layer, which shows in the host's window when
// there is one and otherwise keeps each presented frame. The contexts the
// device client chooses are made here: the GL ES 3 and ES 2 surface
// contexts of the player's render engine, and the layer's own, which is
// the software display context on the player's GL ES 1 context, or, asked
// for the GPU, the direct-mode GL one; a refusal makes the view fall back
// to software. The device's soft keyboard is the host's too: the client
// owns the text-edit controller that edits classic input fields through
// native editors when content asks for the keyboard.
#pragma once

#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTViewClient.h"

#include <memory>

class CTPlayer;
class EAGLContext;
class TextEditController;

class HostViewClient final : public CTViewClient {
public:
    // A window of width x height on a screen of the same size; window is
    // the native window the layer shows in (0: headless).
    HostViewClient(int32_t width, int32_t height, CTPlayer* player, unsigned long window);
    ~HostViewClient() override;

    // Memory surfaces for what asks before the first display context
    // exists (a BitmapData made by a document class's constructor).
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;
    // The device's AVC decoder likewise, for a stream whose decoding
    // starts before then (one played by a document class's constructor).
    MediaDecoder* createVideoDecoder(int32_t codec) override;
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

    // The soft keyboard: the device has one; it shows while an editor (a
    // StageText's or the controller's) has it; taking it away ends the
    // controller's editing and whatever editor of the stage has it.
    bool softKeyboardAvailable() override { return true; }
    bool softKeyboardShown() override;
    void hideSoftKeyboard() override;
    // Whether the point (stage-view points) lies on the keyboard the
    // controller's editing raised.
    bool isTouchPointInsideSoftKeyboard(double x, double y) const;
    bool showSoftKeyboard() override;
    // Made on first use, over the player's main display list.
    TextEditController& textEditController();
    bool isKeyboardActive() const override;
    void scrollEditTextIntoView() override;

protected:
    DisplayContext* makeContext(ContextKind kind, View& view, bool useGPU, const int32_t size[2]) override;

private:
    // The GL ES 1 context software contexts present with: the player's
    // main context when it is one, else one of the client's own.
    std::shared_ptr<EAGLContext> softwareContext();

    EAGLLayer m_layer;
    std::shared_ptr<EAGLContext> m_ownContext;
    std::unique_ptr<TextEditController> m_textEditController;
    bool m_visible = true;
};
