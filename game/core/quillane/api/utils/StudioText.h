// game/core/quillane/api/utils/StudioText.h: the studio library's pure
// arithmetic and texts, apart from the VM so that they are tested as a
// table (game/core/tests).
#pragma once

#include <string>

namespace tvmplus::game {

// A Number as script turns it into text.
std::string numberText(double x);
double layoutX(double width, double narrowX, double middleX, double wideX);
std::string centsToDollars(double cents, bool withSign);
std::string centsToDollarString(double cents);
std::string framesToTimecode(double frames, bool showHundredths, bool showHours);
// The text of value digit by digit from the end, "," before every third
// (counting characters, a decimal point's digits too), never after a "-".
std::string addCommas(const std::string& numberText);

} // namespace tvmplus::game
