// runtime/vm/core/CaseTables.h
//
// Declarations of the generated case-mapping tables (CaseTables.cpp, made by
// gen_case_tables.py). Use upperCaseCode and lowerCaseCode, not these.
#pragma once

#include <cstdint>

namespace tvmplus::casetables {

extern const uint8_t kUpperBlockIndex[256];
extern const int16_t kUpperDeltas[][256];
extern const uint8_t kLowerBlockIndex[256];
extern const int16_t kLowerDeltas[][256];

} // namespace tvmplus::casetables
