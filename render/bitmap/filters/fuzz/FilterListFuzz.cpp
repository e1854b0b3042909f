// render/bitmap/filters/fuzz/FilterListFuzz.cpp: a placement's filter list
// read from arbitrary tag bytes. The first byte tells how many of the
// remaining bytes lie beyond the tag's end (0 to 15); the list is read from
// the rest, then copied, compared and asked for its filters' areas. No read
// may pass the tag's end, and every list must free what it holds.
#include "player/movie/BitReader.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/FilterListEntry.h"
#include "render/software/filters/FilterList.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (installFilterListReader(), true);
    (void)installed;
    if (size < 1 || size > (1 << 20))
        return 0;
    const int32_t length = int32_t(size - 1);
    const int32_t beyond = std::min<int32_t>(data[0] & 15, length);
    BitReader reader;
    reader.init(data + 1, 0, length);
    reader.setEnd(length - beyond);
    FilterList list;
    const int32_t after = list.readFromTag(reader);
    if (after > length - beyond || reader.position() > length - beyond)
        __builtin_trap();
    // Clones compare equal unless a parameter is NaN; either way the
    // comparison must end.
    FilterList copy;
    copy.assign(list);
    if (copy.count() != list.count())
        __builtin_trap();
    copy.equals(list);
    for (const ListedFilter* f = copy.first(); f; f = f->nextFilter) {
        const auto* filter = static_cast<const SBitmapFilter*>(f);
        SurfaceRect out;
        filter->generateRect({ 0, 64, 0, 64 }, { 0, 64, 0, 64 }, &out, 1, {});
        filter->generateRect({ 0, 64, 0, 64 }, { -8, 72, -8, 72 }, &out, -1, { 2.5, 0.5 });
    }
    return 0;
}
