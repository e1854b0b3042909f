// player/display/CorePlayerViews.cpp: the player's display lists, the
// stage-size override and the render pass over the views.
#include "platform/ios/PlatformView.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/input/View.h"

namespace {

constexpr int64_t kMaxOverrideExtent = 2880;

// The upper edge, so that the extent is at most the limit.
int32_t clampedEnd(int32_t start, int32_t end)
{
    return int64_t(end) - start > kMaxOverrideExtent ? int32_t(start + kMaxOverrideExtent) : end;
}

} // namespace

DisplayList* CorePlayer::addDisplayList(SObject* top)
{
    return m_displayLists->addDisplayList(std::make_unique<DisplayList>(this, top));
}

void CorePlayer::removeDisplayList(DisplayList* list)
{
    if (m_activeWindow == list)
        m_activeWindow = nullptr;
    m_displayLists->removeDisplayList(list);
}

void CorePlayer::setStageSizeOverride(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    SRECT override;
    override.xmin = xmin;
    override.xmax = clampedEnd(xmin, xmax);
    override.ymin = ymin;
    override.ymax = clampedEnd(ymin, ymax);
    const bool changed = override.xmin != m_stageSizeOverride.xmin
        || override.xmax != m_stageSizeOverride.xmax || override.ymin != m_stageSizeOverride.ymin
        || override.ymax != m_stageSizeOverride.ymax;
    m_stageSizeOverride = override;
    DisplayList* list = mainDisplayList();
    if (changed && list->platformView() && list->platformView()->isFullScreen())
        View::resize(*list, View::kRedrawNow);
}

namespace {

// Whether a view's display surface cannot draw now.
bool surfaceBlocked(const View& view)
{
    DisplayContext* context = view.displayContext();
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    return context && entry && entry->isBlocked(context);
}

} // namespace

void CorePlayer::renderViews()
{
    // A view's rendering may open or close windows: the walk then ends.
    DisplayListIterator lists(*m_displayLists);
    while (DisplayList* list = lists.next())
        if (!surfaceBlocked(list->view()))
            list->view().render();
}

bool CorePlayer::mainSurfaceBlocked()
{
    DisplayList* list = mainDisplayList();
    return list && surfaceBlocked(list->view());
}
