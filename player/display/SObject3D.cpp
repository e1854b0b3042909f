// player/display/SObject3D.cpp: a node's three-dimensional state, its 3D
// record on its own surface, its projection and its bound Matrix3D. What
// needs the renderer's surfaces goes through Surface3DHooks.
#include "player/display/SObject.h"

#include <atomic>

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
    hooks->ensure3DSurface(this, player);
    refresh3DChain(player);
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
