// text/fonts/CountedStrings.cpp
#include "text/fonts/CountedStrings.h"

#include <cstring>

namespace fontengine {

int32_t boundedLength(const char* string, int32_t max)
{
    if (!string || max <= 0)
        return 0;
    int32_t n = 0;
    // The count is tested first, so string[max] is never read.
    while (n < max && string[n])
        ++n;
    return n;
}

int32_t compareCounted(const char* a, int32_t aLength, const char* b, int32_t bLength)
{
    // Order matters: "abc" against "ab" gives 0, as only b's two bytes are compared, but "ab"
    // against "abc" gives -1 here.
    if (aLength < bLength)
        return -1;
    if (bLength <= 0)
        return 0;
    const int c = std::memcmp(a, b, size_t(bLength));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t boundedCopy(char* destination, int32_t capacity, const char* source, int32_t length)
{
    if (!destination || !source)
        return -1;
    if (capacity < length)
        return -2;
    // A negative length would turn huge as size_t; like zero, it copies nothing and still gives 0.
    if (length > 0)
        std::memcpy(destination, source, size_t(length));
    return 0;
}

} // namespace fontengine
