// runtime/vm/exec/SortedPointerSearch.h
//
// Binary search of a list of pointers sorted by address (a guarded list:
// every get checks its length against the cookie copy and ends the process
// on a mismatch). Answers the index of value, or the bitwise complement of
// the index where it belongs.
#pragma once

#include <cstdint>

namespace tvmplus {

template <class List, class T> int32_t sortedPointerSearch(const List& list, T value)
{
    int32_t low = 0;
    int32_t high = int32_t(list.length()) - 1;
    while (low <= high) {
        const int32_t mid = int32_t((uint32_t(low) + uint32_t(high)) >> 1);
        const T probe = list.get(uint32_t(mid));
        if (probe < value)
            low = mid + 1;
        else if (value < probe)
            high = mid - 1;
        else
            return mid;
    }
    return ~low;
}

} // namespace tvmplus
