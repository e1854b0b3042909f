// text/engine/natives/TextElementObject.cpp
#include "text/engine/natives/TextElementObject.h"

#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/engine/natives/TextEngineNames.h"

namespace tvmplus {

namespace {

// Keeps a text element's string and tells the block how much layout each change spoils. Storing
// goes through storeText, which keeps the reference count right and invalidates nothing. setText
// adds an invalidation from the element's first index in the block, while replaceText builds the
// new string from pieces and picks the extent by the calling content's version.
constexpr int32_t kWholeBlockEditVersion = 26;

} // namespace

TextElementObject::~TextElementObject()
{
    releaseFieldOfDying(this, &m_text);
}

bool TextElementObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ContentElementObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_text);
    return false;
}

int32_t TextElementObject::textLength()
{
    return m_text ? m_text->length() : 0;
}

void TextElementObject::setText(String* value)
{
    storeText(value);
    invalidateToEnd(getTextBlockBeginIndex());
}

void TextElementObject::storeText(String* value)
{
    storeCountedField(gc(), this, &m_text, value);
}

void TextElementObject::replaceText(int32_t beginIndex, int32_t endIndex, String* newText)
{
    if (!m_text) {
        // With no text the one valid range is 0 to 0, as it would be for a length of 0. newText
        // may be null too, and the element then stays without text.
        if (beginIndex != 0 || endIndex != 0)
            toplevel()->throwRangeError(kIndexOutOfBounds);
        setText(newText);
        return;
    }
    if (beginIndex == endIndex && (!newText || newText->length() == 0))
        return;
    const int32_t length = m_text->length();
    // Checked before anything is stored, so a bad index leaves the text as it was. An index equal
    // to length is allowed and means the end, which is how text is appended.
    if (beginIndex < 0 || beginIndex > length || endIndex < 0 || endIndex > length)
        toplevel()->throwRangeError(kIndexOutOfBounds);
    // An end before the beginning keeps the units from the end on, after
    // the new text, as the three pieces say.
    TvmCore* c = core();
    // With "abcdef", begin 4, end 2 and newText "X", the pieces are "abcd", "X" and "cdef", giving
    // "abcdXcdef".
    String* result = m_text->substring(0, beginIndex);
    if (newText)
        result = c->concatStrings(result, newText);
    result = c->concatStrings(result, m_text->substring(endIndex, length));
    storeText(result);
    // Content of version 26 on lays the whole block out anew; older
    // content only from the edit on.
    auto* context = static_cast<PlayerCodeContext*>(c->currentCodeContext());
    // A call with no code context or no security context is treated as older content.
    SecurityContext* caller = context ? context->securityContext() : nullptr;
    if (caller && caller->qmvVersion() >= kWholeBlockEditVersion)
        invalidateWholeBlock();
    else
        invalidateToEnd(getTextBlockBeginIndex() + beginIndex);
}

} // namespace tvmplus
