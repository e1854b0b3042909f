// player/display/natives/TransformObject.cpp
#include "player/display/natives/TransformObject.h"

#include <cmath>
#include <vector>

#include "gen/platform/ColorTransform.h"
#include "gen/platform/Matrix.h"
#include "gen/platform/Transform.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/display/natives/Geometry3DValues.h"
#include "player/display/natives/Matrix3DObject.h"
#include "player/display/natives/PerspectiveProjectionObject.h"
#include "render/software/surfaces/Surfaces3D.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// Gives script access to a display object's placement, colour and perspective, reading and writing
// the display node behind it. Each native looks the node up again through the held display object
// and has its own answer for a node that is gone. The node works in twips, 20 to a pixel, so
// positions are converted on the way in and out. A node is either 2D, with its plain matrix in
// use, or 3D, with a 3D record and perhaps one cached Matrix3D tied to it; the matrix setters
// switch between the two states and must release the cached object when they replace it or leave
// 3D. Setters end by invalidating the node so that the change is drawn.
constexpr int32_t kSharedMatrix3D = 2189;
constexpr int32_t kNotInvertible = 2188;
// A null matrix makes the object 3D from this movie version on.
constexpr int32_t kFirst3DVersion = 10;

// A colour field: truncated, kept in 16 bits (values outside wrap).
int16_t colorField(double value)
{
    // Going through unsigned types keeps the low 16 bits: 32768 becomes -32768, and 65536 becomes
    // 0.
    return int16_t(uint16_t(uint32_t(truncateSaturated(value))));
}

ScriptObject* newMatrix(Toplevel* toplevel, double a, double b, double c, double d, double tx, double ty)
{
    TvmCore* core = toplevel->core();
    // The first slot is the receiver and is not counted, hence seven slots but an argument count
    // of 6.
    Atom argv[7] = { kNullObjectAtom, core->doubleToAtom(a), core->doubleToAtom(b), core->doubleToAtom(c),
        core->doubleToAtom(d), core->doubleToAtom(tx), core->doubleToAtom(ty) };
    return atomPointer<ScriptObject>(platformlib::Matrix_new(toplevel, 6, argv));
}

ScriptObject* colorTransformObject(PlayerToplevel* toplevel, const ColorTransform& t)
{
    const ColorTransformRecord r { t.redMultiplier, t.greenMultiplier, t.blueMultiplier, t.alphaMultiplier,
        t.redOffset, t.greenOffset, t.blueOffset, t.alphaOffset };
    return atomPointer<ScriptObject>(toplevel->newColorTransform(r));
}

// The chain's matrix from node up to (not including) the stage: its own
// and every parent's.
MATRIX chainMatrix(const SObject* node)
{
    MATRIX composed = node->matrix;
    for (const SObject* parent = node->parent(); parent; parent = parent->parent()) {
        MATRIX outer = parent->matrix;
        // The node's own matrix comes first and each parent's is applied outside it, so the order
        // of the operands matters. The result is written back into the first operand and carried
        // to the next parent.
        MATRIX::concat(composed, outer, &composed);
    }
    return composed;
}

} // namespace

TransformObject::~TransformObject()
{
    // Gives back the reference that ctor stored with storeCountedField; the two must stay paired.
    releaseFieldOfDying(this, &m_displayObject);
}

bool TransformObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    // The display object is the one reference this class adds to its base, so it must be reported
    // here to stay reachable through this object. Returning false says that tracing is finished in
    // one pass.
    gc->traceObjectPointer(m_displayObject);
    return false;
}

PlayerToplevel* TransformObject::playerToplevel() const
{
    return static_cast<PlayerToplevel*>(toplevel());
}

CorePlayer* TransformObject::corePlayer() const
{
    PlayerTvmCore* core = playerToplevel()->playerCore();
    return core ? core->player() : nullptr;
}

TransformObject* TransformObject::create(Toplevel* toplevel, DisplayObjectObject* displayObject)
{
    Atom argv[2] = { kNullObjectAtom, displayObject->toAtom() };
    return static_cast<TransformObject*>(
        atomPointer<ScriptObject>(platformlib::Transform_new(toplevel, 1, argv)));
}

// Raises an error when no display object was ever stored. The result can still be null, so callers
// test it before use.
SObject* TransformObject::node()
{
    playerToplevel()->checkNull(m_displayObject, "displayObject");
    return m_displayObject->node();
}

