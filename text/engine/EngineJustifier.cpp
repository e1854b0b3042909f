// text/engine/EngineJustifier.cpp
#include "text/engine/EngineJustifier.h"

#include "text/fonts/BreakPolicy.h"
#include "text/fonts/Locale.h"

#include <algorithm>
#include <cstdint>

using namespace fontengine;

int32_t engineSpacing(double factor)
{
    // A factor beyond the engine's range (an unbounded maximum) saturates
    // rather than overflow the conversion.
    const double scaled = factor * 2048 + 0.5;
    if (!(scaled > 0))
        return scaled <= 0 ? int32_t(std::max(scaled, double(INT32_MIN))) : 0;
    return scaled >= double(INT32_MAX) ? INT32_MAX : int32_t(scaled);
}

const LocaleRecord* engineLocale(const char* tag, int32_t length)
{
    const LocaleRecord* locale = tag && length > 0 ? localeFind(tag, length) : nullptr;
    return locale ? locale : localeFind("en", 2);
}

BreakPolicy* makeSpaceJustifier(FontAllocator* allocator, FontStatus* status, const LocaleRecord* locale,
    const SpaceJustifierSettings& settings)
{
    BreakPolicy* policy = spacePolicyCreate(allocator, status, locale);
    if (!policy)
        return nullptr;
    spacePolicySetSpacing(policy, SpaceRuleWord, engineSpacing(settings.minimumSpacing),
        engineSpacing(settings.optimumSpacing), engineSpacing(settings.maximumSpacing));
    // Letter spacing may stretch up to a whole space between letters.
    if (settings.letterSpacing)
        spacePolicySetLetterSpacing(policy, 0, 0, 2048);
    policySetLineJustification(policy, settings.lineJustification);
    return policy;
}

BreakPolicy* makeEastAsianJustifier(FontAllocator* allocator, FontStatus* status, const LocaleRecord* locale,
    const EastAsianJustifierSettings& settings)
{
    BreakPolicy* policy = eaPolicyCreate(allocator, status, locale);
    if (!policy)
        return nullptr;
    eaPolicySetStyle(policy, settings.justificationStyle);
    // Trailing ideographic spaces hang in the margin unless they are
    // composed as part of the line.
    eaPolicySetIdeographicSpaceAdjustable(policy, settings.composeTrailingIdeographicSpaces ? 0 : 1);
    policySetLineJustification(policy, settings.lineJustification);
    return policy;
}
