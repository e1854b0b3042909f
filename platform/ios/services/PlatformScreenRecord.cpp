// platform/ios/services/PlatformScreenRecord.cpp
#include "platform/ios/services/PlatformScreenRecord.h"

#include "runtime/gc/SystemAlloc.h"

#include <new>
#include <type_traits>

namespace tvmplus {

// Makes and frees screen records on the system heap: one function constructs the record in raw
// memory, the other gives that memory back without running a destructor. The assertion stops the
// build if a member that needs destroying is ever added.
static_assert(std::is_trivially_destructible_v<PlatformScreenRecord>, "freed without a destructor");

PlatformScreenRecord* makePlatformScreenRecord(const PlatformScreenRecord::Box& bounds,
    const PlatformScreenRecord::Box& visibleBounds, int32_t colorDepth)
{
    // No zero fill: every field is written here.
    void* memory = VHgc::systemAlloc(sizeof(PlatformScreenRecord));
    auto* record = new (memory) PlatformScreenRecord;
    record->bounds = bounds;
    record->visibleBounds = visibleBounds;
    record->colorDepth = colorDepth;
    return record;
}

void releasePlatformScreenRecord(PlatformScreenRecord* record)
{
    VHgc::systemFree(record);
}

} // namespace tvmplus
