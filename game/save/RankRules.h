// game/save/RankRules.h: the arithmetic and texts of rank and pay, apart
// from the record so that they read as the rules they are.
#pragma once

#include <string>
#include <string_view>

namespace tvmplus::game {

// The points at which a rank begins under the record's rank curve.
double rankThreshold(double rank, double plateau, double multiplier);
// Cents as "$1,234.56".
std::string moneyText(double cents);
// The statistics screen's line about the next payday.
std::string paydayMessage(double day, bool withAmount, const std::string& wageText);
// Cents for a meter reading's kind ("awesome", "great", "good"); 0 else.
double meterAward(std::string_view kind);

} // namespace tvmplus::game
