// text/classic/natives/InteractiveTextFields.cpp: what InteractiveObject
// asks of the classic text field behind a node: the field's record (its
// soft-keyboard code, whether it can be selected, a TextField's own
// tabEnabled rule) and the display list's text target (the clipboard
// items' state and the link under a point).
#include "text/classic/natives/InteractiveTextFields.h"

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/InteractiveTextHooks.h"
#include "text/classic/FieldNodeHooks.h"
#include "text/classic/RichEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace tvmplus {

namespace interactivetext {

RichEdit* fieldOf(SObject* node)
{
    return node ? node->editText() : nullptr;
}

bool hasTextRecord(SObject* node)
{
    return fieldOf(node) != nullptr;
}

bool isSelectable(SObject* node)
{
    RichEdit* field = fieldOf(node);
    return field && field->isSelectable();
}

bool tabEnabledByDefault(SObject* node)
{
    RichEdit* field = fieldOf(node);
    return field && !(field->flags & RichEdit::kReadOnly);
}

int32_t softKeyboardCode(SObject* node)
{
    RichEdit* field = fieldOf(node);
    return field ? field->softKeyboardCode : 0;
}

void setSoftKeyboardCode(SObject* node, int32_t code)
{
    if (RichEdit* field = fieldOf(node))
        field->softKeyboardCode = code;
}

bool textTarget(DisplayList* list, TextTargetState* out)
{
    RichEdit* field = fieldOf(list ? list->textFocus() : nullptr);
    if (!field)
        return false;
    out->input = !(field->flags & RichEdit::kReadOnly);
    out->password = !field->isNotPassword();
    out->hasStyleSheet = field->hasStyleSheet();
    out->hasSelection = field->selectionBegin != field->selectionEnd;
    return true;
}

// A pixel coordinate in twips, saturated; NaN is 0.
int32_t twipsOf(double pixels)
{
    const double twips = pixels * 20;
    if (!(twips == twips))
        return 0;
    return int32_t(std::clamp(twips, double(INT32_MIN), double(INT32_MAX)));
}

bool linkAt(DisplayList* list, double localX, double localY, char* out, int32_t capacity)
{
    SObject* node = list ? list->textFocus() : nullptr;
    if (!node || !out || capacity <= 0)
        return false;
    const std::string link = fieldLinkAt(node, SPOINT { twipsOf(localX), twipsOf(localY) });
    if (link.empty())
        return false;
    const size_t kept = std::min(link.size(), size_t(capacity - 1));
    std::memcpy(out, link.data(), kept);
    out[kept] = '\0';
    return true;
}

} // namespace interactivetext

void installInteractiveTextHooks()
{
    InteractiveTextHooks hooks;
    hooks.hasTextRecord = &interactivetext::hasTextRecord;
    hooks.isSelectable = &interactivetext::isSelectable;
    hooks.tabEnabledByDefault = &interactivetext::tabEnabledByDefault;
    hooks.softKeyboardCode = &interactivetext::softKeyboardCode;
    hooks.setSoftKeyboardCode = &interactivetext::setSoftKeyboardCode;
    hooks.textTarget = &interactivetext::textTarget;
    hooks.linkAt = &interactivetext::linkAt;
    setInteractiveTextHooks(hooks);
}

} // namespace tvmplus
