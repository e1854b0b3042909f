// runtime/vm/core/TextLength.cpp
#include "runtime/vm/core/TextLength.h"

#include <cstring>

#include "runtime/gc/FatalErrors.h"

namespace tvmplus {

int32_t checkedStrlen(const char* text)
{
    const size_t n = std::strlen(text);
    // Compared as size_t before the cast, since INT32_MAX + 1 would overflow in int.
    if (n >= size_t(INT32_MAX) + 1)
        VHgc::abortTooLargeAllocation();
    return int32_t(n);
}

int32_t utf16Length(const char16_t* units)
{
    size_t n = 0;
    while (units[n] != 0) {
        ++n;
        // Checked per unit, so the scan stops at the limit even without a terminator before it.
        if (n > size_t(INT32_MAX))
            VHgc::abortTooLargeAllocation();
    }
    return int32_t(n);
}

} // namespace tvmplus
