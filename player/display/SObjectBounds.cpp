// player/display/SObjectBounds.cpp: how a change is recorded on a node and
// its ancestors, and a node's bounds under a matrix with the stroke rule
// that keeps line widths right under uneven scaling.
#include "player/display/DisplayList.h"
#include "player/display/MorphInterpolation.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/StaticTextGlyphs.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/display/VectorDrawing.h"

#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The fixed-point rules of the node matrix (16.16, products rounded half
// up, each separately).
int32_t roundedProduct(int32_t element, int32_t value)
{
    return int32_t(uint32_t(uint64_t((int64_t(element) * value + 0x8000) >> 16)));
}

// The linear part alone applied to (x, y).
SPOINT deltaTransform(const MATRIX& m, int32_t x, int32_t y)
{
    const int64_t dx = int64_t(roundedProduct(m.a, x)) + roundedProduct(m.c, y);
    const int64_t dy = int64_t(roundedProduct(m.d, y)) + roundedProduct(m.b, x);
    return SPOINT { saturateInt32(dx), saturateInt32(dy) };
}

// A line width under m: the length of the image of (w, w) over the square
// root of two; a positive width never becomes 0.
int32_t transformThickness(const MATRIX& m, int32_t w)
{
    const SPOINT v = deltaTransform(m, w, w);
    const int64_t length = vectorLength(v.x, v.y);
    const int32_t r = int32_t((length * 46341 + 0x8000) >> 16);
    return w > 0 ? std::max(r, 1) : r;
}

// Not axis-aligned: neither b = c = 0 nor a = d = 0.
bool rotatesOrSkews(const MATRIX& m)
{
    return !((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0));
}

bool nearIdentity(const MATRIX& m)
{
    const auto near = [](int32_t value, int32_t target) { return std::llabs(int64_t(value) - target) <= 16; };
    return near(m.a, MATRIX::kOne) && near(m.b, 0) && near(m.c, 0) && near(m.d, MATRIX::kOne);
}

// Every side moves out by n (in for a negative n); a rectangle turned
// inside out becomes empty, an empty one stays so.
void rectOutset(SRECT& r, int32_t n)
{
    if (r.isEmpty())
        return;
    r.xmin = saturateInt32(int64_t(r.xmin) - n);
    r.ymin = saturateInt32(int64_t(r.ymin) - n);
    r.xmax = saturateInt32(int64_t(r.xmax) + n);
    r.ymax = saturateInt32(int64_t(r.ymax) + n);
    if (r.xmax < r.xmin || r.ymax < r.ymin)
        r = SRECT();
}

} // namespace

void SObject::invalidate(uint32_t bits, bool* scrollChanged)
{
    // A text field tells its listeners when its scroll position moved. Old
    // content already marked changed is told once per change.
    if (m_characterType == CharacterDefinition::kEditText && editText()) {
        const bool marked = hasFlag(kContentChanged) || hasFlag(kPositionChanged);
        if (!(marked && getContentVersion() <= 6))
            if (const auto invalidated = textFieldNodeHooks().invalidated)
                invalidated(this, bits, scrollChanged);
    }
    // The display list has something to calculate again.
    if (m_renderTarget)
        if (DisplayList* list = m_renderTarget->owner())
            list->needsCalc = true;
    m_flags |= bits;
    markAncestorsDirty();
    // Again: the walk may change flags through mask partners.
    m_flags |= bits;
}

void SObject::refreshTextFields()
{
    const auto invalidated = textFieldNodeHooks().invalidated;
    if (!invalidated)
        return;
    // A stack of its own: trees may be deeper than the call stack. Children
    // go on in reverse so that they come off in order.
    std::vector<SObject*> pending { this };
    std::vector<SObject*> children;
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        if (node->m_characterType == CharacterDefinition::kEditText && node->editText())
            invalidated(node, 0, nullptr);
        children.clear();
        for (SObject* child = node->m_firstChild; child; child = child->m_nextSibling)
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void SObject::markAncestorsDirty()
{
    // A node that already has the bit has marked its ancestors before.
    for (SObject* node = this; node && !node->hasFlag(kDescendantChanged); node = node->m_parent) {
        if (node != this)
            node->m_flags |= kDescendantChanged;
        // A mask painted into its partner's surface: the partner changed
        // too, wherever the mask lies (a mask on no list is never
        // calculated, and the partner would not be reached). A partner
        // already changed has been marked: partners that mask each other
        // end the walk there.
        if (node->hasFlag(kMask))
            if (SObject* partner = node->maskLink(); partner && !partner->hasFlag(kContentChanged)
                && partner->rendersThroughOwnSurface() && partner->clipDepth() == 0) {
                partner->m_flags |= kContentChanged;
                partner->markAncestorsDirty();
            }
    }
}

void SObject::invalidateTargetAreas()
{
    // A stack of its own: trees may be deeper than the call stack.
    std::vector<SObject*> pending { this };
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        if (node->hasFlag(kDrawn)) {
            if (node->m_renderTarget)
                node->m_renderTarget->invalidateRect(node->deviceBounds, true);
            node->clearFlags(kDrawn);
        }
        for (SObject* child = node->m_firstChild; child; child = child->m_nextSibling)
            pending.push_back(child);
    }
}

