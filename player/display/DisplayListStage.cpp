// player/display/DisplayListStage.cpp: what a display list keeps to draw:
// its root render target, the display context's surface, the stage matrix
// from stage twips to raster units, the background colour, and the content
// scale records.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterFrameHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/core/IGPUCompositing.h"
#include "render/bitmap/core/PixelSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The subtraction is done in 64 bits because the edges of one rectangle can lie further apart than
// an int32_t can hold. An empty rectangle counts as 0, so no negative extent reaches the scale
// code.
int64_t widthOf(const SRECT& r)
{
    return r.isEmpty() ? 0 : int64_t(r.xmax) - r.xmin;
}

int64_t heightOf(const SRECT& r)
{
    return r.isEmpty() ? 0 : int64_t(r.ymax) - r.ymin;
}

// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int32_t roundToInt(double value)
{
    return saturateDoubleToInt32(std::nearbyint(value));
}

// The fixed-point scale quotient: (view << 17) / movie, halved with the
// dropped bit added back, saturating.
int32_t fixedQuotient(int64_t view, int64_t movie)
{
    // Shifting by 17 rather than 16 keeps one extra bit, which the next step uses to round. The
    // divisor must not be zero; updateStageMatrix passes extents of at least 16. For 32 over 48
    // the quotient is 87381, which halves to 43690 plus the dropped 1, giving 43691, the nearest
    // 16.16 word to two thirds.
    const int64_t q = (view << 17) / movie;
    const int64_t halved = (q >> 1) + (q & 1);
    // Only the upper bound is checked, since both extents are positive and the result cannot go
    // below zero.
    return int32_t(std::min<int64_t>(halved, 0x7fffffff));
}

// Anchor of one axis: 0 the minimum edges, 1 the maximum, 2 the centres.
int anchorKind(uint32_t flags, uint32_t minFlag, uint32_t maxFlag)
{
    // The minimum edge wins when both flags of an axis are set.
    if (flags & minFlag)
        return 0;
    if (flags & maxFlag)
        return 1;
    return 2;
}

int64_t anchorOf(int kind, int32_t low, int32_t high)
{
    switch (kind) {
    case 0:
        return low;
    case 1:
        return high;
    default:
        // The sum is widened first so that two large edges cannot overflow. The shift rounds
        // towards minus infinity: edges -3 and 0 give -2.
        return (int64_t(low) + high) >> 1;
    }
}

} // namespace

// --- ContentScale ---------------------------------------------------------------------

bool ContentScale::set(int index, float value)
{
    // Writing the test as !(value > 0) turns away NaN along with zero and negatives, which keeps
    // the division in fromDevice meaningful. An unchanged value also returns false, so true means
    // that a factor really changed.
    if (index < 0 || index > 1 || !(value > 0) || factor[index] == value)
        return false;
    factor[index] = value;
    // factor[2] holds the product of the other two and must follow every change to them, because
    // the conversions below read only the product.
    factor[2] = factor[0] * factor[1];
    return true;
}

int32_t ContentScale::toDevice(int32_t length) const
{
    // With factors 2 and 1.5 the product is 3, so a length of 100 becomes 300, and fromDevice
    // turns 300 back into 100.
    return roundToInt(double(factor[2]) * length);
}

int32_t ContentScale::fromDevice(int32_t length) const
{
    return roundToInt(length / double(factor[2]));
}

SRECT ContentScale::rectFromDevice(const SRECT& rect) const
{
    // An empty rectangle goes back with its edges untouched instead of being scaled.
    if (rect.isEmpty())
        return rect;
    // SRECT takes both x edges before the y edges. Each edge is rounded separately, so the
    // resulting width can differ by one from the converted width.
    return SRECT { fromDevice(rect.xmin), fromDevice(rect.xmax), fromDevice(rect.ymin),
        fromDevice(rect.ymax) };
}

// --- Render target and context ------------------------------------------------------------

void DisplayList::createRootPlayer()
{
    // The main list's root movie is the player's, which a reset replaces:
    // the list keeps none of its own and reads the player's each time.
    if (m_player->mainDisplayList() == this || !m_player->mainDisplayList()) {
        // This branch also covers a player that has no main list yet.
        m_rootMovie = nullptr;
    } else if (!m_rootMovie && m_top) {
        // The list owns this movie, and m_rootMovie only points at it. Since m_rootMovie is then
        // set, a second call builds nothing more. The movie is told its list before its root node
        // is attached and placed under the top node.
        m_ownRootMovie = std::make_unique<ScriptPlayer>(m_player);
        m_ownRootMovie->setDisplayList(this);
        SObject* root = SObject::create(m_player->gc(), nullptr);
        root->setFlag(SObject::kVisible, true);
        m_top->appendChild(m_ownRootMovie->setRootNode(root));
        m_rootMovie = m_ownRootMovie.get();
    }
    m_rootTarget->setPlayer(m_player);
}

