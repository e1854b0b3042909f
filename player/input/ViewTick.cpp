// player/input/ViewTick.cpp: the view's per-tick step.
#include "player/display/DisplayList.h"
#include "player/input/View.h"

void View::tick(DisplayList& list)
{
    View& view = list.view();
    // A view without a display surface has nothing to drive yet.
    if (!view.m_context || !view.m_controller)
        return;
    view.m_controller->tick(view);
}
