// platform/ios/app/CTStandaloneView.cpp
#include "platform/ios/app/CTStandaloneView.h"

#include "platform/ios/CTUtilities.h"
#include "platform/ios/app/CTAppController.h"
#include "platform/ios/app/CTStandaloneViewController.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

#include <algorithm>
#include <cmath>

// Ties the stage view's size to this view and passes that size on to the player. setFrame only
// records the geometry and stretches the stage view, while setBounds also runs a layout. The
// controller's state decides how the layout draws: at once, on the next display, or whole during a
// turn. The fitting and centring helpers work from the application delegate's window.
CTStandaloneView::CTStandaloneView(const Rect& frame, CTStandaloneViewController& controller)
    : m_controller(controller)
{
    // This comes first because stageView() dereferences the view that loadView makes, and setFrame
    // below needs it too.
    m_stageViewController.loadView(delegateWindowBounds(frame));
    CTStageView& stage = stageView();
    stage.setDelegate(this);
    stage.setRootView(this);
    stage.setAutoScalesContent(false);
    m_contentScaleFactor = CTUtilities::scale();
    setFrame(frame);
}

CTStandaloneView::Rect CTStandaloneView::keyWindowBounds() const
{
    return m_keyWindowBounds ? *m_keyWindowBounds : delegateWindowBounds(m_bounds);
}

CTStandaloneView::Rect CTStandaloneView::delegateWindowBounds(const Rect& fallback)
{
    CTAppController* delegate = CTAppController::shared();
    if (!delegate)
        return { 0, 0, fallback.width, fallback.height };
    const CTContentWindow& window = delegate->window();
    return { 0, 0, window.width, window.height };
}

void CTStandaloneView::setFrame(const Rect& frame)
{
    m_frame = frame;
    m_bounds = Rect { m_bounds.x, m_bounds.y, frame.width, frame.height };
    // The stage view stretches with the view, from its top left.
    stageView().setFrame(Rect { 0, 0, frame.width, frame.height });
}

void CTStandaloneView::setBounds(const Rect& bounds)
{
    m_bounds = bounds;
    m_frame.width = bounds.width;
    m_frame.height = bounds.height;
    CTStageView& stage = stageView();
    stage.setFrame(Rect { 0, 0, bounds.width, bounds.height });
    CTPlayer* player = stage.player();
    // The placement comes before updateLayout, so the layout reads the bounds it leaves behind.
    if (player && player->hasStageSizeOverride() && m_controller.isFullScreen()
        && (m_controller.isPad() || m_controller.isReorienting()))
        stage.updateFullScreenRect();
    updateLayout();
}

void CTStandaloneView::updateLayout(bool stageLoading)
{
    const int kind = stageLoading ? View::kRedrawNow : View::kScheduleRedraw;
    CTStageView& stage = stageView();
    CTPlayer* player = stage.player();
    if (!player)
        return;
    enterPlayer(player, [&] {
        // Fractions of a point are dropped, so a width of 1023.7 reaches the player as 1023. The
        // size is set even when there is no display list to resize yet.
        player->setStageViewContentSize(std::trunc(m_bounds.width), std::trunc(m_bounds.height));
        if (DisplayList* list = player->mainDisplayList())
            View::resize(*list, kind);
    });
}

void CTStandaloneView::updateLayout()
{
    if (m_controller.isReorienting()) {
        layoutAfterTurn();
        return;
    }
    updateLayout(m_controller.isStageLoaded() ? false : m_controller.isStageLoadCodeReady());
}

void CTStandaloneView::layoutAfterTurn()
{
    // Calls the overload with an argument on purpose: during a turn updateLayout() would come
    // straight back here without end.
    updateLayout(m_controller.isStageLoaded() ? false : m_controller.isStageLoadCodeReady());
    if (CTPlayer* player = stageView().player())
        if (DisplayList* list = player->mainDisplayList())
            list->invalidateAll();
}

void CTStandaloneView::syncBackgroundColor()
{
    CTPlayer* player = stageView().player();
    // Without a player or a main display list the last colour stays.
    if (DisplayList* list = player ? player->mainDisplayList() : nullptr)
        m_backgroundColor = uint32_t(list->backgroundColor());
}

CTStandaloneView::Size CTStandaloneView::keyWindowSize() const
{
    // Bounds given to setKeyWindowBounds are not used here, so they do not affect the fit or the
    // centring.
    const Rect bounds = delegateWindowBounds(m_bounds);
    return { bounds.width, bounds.height };
}

CTStandaloneView::Size CTStandaloneView::bestStageSizeForStageViewFrame() const
{
    CTStageView& stage = const_cast<CTStandaloneView*>(this)->stageView();
    const double w = stage.contentWidth();
    const double h = stage.contentHeight();
    // Keeps the divisions below from a zero content size; the answer is then 0 by 0.
    if (w <= 0 || h <= 0)
        return {};
    const Size window = keyWindowSize();
    const bool portrait = CTUtilities::orientation() == 1;
    // The smaller ratio lets both sides fit. In orientation 3 a 768x1024 window counts as
    // 1024x768, so 512x384 content gets scale 2 and becomes 1024x768.
    const double scale = std::min(
        (portrait ? window.width : window.height) / w, (portrait ? window.height : window.width) / h);
    return { w * scale, h * scale };
}

void CTStandaloneView::centerStageView()
{
    CTStageView& stage = stageView();
    Rect frame = stage.frame();
    const double windowHeight = keyWindowSize().height;
    // In landscape the window's height is the room across: 1024 with a stage 800 wide gives x 112.
    // A stage as wide or wider starts at 0.
    frame.x = CTUtilities::orientation() != 1 && windowHeight > frame.width ? (windowHeight - frame.width) / 2
                                                                            : 0;
    frame.y = 0;
    stage.setFrame(frame);
}
