// text/engine/natives/TextJustifierObjects.h
//
// The native halves of vexa.text.engine's justifiers. TextJustifierObject
// holds what both kinds share: the locale (an interned string, set only by
// setLocale) and the line-justification code. SpaceJustifierObject adds
// the word-spacing factors (and whether letters may be spaced too),
// EastAsianJustifierObject the justification style and whether trailing
// ideographic spaces are composed into the line.
//
// The engine's form of a justifier (a break policy of the font engine) is
// made the first time a text block asks for it and kept, unchanged by later
// settings, until the justifier dies; the block works on a copy of its own.
// It lives on the C heap, so its owner may die after the text layout
// context has gone.
//
// Invariants:
//  1. 0 <= minimumSpacing <= optimumSpacing <= maximumSpacing, kept by the
//     setters (ArgumentError 2004 for a value that would break it).
//  2. A setter that raises leaves every field as it was.
#pragma once

#include "gen/platform/EastAsianJustifier.h"
#include "gen/platform/SpaceJustifier.h"
#include "gen/platform/TextJustifier.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace fontengine {
struct BreakPolicy;
struct LocaleRecord;
} // namespace fontengine

namespace tvmplus {

class String;

class TextJustifierObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~TextJustifierObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    String* getLocale() const { return m_locale; }
    String* getLineJustification();
    void setLineJustification(String* value);
    // TypeError 2007 for null, ArgumentError 2004 for fewer than two
    // characters.
    void setLocale(String* value);

    int32_t lineJustificationCode() const { return m_lineJustification; }
    // The engine's form, made on first use (its failure raised as the
    // layout's error); null for a plain TextJustifier.
    virtual fontengine::BreakPolicy* engineJustifier();

protected:
    // The engine's locale of the locale string.
    const fontengine::LocaleRecord* engineLocale();
    fontengine::BreakPolicy* m_engineJustifier = nullptr; // owned

private:
    String* m_locale = nullptr; // counted
    int32_t m_lineJustification = 0;
};

class TextJustifierClass : public ClassClosure {
public:
    using InstanceType = TextJustifierObject;
    explicit TextJustifierClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class SpaceJustifierObject final : public TextJustifierObject {
public:
    using TextJustifierObject::TextJustifierObject;

    // --- Natives ------------------------------------------------------------------
    bool getLetterSpacing() const { return m_letterSpacing; }
    void setLetterSpacing(bool value) { m_letterSpacing = value; }
    double getMinimumSpacing() const { return m_minimumSpacing; }
    void setMinimumSpacing(double value);
    double getOptimumSpacing() const { return m_optimumSpacing; }
    void setOptimumSpacing(double value);
    double getMaximumSpacing() const { return m_maximumSpacing; }
    void setMaximumSpacing(double value);
    // The other's three spacings, taken as they are.
    void cloneSpacing(SpaceJustifierObject* other);

    fontengine::BreakPolicy* engineJustifier() override;

private:
    bool m_letterSpacing = false;
    double m_minimumSpacing = 0.5;
    double m_optimumSpacing = 1.0;
    double m_maximumSpacing = 1.5;
};

class SpaceJustifierClass final : public TextJustifierClass {
public:
    using InstanceType = SpaceJustifierObject;
    using TextJustifierClass::TextJustifierClass;
};

class EastAsianJustifierObject final : public TextJustifierObject {
public:
    using TextJustifierObject::TextJustifierObject;

    // --- Natives ------------------------------------------------------------------
    String* getJustificationStyle();
    void setJustificationStyle(String* value);
    bool getComposeTrailingIdeographicSpaces() const { return m_composeTrailingIdeographicSpaces; }
    void setComposeTrailingIdeographicSpaces(bool value) { m_composeTrailingIdeographicSpaces = value; }

    fontengine::BreakPolicy* engineJustifier() override;

private:
    int32_t m_justificationStyle = 0;
    bool m_composeTrailingIdeographicSpaces = false;
};

class EastAsianJustifierClass final : public TextJustifierClass {
public:
    using InstanceType = EastAsianJustifierObject;
    using TextJustifierClass::TextJustifierClass;
};

} // namespace tvmplus
