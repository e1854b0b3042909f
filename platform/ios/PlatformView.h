// platform/ios/PlatformView.h
//
// PlatformView: what the player asks of the device view that shows one
// display list: its bounds in points, whether it fills the screen,
// redraws, the native text input, and the notices of keyboard focus
// changes. The shell's view implements it; a display list without one
// (tests, headless lists) skips every step that needs it.
#pragma once

#include <cstdint>

class PlatformView {
public:
    struct Bounds {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };

    virtual ~PlatformView() = default;

    virtual Bounds bounds() const = 0;
    virtual bool isFullScreen() const { return false; }
    // The size, in points, of the content the view shows.
    virtual void setContentSize(double /*width*/, double /*height*/) { }
    // now: at once; otherwise at the next redraw.
    virtual void redraw(bool /*now*/) { }
    // A focus change begins and ends; the native text input shows for an
    // editable field, hides, or closes without a field.
    virtual void focusChangeBegins() { }
    virtual void focusChangeEnds() { }
    virtual void showTextInput() { }
    virtual void hideTextInput() { }
    virtual void closeInput() { }
    // The keyboard focus moved to a node (or none).
    virtual void focusIn() { }
    // The player's first tick with this view: its content is loaded.
    virtual void didLoad() { }
};