void DisplayList::setDisplayContext(DisplayContext* context)
{
    // The context is kept for the compositing calls below, while the root target gets its surface
    // at once. Without a context or an entry table the target is given a null surface, which drops
    // the one it had.
    m_displayContext = context;
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    m_rootTarget->setPixelSurface(context && entry ? entry->getRootSurface(context) : nullptr);
}

IGPUCompositing* DisplayList::getGPUCompositing() const
{
    // The compositing face of a GPU context's root surface, which comes
    // with the GPU renderer; a software context has neither.
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    // The table's functions are optional, so each pointer is tested before it is called. The
    // renderer is asked for first, and its absence ends the search before the surface is fetched.
    if (!entry || !m_displayContext || !entry->getGPURenderer || !entry->getRootSurface
        || !entry->getGPURenderer(m_displayContext))
        return nullptr;
    PixelSurface* root = entry->getRootSurface(m_displayContext);
    return root ? root->gpuCompositing() : nullptr;
}

void DisplayList::setCompositingTarget(IGPUCompositing* target, const SRECT* rect) const
{
    const DisplayContextEntry* entry = DisplayContextEntry::get();
    // The target is passed on as it came, null included, together with the root target's current
    // raster scale.
    if (entry && entry->setCompositingTarget && m_displayContext)
        entry->setCompositingTarget(m_displayContext, target, m_rootTarget->rasterScale(), rect);
}

int32_t DisplayList::getRasterScale(const DisplayList* list, CorePlayer* player)
{
    if (!list && player)
        list = player->mainDisplayList();
    // A missing list falls back to the player's main list, and the scale is 2 when there is
    // neither.
    return list ? list->m_rootTarget->rasterScale() : 2;
}

int32_t DisplayList::getRasterScale(const SObject* node, CorePlayer* player)
{
    // Without a node the answer is 2 at once and the player is not asked. A node that belongs to
    // no list does go on to the player's main list.
    if (!node)
        return 2;
    const DisplayList* list = node->displayList();
    return getRasterScale(list, player);
}

void DisplayList::invalidateAll()
{
    m_rootTarget->invalidateAll();
}

void DisplayList::invalidateRect(const SRECT& rect)
{
    m_rootTarget->invalidateRect(rect, true);
}

void DisplayList::setBackgroundColor(int32_t color, int32_t level)
{
    // Level -1 sets the colour unconditionally and leaves the recorded level alone. Any other
    // level must be strictly higher than the recorded one: with 2 recorded, calls at 1 or 2 are
    // ignored, while 3 takes effect and becomes the new record.
    if (level != -1 && m_backgroundLevel >= level)
        return;
    if (color != m_backgroundColor)
        invalidateAll();
    m_backgroundColor = color;
    m_backgroundColorCopy = color;
    if (level != -1)
        m_backgroundLevel = level;
}

void DisplayList::relinkSubtree(SObject* node)
{
    // The node takes its target from its parent before its children are visited, because each
    // child in turn reads this node's effective target.
    if (SObject* parent = node->parent())
        node->setRenderTarget(parent->effectiveTarget());
    // A target that the node owns itself stays with it and only changes its owning list.
    if (RenderTarget* own = node->ownTarget())
        own->setOwner(this);
    // A movie whose root is here plays on this list: a list made over a
    // movie's tree (a preloaded movie's) is the one its timeline tracks
    // buttons and focus on, not the main list it would fall back to.
    if (ScriptThread* thread = node->thread();
        thread && thread->movie() == thread && thread->rootObject() == node)
        thread->setDisplayList(this);
    // A field maps its text to the device through its chain up to this
    // list's root and the list's own stage: in a new list that mapping is
    // another.
    if (RichEdit* field = node->editText(); field && SObjectAuxiliaryData::updateEditTextPlacement)
        SObjectAuxiliaryData::updateEditTextPlacement(field);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        relinkSubtree(child);
}

// --- Stage matrix ---------------------------------------------------------------------------

