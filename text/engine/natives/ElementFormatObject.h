// text/engine/natives/ElementFormatObject.h
//
// ElementFormatObject: the native half of vexa.text.engine.ElementFormat,
// the format of a run of content: its font description, size, colour and
// alpha, baselines, kerning, tracking, ligatures, case, digits, rotation,
// line-break policy and locale. Enumerated properties are kept as codes
// (the rows of TextEngineNames.h); the locale is kept as text, and the
// engine's locale is made from it on first use and then kept.
//
// Invariants:
//  1. fontDescription is never null once constructed, and it is locked.
//  2. Once locked a format never changes again: every setter, locked
//     itself included, raises IllegalOperationError 2184 before any other
//     check. A content element locks the format it is given (lockInUse).
//  3. A setter that raises leaves every field as it was.
#pragma once

#include "gen/platform/ElementFormat.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

#include <string>

namespace fontengine {
struct LocaleRecord;
}

namespace tvmplus {

class FontDescriptionObject;
class String;
struct EnumNameRow;

class ElementFormatObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~ElementFormatObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    FontDescriptionObject* getFontDescription() const { return m_fontDescription; }
    void setFontDescription(FontDescriptionObject* value);
    double getFontSize() const { return m_fontSize; }
    void setFontSize(double value);
    uint32_t getColor() const { return m_color; }
    void setColor(uint32_t value);
    double getAlpha() const { return m_alpha; }
    void setAlpha(double value);
    String* getTextRotation();
    void setTextRotation(String* value);
    String* getDominantBaseline();
    void setDominantBaseline(String* value);
    String* getAlignmentBaseline();
    void setAlignmentBaseline(String* value);
    double getBaselineShift() const { return m_baselineShift; }
    void setBaselineShift(double value);
    String* getKerning();
    void setKerning(String* value);
    double getTrackingRight() const { return m_trackingRight; }
    void setTrackingRight(double value);
    double getTrackingLeft() const { return m_trackingLeft; }
    void setTrackingLeft(double value);
    String* getLocale();
    void setLocale(String* value);
    String* getBreakOpportunity();
    void setBreakOpportunity(String* value);
    String* getDigitCase();
    void setDigitCase(String* value);
    String* getDigitWidth();
    void setDigitWidth(String* value);
    String* getLigatureLevel();
    void setLigatureLevel(String* value);
    String* getTypographicCase();
    void setTypographicCase(String* value);
    bool getLocked() const { return m_locked; }
    void setLocked(bool value);
    ScriptObject* getFontMetrics();

    // Locks the format unless it is locked already: what a content element
    // does with the format it is given.
    void lockInUse() { m_locked = true; }

    // --- What the engine reads ---------------------------------------------------------
    // The engine's locale for the locale text ("en" for an empty one),
    // made on first use; a later change of the locale keeps it.
    const fontengine::LocaleRecord* engineLocale();
    int32_t alignmentBaselineCode() const { return m_alignmentBaseline; }
    int32_t dominantBaselineCode() const { return m_dominantBaseline; }
    int32_t typographicCaseCode() const { return m_typographicCase; }
    int32_t breakOpportunityCode() const { return m_breakOpportunity; }
    int32_t digitCaseCode() const { return m_digitCase; }
    int32_t digitWidthCode() const { return m_digitWidth; }
    int32_t ligatureMask() const { return m_ligatureLevel; }
    int32_t kerningCode() const { return m_kerning; }
    int32_t textRotationCode() const { return m_textRotation; }

private:
    // IllegalOperationError 2184 once locked.
    void checkUnlocked();
    int32_t accepted(const EnumNameRow* rows, const char* property, String* value);

    int32_t m_alignmentBaseline = 6;
    double m_alpha = 1.0;
    double m_baselineShift = 0.0;
    uint32_t m_color = 0;
    int32_t m_dominantBaseline = 3;
    FontDescriptionObject* m_fontDescription = nullptr; // counted
    double m_fontSize = 12.0;
    std::u16string m_locale = u"en";
    double m_trackingRight = 0.0;
    double m_trackingLeft = 0.0;
    int32_t m_typographicCase = 0;
    int32_t m_breakOpportunity = 0;
    int32_t m_digitCase = 0;
    int32_t m_digitWidth = 0;
    int32_t m_ligatureLevel = 3;
    int32_t m_kerning = 1;
    int32_t m_textRotation = 4;
    const fontengine::LocaleRecord* m_engineLocale = nullptr;
    bool m_locked = false;
};

class ElementFormatClass final : public ClassClosure {
public:
    using InstanceType = ElementFormatObject;
    explicit ElementFormatClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
