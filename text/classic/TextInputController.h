// text/classic/TextInputController.h
//
// TextClipboard and TextInputController: the two platform services a field
// consults while it is edited, as the field sees them. The clipboard of this
// platform holds nothing (no text to paste, writes are dropped), so without
// an installed one every get answers none; the text-input controller is the
// display list's native text-input overlay, absent unless one is installed.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <string>

class TextClipboard {
public:
    virtual ~TextClipboard() = default;
    virtual bool hasText() = 0;
    // False when there is no text of that kind.
    virtual bool getText(std::string* utf8) = 0;
    virtual bool getRichText(std::string* richText) = 0;
    virtual void putText(const std::string& utf8) = 0;
    virtual void putRichText(const std::string& richText) = 0;
};

class TextInputController {
public:
    virtual ~TextInputController() = default;
    // The platform's native editor handles the field.
    virtual bool nativeEditing() = 0;
    // A key reached a password field.
    virtual void keyPressed(bool isSpecial) = 0;
    // Whether the field may handle a pointer release itself.
    virtual bool acceptsRelease() = 0;
    // Whether a select-all is shown as a selection.
    virtual bool acceptsSelectAll() = 0;
    // A click outside the composition ends it; one inside selects a range.
    virtual void endComposition() = 0;
    virtual void compositionRangeSelected(int64_t begin, int64_t end) = 0;
    // A focused editable field's stage rectangle (pixels) changed.
    virtual void editBoundsChanged(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) = 0;
    // The field's caret moved; noScroll: the move needs no scroll into view.
    virtual void caretMoved(bool /*noScroll*/) { }
    // Whether the platform shows something at the caret, and the caret's
    // rectangle on the stage (twips) when it does.
    virtual bool wantsCaretRect() { return false; }
    virtual void caretRectChanged(const SRECT& /*stage*/) { }
};
