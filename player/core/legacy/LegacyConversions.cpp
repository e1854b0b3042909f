// player/core/legacy/LegacyConversions.cpp
#include "player/core/legacy/LegacyConversions.h"

#include "player/core/base/NumberText.h"
#include "player/core/base/VexaString.h"

#include <cmath>

// Turns script values into plain C++ ones: a double is wrapped into 32 bits, and text is tried as
// a number before it is compared with words.
uint32_t toUint32(double value)
{
    if (!std::isfinite(value))
        return 0;
    double integral = std::trunc(value);
    if (std::fabs(integral) > 4294967295.0)
        integral = std::fmod(integral, 4294967296.0);
    // -1 becomes 4294967295; casting a negative double to unsigned would be undefined.
    if (integral < 0)
        integral += 4294967296.0;
    // In range now: 0 <= integral < 2^32.
    return uint32_t(integral);
}

bool textToBoolean(const char* text)
{
    if (!text)
        return false;
    double number;
    if (textToNumber(text, &number, false))
        return number != 0;
    return VexaString::compareNoCase(text, "true") == 0 || VexaString::compareNoCase(text, "yes") == 0;
}
