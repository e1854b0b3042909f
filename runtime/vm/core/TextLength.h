// runtime/vm/core/TextLength.h
//
// Lengths of terminated text from outside the VM. A string holds fewer than
// 2^31 units, so longer text stops the process through the too-large abort
// instead of wrapping into a negative length.
#pragma once

#include <cstdint>

namespace tvmplus {

// strlen, stopping the process at 2^31 bytes or more.
int32_t checkedStrlen(const char* text);
// Units before the zero unit, stopping the process at 2^31 units or more.
int32_t utf16Length(const char16_t* units);

} // namespace tvmplus
