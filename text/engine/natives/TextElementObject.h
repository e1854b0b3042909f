// text/engine/natives/TextElementObject.h
//
// TextElementObject: the native half of vexa.text.engine.TextElement, a
// run of text in one format. Its text may be null, which counts as no
// characters.
#pragma once

#include "gen/platform/TextElement.h"
#include "text/engine/natives/ContentElementObject.h"

namespace tvmplus {

class TextElementObject final : public ContentElementObject {
public:
    using ContentElementObject::ContentElementObject;
    ~TextElementObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    void setText(String* value);
    // The text stored without asking the block to lay out anew (a split
    // keeps the characters in place).
    void storeText(String* value);
    // The units before begin, newText, then those from end on.
    void replaceText(int32_t beginIndex, int32_t endIndex, String* newText);

    int32_t textLength() override;
    String* rawText() override { return m_text; }
    String* text() override { return m_text; }
    bool holdsRotatedText() override { return textRotationCode() != 0; }

private:
    String* m_text = nullptr; // counted
};

class TextElementClass final : public ClassClosure {
public:
    using InstanceType = TextElementObject;
    explicit TextElementClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
