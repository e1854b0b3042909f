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

#include <array>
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

// The clauses of an input method's composition: ranges of the composition
// text (begin inclusive, end exclusive, UTF-16 units), the one the user
// works on selected, each converted or not yet. The view keeps one list for
// the composition in progress; it holds at most kCapacity clauses, so a
// platform that reports more keeps the first ones.
class IMECompositionClauses {
public:
    struct Clause {
        int32_t begin = 0;
        int32_t end = 0;
        bool selected = false;
        bool converted = false;
    };
    static constexpr size_t kCapacity = 128;

    // False, and nothing added, when the list is full or the range is
    // reversed or negative.
    bool add(const Clause& clause)
    {
        if (m_count == kCapacity || clause.begin < 0 || clause.end < clause.begin)
            return false;
        m_clauses[m_count++] = clause;
        return true;
    }
    void clear() { m_count = 0; }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const Clause& operator[](size_t index) const { return m_clauses[index]; }
    const Clause* begin() const { return m_clauses.data(); }
    const Clause* end() const { return m_clauses.data() + m_count; }

private:
    std::array<Clause, kCapacity> m_clauses {};
    size_t m_count = 0;
};
