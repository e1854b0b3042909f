// text/engine/natives/ElementFormatObject.cpp
#include "text/engine/natives/ElementFormatObject.h"

#include "gen/platform/FontMetrics.h"
#include "gen/platform/Rectangle.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/engine/EngineJustifier.h"
#include "text/engine/FormatFontMetrics.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/FontDescriptionObject.h"
#include "text/engine/natives/FontResolution.h"
#include "text/engine/natives/TextEngineNames.h"

#include <cmath>

namespace tvmplus {

namespace {

constexpr int32_t kFormatLocked = 2184;
constexpr int32_t kNotAccepted = 2008;

double zeroForNaN(double value)
{
    return std::isnan(value) ? 0.0 : value;
}

} // namespace

ElementFormatObject::~ElementFormatObject()
{
    releaseFieldOfDying(this, &m_fontDescription);
}

bool ElementFormatObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_fontDescription);
    return false;
}

void ElementFormatObject::checkUnlocked()
{
    if (m_locked)
        toplevel()->throwIllegalOperationError(kFormatLocked);
}

int32_t ElementFormatObject::accepted(const EnumNameRow* rows, const char* property, String* value)
{
    checkUnlocked();
    return playerToplevelOf(this)->enumArgumentValue(rows, property, value);
}

// A description in use by a format may not change under it.
void ElementFormatObject::setFontDescription(FontDescriptionObject* value)
{
    checkUnlocked();
    playerToplevelOf(this)->checkNull(value, "fontDescription");
    storeCountedField(gc(), this, &m_fontDescription, value);
    value->lockInUse();
}

void ElementFormatObject::setFontSize(double value)
{
    checkUnlocked();
    value = zeroForNaN(value);
    if (value < 0)
        toplevel()->throwArgumentError(kInvalidParameter);
    m_fontSize = value;
}

void ElementFormatObject::setColor(uint32_t value)
{
    checkUnlocked();
    m_color = value;
}

void ElementFormatObject::setAlpha(double value)
{
    checkUnlocked();
    value = zeroForNaN(value);
    m_alpha = value < 0 ? 0.0 : value > 1 ? 1.0 : value;
}

String* ElementFormatObject::getTextRotation()
{
    return enumNameOrNull(this, kTextRotationNames, m_textRotation);
}

void ElementFormatObject::setTextRotation(String* value)
{
    m_textRotation = accepted(kTextRotationNames, "textRotation", value);
}

String* ElementFormatObject::getDominantBaseline()
{
    return enumNameOrNull(this, kBaselineNames, m_dominantBaseline);
}

// The dominant baseline is the one the others are aligned with, so it
// cannot itself defer to it.
void ElementFormatObject::setDominantBaseline(String* value)
{
    const int32_t code = accepted(kBaselineNames, "dominantBaseline", value);
    if (code == kUseDominantBaseline)
        toplevel()->throwArgumentErrorName(kNotAccepted, "dominantBaseline");
    m_dominantBaseline = code;
}

String* ElementFormatObject::getAlignmentBaseline()
{
    return enumNameOrNull(this, kBaselineNames, m_alignmentBaseline);
}

void ElementFormatObject::setAlignmentBaseline(String* value)
{
    m_alignmentBaseline = accepted(kBaselineNames, "alignmentBaseline", value);
}

void ElementFormatObject::setBaselineShift(double value)
{
    checkUnlocked();
    m_baselineShift = value;
}

String* ElementFormatObject::getKerning()
{
    return enumNameOrNull(this, kKerningNames, m_kerning);
}

void ElementFormatObject::setKerning(String* value)
{
    m_kerning = accepted(kKerningNames, "kerning", value);
}

void ElementFormatObject::setTrackingRight(double value)
{
    checkUnlocked();
    m_trackingRight = zeroForNaN(value);
}

void ElementFormatObject::setTrackingLeft(double value)
{
    checkUnlocked();
    m_trackingLeft = zeroForNaN(value);
}

