// text/engine/natives/TextJustifierObjects.cpp
#include "text/engine/natives/TextJustifierObjects.h"

#include "player/core/vm/PlayerToplevel.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/engine/EngineJustifier.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/TextEngineNames.h"
#include "text/fonts/BreakPolicy.h"

#include <cmath>

namespace tvmplus {

// --- TextJustifier ---------------------------------------------------------------------

TextJustifierObject::~TextJustifierObject()
{
    // Stays null when no policy was ever made. The derived kinds add no destructor, so the policy
    // of either is freed here.
    if (m_engineJustifier)
        fontengine::policyDestroy(m_engineJustifier);
    releaseFieldOfDying(this, &m_locale);
}

bool TextJustifierObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    // The locale is the one collected pointer this class adds. The policy lies outside the
    // collector's heap and is freed by the destructor, so it is not traced.
    gc->traceObjectPointer(m_locale);
    return false;
}

String* TextJustifierObject::getLineJustification()
{
    return enumNameOrNull(this, kLineJustificationNames, m_lineJustification);
}

void TextJustifierObject::setLineJustification(String* value)
{
    // The lookup raises before the assignment happens, so a refused string leaves the old code in
    // place.
    m_lineJustification
        = playerToplevelOf(this)->enumArgumentValue(kLineJustificationNames, "lineJustification", value);
}

void TextJustifierObject::setLocale(String* value)
{
    // Null must be ruled out before the length is read. Both tests come before the store, so a
    // refused value keeps the previous locale.
    playerToplevelOf(this)->checkNull(value, "locale");
    if (value->length() < 2)
        toplevel()->throwArgumentError(kInvalidParameter);
    storeCountedField(gc(), this, &m_locale, core()->internString(value));
}

fontengine::BreakPolicy* TextJustifierObject::engineJustifier()
{
    return nullptr;
}

const fontengine::LocaleRecord* TextJustifierObject::engineLocale()
{
    if (!m_locale)
        return ::engineLocale(nullptr, 0);
    // The UTF-8 copy must outlive the call below, which reads its characters. If the copy has no
    // characters to point to, a length of 0 goes with the null pointer. The leading :: picks the
    // engine's free function, since the plain name would find this method.
    const StringUtf8Copy tag(m_locale);
    return ::engineLocale(tag.c_str(), tag.c_str() ? tag.length() : 0);
}

// --- SpaceJustifier --------------------------------------------------------------------

// NaN compares false with every bound; it is refused too, or the order of
// the three would no longer hold.
void SpaceJustifierObject::setMinimumSpacing(double value)
{
    // Each bound is the neighbour's present value, so the order of calls matters. To go from 0.5,
    // 1.0, 1.5 to 2, 3, 4 the maximum must be raised first, then the optimum, then the minimum; to
    // lower all three, go the other way. Equal values are accepted.
    if (std::isnan(value) || value < 0 || value > m_optimumSpacing)
        toplevel()->throwArgumentError(kInvalidParameter);
    m_minimumSpacing = value;
}

void SpaceJustifierObject::setOptimumSpacing(double value)
{
    if (std::isnan(value) || value < m_minimumSpacing || value > m_maximumSpacing)
        toplevel()->throwArgumentError(kInvalidParameter);
    m_optimumSpacing = value;
}

void SpaceJustifierObject::setMaximumSpacing(double value)
{
    // Just the lower side is tested, as nothing lies above the maximum in the order.
    if (std::isnan(value) || value < m_optimumSpacing)
        toplevel()->throwArgumentError(kInvalidParameter);
    m_maximumSpacing = value;
}

void SpaceJustifierObject::cloneSpacing(SpaceJustifierObject* other)
{
    if (!other)
        return;
    // The source already keeps its three values in order, so taking them all unchecked keeps the
    // order here too.
    m_minimumSpacing = other->m_minimumSpacing;
    m_optimumSpacing = other->m_optimumSpacing;
    m_maximumSpacing = other->m_maximumSpacing;
}

fontengine::BreakPolicy* SpaceJustifierObject::engineJustifier()
{
    // Settings and locale are read just once, when the policy is made. A setter called later
    // changes what the getters return but not this policy.
    if (!m_engineJustifier) {
        SpaceJustifierSettings settings;
        settings.minimumSpacing = m_minimumSpacing;
        settings.optimumSpacing = m_optimumSpacing;
        settings.maximumSpacing = m_maximumSpacing;
        settings.letterSpacing = m_letterSpacing;
        settings.lineJustification = lineJustificationCode();
        fontengine::FontStatus status = 0;
        m_engineJustifier
            = makeSpaceJustifier(fontengine::fontHeapAllocator(), &status, engineLocale(), settings);
        // The status is reported after the pointer is stored, so whatever the maker returned is
        // already owned by this object if an error is raised. If that was null, the next call
        // tries again.
        reportLayoutError(toplevel(), status);
    }
    return m_engineJustifier;
}

// --- EastAsianJustifier ----------------------------------------------------------------

String* EastAsianJustifierObject::getJustificationStyle()
{
    return enumNameOrNull(this, kJustificationStyleNames, m_justificationStyle);
}

void EastAsianJustifierObject::setJustificationStyle(String* value)
{
    m_justificationStyle
        = playerToplevelOf(this)->enumArgumentValue(kJustificationStyleNames, "justificationStyle", value);
}

fontengine::BreakPolicy* EastAsianJustifierObject::engineJustifier()
{
    // Follows the same make-once pattern as the space justifier, with the style and the
    // trailing-space flag in place of the spacings. Both must be set before a text block first
    // asks for the policy.
    if (!m_engineJustifier) {
        EastAsianJustifierSettings settings;
        settings.justificationStyle = m_justificationStyle;
        settings.composeTrailingIdeographicSpaces = m_composeTrailingIdeographicSpaces;
        settings.lineJustification = lineJustificationCode();
        fontengine::FontStatus status = 0;
        m_engineJustifier
            = makeEastAsianJustifier(fontengine::fontHeapAllocator(), &status, engineLocale(), settings);
        reportLayoutError(toplevel(), status);
    }
    return m_engineJustifier;
}

} // namespace tvmplus
