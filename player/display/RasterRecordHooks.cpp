// player/display/RasterRecordHooks.cpp: the registered record table.
#include "player/display/RasterRecordHooks.h"

#include <atomic>

namespace {

std::atomic<const RasterRecordHooks*> g_recordHooks { nullptr };

} // namespace

void setRasterRecordHooks(const RasterRecordHooks* hooks)
{
    g_recordHooks.store(hooks);
}

const RasterRecordHooks* rasterRecordHooks()
{
    return g_recordHooks.load();
}

int32_t countEdges(const REdge* edge)
{
    // Loaded once, so the whole count reads through one table even if another is registered
    // meanwhile.
    const RasterRecordHooks* hooks = rasterRecordHooks();
    int32_t count = 0;
    while (hooks && edge) {
        EdgeFields fields;
        REdge* next = nullptr;
        // REdge is incomplete here, so the link to follow comes from the table; a null one ends
        // the count.
        hooks->readEdge(edge, &fields, &next);
        edge = next;
        ++count;
    }
    return count;
}
