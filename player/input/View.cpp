// player/input/View.cpp
#include "player/input/View.h"

#include "platform/ios/PlatformView.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// Works out a display list's stage size, zoom rectangle and view rectangle, with the results kept
// on the list. The zoom calls settle zoomRect and the scale mode first, then end in resize, which
// refreshes the stage size, sets the quality flags and view rectangle, and asks for a redraw.
// zoomBy goes through zoomTo, which falls back on showAll when there is nothing to zoom into.
// Extents are computed in 64 bits and saturated to 32, so extreme coordinates don't wrap.
int32_t width(const SRECT& r)
{
    return saturateInt32(int64_t(r.xmax) - r.xmin);
}

int32_t height(const SRECT& r)
{
    return saturateInt32(int64_t(r.ymax) - r.ymin);
}

// A rectangle of the given extents centred on a point.
SRECT centredOn(SPOINT centre, int64_t w, int64_t h)
{
    // The far sides are derived from the near ones, so halving loses no extent: width 5 around 10
    // gives 8 to 13.
    SRECT r;
    r.xmin = saturateInt32(centre.x - w / 2);
    r.xmax = saturateInt32(int64_t(r.xmin) + w);
    r.ymin = saturateInt32(centre.y - h / 2);
    r.ymax = saturateInt32(int64_t(r.ymin) + h);
    return r;
}

void leaveNoScale(DisplayList& list)
{
    // In no-scale mode resize ignores zoomRect, so a zoom has to clear that mode first; other
    // modes stay.
    if (list.scaleMode() == DisplayList::kNoScale)
        list.viewFlags &= ~DisplayList::kScaleModeMask;
}

} // namespace

void View::updateStageSize(DisplayList& list)
{
    PlatformView* view = list.platformView();
    // Without a platform view the last stage size stays.
    if (!view)
        return;
    CorePlayer* player = list.player();
    if (player->apiLevel() < 9 || list.scaleMode() == DisplayList::kNoScale) {
        const bool fullScreen = view->isFullScreen();
        PlatformView::Bounds bounds = view->bounds();
        if (list.contentScale != 1 && !fullScreen) {
            bounds.width *= list.contentScale;
            bounds.height *= list.contentScale;
        }
        double w = bounds.width * list.sizeFactor;
        double h = bounds.height * list.sizeFactor;
        // Sizes are rounded to whole pixels, 100.6 to 101, except in full screen with a stage size
        // override.
        if (!(player->hasStageSizeOverride() && fullScreen)) {
            w = std::round(w);
            h = std::round(h);
        }
        const int32_t newWidth = saturateDoubleToInt32(w);
        const int32_t newHeight = saturateDoubleToInt32(h);
        const bool unchanged = newWidth == list.stageWidth && newHeight == list.stageHeight;
        // A size still at 0 by 0 doesn't count as unchanged, so it is stored and announced even
        // when the new size is zero too.
        if (unchanged && (list.stageWidth != 0 || list.stageHeight != 0)) {
            redrawFocusRect(list);
            return;
        }
        // Stored before the announcements, so that a handler reading the list's stage size gets
        // the new one.
        list.stageWidth = newWidth;
        list.stageHeight = newHeight;
        redrawFocusRect(list);
        if (!player->isResetting()) {
            if (CorePlayer::VMBinding* binding = player->vmBinding())
                binding->announceStageResize();
            player->broadcastToGlobal("Stage", "onResize", nullptr, 0, false, true, &list);
        }
        return;
    }
    // Here the size comes from the movie, not the window, and no resize is announced.
    const ScriptPlayer* movie = list.rootMovie();
    list.stageWidth = movie ? movie->stageWidth() : 0;
    list.stageHeight = movie ? movie->stageHeight() : 0;
}

void View::resize(DisplayList& list, int mode)
{
    CorePlayer* player = list.player();
    updateStageSize(list);
    const ScriptPlayer* movie = list.rootMovie();
    const bool best = player->bestQuality();
    // Below version 8 the first flag needs a movie of two or more frames and a quality other than
    // best; from 8 on it marks low quality, and the second flag marks best.
    list.qualityFlags[0] = movie && movie->totalFrames() >= 2 && !best;
    list.qualityFlags[1] = false;
    if (player->currentQMVVersion() >= 8) {
        list.qualityFlags[1] = best;
        list.qualityFlags[0] = player->quality() == CorePlayer::kQualityLow;
    }
    PlatformView* view = list.platformView();
    // The full-screen override comes before both the scale mode and the zoom rectangle.
    if (player->hasStageSizeOverride() && view && view->isFullScreen())
        list.setViewRectangle(player->stageSizeOverride(), player->quality(), DisplayList::kNoScale | 0x100);
    else if (list.scaleMode() == DisplayList::kNoScale || list.zoomRect.isEmpty())
        list.setViewRectangle(list.movieFrame(), player->quality(), list.viewFlags);
    else
        list.setViewRectangle(list.zoomRect, player->quality(), list.viewFlags);
    list.redraw(mode == kRedrawNow);
}

