// player/display/natives/PerspectiveProjectionObject.cpp
#include "player/display/natives/PerspectiveProjectionObject.h"

#include <cmath>

#include "gen/platform/PerspectiveProjection.h"
#include "gen/platform/Point.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/natives/Matrix3DObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

// Gives script a perspective projection held either in the object's own record or, when bound to a
// node that has one, in the node's record. Getters and setters reach it through effectiveRecord,
// so they work the same in both cases. Setters change the field of view or centre and then call
// recomputeForViewport, which derives the remaining values and copies a node's record back into
// the object.
constexpr int32_t kInvalidFieldOfView = 2182;
constexpr int32_t kInvalidFocalLength = 2186;

// The viewport matrix of a node: its display list's view as the 3D
// projections map through it.
MATRIX viewportOf(const SObject* node)
{
    DisplayList* list = node ? node->displayList() : nullptr;
    // A node outside a display list, like no node at all, maps through the identity.
    return list ? list->getProjectionViewMatrix() : MATRIX::identity();
}

} // namespace

bool PerspectiveProjectionObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_node);
    return false;
}

PlayerToplevel* PerspectiveProjectionObject::playerToplevel() const
{
    return static_cast<PlayerToplevel*>(toplevel());
}

PerspectiveProjectionObject* PerspectiveProjectionObject::createBound(Toplevel* toplevel, SObject* node)
{
    Atom argv[1] = { kNullObjectAtom };
    auto* object = static_cast<PerspectiveProjectionObject*>(
        atomPointer<ScriptObject>(platformlib::PerspectiveProjection_new(toplevel, 0, argv)));
    // The platform constructor has already run and filled m_own with defaults. The pointer is
    // stored through the write barrier because the collector traces it.
    object->gc()->writeBarrier(object, &object->m_node, node);
    object->recomputeForViewport();
    return object;
}

PerspectiveProjection* PerspectiveProjectionObject::nodeRecord() const
{
    return m_node ? m_node->ownProjection() : nullptr;
}

PerspectiveProjection& PerspectiveProjectionObject::effectiveRecord()
{
    PerspectiveProjection* record = nodeRecord();
    // The node is asked on each call, so a record it gains or loses takes effect at the next
    // access.
    return record ? *record : m_own;
}

void PerspectiveProjectionObject::recomputeForViewport()
{
    PerspectiveProjection& record = effectiveRecord();
    SRECT viewport { 0, PerspectiveProjection::kDefaultViewportTwips, 0,
        PerspectiveProjection::kDefaultViewportTwips };
    int32_t factor = int32_t(PerspectiveProjection::kDefaultRasterFactor);
    if (m_node) {
        const ScriptThread* thread = m_node->thread();
        // An empty frame rectangle would give a viewport without size, so the default one stays in
        // use.
        if (thread && thread->movie() && !thread->movie()->frameRect().isEmpty())
            viewport = thread->movie()->frameRect();
        if (m_node->ownTarget() || m_node->renderTarget())
            factor = m_node->rasterFactor3D();
    }
    // The pixel centre is the authority.
    record.centreRasterX = record.centreX * float(factor);
    record.centreRasterY = record.centreY * float(factor);
    record.computed = false;
    // The 64-bit subtraction keeps the difference of two extreme edges from overflowing before it
    // is narrowed.
    record.recompute(int32_t(int64_t(viewport.xmax) - viewport.xmin),
        int32_t(int64_t(viewport.ymax) - viewport.ymin), float(factor), viewportOf(m_node));
    // The copy lets the object keep the last values if the node later loses its record.
    if (&record != &m_own)
        m_own = record;
}

void PerspectiveProjectionObject::ctor()
{
    m_own = PerspectiveProjection::unboundDefault();
}

double PerspectiveProjectionObject::getFieldOfView()
{
    // The record holds radians while script works in degrees.
    return effectiveRecord().fieldOfView * 180 / M_PI;
}

void PerspectiveProjectionObject::setFieldOfView(double degrees)
{
    if (!(degrees > 0 && degrees < 180))
        playerToplevel()->throwArgumentError(kInvalidFieldOfView); // NaN too
    // An unbound projection affects no drawn content, so just a node that holds the record is
    // invalidated. This follows the range check, so a refused value changes nothing.
    if (nodeRecord())
        m_node->invalidate(SObject::kContentChanged);
    effectiveRecord().fieldOfView = degrees * M_PI / 180;
    recomputeForViewport();
}

ScriptObject* PerspectiveProjectionObject::getProjectionCenter()
{
    const PerspectiveProjection& record = effectiveRecord();
    return atomPointer<ScriptObject>(playerToplevel()->newPoint(record.centreX, record.centreY));
}

void PerspectiveProjectionObject::setProjectionCenter(ScriptObject* p)
{
    if (nodeRecord())
        m_node->invalidate(SObject::kContentChanged); // before the check, as it always was
    playerToplevel()->checkNull(p, "point");
    platformlib::PointSlotsAccess<> point(p);
    PerspectiveProjection& record = effectiveRecord();
    // The record stores floats, so the centre read back may differ slightly from the doubles
    // script gave.
    record.centreX = float(point.x());
    record.centreY = float(point.y());
    recomputeForViewport();
}

double PerspectiveProjectionObject::getFocalLength()
{
    const PerspectiveProjection& record = effectiveRecord();
    // The record keeps the focal length in raster units; dividing by the raster factor gives
    // pixels.
    return record.focalLength / record.rasterFactor;
}

void PerspectiveProjectionObject::setFocalLength(double value)
{
    if (!(value > 0) || std::isinf(value))
        playerToplevel()->throwArgumentError(kInvalidFocalLength, core()->numberToString(value));
    // The focal length is not stored directly: it is turned into a field of view, and
    // setFieldOfView then invalidates and recomputes.
    const PerspectiveProjection& record = effectiveRecord();
    // Half the viewport width in pixels; a zero width gives a field of view
    // of 0, which the writer refuses.
    const double a = record.halfWidth / double(record.rasterFactor);
    const double f = float(value);
    const double b = std::sqrt(f * f + a * a);
    // The angle is twice the one whose tangent is a / f. With a half width of 250 and a focal
    // length of 250, atan2 gives 45 degrees, so the field of view is 2 * (90 - 45) = 90 degrees.
    setFieldOfView(2 * (M_PI / 2 - std::atan2(f / b, a / b)) * 180 / M_PI);
}

Matrix3DObject* PerspectiveProjectionObject::toMatrix3D()
{
    const PerspectiveProjection& record = effectiveRecord();
    // Works on a copy, so the scaling leaves the record alone. The first two rows go from raster
    // units to pixels, and the resulting matrix is not bound to the node.
    Matrix3D m = record.scaleOnly;
    m.scaleRows(1 / record.rasterFactor, 1 / record.rasterFactor, 1);
    return Matrix3DObject::create(toplevel(), m);
}

void PerspectiveProjection_construct(PerspectiveProjectionObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor();
}

} // namespace tvmplus
