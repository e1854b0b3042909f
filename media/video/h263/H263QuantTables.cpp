// media/video/h263/H263QuantTables.cpp
#include "media/video/h263/H263QuantTables.h"

#include "media/video/h263/H263Errors.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Entries exist exactly while references is above 0; the count does no locking of its own, so
// callers must hold h263LibraryLock.
struct SharedTable {
    int16_t* entries = nullptr;
    int32_t references = 0;
};
SharedTable g_dequant;
SharedTable g_quant;

// The magnitude comes out odd for even and odd quantisers alike: q 5 with level 3 gives 35, q 6
// with level -3 gives -41.
int16_t dequantised(int q, int level)
{
    if (level == 0)
        return 0;
    const int magnitude = q * (2 * std::abs(level) + 1) - (q % 2 == 0 ? 1 : 0);
    return int16_t(std::clamp(level < 0 ? -magnitude : magnitude, kH263MinCoefficient, kH263MaxCoefficient));
}

// Half a quantiser is taken off before dividing, which widens the range that becomes 0. With q 5,
// 38 gives (38 - 2) / 10 = 3.
int16_t quantised(int q, int c)
{
    const int magnitude = (std::abs(c) - q / 2) / (2 * q);
    return int16_t(std::clamp(c < 0 ? -magnitude : magnitude, kH263MinLevel, kH263MaxLevel));
}

template <typename Fill> int32_t acquire(SharedTable& table, int rowLength, int first, Fill fill)
{
    if (!table.entries) {
        table.entries = static_cast<int16_t*>(std::calloc(size_t(32 * rowLength), sizeof(int16_t)));
        if (!table.entries)
            return kH263NoMemory;
        // Row 0 keeps its zeros from calloc, so a quantiser can index the table directly.
        for (int q = 1; q < 32; ++q)
            for (int i = 0; i < rowLength; ++i)
                table.entries[q * rowLength + i] = fill(q, first + i);
    }
    ++table.references;
    return kH263Ok;
}

void release(SharedTable& table)
{
    // A release without a matching acquisition is ignored and cannot drive the count negative.
    if (table.references == 0)
        return;
    if (--table.references == 0) {
        std::free(table.entries);
        table.entries = nullptr;
    }
}

} // namespace

std::mutex& h263LibraryLock()
{
    static std::mutex lock;
    return lock;
}

int32_t h263AcquireDequantTable()
{
    return acquire(g_dequant, 2048, kH263MinLevel, dequantised);
}
void h263ReleaseDequantTable()
{
    release(g_dequant);
}
const int16_t* h263DequantTable()
{
    return g_dequant.entries;
}

int32_t h263AcquireQuantTable()
{
    return acquire(g_quant, 4096, kH263MinCoefficient, quantised);
}
void h263ReleaseQuantTable()
{
    release(g_quant);
}
const int16_t* h263QuantTable()
{
    return g_quant.entries;
}
