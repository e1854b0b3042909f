// player/display/natives/DisplayObject3D.cpp: the 3D path of
// DisplayObject's transform properties and its 3D point methods, and the
// transform property. A node whose own surface carries a 3D record keeps
// x, y and z as float twips in its 3D matrix and its rotations and scales
// in the record's cached decomposition; the 2D setters defer to it.
#include "player/display/natives/DisplayObjectObject.h"

#include <cmath>

#include "gen/platform/Point.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/display/natives/Geometry3DValues.h"
#include "player/display/natives/Matrix3DObject.h"
#include "player/display/natives/TransformObject.h"
#include "runtime/vm/core/IntegerConversion.h"

namespace tvmplus {

namespace {

// Raised by globalToLocal3D when the node is not 3D.
constexpr int32_t kInvalidParameters = 2004;

} // namespace

// A null result means the node is flat or absent, and the property methods take their 2D path on
// it. Since this tests m_node itself, callers holding a record may use the node without another
// test.
SurfaceTransform3D* DisplayObjectObject::record3D() const
{
    return m_node ? m_node->transform3D() : nullptr;
}

// Switches a flat node to 3D. The result can still be null, without a node or when no record came
// of it, so the setters test it.
SurfaceTransform3D* DisplayObjectObject::ensureRecord3D()
{
    if (!m_node)
        return nullptr;
    m_node->enable3D(corePlayer());
    return m_node->transform3D();
}

// Must run after the record has been written, because a bound Matrix3D pulls its values from the
// node here. It uses m_node untested, so callers must hold a record first.
void DisplayObjectObject::changed3D()
{
    m_node->invalidate(SObject::kContentChanged);
    if (RenderTarget* own = m_node->ownTarget())
        own->stateFlags |= RenderTarget::kTargetChanged;
    // The node pushes its property-driven changes into its bound Matrix3D.
    if (auto* bound = static_cast<Matrix3DObject*>(m_node->matrix3DObject()))
        bound->pullFromNode();
    m_node->addFlags(SObject::kScriptTransform);
}

void DisplayObjectObject::setTranslation3D(int32_t axis, double value)
{
    // Writing z turns a flat node into a 3D one, even with a value of 0. Writing x or y does not:
    // without a record it does nothing here, and setTranslation has by then chosen the 2D path.
    SurfaceTransform3D* record = axis == 2 ? ensureRecord3D() : record3D();
    if (!record)
        return;
    record->setTranslation(axis, value);
    changed3D();
}

void DisplayObjectObject::setComponent3D(int32_t which, double value)
{
    // Any assignment makes the node 3D, including one that equals the flat default, such as a
    // rotationX of 0.
    SurfaceTransform3D* record = ensureRecord3D();
    if (!record)
        return;
    record->setComponent(SurfaceTransform3D::Component(which), value);
    changed3D();
}

// The second argument is what the property reads on a flat node: 1 for a scale and 0 for a
// rotation, so that reading never creates a record.
double DisplayObjectObject::component3D(int32_t which, double twoDimensional)
{
    SurfaceTransform3D* record = record3D();
    return record ? record->component(SurfaceTransform3D::Component(which)) : twoDimensional;
}

double DisplayObjectObject::getZ()
{
    SurfaceTransform3D* record = record3D();
    // The record takes and returns the property's own value, so no factor of 20 appears here,
    // unlike the 2D position in getX.
    return record ? record->translation(2) : 0;
}

void DisplayObjectObject::setZ(double value)
{
    setTranslation3D(2, value);
}

double DisplayObjectObject::getScaleZ()
{
    return component3D(SurfaceTransform3D::kScaleZ, 1);
}

void DisplayObjectObject::setScaleZ(double value)
{
    setComponent3D(SurfaceTransform3D::kScaleZ, value);
}

double DisplayObjectObject::getRotationX()
{
    return component3D(SurfaceTransform3D::kRotationX, 0);
}

void DisplayObjectObject::setRotationX(double value)
{
    setComponent3D(SurfaceTransform3D::kRotationX, value);
}

double DisplayObjectObject::getRotationY()
{
    return component3D(SurfaceTransform3D::kRotationY, 0);
}

void DisplayObjectObject::setRotationY(double value)
{
    setComponent3D(SurfaceTransform3D::kRotationY, value);
}

double DisplayObjectObject::getRotationZ()
{
    return component3D(SurfaceTransform3D::kRotationZ, 0);
}

void DisplayObjectObject::setRotationZ(double value)
{
    setComponent3D(SurfaceTransform3D::kRotationZ, value);
}

// Expresses a size as a scale, since a 3D node has no 2D matrix to stretch. The new scale replaces
// the old one and is not multiplied into it.
void DisplayObjectObject::setSize3D(bool height, double value)
{
    // The size of the node's content under its 2D matrix (the identity
    // while it is 3D); a size of 0 gives the smallest scale.
    const double current = height ? getHeight() : getWidth();
    // Content 50 wide that is asked to be 100 wide gets a scale of 2. Content without extent would
    // divide by zero, so it passes 0.
    const double scale = current == 0 ? 0 : value / current;
    setComponent3D(height ? SurfaceTransform3D::kScaleY : SurfaceTransform3D::kScaleX, scale);
}

TransformObject* DisplayObjectObject::getTransform()
{
    // Each read makes a new Transform object that refers back to this display object, so two reads
    // do not give the same object.
    return m_node ? TransformObject::create(toplevel(), this) : nullptr;
}

void DisplayObjectObject::setTransform(TransformObject* value)
{
    // Null is refused before value is used. A Transform whose display object has no node, or an
    // assignment to an object without one, changes nothing.
    playerToplevel()->checkNull(value, "transform");
    DisplayObjectObject* source = value->displayObject();
    SObject* from = source ? source->node() : nullptr;
    if (!m_node || !from)
        return;
    CorePlayer* player = corePlayer();
    m_node->setMatrixAndProperties(from->matrix);
    // A 3D source hands over its whole local matrix, and the bound Matrix3D is refreshed after
    // that. A flat source with a projection of its own hands over the projection instead.
    if (SurfaceTransform3D* sourceRecord = from->transform3D()) {
        m_node->enable3D(player);
        if (SurfaceTransform3D* record = m_node->transform3D()) {
            record->setLocal(sourceRecord->local);
            if (auto* bound = static_cast<Matrix3DObject*>(m_node->matrix3DObject()))
                bound->pullFromNode();
        }
    } else if (PerspectiveProjection* projection = from->ownProjection()) {
        // The node gets a separate projection object, so the two nodes do not share one.
        m_node->setOwnProjection(
            new PerspectiveProjection(PerspectiveProjection::copyOf(projection, MATRIX::identity())));
    }
    m_node->setColorTransform(from->colorTransform());
    m_node->invalidate(SObject::kContentChanged);
    m_node->addFlags(SObject::kScriptTransform);
}

ScriptObject* DisplayObjectObject::local3DToGlobal(ScriptObject* point3d)
{
    playerToplevel()->checkNull(point3d, "position");
    PlayerToplevel* top = playerToplevel();
    // A node that is not 3D gives the point (0, 0) and no error, while globalToLocal3D raises 2004
    // in the same state. A missing projection or world matrix below ends the same way.
    if (!m_node || !m_node->is3DActive())
        return atomPointer<ScriptObject>(top->newPoint(0, 0));
    PerspectiveProjection* projection = m_node->projectionInForce(corePlayer());
    Matrix3D world;
    if (!projection || !m_node->getMatrix3D(world, projection))
        return atomPointer<ScriptObject>(top->newPoint(0, 0));
    // Script coordinates are pixels and the world matrix works in twips, so a z of 10 goes in as
    // 200.
    const Vector3DValue p = readVector3D(point3d);
    const RasterPoint r
        = projectPointToRaster(world, float(p.x * 20), float(p.y * 20), float(p.z * 20), projection);
    // Raster units back through the stage's view, then in stage pixels.
    double x = r.x;
    double y = r.y;
    if (DisplayList* list = m_node->displayList()) {
        // The linear part of the stage matrix is scaled by 20 and its translation dropped, so the
        // inverse undoes the view's zoom and not its offset. With a stage A of 0.1 the factor is
        // 2, and a raster x of 120 comes back as 60.
        MATRIX inverse;
        MATRIX stage = list->getStageMatrix();
        stage.set(0, 0, stage.getA() * 20, stage.getB() * 20, stage.getC() * 20, stage.getD() * 20);
        if (stage.invert(&inverse, corePlayer())) {
            SPOINT q;
            inverse.transformPoint(SPOINT { r.x, r.y }, &q);
            // This multiplication cancels the division in the return statement, so the inverted
            // point is the result as it stands. The division takes effect when there is no display
            // list or the stage matrix has no inverse.
            x = q.x * projection->rasterFactor;
            y = q.y * projection->rasterFactor;
        }
    }
    return atomPointer<ScriptObject>(
        top->newPoint(x / projection->rasterFactor, y / projection->rasterFactor));
}

ScriptObject* DisplayObjectObject::globalToLocal3D(ScriptObject* point)
{
    playerToplevel()->checkNull(point, "point");
    if (!m_node)
        return nullptr;
    // The state is checked before the point is read, so a flat node raises whatever the point
    // holds.
    if (!m_node->is3DActive())
        playerToplevel()->throwArgumentError(kInvalidParameters);
    platformlib::PointSlotsAccess<> p(point);
    // Truncated toward zero: a coordinate of 1.23 becomes 24 twips, which is 1.2 pixels.
    SPOINT twips { truncateSaturated(p.x() * 20), truncateSaturated(p.y() * 20) };
    // The last argument is what sets this conversion apart from the 2D globalToLocal, which passes
    // false. Without a player the twips stay unconverted.
    if (CorePlayer* player = corePlayer())
        player->coordinates().globalToLocal(m_node, twips, true);
    // The result lies in the node's own plane, so z is 0, and w is 1 as for any position.
    return newVector3D(toplevel(), { twips.x / 20.0, twips.y / 20.0, 0, 1 });
}

} // namespace tvmplus
