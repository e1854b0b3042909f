// platform/ios/app/CTStageViewController.cpp
#include "platform/ios/app/CTStageViewController.h"

#include <algorithm>

// Moves the stage view up to keep a text field visible: scrollRectIntoView stores the wanted
// translation, animateTo applies it, and animationDidStop checks whether a later request has
// changed it.
void CTStageViewController::loadView(const Rect& frame)
{
    if (m_view)
        return;
    m_transforming = false;
    m_stageWebViewScrolled = false;
    m_pendingTranslationY = 0;
    m_view = std::make_unique<CTStageView>(frame);
}

double CTStageViewController::shiftFor(const Rect& field, const Rect& visible, double viewHeight)
{
    if (field.y >= visible.y && field.y + field.height <= visible.y + visible.height)
        return 0;
    // A 40-point field at y 400, with 300 points visible from 0 and a view 568 high, needs 270 to
    // be centred and is capped at 268.
    const double centred = (field.y - visible.y) - (visible.height - field.height) / 2;
    return std::min(std::max(centred, 0.0), viewHeight - visible.height);
}

void CTStageViewController::scrollRectIntoView(const Rect& field, const Rect& visible)
{
    if (m_stageWebViewScrolled)
        return;
    // From the unscrolled place, whatever the view's translation is now.
    m_pendingTranslationY = -shiftFor(field, visible, m_viewHeight);
    if (m_transforming)
        return;
    animateTo(m_pendingTranslationY);
}

void CTStageViewController::animateTo(double translationY)
{
    if (translationY == m_translationY)
        return;
    m_transforming = true;
    ++m_animations;
    // Must be set before animationDidStop, which calls back into animateTo: the equal values end
    // the recursion.
    m_translationY = translationY;
    // The animation has no duration here: it stops at once.
    animationDidStop();
}

void CTStageViewController::animationDidStop()
{
    m_transforming = false;
    animateTo(m_pendingTranslationY);
}
