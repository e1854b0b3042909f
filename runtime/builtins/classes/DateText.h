// runtime/builtins/classes/DateText.h
//
// The small template writer under the Date text forms (DateValue::format).
// Fixed English templates, no locale data.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace tvmplus {

// One argument of a template directive: a number (%2, %d, %c) or a text
// (%3: three characters of a name table; %s: NUL-terminated).
struct DateTextArgument {
    DateTextArgument(int32_t value)
        : number(value)
    {
    }
    DateTextArgument(char value)
        : number(uint8_t(value))
    {
    }
    DateTextArgument(const char* value)
        : text(value)
    {
    }

    int32_t number = 0;
    const char* text = nullptr;
};

// Writes the template into buffer with its directives replaced, in order:
//   %2  a number from 0 to 99 as two digits
//   %3  three characters of a name table
//   %c  one character
//   %d  a signed decimal number, no leading zeros
//   %s  a NUL-terminated text
// A % followed by any other character writes nothing and consumes no
// argument; every other template character is copied. A directive with no
// argument left, or whose argument is not of its kind, writes nothing. The
// text stops at the end of the buffer; it is always NUL-terminated, and its
// length (without the NUL) is returned.
int32_t formatDateText(
    std::span<char16_t> buffer, const char* format, std::initializer_list<DateTextArgument> arguments);

} // namespace tvmplus