// Returns the matrix to device units and sets factor to the number of those units per pixel.
// Without a display list or a root target the factor is 20, that is, plain twips. Callers must
// divide by this factor rather than assume 20.
MATRIX TransformObject::deviceMatrix(SObject* n, int32_t& factor)
{
    DisplayList* list = n->displayList();
    factor = list && list->rootTarget() ? list->rootTarget()->rasterScale() : 20;
    return list ? rasterPlacement(n) : chainMatrix(n);
}

// Breaks both directions of the link between a node and its cached Matrix3D. Script may still hold
// the released object; being unbound, it can later be given to another node without the sharing
// error in setMatrix3D.
void TransformObject::releaseCachedMatrix3D(SObject* n)
{
    if (auto* cached = static_cast<Matrix3DObject*>(n->matrix3DObject())) {
        cached->bindTo(nullptr); // keeps the values it had
        n->setMatrix3DObject(nullptr);
    }
}

bool TransformObject::pixelWorldMatrix(SObject* n, Matrix3D& out)
{
    if (!n->getMatrix3D(out, nullptr))
        return false;
    // Undoes the node's raster scaling: a factor of 20 gives k = 1, and a factor of 40 gives 0.5.
    const float k = 20.0f / float(n->rasterFactor3D());
    // Elements 12 to 14 are the translation, which goes from twips to pixels with 0.05 = 1/20.
    out.scaleRows(k, k, k);
    for (int32_t i = 12; i < 15; ++i)
        out.m[i] *= 0.05f;
    return true;
}

// --- Natives ------------------------------------------------------------------------------

void TransformObject::ctor(DisplayObjectObject* displayObject)
{
    playerToplevel()->checkNull(displayObject, "displayObject");
    storeCountedField(gc(), this, &m_displayObject, displayObject);
}

// A 3D node answers null, which tells script to read matrix3D instead. The division is by 20.0, so
// fractions of a pixel survive: 25 twips read as 1.25.
ScriptObject* TransformObject::getMatrix()
{
    SObject* n = node();
    if (!n || n->transform3D())
        return nullptr;
    const MATRIX& m = n->matrix;
    return newMatrix(toplevel(), m.getA(), m.getB(), m.getC(), m.getD(), m.tx / 20.0, m.ty / 20.0);
}

void TransformObject::setMatrix(ScriptObject* value)
{
    SObject* n = node();
    CorePlayer* player = corePlayer();
    if (!value) {
        const SecurityContext* caller = m_displayObject->callerSecurityContext();
        // The calling code's own movie version decides, then the player's current one, and 0 when
        // neither is known. Below version 10 a null matrix raises an error; from 10 on it turns
        // the node 3D.
        const int32_t version = caller ? caller->qmvVersion() : (player ? player->currentQMVVersion() : 0);
        if (version < kFirst3DVersion)
            playerToplevel()->checkNull(value, "matrix");
        if (!n)
            return;
        n->enable3D(player);
    } else {
        if (!n)
            return;
        const bool was3D = n->transform3D() != nullptr;
        if (was3D) {
            // The cached Matrix3D is let go before the 3D state is taken down, so that script's
            // copy is no longer tied to a node that has become 2D.
            releaseCachedMatrix3D(n);
            n->disable3D(player); // refreshes the 3D chain
        }
        platformlib::MatrixSlotsAccess<> s(value);
        MATRIX m;
        m.setIdentity(player);
        // Positions are cut to whole twips, not rounded: 1.99 pixels is 39.8 twips, stored as 39
        // and read back as 1.95.
        const auto twips = [](double pixels) { return truncateSaturated(pixels * 20); };
        m.set(twips(s.tx()), twips(s.ty()), s.a(), s.b(), s.c(), s.d());
        n->matrix = m;
        // Must follow the assignment, since the cached transform is derived from the matrix just
        // stored.
        n->updateCachedTransform(player);
    }
    n->invalidate(SObject::kContentChanged);
    n->addFlags(SObject::kScriptTransform);
}

ScriptObject* TransformObject::getColorTransform()
{
    SObject* n = node();
    return colorTransformObject(playerToplevel(), n ? n->colorTransform() : ColorTransform {});
}

