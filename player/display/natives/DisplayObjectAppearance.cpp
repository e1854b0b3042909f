// player/display/natives/DisplayObjectAppearance.cpp: how a display object
// is drawn: its mask, cache-as-bitmap request, opaque background, blend
// mode and scale-9 grid. The first three live on the node's own render
// target, made on first need.
#include <cmath>

#include "gen/platform/Matrix.h"
#include "gen/platform/Rectangle.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/BlendMode.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/Scale9Mapping.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Both refusals raise ArgumentError with the same number, and the two names keep the cases apart
// in the code.
constexpr int32_t kGridCannotApply = 2004;
constexpr int32_t kMatrixNotInvertible = 2004;

// Twips of a pixel value, rounded to nearest with ties to even and
// saturated.
int32_t roundedTwips(double pixels)
{
    // A value of 0.125 gives 2.5 and rounds to 2, while 0.375 gives 7.5 and rounds to 8. NaN would
    // pass through nearbyint unchanged, so it is turned into 0 before the integer conversion.
    const double twips = std::nearbyint(pixels * 20);
    return std::isnan(twips) ? 0 : saturateDoubleToInt32(twips);
}

} // namespace

DisplayObjectObject* DisplayObjectObject::getMask()
{
    // The link is followed just for a node that is not itself a mask, so an object serving as a
    // mask reports null and not its partner.
    SObject* partner = m_node && !m_node->hasFlag(SObject::kMask) ? m_node->maskLink() : nullptr;
    return partner ? of(partner->scriptObject()) : nullptr;
}

void DisplayObjectObject::setMask(DisplayObjectObject* value)
{
    // Null, or an object without a node, removes the mask.
    if (m_node)
        m_node->setMask(value ? value->node() : nullptr);
}

bool DisplayObjectObject::getCacheAsBitmap()
{
    // Reading does not create a render target, and a node without one is simply not cached.
    RenderTarget* target = m_node ? m_node->ownTarget() : nullptr;
    // Filters draw through a cached surface too.
    return target && (target->requestedReasons & (RenderTarget::kCacheAsBitmap | RenderTarget::kHasFilters));
}

void DisplayObjectObject::setCacheAsBitmap(bool value)
{
    if (!m_node)
        return;
    // Switching the request on may create the target. Switching it off uses what is there, and
    // without a target there is nothing to switch off.
    RenderTarget* target = value ? m_node->ensureOwnTarget(corePlayer()) : m_node->ownTarget();
    if (!target)
        return;
    const bool was = (target->requestedReasons & RenderTarget::kCacheAsBitmap) != 0;
    if (was == value)
        return;
    // The early return above has shown that the bit differs from value, so flipping it sets or
    // clears it as asked.
    target->requestedReasons ^= RenderTarget::kCacheAsBitmap;
    target->stateFlags |= RenderTarget::kTargetChanged;
    m_node->invalidate(SObject::kContentChanged);
}

Atom DisplayObjectObject::getOpaqueBackground()
{
    // The reason bit decides, not the colour: opaqueColor keeps its last value after the
    // background has been removed.
    RenderTarget* target = m_node ? m_node->ownTarget() : nullptr;
    if (!target || !(target->requestedReasons & RenderTarget::kOpaqueBackground))
        return kNullObjectAtom;
    return core()->intToAtom(int32_t(target->opaqueColor & 0xFFFFFF));
}

void DisplayObjectObject::setOpaqueBackground(Atom value)
{
    if (!m_node)
        return;
    if (atomIsNullOrUndefined(value)) {
        // Removing the background must not create a target for a node that has none.
        if (RenderTarget* target = m_node->ownTarget())
            target->requestedReasons &= ~RenderTarget::kOpaqueBackground;
    } else {
        RenderTarget* target = m_node->ensureOwnTarget(corePlayer());
        target->requestedReasons |= RenderTarget::kOpaqueBackground;
        // Only the low 24 bits are kept: -1 becomes 0xFFFFFF and 0x1FF0000 becomes 0xFF0000.
        target->opaqueColor = uint32_t(core()->atomToInt32(value)) & 0xFFFFFF;
        target->stateFlags |= RenderTarget::kTargetChanged;
    }
    m_node->invalidate(SObject::kContentChanged);
    m_node->addFlags(SObject::kScriptTransform);
}

String* DisplayObjectObject::getBlendMode()
{
    const char* name = m_node ? blendModeName(m_node->blendMode()) : nullptr;
    return name ? core()->internStringLatin1(name) : nullptr;
}

