// player/core/CorePlayerNumbers.cpp: legacy values as numbers and integers.
// Objects convert through their valueOf, which only script code supplies;
// without a legacy interpreter they give the start value.
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/legacy/StringRep16.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isSpace(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// The number a text spells (strict), NaN when it spells none.
double textNumber(const StringRep16* string)
{
    char* text = string->toUtf8();
    double value = kNaN;
    if (text && !textToNumber(text, &value, true))
        value = kNaN;
    std::free(text);
    return value;
}

} // namespace

double CorePlayer::valueToNumber(ScriptAtom value, bool flag)
{
    value = value.resolved();
    switch (value.typeCode()) {
    case kAtomTypeInteger:
    case kAtomTypeNumber:
        return value.numberValue();
    case kAtomTypeUndefined:
    case kAtomTypeNull:
        return flag || isCaseSensitive() ? kNaN : 0.0;
    case kAtomTypeBoolean:
        return value.word == kAtomTrue ? 1.0 : 0.0;
    case kAtomTypeString:
    case kAtomTypeName: {
        const StringRep16* string = value.stringValue();
        const char16_t* u = string->getChars();
        const int32_t n = string->length();
        if (currentQMVVersion() >= 6) {
            int32_t i = 0;
            while (i < n && isSpace(u[i]))
                ++i;
            if (i < n && (u[i] == u'+' || u[i] == u'-'))
                ++i;
            int32_t parsed;
            if (n >= 2 && u[0] == u'0' && (u[1] == u'x' || u[1] == u'X'))
                return parseIntegerRadix(u + 2, &parsed, 16, true) ? double(parsed) : kNaN;
            bool octal = i + 1 < n && u[i] == u'0';
            for (int32_t j = i + 1; octal && j < n; ++j)
                octal = u[j] >= u'0' && u[j] <= u'7';
            if (octal)
                return parseIntegerRadix(u, &parsed, 8, true) ? double(parsed) : kNaN;
        }
        return textNumber(string);
    }
    default:
        return kNaN;
    }
}

bool CorePlayer::valueToBoolean(ScriptAtom value)
{
    value = value.resolved();
    switch (value.typeCode()) {
    case kAtomTypeBoolean:
        return value.word == kAtomTrue;
    case kAtomTypeUndefined:
    case kAtomTypeNull:
        return false;
    case kAtomTypeString:
    case kAtomTypeName:
        if (currentQMVVersion() >= 7)
            return value.stringValue()->length() > 0;
        [[fallthrough]];
    case kAtomTypeInteger:
    case kAtomTypeNumber: {
        const double d = valueToNumber(value, false);
        return d != 0 && !std::isnan(d);
    }
    default:
        return true;
    }
}

int32_t CorePlayer::valueToInteger(ScriptAtom value)
{
    if (value.typeCode() == kAtomTypeInteger)
        return value.intValue();
    // ToInt32: NaN and the infinities give 0, the rest wraps modulo 2^32.
    const double d = toNumber(value, false);
    if (!std::isfinite(d))
        return 0;
    double wrapped = std::fmod(std::trunc(d), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    return int32_t(uint32_t(wrapped));
}