SRECT SObject::getLocalBounds(int kind) const
{
    // Shapes, sprites and movie roots that script drew into report the
    // drawing's bounds, measured exactly first when a miter style asks.
    const int32_t type = m_characterType;
    if (type == CharacterDefinition::kShape || type == CharacterDefinition::kSprite
        || type == CharacterDefinition::kLoadedMovieRoot || type == CharacterDefinition::kMovieRoot) {
        if (VectorDrawing* drawing = vectorDrawing()) {
            drawing->refreshExactBounds(const_cast<SObject*>(this));
            return kind != 0 || getContentVersion() < 8 ? drawing->bounds() : drawing->edgeBounds();
        }
    }
    // A text field's box is its field's, as auto-sizing leaves it.
    if (type == CharacterDefinition::kEditText) {
        SRECT box;
        if (const auto fieldBounds = textFieldNodeHooks().fieldBounds;
            fieldBounds && fieldBounds(const_cast<SObject*>(this), &box))
            return box;
    }
    // Content below version 8 knows only the shape bounds.
    const bool shapeBoundsOnly = m_thread && m_thread->movie() && m_thread->movie()->version() < 8;
    if (kind == 0 && !edgeBounds.isEmpty() && !shapeBoundsOnly)
        return edgeBounds;
    return bounds;
}

SRECT SObject::getDrawnBounds(int kind) const
{
    const SRECT start = getLocalBounds(kind);
    if (m_characterType != CharacterDefinition::kMorphShape || !m_character)
        return start;
    // The start rectangle moved towards the end rectangle of its kind.
    const bool edges
        = kind == 0 && !edgeBounds.isEmpty() && start == edgeBounds && !m_character->endEdgeBounds.isEmpty();
    return interpolateRect(start, edges ? m_character->endEdgeBounds : m_character->endBounds, ratio());
}

bool SObject::hasScale9() const
{
    if (!scale9Grid().isEmpty())
        return true;
    const bool shape = m_characterType == CharacterDefinition::kShape
        || m_characterType == CharacterDefinition::kMorphShape;
    return shape && m_parent && !m_parent->scale9Grid().isEmpty();
}

SRECT SObject::getTransformedBounds(const MATRIX& m, int32_t rasterScale, int runningVersion) const
{
    if (!m_character)
        return SRECT();
    SRECT out;
    // A morph covers its shape at its ratio, which may reach past its
    // start shape: bounds short of it would leave what it drew outside
    // them behind when it changes.
    const SRECT outer = getDrawnBounds(1);
    if (getContentVersion() <= 7) {
        // Older content: strokes scale with the matrix like everything else.
        m.transformRect(outer, &out);
    } else {
        const SRECT inner = getDrawnBounds(0);
        switch (m_characterType) {
        case CharacterDefinition::kShape:
        case CharacterDefinition::kMorphShape:
            return strokeAdjustedBounds(inner, outer, m, lineScaling, rasterScale, runningVersion);
        default:
            if (inner == outer || nearIdentity(m))
                m.transformRect(outer, &out);
            else
                // The drawing tells scaled strokes (bit 0) from unscaled
                // ones (bit 1); 255 without a drawing.
                out = strokeAdjustedBounds(inner, outer, m,
                    vectorDrawing() ? vectorDrawing()->strokeScaleBits() : 255, rasterScale, runningVersion);
            break;
        }
    }
    // An edit-text node keeps room for its caret and glyph overhang.
    if (m_characterType == CharacterDefinition::kEditText)
        rectOutset(out, rasterScale);
    // A static-text node's selection highlights reach past its glyphs.
    if (m_characterType == CharacterDefinition::kStaticText)
        addSelectedGlyphBounds(const_cast<SObject*>(this), m, &out);
    return out;
}

SRECT SObject::strokeAdjustedBounds(const SRECT& inner, const SRECT& outer, const MATRIX& m, int mode,
    int32_t rasterScale, int runningVersion) const
{
    SRECT out;
    m.transformRect(inner, &out);
    int64_t r = 0;
    if (!inner.isEmpty() && !outer.isEmpty())
        r = std::max({ int64_t(inner.xmin) - outer.xmin, int64_t(outer.xmax) - inner.xmax,
            int64_t(inner.ymin) - outer.ymin, int64_t(outer.ymax) - inner.ymax, int64_t(0) });
    if (rotatesOrSkews(m))
        r = r * 142 / 100;
    const int32_t margin = saturateInt32(r);
    const int effectiveMode = hasScale9() ? 2 : (mode & 3);
    const int32_t width = saturateInt32(int64_t(margin) * 2);
    const int64_t hairline = int64_t(margin) * rasterScale / 20;
    int64_t u;
    if (effectiveMode < 2) {
        u = (int64_t(transformThickness(m, width)) + 1) / 2;
    } else {
        int64_t t = hairline;
        if (effectiveMode == 3)
            t = std::max(t, (int64_t(transformThickness(m, width)) + 1) / 2);
        const SPOINT d = deltaTransform(m, width, width);
        u = std::max((int64_t(std::max(d.x, d.y)) + 1) / 2, t);
    }
    rectOutset(out, saturateInt32(u));
    if (runningVersion >= 9 && !out.isEmpty()) {
        const int32_t grow = int32_t((int64_t(rasterScale) + 1) / 2);
        out.xmax = saturateInt32(int64_t(out.xmax) + grow);
        out.ymax = saturateInt32(int64_t(out.ymax) + grow);
    }
    return out;
}