void DisplayObjectObject::setBlendMode(String* value)
{
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(value, "blendMode");
    // The name is checked and resolved before the node test, so null is refused even for an object
    // without a node.
    const int32_t code = toplevel->blendModeIndex(value);
    if (!m_node)
        return;
    // An unchanged mode costs no redraw, but the script flag below is set either way.
    if (code != m_node->blendMode()) {
        m_node->setBlendMode(uint8_t(code));
        m_node->invalidate(SObject::kContentChanged);
    }
    m_node->addFlags(SObject::kScriptTransform);
}

ScriptObject* DisplayObjectObject::getScale9Grid()
{
    // An empty stored rectangle stands for no grid and reads as null.
    if (!m_node || m_node->scale9Grid().isEmpty())
        return nullptr;
    const SRECT& g = m_node->scale9Grid();
    const BoundsRecord r { g.xmin / 20.0, g.ymin / 20.0, g.xmax / 20.0, g.ymax / 20.0 };
    return atomPointer<ScriptObject>(playerToplevel()->newRectangleFromBounds(r));
}

void DisplayObjectObject::setScale9Grid(ScriptObject* value)
{
    if (!m_node)
        return;
    SRECT grid;
    if (value) {
        platformlib::RectangleSlotsAccess<> r(value);
        // The edges are rounded, not the width, so the size can differ from a rounded width. An x
        // of 0.33 with a width of 0.33 gives edges 7 and 13, a span of 6 twips, where rounding the
        // width itself would give 7. The order here is xmin, xmax, ymin, ymax.
        grid = SRECT { roundedTwips(r.x()), roundedTwips(r.x() + r.width()), roundedTwips(r.y()),
            roundedTwips(r.y() + r.height()) };
    }
    // A null value arrives here as the default, empty rectangle and so removes the grid.
    m_node->setScale9Grid(grid);
    m_node->invalidate(SObject::kContentChanged);
    m_node->addFlags(SObject::kScriptTransform);
    if (grid.isEmpty())
        return;
    // The grid stays stored even when it cannot be laid over the content.
    Scale9Mapping mapping;
    // This mapping is a trial that is thrown away: its build tells whether the grid fits the
    // content under the node's current matrix.
    mapping.init(corePlayer(), m_node->matrix);
    if (!mapping.build(m_node, grid))
        playerToplevel()->throwArgumentError(kGridCannotApply);
}

ScriptObject* DisplayObjectObject::getCacheAsBitmapMatrix()
{
    // The node's matrix is copied into a new Matrix object, so changing the result has no effect
    // on the node until it is assigned back.
    const MATRIX* m = m_node ? m_node->bitmapCacheMatrix() : nullptr;
    if (!m)
        return nullptr;
    const TwipsMatrix r { m->getA(), m->getB(), m->getC(), m->getD(), m->tx, m->ty };
    return atomPointer<ScriptObject>(playerToplevel()->newMatrix(r));
}

void DisplayObjectObject::setCacheAsBitmapMatrix(ScriptObject* value)
{
    if (!m_node)
        return;
    if (!value) {
        m_node->setBitmapCacheMatrix(nullptr);
        return;
    }
    platformlib::MatrixSlotsAccess<> s(value);
    // Truncates, where the scale-9 grid rounds: 1.99 pixels become 39 twips here and 40 there. A
    // NaN offset becomes 0 and is not a reason for refusal, unlike a NaN in the linear part.
    const auto twips = [](double pixels) { return std::isnan(pixels) ? 0 : truncateSaturated(pixels * 20); };
    MATRIX m;
    m.setIdentity(corePlayer());
    m.set(twips(s.tx()), twips(s.ty()), s.a(), s.b(), s.c(), s.d());
    // The surface is painted through the matrix and drawn through its
    // inverse: one that cannot be inverted (or holds no number) is refused.
    const bool finite
        = std::isfinite(s.a()) && std::isfinite(s.b()) && std::isfinite(s.c()) && std::isfinite(s.d());
    MATRIX inverse;
    if (!finite || !m.invert(&inverse, corePlayer())) {
        // A refused matrix also drops the one set earlier. This has to come before the throw,
        // which ends the method.
        m_node->setBitmapCacheMatrix(nullptr);
        playerToplevel()->throwArgumentError(kMatrixNotInvertible);
    }
    m_node->setBitmapCacheMatrix(&m);
}

} // namespace tvmplus