// The null check runs before the test for a missing node, so a null value raises an error in
// either case.
void TransformObject::setColorTransform(ScriptObject* value)
{
    SObject* n = node();
    playerToplevel()->checkNull(value, "colorTransform");
    if (!n)
        return;
    platformlib::ColorTransformSlotsAccess<> s(value);
    ColorTransform t;
    // Multipliers are fixed point with 256 as 1.0, so 0.5 is stored as 128. A multiplier of 128
    // reaches 32768 and wraps to -32768. Offsets are stored unscaled.
    t.redMultiplier = colorField(s.redMultiplier() * 256);
    t.greenMultiplier = colorField(s.greenMultiplier() * 256);
    t.blueMultiplier = colorField(s.blueMultiplier() * 256);
    t.alphaMultiplier = colorField(s.alphaMultiplier() * 256);
    t.redOffset = colorField(s.redOffset());
    t.greenOffset = colorField(s.greenOffset());
    t.blueOffset = colorField(s.blueOffset());
    t.alphaOffset = colorField(s.alphaOffset());
    // The flags are derived from the eight fields, so they are updated after the last field is set
    // and before the node receives the transform.
    t.updateFlags();
    n->setColorTransform(t); // changes nothing when equal
    n->invalidate(SObject::kContentChanged);
    n->addFlags(SObject::kScriptTransform);
}

ScriptObject* TransformObject::getConcatenatedMatrix()
{
    SObject* n = node();
    if (!n || n->transform3D())
        return nullptr;
    const MATRIX m = n->getConcatenatedMatrix(false);
    return newMatrix(toplevel(), m.getA(), m.getB(), m.getC(), m.getD(), m.tx / 20.0, m.ty / 20.0);
}

// The chain is collected from the node upwards and then walked backwards, because each step needs
// the combined transform of all ancestors as its outer side. Without a node the chain is empty and
// the default transform is returned.
ScriptObject* TransformObject::getConcatenatedColorTransform()
{
    SObject* n = node();
    ColorTransform combined;
    // From the top down: each node's transform under its ancestors'.
    std::vector<const SObject*> chain;
    for (const SObject* at = n; at; at = at->parent())
        chain.push_back(at);
    for (auto at = chain.rbegin(); at != chain.rend(); ++at)
        combined = combineColorTransforms(combined, (*at)->colorTransform());
    return colorTransformObject(playerToplevel(), combined);
}

// Measures the node and its descendants in device units, then converts to whole pixels. The
// position is divided with truncation and the size is rounded up. With a factor of 20, xmin 40 and
// xmax 101 give x = 2 and a width of (61 + 19) / 20 = 4.
ScriptObject* TransformObject::getPixelBounds()
{
    SObject* n = node();
    if (!n)
        return atomPointer<ScriptObject>(playerToplevel()->newRectangle(0, 0, 0, 0));
    int32_t factor = 20;
    const MATRIX m = deviceMatrix(n, factor);
    SRECT r = n->getTreeBounds(m, true);
    if (r.isEmpty()) {
        // Nothing has bounds: the empty area at the node's origin.
        SPOINT origin;
        m.transformPoint(SPOINT { 0, 0 }, &origin);
        r = { origin.x, origin.x, origin.y, origin.y };
    }
    const int64_t f = factor;
    // The sums are made in 64 bits, since xmax - xmin can exceed the int32_t range; the result is
    // clamped before it is narrowed.
    const auto whole = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return atomPointer<ScriptObject>(playerToplevel()->newRectangle(whole(r.xmin / f), whole(r.ymin / f),
        whole((int64_t(r.xmax) - r.xmin + f - 1) / f), whole((int64_t(r.ymax) - r.ymin + f - 1) / f)));
}

Matrix3DObject* TransformObject::getMatrix3D()
{
    SObject* n = node();
    // A node with neither a cached Matrix3D nor a 3D record gives null (its
    // own surface, which a 3D node always has, stands for the auxiliary
    // record the cache lives in).
    if (!n)
        return nullptr;
    // Returning the cached object gives script the same Matrix3D on repeated reads, until a setter
    // releases it.
    if (auto* cached = static_cast<Matrix3DObject*>(n->matrix3DObject()))
        return cached;
    SurfaceTransform3D* record = n->transform3D();
    if (!record)
        return nullptr;
    Matrix3D pixels = record->local;
    for (int32_t i = 12; i < 15; ++i)
        pixels.m[i] *= 0.05f;
    Matrix3DObject* m = Matrix3DObject::create(toplevel(), pixels);
    // Both directions of the link are set together: the matrix knows its node, and the node finds
    // the matrix on the next read. releaseCachedMatrix3D undoes the pair.
    m->bindTo(n);
    n->setMatrix3DObject(m);
    return m;
}

