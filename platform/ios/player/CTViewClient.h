// platform/ios/player/CTViewClient.h
//
// CTViewClient: the device's side of the stage's view. It names the
// stage's orientations as script sees them, applies the aspect ratio
// content asks for through the orientation chain (the root view
// controller), masks password characters, and chooses the display context
// by the player's rendering level: 4 the GL ES 3 surface context, 3 the
// GL ES 2 one, any other level the context that draws into the stage
// layer. The host makes the contexts it chose (makeContext).
#pragma once

#include "player/input/ViewClient.h"

#include <cstddef>
#include <cstdint>

class CTOrientationChain;
class CTPlayer;

class CTViewClient : public ViewClient {
public:
    enum class ContextKind { ES3Surface, ES2Surface, LayerDrawable };

    CTViewClient(int32_t width, int32_t height, CTPlayer* player);

    // The orientation chain the stage view reads (null: its defaults).
    void setOrientationChain(CTOrientationChain* chain) { m_chain = chain; }
    CTOrientationChain* orientationChain() const { return m_chain; }
    // Full screen is the chain's (the status bar), once there is one.
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    // In full screen with the player's source rectangle, that rectangle's
    // size in pixels at the origin: the stage draws the source alone, at
    // its own size, and the root view fitted to its aspect scales it up.
    // Otherwise the whole window's (windowClientRect). A new display
    // surface takes the same.
    SRECT getClientRect() const override;
    SRECT getWindowRect() const override { return getClientRect(); }
    // The client rectangle of the whole window, whatever full screen draws.
    SRECT windowClientRect() const { return ViewClient::getClientRect(); }

    static ContextKind contextKind(int32_t renderingLevel);
    DisplayContext* createDisplayContext(
        View& view, bool useGPU, int32_t modeIndex, const int32_t size[2], const int32_t pixelSize[2]) final;

    // Each of count characters becomes U+25CF (a black circle).
    static void maskPasswordCharacters(char16_t* characters, size_t count);

    // The stage's orientation names of the chain's indices, and back; the
    // device's own indices name the landscapes the other way round.
    static const char* orientationName(int64_t index);
    static int64_t orientationIndex(const char* name);
    static const char* deviceOrientationName(int64_t index);
    const char* orientation() const;
    void setOrientation(const char* name);
    const char* deviceOrientation() const;
    // "portrait", "landscape" or anything else (any); content of a newer
    // version turns the interface only when it is not already that way.
    void setAspectRatio(const char* name);

    // The soft keyboard is up for a field the text-edit controller edits.
    virtual bool isKeyboardActive() const { return false; }
    // That field is scrolled into the part of the stage the keyboard leaves
    // showing (the application leaving for the background keeps it there).
    virtual void scrollEditTextIntoView() { }

protected:
    // Makes the context chosen; null when it cannot (the view then keeps
    // the one it had).
    virtual DisplayContext* makeContext(ContextKind kind, View& view, bool useGPU, const int32_t size[2]) = 0;
    CTPlayer* player() const { return m_player; }

private:
    CTPlayer* m_player;
    CTOrientationChain* m_chain = nullptr;
};