String* ElementFormatObject::getLocale()
{
    return core()->newStringUTF16(m_locale.data(), int32_t(m_locale.size()));
}

void ElementFormatObject::setLocale(String* value)
{
    checkUnlocked();
    playerToplevelOf(this)->checkNull(value, "locale");
    const StringUtf16Copy text(value);
    m_locale.assign(text.units(), size_t(text.length()));
}

String* ElementFormatObject::getBreakOpportunity()
{
    return enumNameOrNull(this, kBreakOpportunityNames, m_breakOpportunity);
}

void ElementFormatObject::setBreakOpportunity(String* value)
{
    m_breakOpportunity = accepted(kBreakOpportunityNames, "breakOpportunity", value);
}

String* ElementFormatObject::getDigitCase()
{
    return enumNameOrNull(this, kDigitCaseNames, m_digitCase);
}

void ElementFormatObject::setDigitCase(String* value)
{
    m_digitCase = accepted(kDigitCaseNames, "digitCase", value);
}

String* ElementFormatObject::getDigitWidth()
{
    return enumNameOrNull(this, kDigitWidthNames, m_digitWidth);
}

void ElementFormatObject::setDigitWidth(String* value)
{
    m_digitWidth = accepted(kDigitWidthNames, "digitWidth", value);
}

String* ElementFormatObject::getLigatureLevel()
{
    return enumNameOrNull(this, kLigatureLevelNames, m_ligatureLevel);
}

void ElementFormatObject::setLigatureLevel(String* value)
{
    m_ligatureLevel = accepted(kLigatureLevelNames, "ligatureLevel", value);
}

String* ElementFormatObject::getTypographicCase()
{
    return enumNameOrNull(this, kTypographicCaseNames, m_typographicCase);
}

void ElementFormatObject::setTypographicCase(String* value)
{
    m_typographicCase = accepted(kTypographicCaseNames, "typographicCase", value);
}

// Unlocking is refused like any other change, so a lock is for good.
void ElementFormatObject::setLocked(bool value)
{
    checkUnlocked();
    m_locked = value;
}

const fontengine::LocaleRecord* ElementFormatObject::engineLocale()
{
    if (!m_engineLocale) {
        const StringUtf8Copy tag(getLocale());
        m_engineLocale = ::engineLocale(tag.c_str(), tag.c_str() ? tag.length() : 0);
    }
    return m_engineLocale;
}

ScriptObject* ElementFormatObject::getFontMetrics()
{
    PlayerToplevel* top = playerToplevelOf(this);
    fontengine::FontInstance* font = resolveFontDescription(top, m_fontDescription);
    FormatFontMetrics metrics;
    // No font at all (not even the fallback) is the engine's failure too.
    const fontengine::FontStatus status = font
        ? measureFormatFont(font, m_fontSize, &metrics)
        : fontengine::fontErrorCode(fontengine::FontErrorBadArgument, fontengine::FontModuleEngine, __LINE__);
    reportLayoutError(top, status);
    TvmCore* vm = core();
    Atom box[5] = { kNullObjectAtom, vm->doubleToAtom(metrics.emX), vm->doubleToAtom(metrics.emY),
        vm->doubleToAtom(metrics.emWidth), vm->doubleToAtom(metrics.emHeight) };
    const Atom emBox = platformlib::Rectangle_new(top, 4, box);
    Atom values[11] = { kNullObjectAtom, emBox, vm->doubleToAtom(metrics.strikethroughOffset),
        vm->doubleToAtom(metrics.strikethroughThickness), vm->doubleToAtom(metrics.underlineOffset),
        vm->doubleToAtom(metrics.underlineThickness), vm->doubleToAtom(metrics.subscriptOffset),
        vm->doubleToAtom(metrics.subscriptScale), vm->doubleToAtom(metrics.superscriptOffset),
        vm->doubleToAtom(metrics.superscriptScale), vm->doubleToAtom(metrics.lineGap) };
    return atomPointer<ScriptObject>(platformlib::FontMetrics_new(top, 10, values));
}

} // namespace tvmplus
