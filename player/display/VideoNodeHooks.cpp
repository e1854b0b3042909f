// player/display/VideoNodeHooks.cpp
#include "player/display/VideoNodeHooks.h"

#include <atomic>

namespace {

// Written once at start-up, read by every placement.
std::atomic<const VideoNodeHooks*> g_videoNodeHooks { nullptr };
VideoNodeHooks g_videoNodeTable;
// Stands in until a table is installed; its members are all null, so callers test the one hook
// they need, as View::render does with presentOnPlane.
const VideoNodeHooks kNoVideoNodeHooks;
std::atomic<const VideoTargetHooks*> g_videoTargetHooks { nullptr };
VideoTargetHooks g_videoTargetTable;

} // namespace

const VideoNodeHooks& videoNodeHooks()
{
    const VideoNodeHooks* hooks = g_videoNodeHooks.load(std::memory_order_acquire);
    return hooks ? *hooks : kNoVideoNodeHooks;
}

void setVideoNodeHooks(const VideoNodeHooks& hooks)
{
    g_videoNodeTable = hooks;
    // Stored after the copy: a reader whose acquire load sees this pointer also sees the filled
    // table.
    g_videoNodeHooks.store(&g_videoNodeTable, std::memory_order_release);
}

const VideoTargetHooks* videoTargetHooks()
{
    // No empty table stands in here, so callers must test the pointer itself first.
    return g_videoTargetHooks.load(std::memory_order_acquire);
}

void setVideoTargetHooks(const VideoTargetHooks& hooks)
{
    g_videoTargetTable = hooks;
    g_videoTargetHooks.store(&g_videoTargetTable, std::memory_order_release);
}