void DisplayList::updateStageMatrix(
    const SRECT& movieRect, const SRECT& viewRect, int32_t shift, uint32_t flags)
{
    // The scale is a power of two, which the masking of the translation further down relies on. A
    // shift of 2 gives 4.
    const int32_t s = int32_t(uint32_t(1) << (shift & 31));
    // Freezing holds the matrix only while the raster scale stays the same; a new scale still
    // forces a recalculation.
    if (freezeStageMatrix && s == m_rootTarget->rasterScale())
        return;
    // This is a local copy, so the full screen override below leaves the stored record as it is.
    ContentScale content = contentScales[0];
    if (m_player->hasStageSizeOverride() && m_viewClient && m_viewClient->isFullScreen())
        content.factor[0] = content.factor[1] = content.factor[2] = 1;
    // The view in raster units.
    SRECT view = viewRect;
    if (!view.isEmpty()) {
        view.xmin = saturateInt32(int64_t(view.xmin) * s);
        view.xmax = saturateInt32(int64_t(view.xmax) * s);
        view.ymin = saturateInt32(int64_t(view.ymin) * s);
        view.ymax = saturateInt32(int64_t(view.ymax) * s);
    }
    // A view without area is replaced by the movie rectangle, so the fitting modes come out at a
    // scale of 1.
    if (widthOf(view) == 0 || heightOf(view) == 0)
        view = movieRect;
    // The floor of 16 keeps each divisor away from zero when a rectangle is empty or very thin.
    const int64_t vw = std::max<int64_t>(widthOf(view), 16);
    const int64_t vh = std::max<int64_t>(heightOf(view), 16);
    const int64_t mw = std::max<int64_t>(widthOf(movieRect), 16);
    const int64_t mh = std::max<int64_t>(heightOf(movieRect), 16);
    const bool useFloat = m_player->isVersion8Context();
    const uint32_t mode = flags & kScaleModeMask;

    // Scales as doubles (the float form's) and as 16.16 words.
    double fx = double(vw) / double(mw);
    double fy = double(vh) / double(mh);
    int32_t ix = fixedQuotient(vw, mw);
    int32_t iy = fixedQuotient(vh, mh);
    bool aspectAgrees = false;
    if (mode == kShowAll && widthOf(view) > 0 && heightOf(view) > 0 && widthOf(movieRect) > 0
        && heightOf(movieRect) > 0) {
        const double w = double(widthOf(view));
        const double h = double(heightOf(view));
        const double movieW = double(widthOf(movieRect));
        const double movieH = double(heightOf(movieRect));
        // The longer side of the view predicts the other side, and a miss of less than 2 raster
        // units counts as the same shape. A 550 by 400 movie in an 1100 by 801 view predicts 800,
        // so the axes keep their own scales of 2 and 2.0025 and the view is filled exactly. At 803
        // the miss is 3 and one common scale is used. A square view never passes this test.
        if (w > h)
            aspectAgrees = std::fabs(w / movieW * movieH - h) < 2;
        else if (h > w)
            aspectAgrees = std::fabs(h / movieH * movieW - w) < 2;
    }
    // Modes matched by none of these branches keep independent scales per axis, which stretches
    // the movie to the view.
    if (mode == kShowAll && !aspectAgrees) {
        fx = fy = std::min(fx, fy);
        ix = iy = std::min(ix, iy);
    } else if (mode == kNoBorder) {
        // The larger scale covers the whole view, and the movie overhangs on the other axis.
        fx = fy = std::max(fx, fy);
        ix = iy = std::max(ix, iy);
    } else if (mode == kNoScale) {
        // Here the view size plays no part; 20 twips make one pixel. With a base scale of 1, a
        // raster scale of 4 and a content scale of 1 this gives 0.2, and the fixed form gives
        // 262144 / 20 = 13107.
        fx = fy = double(baseStageScale) * s * content.factor[2] / 20;
        const int64_t base = int64_t(saturateDoubleToInt32(double(baseStageScale) * 65536)) << (shift & 31);
        ix = iy = saturateInt32(int64_t(std::nearbyint(double(base) * content.factor[2])) / 20);
    }

    // Translation: view anchor minus the scaled movie anchor.
    int64_t viewAnchorX;
    int64_t viewAnchorY;
    int64_t movieAnchorX;
    int64_t movieAnchorY;
    // In this mode the view's origin is negated and the align flags are not read. A view starting
    // at 100 over a movie starting at 0 gives a translation of -100, so what stood at 100 is drawn
    // at 0.
    if (flags & kShowRegion) {
        viewAnchorX = -int64_t(view.xmin);
        viewAnchorY = -int64_t(view.ymin);
        movieAnchorX = movieRect.xmin;
        movieAnchorY = movieRect.ymin;
    } else {
        // Each axis picks its anchor separately, and the same kind serves view and movie so that
        // matching points meet. Centring a movie from 0 to 400 at scale 1 in a view from 0 to 800
        // gives 400 - 200 = 200.
        const int h = anchorKind(flags, kAlignLeft, kAlignRight);
        const int v = anchorKind(flags, kAlignTop, kAlignBottom);
        viewAnchorX = anchorOf(h, view.xmin, view.xmax);
        viewAnchorY = anchorOf(v, view.ymin, view.ymax);
        movieAnchorX = anchorOf(h, movieRect.xmin, movieRect.xmax);
        movieAnchorY = anchorOf(v, movieRect.ymin, movieRect.ymax);
    }
    double tx;
    double ty;
    if (useFloat) {
        tx = double(viewAnchorX) - fx * double(movieAnchorX);
        ty = double(viewAnchorY) - fy * double(movieAnchorY);
    } else {
        // Adding 0x8000 before the shift rounds the 16.16 product to the nearest unit instead of
        // down.
        tx = double(viewAnchorX - ((int64_t(ix) * movieAnchorX + 0x8000) >> 16));
        ty = double(viewAnchorY - ((int64_t(iy) * movieAnchorY + 0x8000) >> 16));
    }

    // Fitting the stage into the client's fit rectangle (full screen with a
    // GPU compositor only).
    fitScale = 1;
    // The fit values are reset on each recalculation, so leaving full screen does not keep an
    // earlier fit.
    fitOffsetX = 0;
    fitOffsetY = 0;
    if (m_viewClient && m_viewClient->isFullScreen() && getGPUCompositing() && baseStageScale == 1) {
        const SRECT fit = m_viewClient->getFitRect();
        const double viewW = double(widthOf(viewRect));
        const double viewH = double(heightOf(viewRect));
        if (viewW > 0 && viewH > 0 && !fit.isEmpty()) {
            // The smaller ratio keeps the whole view inside the rectangle. An 800 by 600 view in a
            // 1600 by 900 fit gives min(2, 1.5) = 1.5, with an x offset of (1600 - 1200) / 2 = 200
            // and a y offset of 0.
            const double m = std::min(double(widthOf(fit)) / viewW, double(heightOf(fit)) / viewH);
            fx *= m;
            fy *= m;
            // Both forms of the scale are multiplied, since the choice between them is made only
            // later.
            ix = saturateDoubleToInt32(ix * m);
            iy = saturateDoubleToInt32(iy * m);
            fitOffsetX = saturateDoubleToInt32((double(widthOf(fit)) - m * viewW) / 2);
            fitOffsetY = saturateDoubleToInt32((double(heightOf(fit)) - m * viewH) / 2);
            // The offsets come from the unscaled view rectangle, while tx is in raster units, so
            // they are multiplied by s here.
            tx = tx * m + double(fitOffsetX) * s;
            ty = ty * m + double(fitOffsetY) * s;
            fitScale = float(m);
        }
    }

    MATRIX next;
    next.b = 0;
    next.c = 0;
    if (useFloat) {
        next.form = MATRIX::kFloat;
        next.a = MATRIX::floatWord(float(fx));
        next.d = MATRIX::floatWord(float(fy));
    } else {
        next.form = MATRIX::kFixed;
        next.a = ix;
        next.d = iy;
    }
    // Whole raster pixels.
    next.tx = int32_t(uint32_t(saturateDoubleToInt32(std::floor(tx))) & uint32_t(-s));
    // For a power of two, masking with -s rounds down to a multiple of s, below zero as well. With
    // s at 4, 10.7 floors to 10 and becomes 8, and -5.5 floors to -6 and becomes -8.
    next.ty = int32_t(uint32_t(saturateDoubleToInt32(std::floor(ty))) & uint32_t(-s));

    // Bit 1 needs both a raster scale above 1 and a clear qualityFlags[0]; bit 4 follows
    // qualityFlags[1] alone.
    const uint32_t nextFlags = ((shift != 0 && !qualityFlags[0]) ? 1u : 0u) | (qualityFlags[1] ? 4u : 0u);
    // 8. The player's linear-light setting goes to the raster; a change
    // repaints the stage like a new matrix.
    const bool linear = m_player && m_player->linearQuality();
    // The comparison has to come before the stored setting is overwritten on the next line.
    const bool linearChanged = linear != rasterLinearLight;
    rasterLinearLight = linear;
    if (const RasterFrameHooks* frame = rasterFrameHooks();
        frame && frame->setLinearLight && m_rootTarget->raster())
        frame->setLinearLight(m_rootTarget->raster(), linear);
    // Everything that affects the picture is compared here, so a call that changes nothing causes
    // no repaint. An input added to this method needs a place in this test too.
    if (next == m_stageMatrix && s == m_rootTarget->rasterScale() && nextFlags == rasterFlags
        && !linearChanged)
        return;
    if (s != m_rootTarget->rasterScale()) {
        m_rootTarget->setRasterScale(s);
        ++rasterScaleChanges;
    }
    m_stageMatrix = next;
    rasterFlags = nextFlags;
    // The top node carries its own copy of the matrix, which has to be written together with the
    // list's.
    if (m_top)
        m_top->stageMatrix = next;
    // The matrix, scale and flags are all stored by now, so the bounds and the repaint work from
    // the new values.
    applyStageMatrix();
    notifyStageLayoutChildren();
}

