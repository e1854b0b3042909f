// text/engine/natives/TextBlockObject.h
//
// TextBlockObject: the native half of vexa.text.engine.TextBlock. It owns
// the block's paragraph (its content flattened and shaped by the font
// engine, built on the first line asked for and kept until a change), the
// chain of lines it made, and which of them are still valid; its private
// DoCreateTextLine breaks one line off the paragraph after a given line.
//
// Invariants:
//  1. firstLine to lastLine along nextLine is the chain; every line of it
//     has this block and the chain covers the text from index 0 in order.
//  2. preparationState 0 means no paragraph, 1 a paragraph built and
//     analysed, 2 one shaped under the justifier; it only advances once a
//     stage has completed.
//  3. textJustifier is never null once the script constructor has run.
#pragma once

#include "gen/platform/TextBlock.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "text/engine/BlockParagraph.h"
#include "text/engine/natives/TextLineObject.h"

#include <memory>
#include <string>
#include <vector>

namespace tvmplus {

class ContentElementObject;
class ElementFormatObject;
class FontDescriptionObject;
class ObjectVectorObject;
class String;
class TextJustifierObject;
class TextLineObject;

class TextBlockObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~TextBlockObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    bool getApplyNonLinearFontScaling() const { return m_applyNonLinearFontScaling; }
    void setApplyNonLinearFontScaling(bool value) { m_applyNonLinearFontScaling = value; }
    FontDescriptionObject* getBaselineFontDescription() const { return m_baselineFontDescription; }
    void setBaselineFontDescription(FontDescriptionObject* value);
    double getBaselineFontSize() const { return m_baselineFontSize; }
    void setBaselineFontSize(double value);
    String* getBaselineZero();
    void setBaselineZero(String* value);
    ContentElementObject* getContent() const { return m_content; }
    // Whether an element laid out in the paragraph has an event mirror.
    bool hasEventMirrors() const { return m_hasEventMirrors; }
    void setContent(ContentElementObject* value);
    int32_t getBidiLevel() const { return m_bidiLevel; }
    void setBidiLevel(int32_t value);
    TextLineObject* getFirstInvalidLine();
    TextLineObject* getFirstLine() const { return m_firstLine; }
    TextLineObject* getLastLine() const { return m_lastLine; }
    TextJustifierObject* getTextJustifier() const { return m_textJustifier; }
    void setTextJustifier(TextJustifierObject* value);
    String* getTextLineCreationResult();
    String* getLineRotation();
    void setLineRotation(String* value);
    ScriptObject* getTabStops() const;
    // value is a Vector.<TabStop> (script converted it) or null.
    void setTabStops(ScriptObject* value);
    ObjectVectorObject* tabStops() const { return m_tabStops; }
    int32_t findNextAtomBoundary(int32_t afterCharIndex) { return findBoundary(afterCharIndex, true, false); }
    int32_t findPreviousAtomBoundary(int32_t beforeCharIndex)
    {
        return findBoundary(beforeCharIndex, false, false);
    }
    int32_t findNextWordBoundary(int32_t afterCharIndex) { return findBoundary(afterCharIndex, true, true); }
    int32_t findPreviousWordBoundary(int32_t beforeCharIndex)
    {
        return findBoundary(beforeCharIndex, false, true);
    }
    TextLineObject* getTextLineAtCharIndex(int32_t charIndex) { return lineAtCharIndex(charIndex, false); }
    TextLineObject* DoCreateTextLine(TextLineObject* previousLine, double width, double lineStartOffset,
        bool forceFit, TextLineObject* lineToReuse);
    void releaseLineCreationData();
    void releaseLines(TextLineObject* firstLine, TextLineObject* lastLine);
    // The block's valid lines from the first as XML.
    String* dump();

    // --- What elements and lines ask -------------------------------------------------------
    // Marks the lines first..last "invalid" and those after it "invalid"
    // or "possiblyInvalid"; full also drops the paragraph.
    void invalidateLines(TextLineObject* first, TextLineObject* last, bool full);
    // invalidateLines over the whole chain, full.
    void invalidateAll();
    // The lines holding [begin, begin + length), not full.
    void invalidateRange(int32_t begin, int32_t length, bool full);
    TextLineObject* lineAtCharIndex(int32_t index, bool quiet);
    void markFirstInvalidLineDirty();
    // Takes line out of the chain (its neighbours are linked to each
    // other) and out of the block, changing no other line.
    void detachLine(TextLineObject* line);
    // Internal releasing: lines not in the chain are left as they are.
    void releaseLinesQuietly(TextLineObject* firstLine, TextLineObject* lastLine);

    int32_t preparationState() const { return m_preparationState; }
    const std::vector<const void*>& fontOwners() const { return m_fontOwners; }
    int32_t lineRotationCode() const { return m_lineRotation; }
    BlockParagraph* paragraph() const { return m_paragraph.get(); }

    platformlib::TextBlockSlots m_slots {};

private:
    enum Result : int32_t {
        kSuccess = 0,
        kEmergency = 1,
        kComplete = 2,
        kInsufficientWidth = 3,
        kNoResult = -1
    };

    // Builds and analyses the paragraph (state 0 to 1).
    void prepareParagraph();
    void appendElement(ContentElementObject* element);
    // Breaks and shapes it (state 1 to 2).
    void shapeParagraph();
    TextLineObject* createLine(TextLineObject* previousLine, double width, double lineStartOffset,
        bool forceFit, TextLineObject* lineToReuse);
    TextLineObject::Layout breakAt(int32_t start, double width, double lineStartOffset, bool forceFit);
    ParagraphMetrics metricsOf(int32_t first, int32_t end);
    int32_t findBoundary(int32_t index, bool next, bool word);
    // Lines of the chain in order; false when one of the two is not in it.
    bool chainRange(TextLineObject* a, TextLineObject* b, TextLineObject** start, TextLineObject** end) const;
    ParagraphFormat formatOf(ElementFormatObject* format, bool text);
    int64_t lengthBefore(TextLineObject* stop) const;
    bool allValidBefore(TextLineObject* stop) const;
    void setFirstLine(TextLineObject* line);
    void setLastLine(TextLineObject* line);
    void clearFontOwners();
    int32_t contentLength();

    std::unique_ptr<BlockParagraph> m_paragraph;
    std::u16string m_rawText; // the content's raw text when the paragraph was built
    std::vector<const void*> m_fontOwners; // the definitions the fonts come from
    int32_t m_lineRotation = 0;
    int32_t m_baselineZero = 3;
    bool m_applyNonLinearFontScaling = true;
    FontDescriptionObject* m_baselineFontDescription = nullptr; // counted
    double m_baselineFontSize = 12.0;
    ContentElementObject* m_content = nullptr; // counted
    int32_t m_bidiLevel = 0;
    TextLineObject* m_firstInvalidLineCache = nullptr; // counted
    bool m_firstInvalidLineDirty = false;
    TextLineObject* m_firstLine = nullptr; // counted
    TextLineObject* m_lastLine = nullptr; // counted
    TextJustifierObject* m_textJustifier = nullptr; // counted
    ObjectVectorObject* m_tabStops = nullptr; // counted
    int32_t m_preparationState = 0;
    bool m_hasEventMirrors = false;
    int32_t m_result = kNoResult;
};

class TextBlockClass final : public ClassClosure {
public:
    using InstanceType = TextBlockObject;
    explicit TextBlockClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