// Assigning the matrix the node already holds does nothing. A Matrix3D serves one node at a time,
// so one bound elsewhere is refused, as is one with a zero determinant; both checks come before
// any change, so a refused call leaves the node as it was. Null returns a 3D node to 2D.
void TransformObject::setMatrix3D(Matrix3DObject* m)
{
    SObject* n = node();
    if (!n || (m && m->boundNode() == n))
        return;
    if (m && m->boundNode())
        playerToplevel()->throwArgumentError(kSharedMatrix3D);
    if (m && m->matrix().determinant(currentDeterminantRule(toplevel())) == 0)
        playerToplevel()->throwArgumentError(kNotInvertible);
    CorePlayer* player = corePlayer();
    // The old matrix is released first, because releasing clears the node's cache slot and would
    // otherwise drop the new one. The values are pushed last, once the link is in place.
    const auto bind = [n, m] {
        releaseCachedMatrix3D(n);
        m->bindTo(n);
        n->setMatrix3DObject(m);
        m->pushToNode();
    };
    if (n->transform3D()) {
        if (m) {
            bind();
        } else {
            releaseCachedMatrix3D(n);
            n->disable3D(player);
        }
    } else if (m) {
        n->enable3D(player);
        // enable3D may leave the node without a 3D record, so the record is tested again before
        // binding.
        if (n->transform3D())
            bind();
        n->refresh3DChain(player);
    }
    n->invalidate(SObject::kContentChanged);
    if (RenderTarget* own = n->ownTarget()) {
        own->stateFlags |= RenderTarget::kTargetChanged;
        // A decomposition kept from the former matrix no longer matches, so it is marked stale.
        if (SurfaceTransform3D* record = own->transform3D())
            record->decompositionValid = false;
    }
    n->addFlags(SObject::kScriptTransform);
}

// Expresses this node's world matrix in the space of relativeTo, by multiplying with the inverse
// of the other's world matrix. For pure translations, a node at x = 60 seen from one at x = 20
// gives 40. The result is not bound to a node, so changing it moves nothing.
Matrix3DObject* TransformObject::getRelativeMatrix3D(DisplayObjectObject* relativeTo)
{
    SObject* n = node();
    playerToplevel()->checkNull(relativeTo, "relativeTo");
    Matrix3D m;
    if (!n || !n->is3DActive() || !pixelWorldMatrix(n, m))
        return nullptr;
    Matrix3D r;
    SObject* other = relativeTo->node();
    if (!other || !other->is3DActive() || !pixelWorldMatrix(other, r)) {
        // A 2D reference object falls back to its flat chain matrix, in twips and so scaled to
        // pixels below. Without a node the identity is used, whose zero translation the scaling
        // leaves alone.
        r = other ? Matrix3D::fromMatrix(chainMatrix(other), 1) : Matrix3D::identity();
        for (int32_t i = 12; i < 15; ++i)
            r.m[i] *= 0.05f;
    }
    r.invert(); // a singular matrix stays as it is
    return Matrix3DObject::create(toplevel(), Matrix3D::multiply(r, m));
}

PerspectiveProjectionObject* TransformObject::getPerspectiveProjection()
{
    SObject* n = node();
    if (!n)
        return nullptr;
    if (!n->ownProjection()) {
        // Only a movie's root gets its default on demand.
        if (m_displayObject->getRoot() != m_displayObject)
            return nullptr;
        n->makeDefaultPerspective(corePlayer());
    }
    return PerspectiveProjectionObject::createBound(toplevel(), n);
}

// An existing projection is overwritten in place, a missing one is created as a copy, and null
// removes it. The node therefore keeps its own record, not the one inside the object script
// passed.
void TransformObject::setPerspectiveProjection(PerspectiveProjectionObject* pm)
{
    SObject* n = node();
    if (!n)
        return;
    if (PerspectiveProjection* own = n->ownProjection()) {
        if (pm) {
            *own = pm->effectiveRecord();
            own->computed = false; // its next use recomputes it for this node
        } else {
            n->setOwnProjection(nullptr);
        }
    } else if (pm) {
        n->setOwnProjection(new PerspectiveProjection(
            PerspectiveProjection::copyOf(&pm->effectiveRecord(), MATRIX::identity())));
    }
    n->invalidate(SObject::kContentChanged);
}

void Transform_construct(TransformObject* self, DisplayObjectObject* p_displayObject, MethodEnv* env)
{
    // The base constructor runs before ctor, which may raise an error for a null display object.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor(p_displayObject);
}

} // namespace tvmplus