void View::zoomTo(DisplayList& list, const SRECT& size, SPOINT centre)
{
    leaveNoScale(list);
    const SRECT frame = list.movieFrame();
    SRECT r = centredOn(centre, int64_t(size.xmax) - size.xmin, int64_t(size.ymax) - size.ymin);
    // Moved inside the frame without shrinking, then clipped to it.
    if (r.xmin < frame.xmin) {
        // With a frame from 0 to 1000, -200 to 300 becomes 0 to 500, keeping its width.
        r.xmax = saturateInt32(int64_t(r.xmax) + (int64_t(frame.xmin) - r.xmin));
        r.xmin = frame.xmin;
    } else if (r.xmax > frame.xmax) {
        r.xmin = saturateInt32(int64_t(r.xmin) - (int64_t(r.xmax) - frame.xmax));
        r.xmax = frame.xmax;
    }
    if (r.ymin < frame.ymin) {
        r.ymax = saturateInt32(int64_t(r.ymax) + (int64_t(frame.ymin) - r.ymin));
        r.ymin = frame.ymin;
    } else if (r.ymax > frame.ymax) {
        r.ymin = saturateInt32(int64_t(r.ymin) - (int64_t(r.ymax) - frame.ymax));
        r.ymax = frame.ymax;
    }
    // A rectangle larger than the frame still sticks out after the move: -100 to 1300 becomes 0 to
    // 1400 and is cut to 1000.
    r.xmin = std::max(r.xmin, frame.xmin);
    r.ymin = std::max(r.ymin, frame.ymin);
    r.xmax = std::min(r.xmax, frame.xmax);
    r.ymax = std::min(r.ymax, frame.ymax);
    const bool empty = r.xmax <= r.xmin || r.ymax <= r.ymin;
    const bool whole
        = r.xmin <= frame.xmin && r.ymin <= frame.ymin && r.xmax >= frame.xmax && r.ymax >= frame.ymax;
    // An empty zoomRect stands for no zoom, so neither an empty result nor the whole frame is
    // stored.
    if (empty || whole) {
        showAll(list);
        return;
    }
    list.zoomRect = r;
    resize(list, kScheduleRedraw);
}

void View::zoomBy(DisplayList& list, int32_t factor, const SPOINT* centre)
{
    const SRECT visible = list.zoomRect.isEmpty() ? list.movieFrame() : list.zoomRect;
    // Adding 0x8000 rounds the 16.16 product to nearest: width 1001 at a factor of 0x8000 (one
    // half) gives 501. A factor below 0x10000 shows less of the movie, and so magnifies it.
    const int64_t w = (int64_t(width(visible)) * factor + 0x8000) >> 16;
    const int64_t h = (int64_t(height(visible)) * factor + 0x8000) >> 16;
    SPOINT point;
    if (centre) {
        point = *centre;
    } else {
        point.x = saturateInt32((int64_t(visible.xmin) + visible.xmax) / 2);
        point.y = saturateInt32((int64_t(visible.ymin) + visible.ymax) / 2);
    }
    // zoomTo uses only the extents of this rectangle and centres them on point again.
    zoomTo(list, centredOn(point, w, h), point);
}

void View::showAll(DisplayList& list)
{
    leaveNoScale(list);
    list.zoomRect = SRECT();
    resize(list, kScheduleRedraw);
}

void View::applyFullView(DisplayList& list)
{
    if (list.viewFlags & DisplayList::kFullView) {
        list.zoomRect.xmin = 0;
        list.zoomRect.ymin = 0;
        // Stage pixels become twips, 20 to a pixel: 640 by 480 gives 12800 by 9600.
        list.zoomRect.xmax = saturateInt32(int64_t(list.stageWidth) * 20);
        list.zoomRect.ymax = saturateInt32(int64_t(list.stageHeight) * 20);
    } else {
        list.zoomRect = SRECT();
        // The old mode's bits are cleared first, so they can't mix with kNoScale.
        list.viewFlags = (list.viewFlags & ~DisplayList::kScaleModeMask) | DisplayList::kNoScale;
    }
    resize(list, kScheduleRedraw);
}

void View::redrawFocusRect(DisplayList& list)
{
    CorePlayer* player = list.player();
    SObject* node = list.focusNode();
    // Only a focus rectangle that is already set is refreshed; an empty one stays empty.
    if (player->isClosing() || player->abortFlag() || !node || list.focusRect.isEmpty())
        return;
    // The node's own setting wins when it is 0 or more; a negative one defers to the list's.
    const bool on = node->ownFocusRect() >= 0 ? node->ownFocusRect() != 0 : list.focusRectSetting;
    if (!on)
        return;
    // Measured again, because a new stage size can move the node on the surface.
    list.focusRect = list.surfaceBounds(node);
    list.redraw(false);
}