namespace {
// One hook serves all display lists.
DisplayList::StageLayoutHook s_stageLayoutHook = nullptr;
} // namespace

void DisplayList::setStageLayoutHook(StageLayoutHook hook)
{
    s_stageLayoutHook = hook;
}

DisplayList::StageLayoutHook DisplayList::stageLayoutHook()
{
    return s_stageLayoutHook;
}

void DisplayList::notifyStageLayoutChildren()
{
    if (!s_stageLayoutHook || !m_top)
        return;
    // The hook touches no display list structure: a plain walk is safe.
    for (SObject* child = m_top->firstChild(); child; child = child->nextSibling())
        s_stageLayoutHook(child);
}

void DisplayList::applyStageMatrix()
{
    // The bounds are brought up to date first, so that the invalidation after them covers the new
    // area.
    m_rootTarget->updateBounds();
    m_rootTarget->invalidateAll();
    if (m_top)
        m_top->invalidate();
    // The focus rectangle is measured again only if one is showing; an empty one stays empty.
    if (SObject* focused = focusNode(); focused && !focusRect.isEmpty())
        focusRect = surfaceBounds(focused);
    if (m_view) {
        m_view->setNeedsDisplay(true);
        m_view->placeLayers();
    }
}

void DisplayList::getViewMatrix(MATRIX* out) const
{
    // The stored matrix maps to raster units, and dividing by the raster scale brings it to view
    // units. In the fixed form the integer division drops any remainder.
    const int32_t s = m_rootTarget->rasterScale();
    *out = m_stageMatrix;
    if (s == 1)
        return;
    if (out->isFloat()) {
        out->a = MATRIX::floatWord(out->fa() / float(s));
        out->b = MATRIX::floatWord(out->fb() / float(s));
        out->c = MATRIX::floatWord(out->fc() / float(s));
        out->d = MATRIX::floatWord(out->fd() / float(s));
    } else {
        out->a /= s;
        out->b /= s;
        out->c /= s;
        out->d /= s;
    }
    // updateStageMatrix leaves translations that are multiples of the raster scale, so these
    // divisions lose nothing.
    out->tx /= s;
    out->ty /= s;
}

MATRIX DisplayList::getProjectionViewMatrix() const
{
    MATRIX view = m_stageMatrix;
    // The factor 20 turns a scale per twip into one per pixel, and the raster scale is divided
    // out: 0.2 at a raster scale of 4 becomes 0.2 * 5 = 1. The translation stays in raster units,
    // unlike in getViewMatrix.
    const double k = 20.0 / std::max(1, m_rootTarget->rasterScale());
    view.set(view.tx, view.ty, view.getA() * k, view.getB() * k, view.getC() * k, view.getD() * k);
    return view;
}

void DisplayList::getViewScale(double out[2]) const
{
    MATRIX view;
    getViewMatrix(&view);
    // A result of 1.0 means that one stage pixel covers one view pixel.
    out[0] = view.getA() * 20;
    out[1] = view.getD() * 20;
    // A frozen target reports 1.0 on both axes as soon as either one strays more than 0.0001 from
    // 1.
    const auto outside = [](double v) { return v < 0.9999 || v > 1.0001; };
    if (m_rootTarget->frozen() && (outside(out[0]) || outside(out[1])))
        out[0] = out[1] = 1.0;
}
