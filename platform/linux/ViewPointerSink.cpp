// platform/linux/ViewPointerSink.cpp
#include "platform/linux/ViewPointerSink.h"

#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

// Passes pointer events on to the view of the player's main display list, leaving coordinates and
// click counts as they come. Only mouseMove wraps its call in enterPlayer; the presses, releases
// and double clicks reach the view directly.
void ViewPointerSink::mouseMove(int32_t x, int32_t y, bool force)
{
    enterPlayer(m_player, [&] { m_player->mainDisplayList()->view().onMouseMove(x, y, force, false); });
}

void ViewPointerSink::mouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    m_player->mainDisplayList()->view().onMouseDown(x, y, clickCount);
}

void ViewPointerSink::mouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    m_player->mainDisplayList()->view().onMouseUp(x, y, clickCount);
}

void ViewPointerSink::doubleClick(int32_t x, int32_t y, int32_t clickCount)
{
    m_player->mainDisplayList()->view().onDoubleClick(x, y, clickCount);
}
