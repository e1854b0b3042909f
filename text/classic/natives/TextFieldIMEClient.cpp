// text/classic/natives/TextFieldIMEClient.cpp: the text field as the
// client of the platform's text input. The platform asks whichever field
// object it was handed, but the edits land in the field that has the
// player's focus: the input method follows the focus, not the object.
#include "text/classic/natives/TextFieldObject.h"

#include <algorithm>
#include <limits>

#include "player/core/CorePlayer.h"
#include "player/display/DisplayGeometry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/classic/RichEdit.h"

namespace tvmplus {

namespace {

// The marker of a rectangle that holds nothing.
constexpr int32_t kEmptyMarker = 0x7FFFFFF;
// Up to this content version a character's rectangle counts the lines
// scrolled away above the field.
constexpr int kScrolledLinesVersion = 12;

// Text longer than a field can index is refused as a whole.
bool fitsField(std::u16string_view text)
{
    return text.size() <= size_t(std::numeric_limits<int32_t>::max());
}

// The node of the field that has the player's focus, and its field.
struct FocusField {
    SObject* node = nullptr;
    RichEdit* field = nullptr;
    explicit operator bool() const { return field != nullptr; }
};

FocusField focusFieldOf(CorePlayer* player)
{
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    SObject* node = list ? list->focusNode() : nullptr;
    RichEdit* field = node ? node->editText() : nullptr;
    return field ? FocusField { node, field } : FocusField {};
}

const uint16_t* unitsOf(std::u16string_view text)
{
    return reinterpret_cast<const uint16_t*>(text.data());
}

} // namespace

bool TextFieldObject::insertText(std::u16string_view text)
{
    const FocusField focus = focusFieldOf(corePlayer());
    if (!focus || focus.field->isReadOnly() || !fitsField(text))
        return false;
    focus.field->insertText(unitsOf(text), int32_t(text.size()), true, true);
    dispatchEventOfType(core()->internStringLatin1("change"), false, false);
    focus.node->invalidate(SObject::kContentChanged);
    return true;
}

bool TextFieldObject::setMarkedText(std::u16string_view text, int32_t selectionBegin, int32_t selectionEnd)
{
    const FocusField focus = focusFieldOf(corePlayer());
    if (!focus || !fitsField(text))
        return false;
    // The composition's own selection lies inside it.
    const int32_t length = int32_t(text.size());
    const int32_t begin = std::clamp(selectionBegin, 0, length);
    const int32_t end = std::clamp(selectionEnd, 0, length);
    focus.field->setComposition(unitsOf(text), length, begin, end);
    focus.node->invalidate(SObject::kContentChanged);
    return true;
}

bool TextFieldObject::unmarkText(std::u16string_view text)
{
    const FocusField focus = focusFieldOf(corePlayer());
    if (!focus || !fitsField(text))
        return false;
    focus.field->confirmComposition(unitsOf(text), int32_t(text.size()));
    focus.node->invalidate(SObject::kContentChanged);
    return true;
}

bool TextFieldObject::getCharacterRect(int32_t index, SRECT* out)
{
    const FocusField focus = focusFieldOf(corePlayer());
    SRECT twips {};
    if (!focus || !focus.field->getCharBoundaries(index, &twips, false))
        return false;
    RichEdit& f = *focus.field;
    // Pixels, scrolled as the field shows them.
    const int64_t scrollH = f.scrollH;
    SRECT pixels {};
    pixels.xmin = saturateInt32(int64_t(twips.xmin / 20) - scrollH);
    pixels.xmax = saturateInt32(int64_t(twips.xmax / 20) - scrollH);
    pixels.ymin = twips.ymin / 20;
    pixels.ymax = twips.ymax / 20;
    if (focus.node->getContentVersion() <= kScrolledLinesVersion && twips.xmin != kEmptyMarker) {
        const int64_t above = f.heightAboveScroll();
        pixels.ymin = saturateInt32(pixels.ymin - above);
        pixels.ymax = saturateInt32(pixels.ymax - above);
    }
    *out = pixels;
    return true;
}

bool TextFieldObject::getMarkedRange(int32_t* begin, int32_t* end)
{
    const FocusField focus = focusFieldOf(corePlayer());
    if (!focus)
        return false;
    int64_t low = 0;
    int64_t high = 0;
    focus.field->getCompositionRange(&low, &high);
    *begin = saturateInt32(low);
    *end = saturateInt32(high);
    return low < high;
}

bool TextFieldObject::getSelectedRange(int32_t* begin, int32_t* end, bool* editable)
{
    const FocusField focus = focusFieldOf(corePlayer());
    if (!focus)
        return false;
    const RichEdit& f = *focus.field;
    *editable = f.isEditable();
    *begin = saturateInt32(std::min(f.selectionBegin, f.selectionEnd));
    *end = saturateInt32(std::max(f.selectionBegin, f.selectionEnd));
    return *end >= *begin;
}

bool TextFieldObject::setSelectedRange(int32_t begin, int32_t end)
{
    const FocusField focus = focusFieldOf(corePlayer());
    if (!focus)
        return false;
    // The selection of the focused field, set as its script would set it.
    if (auto* object = dynamic_cast<TextFieldObject*>(focus.node->scriptObject()))
        object->setSelection(begin, end);
    else
        focus.field->setSelection(begin, end, false, false, true, false);
    return true;
}

bool TextFieldObject::getTextInRange(int32_t begin, int32_t end, std::u16string* out)
{
    const FocusField focus = focusFieldOf(corePlayer());
    if (!focus || end < begin)
        return false;
    *out = focus.field->getTextBuffer(begin, end);
    return true;
}

bool TextFieldObject::insertIMETextInto(SObject* node, std::u16string_view text)
{
    RichEdit* field = node ? node->editText() : nullptr;
    if (!field || !field->isEditable() || !fitsField(text))
        return false;
    // Confirming a composition is the one way an input method's text goes
    // in (the "textInput" check, the change notices); text that comes
    // without one is first shown as a composition at the selection.
    const int32_t length = int32_t(text.size());
    int64_t begin = 0;
    int64_t end = 0;
    field->getCompositionRange(&begin, &end);
    if (begin == end)
        field->setComposition(unitsOf(text), length, length, length);
    field->confirmComposition(unitsOf(text), length);
    node->invalidate(SObject::kContentChanged);
    return true;
}

bool TextFieldObject::caretRectOf(SObject* node, SRECT* out)
{
    RichEdit* field = node ? node->editText() : nullptr;
    SRECT twips {};
    // The trailing edge at the caret: a rectangle of no width, also after
    // the last character.
    if (!field || !field->getCharBoundaries(field->selectionEnd, &twips, true))
        return false;
    const int64_t scrolled = int64_t(field->scrollH) * 20;
    twips.xmin = saturateInt32(twips.xmin - scrolled);
    twips.xmax = saturateInt32(twips.xmax - scrolled);
    *out = twips;
    return true;
}

} // namespace tvmplus
