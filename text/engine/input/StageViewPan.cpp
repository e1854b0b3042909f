// text/engine/input/StageViewPan.cpp
#include "text/engine/input/StageViewPan.h"

#include <algorithm>

StageViewPan& StageViewPan::shared()
{
    static StageViewPan pan;
    return pan;
}

void StageViewPan::scrollRectIntoView(const NativeRect& rect, const NativeRect& viewRect)
{
    if (m_scroller) {
        m_offset = m_scroller(rect, viewRect);
        return;
    }
    // rect is where the editor sits on the unmoved stage; only what pokes
    // out below the visible part moves the stage, never past its top.
    const double below = (rect.y + rect.height) - (viewRect.y + viewRect.height);
    const double above = rect.y - viewRect.y;
    m_offset = below > 0 ? -std::min(below, std::max(above, 0.0)) : 0;
}
