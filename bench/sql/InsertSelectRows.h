// bench/sql/InsertSelectRows.h
//
// What the insert-and-select benchmarks read back, whichever way they
// work: every row's flavour is "strawberry" and the tags are 0 to
// rows - 1, so that both sides are seen to read the same rows.
#pragma once

#include <cstdint>

namespace sqlbench {

constexpr const char16_t* kFlavour = u"strawberry";

constexpr double expectedTagSum(int64_t rows)
{
    return double(rows) * double(rows - 1) / 2;
}

} // namespace sqlbench
