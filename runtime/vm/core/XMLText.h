// runtime/vm/core/XMLText.h
//
// The XML character classes behind TvmCore::isXMLName: the Letter, Digit,
// CombiningChar and Extender classes of the XML 1.0 recommendation
// (appendix B), as sorted tables of inclusive code-unit ranges. The core's
// XML text operations (TvmCore::isXMLName, toXMLString and the two escapes)
// are in XMLText.cpp.
#pragma once

#include <cstdint>

#include "runtime/vm/core/TextView.h"

namespace tvmplus {

struct CodeUnitRange {
    uint16_t first;
    uint16_t last;
};

bool isXMLLetter(uint32_t unit);
bool isXMLDigit(uint32_t unit);
bool isXMLCombiningChar(uint32_t unit);
bool isXMLExtender(uint32_t unit);

// Non-empty, a Letter or "_" first, then Letters, Digits, ".", "-", "_",
// CombiningChars and Extenders. No colon: names with a prefix are split
// before they are tested.
bool isXMLNameText(TextView text);

} // namespace tvmplus
