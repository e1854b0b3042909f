// media/jpegxr/JxrVlc.cpp
#include "media/jpegxr/JxrVlc.h"

#include "media/jpegxr/JxrByteStream.h"
#include "media/jpegxr/JxrCodecContext.h"

namespace jpegxr {

namespace {

// Absolute levels 2, 3, 4-5, 6-9, 10-13, 14-17 and the escape.
constexpr JxrVlcTable kAbsLevel0
    = { 7, { { 1, 2 }, { 2, 2 }, { 3, 2 }, { 1, 3 }, { 1, 4 }, { 0, 5 }, { 1, 5 } } };
// Shortest for the lowest level: absolute level 2 costs one bit here against two in kAbsLevel0,
// while the escape costs six against five.
constexpr JxrVlcTable kAbsLevel1
    = { 7, { { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 }, { 1, 5 }, { 0, 6 }, { 1, 6 } } };

} // namespace

const JxrVlcFamily kAbsLevelFamily = { 2, { &kAbsLevel0, &kAbsLevel1 } };

int jxrVlcRead(JxrByteStream& in, const JxrVlcTable& table)
{
    uint32_t value = 0;
    for (int length = 1; length <= 16; ++length) {
        value = (value << 1) | in.getBit();
        // Length and value must both match, since value 1 occurs at several lengths. In kAbsLevel0
        // the bits 0, 0, 1 give value 1 at length 3, which is symbol 3.
        for (int s = 0; s < table.symbols; ++s)
            if (table.codes[s].length == length && table.codes[s].value == value)
                return s;
    }
    return -1;
}

int jxrAdaptiveRead(JxrByteStream& in, const JxrVlcFamily& family, JxrAdaptiveVlc& slot)
{
    // The clamp bounds this lookup and leaves slot.tableIndex itself unchanged.
    int index = slot.tableIndex < 0        ? 0
        : slot.tableIndex >= family.tables ? family.tables - 1
                                           : slot.tableIndex;
    int symbol = jxrVlcRead(in, *family.table[index]);
    // Returning here keeps -1 from indexing codes below.
    if (symbol < 0 || family.tables < 2)
        return symbol;
    // Each discriminant sums how many bits the next table up would save.
    auto saving = [&](int lower) {
        if (lower < 0 || lower + 1 >= family.tables)
            return 0;
        // Positive when the upper table is shorter: for kAbsLevelFamily, symbol 0 gives 2 - 1 = 1
        // and symbol 2 gives 2 - 3 = -1.
        return int(family.table[lower]->codes[symbol].length)
            - int(family.table[lower + 1]->codes[symbol].length);
    };
    slot.discriminant1 += saving(slot.deltaTableIndex);
    slot.discriminant2 += saving(slot.delta2TableIndex);
    return symbol;
}

} // namespace jpegxr
