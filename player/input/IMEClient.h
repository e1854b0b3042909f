// player/input/IMEClient.h
//
// IIMEClientInterface: what the platform's text input (its soft keyboard
// and input methods) asks of the text it edits. A text field's script
// object implements it; the view hands the platform the client of the
// object that has the focus (View::imeClient).
//
// Ranges are character indices of the field's text; a composition (marked
// text) is text the input method shows inside the field before the user
// confirms it. Every operation answers false, and changes nothing, when
// there is no focused field to act on.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <string>
#include <string_view>

class IIMEClientInterface {
public:
    virtual ~IIMEClientInterface() = default;
    // Inserts confirmed text at the selection.
    virtual bool insertText(std::u16string_view text) = 0;
    // Shows text as the composition, its own selection from
    // selectionBegin to selectionEnd (indices into text).
    virtual bool setMarkedText(std::u16string_view text, int32_t selectionBegin, int32_t selectionEnd) = 0;
    // Confirms the composition as text.
    virtual bool unmarkText(std::u16string_view text) = 0;
    // The character's rectangle in pixels of the field, scrolled; false
    // when the character shows nowhere.
    virtual bool getCharacterRect(int32_t index, SRECT* out) = 0;
    // The composition's range; true when there is one.
    virtual bool getMarkedRange(int32_t* begin, int32_t* end) = 0;
    // The selection (begin at most end) and whether the text may be edited.
    virtual bool getSelectedRange(int32_t* begin, int32_t* end, bool* editable) = 0;
    virtual bool setSelectedRange(int32_t begin, int32_t end) = 0;
    // The text from begin to end as stored; false when end is below begin.
    virtual bool getTextInRange(int32_t begin, int32_t end, std::u16string* out) = 0;
};
