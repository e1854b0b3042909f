// game/core/quillane/api/utils/StringUtility.cpp: money, time-code and
// thousands texts (the text-field fitting is in StringUtilityFields.cpp).
#include "gen/game/StringUtility.h"
#include "game/core/quillane/api/utils/StudioText.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

namespace game {

// A Number as script turns it into text.
std::string numberText(double x)
{
    // NaN and the infinities are answered first, so only finite values reach numberToString.
    if (std::isnan(x))
        return "NaN";
    if (std::isinf(x))
        return x > 0 ? "Infinity" : "-Infinity";
    // Negative zero compares equal to 0 as well, so it also prints without a sign.
    if (x == 0)
        return "0";
    return numberToString(DTOSTR_NORMAL, 15, x, 0);
}

namespace {

// At least two digits before any fraction: 7 becomes "07", 5.5 becomes "05.5", and 12 stays "12".
std::string padded(double value)
{
    return (value < 10 ? "0" : "") + numberText(value);
}

} // namespace

// Splits off whole dollars with floor and pads what is left: 1205 cents give 12 and 5, so "12.05",
// or "$12.05" with the sign.
std::string centsToDollars(double cents, bool withSign)
{
    const double dollars = std::floor(cents / 100);
    const double rest = cents - dollars * 100;
    return std::string(withSign ? "$" : "") + numberText(dollars) + "." + padded(rest);
}

// Here the sign is fixed and the zero is chosen by the length of the remainder's text, not by its
// value: 1205 leaves "5", one character, hence "$12.05".
std::string centsToDollarString(double cents)
{
    const double dollars = std::floor(cents / 100);
    std::string rest = numberText(cents - dollars * 100);
    if (rest.size() <= 1)
        rest = "0" + rest;
    return "$" + numberText(dollars) + "." + rest;
}

// Counts 30 frames to the second and peels off the largest unit first, each step working on the
// frames the previous one left. 108045 frames with both flags: 1 hour leaves 45, 0 minutes, 1
// second leaves 15, and 15 / 30 is 50 hundredths, so "01:00:01:50".
std::string framesToTimecode(double frames, bool showHundredths, bool showHours)
{
    double hours = 0;
    // Without hours nothing is taken off here, so the minutes run past 59: 108000 frames read
    // "60:00".
    if (showHours) {
        hours = std::floor(frames / 30 / 60 / 60);
        frames -= hours * 30 * 60 * 60;
    }
    const double minutes = std::floor(frames / 30 / 60);
    frames -= minutes * 30 * 60;
    const double seconds = std::floor(frames / 30);
    // Rounded to the nearest hundredth; with whole frames the largest remainder, 29, gives 97, so
    // the field keeps two digits.
    const double hundredths = std::floor((frames - seconds * 30) / 30 * 100 + 0.5);
    std::string text = showHours ? padded(hours) + ":" : "";
    text += padded(minutes) + ":" + padded(seconds);
    if (showHundredths)
        text += ":" + padded(hundredths);
    return text;
}

// Builds the result from the back, k being the number of characters already placed from s:
// "1234567" gets its commas at k = 3 and k = 6, giving "1,234,567".
std::string addCommas(const std::string& s)
{
    std::string result;
    const size_t length = s.size();
    for (size_t i = length; i-- > 0;) {
        const size_t k = length - 1 - i;
        // k > 0 keeps a comma off the end, and the "-" test keeps "-123" from becoming "-,123",
        // since its sign sits at k = 3.
        if (k > 0 && k % 3 == 0 && s[i] != '-')
            result.insert(result.begin(), ',');
        result.insert(result.begin(), s[i]);
    }
    return result;
}

} // namespace game

namespace {

// The length is passed explicitly, so the text is not measured by a terminator.
String* toString(ClassClosure* self, const std::string& text)
{
    return self->core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

} // namespace

void StringUtility_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

String* StringUtility_convertCentsToDollars(ClassClosure* self, double p_cents, bool p_withSign, MethodEnv*)
{
    return toString(self, game::centsToDollars(p_cents, p_withSign));
}

String* StringUtility_convertCentsToDollarString(ClassClosure* self, double p_cents, MethodEnv*)
{
    return toString(self, game::centsToDollarString(p_cents));
}

String* StringUtility_convertFramesToTimecode(
    ClassClosure* self, double p_frames, bool p_showHundredths, bool p_showHours, MethodEnv*)
{
    return toString(self, game::framesToTimecode(p_frames, p_showHundredths, p_showHours));
}

String* StringUtility_addCommasToNumber(ClassClosure* self, double p_value, MethodEnv*)
{
    // The number becomes script text first, so NaN arrives as the three characters "NaN" and
    // passes through without a comma.
    return toString(self, game::addCommas(game::numberText(p_value)));
}

} // namespace tvmplus
