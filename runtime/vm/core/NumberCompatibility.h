// runtime/vm/core/NumberCompatibility.h
//
// The bits of the running code's compatibility word (chosen by content
// version) that the number conversions read. The conversions take the word as
// a parameter; the core passes the current code's word.
#pragma once

#include <cstdint>

namespace tvmplus {

// Set: a decimal text's digits end where the number ends. Clear (older
// content): later points and digits join the number, each point restarting
// the count of fraction digits ("1.5.3" reads as 15.3).
inline constexpr uint32_t kCompatStrictDecimalDigits = uint32_t(1) << 4;

// Set: fixed-point text of numbers below 1 keeps only the places that hold
// leading zeros when those fill the precision (0.009 to 2 places is "0.00"),
// and precision 0 writes no point. Clear (older content): the first generated
// digit still rounds the last place, and precision 0 keeps the point.
inline constexpr uint32_t kCompatFixedBelowOne = uint32_t(1) << 5;

} // namespace tvmplus
