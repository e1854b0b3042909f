// player/display/SObject3D.cpp: a node's three-dimensional state, its 3D
// record on its own surface, its projection and its bound Matrix3D. What
// needs the renderer's surfaces goes through Surface3DHooks.
#include "player/display/SObject.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "player/display/DisplayList.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/RenderTarget.h"
#include "player/display/Surface3DHooks.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"

namespace {

std::atomic<const Surface3DHooks*> g_hooks { nullptr };

} // namespace

void Surface3DHooks::install(const Surface3DHooks* hooks)
{
    g_hooks.store(hooks, std::memory_order_release);
}

const Surface3DHooks* Surface3DHooks::installed()
{
    return g_hooks.load(std::memory_order_acquire);
}

SurfaceTransform3D* SObject::transform3D() const
{
    return m_ownTarget ? m_ownTarget->transform3D() : nullptr;
}

bool SObject::is3DActive() const
{
    return transform3D() && (m_ownTarget->requestedReasons & RenderTarget::kOwnSurfaceReasons) != 0;
}

void SObject::enable3D(CorePlayer* player)
{
    const Surface3DHooks* hooks = Surface3DHooks::installed();
    if (!hooks || is3DActive())
        return;
    const MATRIX flat = matrix;
    hooks->ensure3DSurface(this, player);
    keepFlatComponents(flat);
    refresh3DChain(player);
}

void SObject::keepFlatComponents(const MATRIX& flat)
{
    SurfaceTransform3D* record = transform3D();
    if (!record)
        return;
    // Read from the matrix alone a mirror is ambiguous: the decomposition
    // gives positive scales and turns of 180 degrees about x and z. The
    // node's own properties say which it is, when they still describe it.
    double degrees = std::fmod(rotation, 360.0);
    if (degrees > 180)
        degrees -= 360;
    else if (degrees < -180)
        degrees += 360;
    const double radians = degrees * 0.017453292519943295;
    const double sx = xScale / 100;
    const double sy = yScale / 100;
    const double expected[4]
        = { sx * std::cos(radians), sx * std::sin(radians), -sy * std::sin(radians), sy * std::cos(radians) };
    const double actual[4] = { flat.getA(), flat.getB(), flat.getC(), flat.getD() };
    const double tolerance = 1e-4 * std::max({ 1.0, std::fabs(sx), std::fabs(sy) });
    for (int32_t i = 0; i < 4; ++i)
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
            return; // skewed, or properties not kept: decomposed when read
    record->rotation[0] = 0;
    record->rotation[1] = 0;
    record->rotation[2] = degrees;
    record->scale[0] = sx;
    record->scale[1] = sy;
    record->scale[2] = 1;
    record->decompositionValid = true;
}

void SObject::disable3D(CorePlayer* player)
{
    if (!m_ownTarget || !m_ownTarget->transform3D())
        return;
    m_ownTarget->destroyTransform3D();
    m_ownTarget->requestedReasons &= ~RenderTarget::k3DMode;
    m_ownTarget->stateFlags |= RenderTarget::kTargetChanged;
    invalidate(kContentChanged);
    refresh3DChain(player);
}

void SObject::refresh3DChain(CorePlayer* player)
{
    if (const Surface3DHooks* hooks = Surface3DHooks::installed())
        hooks->promote3DSurfaces(this, find3DAncestor(), player);
}

SObject* SObject::find3DAncestor() const
{
    for (SObject* at = parent(); at; at = at->parent())
        if (at->is3DActive())
            return at;
    return nullptr;
}

bool SObject::getMatrix3D(Matrix3D& out, const PerspectiveProjection* projection) const
{
    out = Matrix3D::identity();
    const Surface3DHooks* hooks = Surface3DHooks::installed();
    return hooks && hooks->getMatrix3D(this, out, projection);
}

int32_t SObject::rasterFactor3D() const
{
    if (m_ownTarget)
        return m_ownTarget->rasterScale();
    if (m_renderTarget)
        return m_renderTarget->rasterScale();
    return int32_t(PerspectiveProjection::kDefaultRasterFactor);
}

SRECT SObject::movieStageRect() const
{
    for (const SObject* at = this; at; at = at->parent()) {
        const ScriptThread* thread = at->thread();
        if (thread && thread->movie() && !thread->movie()->frameRect().isEmpty())
            return thread->movie()->frameRect();
        if (at != this)
            break; // the node's own movie, else its parent's
    }
    return SRECT { 0, PerspectiveProjection::kDefaultViewportTwips, 0,
        PerspectiveProjection::kDefaultViewportTwips };
}

PerspectiveProjection* SObject::makeDefaultPerspective(CorePlayer*)
{
    if (PerspectiveProjection* own = ownProjection())
        return own;
    MATRIX viewport = MATRIX::identity();
    if (DisplayList* list = displayList())
        viewport = list->getProjectionViewMatrix();
    setOwnProjection(new PerspectiveProjection(
        PerspectiveProjection::forMovieRoot(PerspectiveProjection::kDefaultFieldOfViewDegrees,
            float(rasterFactor3D()), movieStageRect(), viewport)));
    return ownProjection();
}

PerspectiveProjection* SObject::projectionInForce(CorePlayer* player)
{
    PerspectiveProjection* found = nullptr;
    SObject* owner = nullptr;
    for (SObject* at = this; at && !found; at = at->parent()) {
        found = at->ownProjection();
        const int32_t kind = at->characterType();
        if (!found
            && (kind == CharacterDefinition::kMovieRoot || kind == CharacterDefinition::kLoadedMovieRoot))
            found = at->makeDefaultPerspective(player);
        owner = at;
    }
    // The record serves the list's raster as the layout fits it (the
    // stage's view its viewport, the centre following its owner's
    // placement), so what a point conversion asks agrees with the drawing
    // even after the owner moved or a script changed the record.
    if (found) {
        DisplayList* list = displayList();
        const RenderTarget* root = list ? list->rootTarget() : nullptr;
        const float factor = float(root && root->rasterScale() > 0 ? root->rasterScale() : rasterFactor3D());
        owner->fitProjectionToRaster(found, list ? list->getStageMatrix() : MATRIX::identity(), factor);
    }
    return found;
}

void SObject::setOwnProjection(PerspectiveProjection* projection)
{
    if (!projection && !ownProjection())
        return;
    SObjectAuxiliaryData* aux = ensureAux();
    delete aux->perspective;
    aux->perspective = projection;
}

void SObject::setMatrix3DObject(tvmplus::ScriptObject* object)
{
    if (!object && !matrix3DObject())
        return;
    SObjectAuxiliaryData* aux = ensureAux();
    tvmplus::storeCountedField(VHgc::GC::getGC(this), aux, &aux->matrix3DObject, object);
}
