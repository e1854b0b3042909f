// render/software/surfaces/DisplayContexts.cpp: the player's entry table,
// each entry the context operation of its name.
#include "render/software/surfaces/DisplayContexts.h"

#include "player/display/DisplayContextEntry.h"
#include "render/software/surfaces/DisplayContext.h"
#include "render/software/surfaces/DisplayGPULock.h"
#include "render/software/surfaces/Surfaces3D.h"

namespace {

// Routes calls made on a DisplayContext pointer to that object's methods; virtual ones such as
// present and resize reach the concrete class. The lambdas capture nothing and take the context as
// first argument, so one constant table, handed over by installDisplayContexts, serves every
// context. No entry tests the pointer, so a caller must pass a live one. enterGPULock does more
// than forward: it records a null lastUser, and when it answers false no level was taken, so
// leaveGPULock must not follow. Designated initialisers must keep DisplayContextEntry's member
// order, so a new operation goes in at its declared place.
const DisplayContextEntry kEntry {
    .destroy = [](DisplayContext* c) { delete c; },
    .getRootSurface = [](DisplayContext* c) { return c->getRootSurface(); },
    .getContextKind = [](DisplayContext* c) { return c->getContextKind(); },
    .needsResize = [](DisplayContext* c, const int32_t* v, const int32_t* s) { return c->needsResize(v, s); },
    .resize = [](DisplayContext* c, const int32_t* v, const int32_t* s) { return c->resize(v, s); },
    .clearsDirtyArea = [](DisplayContext* c) { return c->clearsDirtyArea(); },
    .getScreenLayout = [](DisplayContext* c, SRECT* source, SRECT* viewport, SRECT* borders,
                           int32_t* screen) { return c->getScreenLayout(source, viewport, borders, screen); },
    .gpuCompositeDone = [](DisplayContext* c) { c->gpuCompositeDone(); },
    .invalidateRect
    = [](DisplayContext* c, int32_t x, int32_t y, int32_t w, int32_t h) { c->invalidateRect(x, y, w, h); },
    .present = [](DisplayContext* c, int32_t flag) { c->present(flag); },
    .beginFrame = [](DisplayContext* c, int32_t scale) { return c->beginFrame(scale); },
    .endFrame = [](DisplayContext* c) { c->endFrame(); },
    .retainsBackBuffer = [](DisplayContext* c) { return c->retainsBackBuffer(); },
    .createPixelSurface = [](DisplayContext* c, int32_t w, int32_t h, int32_t format,
                              uint32_t flags) { return c->createPixelSurface(w, h, format, flags); },
    .getGPURenderer = [](DisplayContext* c) { return c->getGPURenderer(); },
    .planesNeedDrawing = [](DisplayContext* c) { return c->planesNeedDrawing(); },
    .invalidatePlaneAreas = [](DisplayContext* c) { c->invalidatePlaneAreas(); },
    .lockGPU = [](DisplayContext* c) { return c->lockGPU(); },
    .unlockGPU = [](DisplayContext* c) { c->unlockGPU(); },
    .getBooleanOption = [](DisplayContext* c) { return c->getBooleanOption(); },
    .setBooleanOption = [](DisplayContext* c, bool value) { return c->setBooleanOption(value); },
    .setPendingFlags
    = [](DisplayContext* c, bool resize, bool rebuild) { c->setPendingFlags(resize, rebuild); },
    .isBlocked = [](DisplayContext* c) { return c->isBlocked(); },
    .enterGPULock = [](DisplayContext* c, int32_t use) { return c->gpuLock().enter(use, nullptr); },
    .leaveGPULock = [](DisplayContext* c) { c->gpuLock().leave(); },
    .setCompositingTarget = [](DisplayContext* c, IGPUCompositing* target, int32_t scale,
                                const SRECT* rect) { c->setCompositingTarget(target, scale, rect); },
    .makeRendererCurrent = [](DisplayContext* c) { c->makeRendererCurrent(); },
    .directStage3DRect = [](DisplayContext* c, SRECT* rect) { return c->directStage3DRect(rect); },
    .createTextureSurface = [](DisplayContext* c, int32_t w, int32_t h,
                                uint32_t flags) { return c->createTextureSurface(w, h, flags); },
};

} // namespace

// Takes no context, since the entries get theirs with each call, so it can run before the first
// one is made.
void installDisplayContexts()
{
    // The table is passed by address; kEntry has static storage duration, so the pointer holds
    // until the process ends, and a repeated call passes the same address.
    DisplayContextEntry::install(&kEntry);
    installSurfaces3D();
}
