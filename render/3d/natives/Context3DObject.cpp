// render/3d/natives/Context3DObject.cpp
#include "render/3d/natives/Context3DObject.h"

#include "gen/platform/CubeTexture.h"
#include "gen/platform/IndexBuffer3D.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Program3D.h"
#include "gen/platform/RectangleTexture.h"
#include "gen/platform/Texture.h"
#include "gen/platform/VertexBuffer3D.h"
#include "gen/platform/VideoTexture.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/natives/Matrix3DObject.h"
#include "render/3d/core/CallRecords3D.h"
#include "render/3d/core/Context3DCore.h"
#include "render/3d/core/EmptyContext3D.h"
#include "render/3d/core/TextureFormats.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/natives/Buffers3DObjects.h"
#include "render/3d/natives/TextureVideo3DObject.h"
#include "render/3d/natives/Textures3DObjects.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "tools/debug/PlayerTelemetryPart.h"
#include "tools/telemetry/Telemetry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tvmplus {

namespace context3d {

constexpr int32_t kDisposedError = 3694;
constexpr int32_t kBadInputSize = 3669;
constexpr int32_t kInternalError = 3710;
constexpr int32_t kDepthAndStencilMismatch = 3709;
constexpr int32_t kWidthOutOfRange = 3780;
constexpr int32_t kHeightOutOfRange = 3781;
constexpr int32_t kDrawBudgetUsed = 3690;
constexpr int32_t kInstancedNeedsProfile = 3787;
// From this content version on a size out of range has its own errors.
constexpr int32_t kSizeErrorsVersion = 30;

constexpr const char* kProfileNames[] = { "baselineConstrained", "baseline", "baselineExtended",
    "standardConstrained", "standard", "standardExtended", "enhanced" };
constexpr const char* kProfileSuffixes[] = { " (Baseline Constrained)", "", " (Baseline Extended)",
    " (Standard Constrained)", " (Standard)", " (Standard Extended)", " (Enhanced)" };

[[noreturn]] void raise(
    ScriptObject* self, ScriptErrorClass cls, int32_t id, std::string a1 = {}, std::string a2 = {})
{
    raiseScriptError(self->toplevel(), cls, id, std::move(a1), std::move(a2));
}

int32_t scaled(float product, int32_t size)
{
    return int32_t(std::lrint(double(product) * double(size)));
}

} // namespace context3d

using namespace context3d;

::Telemetry* telemetryStreamOf(ScriptObject* self)
{
    auto* core = dynamic_cast<PlayerTvmCore*>(self->core());
    CorePlayer* player = core ? core->player() : nullptr;
    return player ? player->telemetry().telemetryStream() : nullptr;
}

::Telemetry* finalisingTelemetryOf(ScriptObject* self)
{
    return dynamic_cast<::Telemetry*>(self->gc()->telemetry());
}

void raiseBackgroundUse(ScriptObject* self)
{
    constexpr int32_t kBackgroundUse = 3768;
    if (GLContextScope::takeBackgroundUse(self->core()->currentMethodFrame()))
        raise(self, ScriptErrorClass::Error, kBackgroundUse);
}

Context3DObject::Context3DObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

Context3DObject::~Context3DObject()
{
    for (TextureBase3DObject*& t : m_pendingTextures)
        releaseFieldOfDying(this, &t);
    m_pendingTextures.clear();
    releaseFieldOfDying(this, &m_stage3D);
    releaseFieldOfDying(this, &m_driverInfoText);
}

bool Context3DObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_stage3D);
    gc->traceObjectPointer(m_driverInfoText);
    for (TextureBase3DObject* t : m_pendingTextures)
        gc->traceObjectPointer(t);
    return false;
}

Context3DOwner* Context3DObject::owner() const
{
    return dynamic_cast<Context3DOwner*>(m_stage3D);
}

void Context3DObject::attach(ScriptObject* stage3D, Context3DCore* core, const uint8_t* record)
{
    m_core.reset(core);
    storeCountedField(gc(), this, &m_stage3D, stage3D);
    m_core->applyCapabilityWord(record);
}

// --- Driver, profile, memory ----------------------------------------------------------

String* Context3DObject::getDriverInfo()
{
    if (!m_disposed && m_core) {
        if (m_driverInfoState == 1)
            return m_driverInfoText;
        m_driverInfoState = 1;
        std::string text = m_core->driverInfo();
        if (Context3DOwner* o = owner()) {
            const int32_t mode = o->renderMode();
            const int32_t profile = m_core->profile();
            if (mode == 0 || mode == 1 || mode == 4 || mode == 5)
                text += " (Embedded)";
            else if ((mode == 2 || mode == 3) && profile >= 0 && profile <= 6)
                text += kProfileSuffixes[profile];
        }
        storeCountedField(gc(), this, &m_driverInfoText,
            ScriptObject::core()->newStringUTF8(
                reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
        return m_driverInfoText;
    }
    if (m_driverInfoState != 2) {
        m_driverInfoState = 2;
        storeCountedField(gc(), this, &m_driverInfoText, ScriptObject::core()->newStringLatin1("Disposed"));
    }
    return m_driverInfoText;
}

String* Context3DObject::getProfile()
{
    const int32_t profile = m_core ? m_core->profile() : -1;
    if (profile < 0 || profile > 6)
        return nullptr;
    return ScriptObject::core()->internStringLatin1(kProfileNames[profile]);
}

double Context3DObject::getTotalGPUMemory()
{
    return m_core ? m_core->totalGPUMemory() : 0;
}

// --- Dispose --------------------------------------------------------------------------------

void Context3DObject::dispose(bool recreate)
{
    // Uploads still waiting are dropped and the GPU's work finished.
    cancelPendingTextureUploads();
    if (m_core)
        m_core->waitForPendingWork();
    m_disposed = true;
    m_core.reset();
    // A placeholder that refuses everything, so the object keeps answering.
    m_core = std::make_unique<EmptyContext3D>(true, -1);
    if (!m_core->init())
        raise(this, ScriptErrorClass::Error, kInternalError);
    // The Stage3D hears of the loss, and may ask for a new context.
    if (Context3DOwner* o = owner()) {
        // The Stage3D may drop its reference to this object: keep it alive
        // through the call by holding the field until after.
        o->contextDisposed(recreate);
        storeCountedField(gc(), this, &m_stage3D, static_cast<ScriptObject*>(nullptr));
    }
}

void Context3DObject::dropBackEnd()
{
    cancelPendingTextureUploads();
    m_disposed = true;
    m_core = std::make_unique<EmptyContext3D>(true, -1);
}

// --- Back buffer ----------------------------------------------------------------------------

void Context3DObject::configureBackBuffer(int32_t width, int32_t height, int32_t antiAlias,
    bool enableDepthAndStencil, bool wantsBestResolution, bool wantsBestResolutionOnBrowserZoom)
{
    CorePlayer* player = playerCore() ? playerCore()->player() : nullptr;
    // The application descriptor's depth-and-stencil choice must agree.
    if (player && player->depthAndStencilSet() && player->depthAndStencil() != enableDepthAndStencil)
        raise(this, ScriptErrorClass::Error, kDepthAndStencilMismatch);
    // A disposed context refuses; the antialiasing level is kept within 0 to 8.
    if (m_disposed)
        raise(this, ScriptErrorClass::Error, kDisposedError);
    antiAlias = std::clamp(antiAlias, 0, 8);
    if (!m_request)
        m_request = std::make_unique<BackBufferRequest>();
    *m_request = { width, height, antiAlias, enableDepthAndStencil, wantsBestResolution,
        wantsBestResolutionOnBrowserZoom };
    applyBackBufferRequest();
    const int32_t version = player ? player->currentQMVVersion() : 0;
    if (version >= kSizeErrorsVersion) {
        if (!m_backBufferWidthInRange)
            raise(this, ScriptErrorClass::Error, kWidthOutOfRange, "32",
                std::to_string(m_core->maxBackBufferWidth()));
        if (!m_backBufferHeightInRange)
            raise(this, ScriptErrorClass::Error, kHeightOutOfRange, "32",
                std::to_string(m_core->maxBackBufferHeight()));
    }
    if (!m_backBufferConfigured)
        raise(this, ScriptErrorClass::Error, kBadInputSize);
}

void Context3DObject::applyBackBufferRequest()
{
    const BackBufferRequest& r = *m_request;
    // The GPU's work finished first.
    m_core->waitForPendingWork();
    m_backBufferScale = {};
    int32_t w = r.width;
    int32_t h = r.height;
    // Scaled to the view only when the plain size fits.
    const int32_t maxW = int32_t(m_core->maxBackBufferWidth());
    const int32_t maxH = int32_t(m_core->maxBackBufferHeight());
    ContentScale view;
    Context3DOwner* o = owner();
    if (w <= maxW && h <= maxH && (r.useContentScale || r.useZoomScale) && o && o->viewScale(view)) {
        ContentScale& s = m_backBufferScale;
        if (r.useContentScale)
            s.set(0, view.get(0));
        if (r.useZoomScale) {
            const int32_t w1 = scaled(s.get(2), r.width);
            const int32_t h1 = scaled(s.get(2), r.height);
            if (w1 > maxW || h1 > maxH) {
                s.set(1, 1);
                s.set(0, w1 < h1 ? float(maxH) / float(r.height) : float(maxW) / float(r.width));
            } else {
                s.set(1, view.get(1));
                const int32_t w2 = scaled(s.get(2), r.width);
                const int32_t h2 = scaled(s.get(2), r.height);
                if (w2 > maxW || h2 > maxH)
                    s.set(1, w2 < h2 ? float(maxH) / float(h1) : float(maxW) / float(w1));
                else if (w2 < 32 || h2 < 32)
                    s.set(1, w2 <= h2 ? 32.0f / float(w1) : 32.0f / float(h1));
            }
        }
        // The size at the scale chosen.
        w = scaled(s.get(2), r.width);
        h = scaled(s.get(2), r.height);
    }
    // The back buffer configured at that size and scale.
    const Context3DScale scale { m_backBufferScale.get(0), m_backBufferScale.get(1),
        m_backBufferScale.get(2) };
    m_backBufferConfigured = m_core->configureBackBuffer(
        uint32_t(w), uint32_t(h), uint32_t(r.antiAlias), r.enableDepthAndStencil, scale);
    record3DCall<callrecords::kContext3DConfigureBackBuffer>(
        telemetryStreamOf(this), { w, h, r.antiAlias, r.enableDepthAndStencil });
    // Whether each side is one the device takes.
    m_backBufferWidthInRange = m_core->isBackBufferWidthValid(uint32_t(w));
    m_backBufferHeightInRange = m_core->isBackBufferHeightValid(uint32_t(h));
    // The Stage3D places its layer for the new size.
    if (o)
        o->backBufferChanged();
}

int32_t Context3DObject::getBackBufferWidth()
{
    return m_backBufferConfigured && !m_disposed ? int32_t(m_core->backBufferWidth()) : 0;
}

int32_t Context3DObject::getBackBufferHeight()
{
    return m_backBufferConfigured && !m_disposed ? int32_t(m_core->backBufferHeight()) : 0;
}

int32_t Context3DObject::getMaxBackBufferWidth()
{
    return int32_t(m_core->maxBackBufferWidth());
}

int32_t Context3DObject::getMaxBackBufferHeight()
{
    return int32_t(m_core->maxBackBufferHeight());
}

void Context3DObject::setMaxBackBufferWidth(int32_t width)
{
    width = std::max(width, 0);
    // A configured back buffer keeps at least its requested width.
    if (m_backBufferConfigured && !m_disposed && m_request)
        width = std::max(width, m_request->width);
    m_core->setMaxBackBufferWidth(uint32_t(width));
}

void Context3DObject::setMaxBackBufferHeight(int32_t height)
{
    height = std::max(height, 0);
    if (m_backBufferConfigured && !m_disposed && m_request)
        height = std::max(height, m_request->height);
    m_core->setMaxBackBufferHeight(uint32_t(height));
}

// --- Frames -----------------------------------------------------------------------------------

void Context3DObject::raiseDrawStateError()
{
    m_core->reportDrawStateError(m_core->state(), toplevel());
    raise(this, ScriptErrorClass::Error, kInternalError);
}

void Context3DObject::clear(
    double red, double green, double blue, double alpha, double depth, uint32_t stencil, uint32_t mask)
{
    if (m_disposed) {
        if (m_enableErrorChecking)
            raise(this, ScriptErrorClass::Error, kDisposedError);
        return;
    }
    stencil = std::min<uint32_t>(stencil, 255);
    depth = std::isnan(depth) ? 1 : std::clamp(depth, 0.0, 1.0);
    record3DCall<callrecords::kContext3DClear>(
        telemetryStreamOf(this), { red, green, blue, alpha, depth, stencil, mask });
    const bool done = m_core->clear(uint8_t(stencil), mask, m_enableErrorChecking, float(red), float(green),
        float(blue), float(alpha), float(depth));
    if (!done && m_enableErrorChecking)
        raiseDrawStateError();
}

void Context3DObject::draw(IndexBuffer3DObject* indexBuffer, int32_t numInstances, int32_t firstIndex,
    int32_t numTriangles, bool instanced)
{
    if (m_disposed) {
        if (m_enableErrorChecking)
            raise(this, ScriptErrorClass::Error, kDisposedError);
        return;
    }
    if (!indexBuffer)
        toplevel()->throwNullParameterError("indexBuffer");
    if (!m_core->countDrawCall()) {
        if (m_enableErrorChecking)
            raise(this, ScriptErrorClass::Error, kDrawBudgetUsed);
        return;
    }
    if (instanced)
        record3DCall<callrecords::kContext3DDrawTrianglesInstanced>(
            telemetryStreamOf(this), { CallValue::id(indexBuffer), numInstances, firstIndex, numTriangles });
    else
        record3DCall<callrecords::kContext3DDrawTriangles>(
            telemetryStreamOf(this), { CallValue::id(indexBuffer), firstIndex, numTriangles });
    IndexBuffer3DResource* resource = indexBuffer->resource();
    const bool done
        = m_core->draw(resource, numTriangles, firstIndex, m_enableErrorChecking, numInstances, instanced);
    if (!done && m_enableErrorChecking)
        raiseDrawStateError();
}

void Context3DObject::drawTriangles(
    IndexBuffer3DObject* indexBuffer, int32_t firstIndex, int32_t numTriangles)
{
    draw(indexBuffer, 0, firstIndex, numTriangles, false);
}

void Context3DObject::drawTrianglesInstanced(
    IndexBuffer3DObject* indexBuffer, int32_t numInstances, int32_t firstIndex, int32_t numTriangles)
{
    if (numInstances < 0)
        raise(this, ScriptErrorClass::RangeError, 2027, "numInstances", std::to_string(numInstances));
    if (m_core->profile() <= 4)
        raise(this, ScriptErrorClass::Error, kInstancedNeedsProfile);
    draw(indexBuffer, numInstances, firstIndex, numTriangles, true);
}

void Context3DObject::present()
{
    if (m_disposed) {
        if (m_enableErrorChecking)
            raise(this, ScriptErrorClass::Error, kDisposedError);
        return;
    }
    m_core->writeResourceMetrics();
    bool firstPresentAfterClear = false;
    m_core->present(m_enableErrorChecking, toplevel(), firstPresentAfterClear);
    record3DCall<callrecords::kContext3DPresent>(telemetryStreamOf(this), {});
    if (Context3DOwner* o = owner())
        o->afterPresent(m_core.get(), firstPresentAfterClear);
}

} // namespace tvmplus

// --- Setters and factories --------------------------------------------------------------------

namespace tvmplus {

namespace context3d {

const EnumNameRow kProgramTypes[] = { { "vertex", 0 }, { "fragment", 1 }, { nullptr, 0 } };
const EnumNameRow kVertexFormats[] = { { "float1", 16 }, { "float2", 32 }, { "float3", 48 }, { "float4", 64 },
    { "rgba", 65 }, { "bytes4", 65 }, { nullptr, 0 } };
const EnumNameRow kFaces[]
    = { { "none", 0 }, { "front", 1 }, { "back", 2 }, { "frontAndBack", 3 }, { nullptr, 0 } };
const EnumNameRow kCompareModes[] = { { "always", 0 }, { "never", 1 }, { "less", 2 }, { "lessEqual", 3 },
    { "equal", 4 }, { "greaterEqual", 5 }, { "greater", 6 }, { "notEqual", 7 }, { nullptr, 0 } };
const EnumNameRow kBlendFactors[]
    = { { "zero", 0 }, { "one", 1 }, { "sourceColor", 2 }, { "sourceAlpha", 3 }, { "oneMinusSourceAlpha", 4 },
          { "oneMinusSourceColor", 5 }, { "destinationColor", 6 }, { "destinationAlpha", 7 },
          { "oneMinusDestinationAlpha", 8 }, { "oneMinusDestinationColor", 9 }, { nullptr, 0 } };
const EnumNameRow kBufferUsages[] = { { "staticDraw", 0 }, { "dynamicDraw", 1 }, { nullptr, 0 } };
const EnumNameRow kStencilActions[]
    = { { "keep", 0 }, { "zero", 1 }, { "incrementSaturate", 2 }, { "decrementSaturate", 3 }, { "invert", 4 },
          { "incrementWrap", 5 }, { "decrementWrap", 6 }, { "set", 7 }, { nullptr, 0 } };
const EnumNameRow kWrapModes[] = { { "repeat", 1 }, { "clamp", 0 }, { "clamp_u_repeat_v", 2 },
    { "repeat_u_clamp_v", 3 }, { nullptr, 0 } };
const EnumNameRow kTextureFilters[] = { { "nearest", 0 }, { "linear", 1 }, { "anisotropic2x", 2 },
    { "anisotropic4x", 3 }, { "anisotropic8x", 4 }, { "anisotropic16x", 5 }, { nullptr, 0 } };
const EnumNameRow kMipFilters[]
    = { { "mipnone", 0 }, { "mipnearest", 1 }, { "miplinear", 2 }, { nullptr, 0 } };
const EnumNameRow kFillModes[] = { { "wireframe", 2 }, { "solid", 1 }, { nullptr, 0 } };

constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kBufferTooBig = 3670;
constexpr int32_t kBufferZeroSize = 3671;
constexpr int32_t kResourceLimit = 3691;
constexpr int32_t kNoInstances = 3784;
constexpr int32_t kMaxIndices = 0xF0000;
constexpr int32_t kMaxVertices = 65535;
constexpr int32_t kMaxData32PerVertex = 64;
constexpr double kIntegerRectLimit = 1073741823;

int32_t toIntegerEdge(double v)
{
    if (std::isnan(v))
        return 0;
    return int32_t(std::nearbyint(std::clamp(v, -kIntegerRectLimit, kIntegerRectLimit)));
}

} // namespace context3d

void Context3DObject::drawToBitmapData(
    BitmapDataObject* destination, ScriptObject* srcRect, ScriptObject* destPoint)
{
    constexpr int32_t kBadRegion = 3802;
    constexpr int32_t kInvalidBitmapData = 2015;
    // A live context, its GPU work finished.
    requireLive();
    m_core->waitForPendingWork();
    // A destination is needed.
    if (!destination)
        toplevel()->throwNullParameterError("destination");
    auto* t = toplevel();
    auto read = [&](ScriptObject* o, const char* name) {
        return ScriptObject::core()->atomToNumber(
            t->getPublicProperty(o->toAtom(), ScriptObject::core()->internStringLatin1(name)));
    };
    const double bbWidth = getBackBufferWidth();
    const double bbHeight = getBackBufferHeight();
    BitmapDataCore* bitmap = destination->bitmapCore();
    const double destWidth = bitmap ? bitmap->getWidth() : 0;
    const double destHeight = bitmap ? bitmap->getHeight() : 0;
    // The source rectangle and the destination point, each within its image.
    double sx = 0, sy = 0, sw = bbWidth, sh = bbHeight, dx = 0, dy = 0;
    if (srcRect) {
        sx = read(srcRect, "x"), sy = read(srcRect, "y"), sw = read(srcRect, "width"),
        sh = read(srcRect, "height");
        if (std::isnan(sw) || std::isnan(sh) || std::isnan(sx) || std::isnan(sy) || sx > bbWidth
            || sy > bbHeight || sx < 0 || sy < 0)
            raise(this, ScriptErrorClass::ArgumentError, kBadRegion);
    }
    if (destPoint) {
        dx = read(destPoint, "x"), dy = read(destPoint, "y");
        if (std::isnan(dx) || std::isnan(dy) || dx > destWidth || dy > destHeight || dx < 0 || dy < 0)
            raise(this, ScriptErrorClass::ArgumentError, kBadRegion);
    }
    // Nothing to copy.
    if ((srcRect && (sx == bbWidth || sy == bbHeight || sw <= 0 || sh <= 0))
        || (destPoint && (dx == destWidth || dy == destHeight)) || bbWidth == 0 || bbHeight == 0)
        return;
    // The back buffer read into the bitmap.
    if (!bitmap)
        raise(this, ScriptErrorClass::ArgumentError, kInvalidBitmapData);
    if (!m_core->prepareReadback(nullptr))
        return;
    bitmap->commitChanges();
    PixelSurface* surface = bitmap->surface();
    if (!surface)
        raise(this, ScriptErrorClass::ArgumentError, kInvalidBitmapData);
    if (!surface->lock(nullptr))
        return;
    if (srcRect)
        m_core->setReadbackSource(
            int32_t(uint32_t(sx)), int32_t(uint32_t(sy)), int32_t(uint32_t(sw)), int32_t(uint32_t(sh)));
    if (destPoint)
        m_core->setReadbackDestination(int32_t(uint32_t(dx)), int32_t(uint32_t(dy)));
    if (m_core->readBack(surface)) {
        // Premultiplied pixels: no colour byte may exceed the alpha.
        const int32_t w = std::min<int32_t>(surface->width(), int32_t(bbWidth));
        const int32_t h = std::min<int32_t>(surface->height(), int32_t(bbHeight));
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* p = surface->getPixels() + int64_t(y) * surface->getRowBytes();
            for (int32_t x = 0; x < w; ++x, p += 4)
                p[3] = std::max({ p[3], p[0], p[1], p[2] });
        }
        // The read may land anywhere in the destination (its point): all of
        // it is marked, so that what shows the bitmap draws it again.
        bitmap->markChanged(SRECT { 0, surface->width(), 0, surface->height() }, true);
    }
    if (srcRect)
        m_core->setReadbackSource(0, 0, 0, 0);
    if (destPoint)
        m_core->setReadbackDestination(0, 0);
    surface->unlock();
    m_core->resetDrawCallCount();
    record3DCall<callrecords::kContext3DDrawToBitmapData>(telemetryStreamOf(this), {});
}

void Context3DObject::requireLive()
{
    if (m_disposed)
        raise(this, ScriptErrorClass::Error, kDisposedError);
}

int32_t Context3DObject::parse(const void* rows, const char* name, String* value)
{
    auto* t = static_cast<PlayerToplevel*>(toplevel());
    return t->enumArgumentValue(static_cast<const EnumNameRow*>(rows), name, value);
}

void Context3DObject::setProgram(Program3DObject* program)
{
    m_core->setProgram(program ? program->resource() : nullptr);
    record3DCall<callrecords::kContext3DSetProgram>(telemetryStreamOf(this), { CallValue::id(program) });
}

void Context3DObject::setProgramConstantsFromVector(
    String* programType, int32_t firstRegister, ScriptObject* vector, int32_t numRegisters)
{
    auto* data = dynamic_cast<DoubleVectorObject*>(vector);
    if (!data)
        toplevel()->throwNullParameterError("data");
    const auto available = int32_t(data->getLength() / 4);
    if (numRegisters >= 0 && available < numRegisters)
        raise(this, ScriptErrorClass::RangeError, kBadInputSize);
    const int32_t count = numRegisters >= 0 ? numRegisters : available;
    const int32_t type = parse(kProgramTypes, "programType", programType);
    std::vector<double> numbers(static_cast<size_t>(count) * 4);
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = ScriptObject::core()->atomToNumber(data->getUintProperty(uint32_t(i)));
    m_core->setProgramConstantsFromDoubles(uint32_t(type), firstRegister, numbers.data(), count, toplevel());
    record3DCall<callrecords::kContext3DSetProgramConstantsDouble>(telemetryStreamOf(this),
        { type, uint32_t(firstRegister),
            CallValue::bytes(reinterpret_cast<const uint8_t*>(numbers.data()), uint32_t(numbers.size() * 8)),
            uint32_t(count) });
}

void Context3DObject::setProgramConstantsFromMatrix(
    String* programType, int32_t firstRegister, Matrix3DObject* matrix, bool transposedMatrix)
{
    if (!matrix)
        toplevel()->throwNullParameterError("matrix");
    const int32_t type = parse(kProgramTypes, "programType", programType);
    // Four registers of four: the raw data in order, or its transpose
    // (register r then holds row r of the matrix the raw data lists by
    // columns).
    const std::array<float, 16>& m = matrix->matrix().m;
    std::array<float, 16> floats;
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            floats[4 * r + c] = transposedMatrix ? m[4 * c + r] : m[4 * r + c];
    m_core->setProgramConstantsFromFloats(uint32_t(type), firstRegister, floats.data(), 4, toplevel());
    record3DCall<callrecords::kContext3DSetProgramConstants>(telemetryStreamOf(this),
        { type, uint32_t(firstRegister),
            CallValue::bytes(reinterpret_cast<const uint8_t*>(floats.data()), 64), uint32_t(4) });
}

void Context3DObject::setProgramConstantsFromByteArray(String* programType, int32_t firstRegister,
    int32_t numRegisters, ByteArrayObject* data, uint32_t byteArrayOffset)
{
    if (!data)
        toplevel()->throwNullParameterError("data");
    const int32_t type = parse(kProgramTypes, "programType", programType);
    // The registers must lie within the array from the offset on; a
    // negative count never does.
    const uint64_t length = data->getLength();
    if (numRegisters < 0 || byteArrayOffset >= length
        || length - byteArrayOffset < uint64_t(numRegisters) * 16)
        raise(this, ScriptErrorClass::RangeError, kBadInputSize);
    // Little-endian floats whatever the array's endian setting.
    const uint8_t* bytes = data->store().readableBuffer() + byteArrayOffset;
    std::vector<float> floats(size_t(numRegisters) * 4);
    for (size_t i = 0; i < floats.size(); ++i) {
        const uint8_t* b = bytes + 4 * i;
        const uint32_t bits
            = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        std::memcpy(&floats[i], &bits, 4);
    }
    m_core->setProgramConstantsFromFloats(
        uint32_t(type), firstRegister, floats.data(), numRegisters, toplevel());
    record3DCall<callrecords::kContext3DSetProgramConstants>(telemetryStreamOf(this),
        { type, uint32_t(firstRegister), CallValue::bytes(bytes, uint32_t(numRegisters) * 16),
            uint32_t(numRegisters) });
}

void Context3DObject::setVertexBufferAt(
    int32_t index, VertexBuffer3DObject* buffer, int32_t bufferOffset, String* format)
{
    VertexBuffer3DResource* resource = buffer ? buffer->resource() : nullptr;
    if (!resource) {
        // A null or disposed buffer unbinds the stream.
        m_core->setVertexBufferAt(uint32_t(index), nullptr, 0, 0, toplevel());
        record3DCall<callrecords::kContext3DSetVertexBufferAt>(
            telemetryStreamOf(this), { index, CallValue::id(nullptr), 0, 0 });
        return;
    }
    const int32_t number = parse(kVertexFormats, "vertexStreamFormat", format);
    m_core->setVertexBufferAt(uint32_t(index), resource, bufferOffset, uint32_t(number), toplevel());
    record3DCall<callrecords::kContext3DSetVertexBufferAt>(
        telemetryStreamOf(this), { index, CallValue::id(buffer), bufferOffset, number });
}

void Context3DObject::setBlendFactors(String* sourceFactor, String* destinationFactor)
{
    const int32_t source = parse(kBlendFactors, "sourceFactor", sourceFactor);
    const int32_t destination = parse(kBlendFactors, "destinationFactor", destinationFactor);
    m_core->setBlendFactors(uint32_t(source), uint32_t(destination));
    record3DCall<callrecords::kContext3DSetBlendFactors>(telemetryStreamOf(this), { source, destination });
}

void Context3DObject::setColorMask(bool red, bool green, bool blue, bool alpha)
{
    m_core->setColorMask(red, green, blue, alpha);
    record3DCall<callrecords::kContext3DSetColorMask>(telemetryStreamOf(this), { red, green, blue, alpha });
}

void Context3DObject::setDepthTest(bool depthMask, String* passCompareMode)
{
    const int32_t mode = parse(kCompareModes, "passCompareMode", passCompareMode);
    m_core->setDepthTest(depthMask, uint32_t(mode));
    record3DCall<callrecords::kContext3DSetDepthTest>(telemetryStreamOf(this), { depthMask, mode });
}

void Context3DObject::setCulling(String* triangleFaceToCull)
{
    const auto face = uint32_t(parse(kFaces, "triangleFaceToCull", triangleFaceToCull));
    m_core->setCulling(face);
    record3DCall<callrecords::kContext3DSetCulling>(telemetryStreamOf(this), { face });
}

void Context3DObject::setFillMode(String* fillMode)
{
    // The one setter without a call record.
    m_core->setFillMode(uint32_t(parse(kFillModes, "fillmode", fillMode)));
}

void Context3DObject::setSamplerStateAt(int32_t sampler, String* wrap, String* filter, String* mipfilter)
{
    const int32_t w = parse(kWrapModes, "wrap", wrap);
    const int32_t f = parse(kTextureFilters, "filter", filter);
    const int32_t m = parse(kMipFilters, "mipfilter", mipfilter);
    m_core->setSamplerStateAt(uint32_t(sampler), uint32_t(w), uint32_t(f), uint32_t(m), toplevel());
    record3DCall<callrecords::kContext3DSetSamplerStateAt>(telemetryStreamOf(this), { sampler, w, f, m });
}

void Context3DObject::setStencilActions(String* triangleFace, String* compareMode, String* actionOnBothPass,
    String* actionOnDepthFail, String* actionOnDepthPassStencilFail)
{
    const auto face = uint32_t(parse(kFaces, "triangleFace", triangleFace));
    const auto compare = uint32_t(parse(kCompareModes, "compareMode", compareMode));
    const auto bothPass = uint32_t(parse(kStencilActions, "actionOnBothPass", actionOnBothPass));
    const auto depthFail = uint32_t(parse(kStencilActions, "actionOnDepthFail", actionOnDepthFail));
    const auto depthPassStencilFail
        = uint32_t(parse(kStencilActions, "actionOnDepthPassStencilFail", actionOnDepthPassStencilFail));
    m_core->setStencilActions(face, compare, bothPass, depthFail, depthPassStencilFail);
    record3DCall<callrecords::kContext3DSetStencilActions>(
        telemetryStreamOf(this), { face, compare, bothPass, depthFail, depthPassStencilFail });
}

void Context3DObject::setStencilReferenceValue(uint32_t referenceValue, uint32_t readMask, uint32_t writeMask)
{
    m_core->setStencilReferenceValue(referenceValue, readMask, writeMask);
    record3DCall<callrecords::kContext3DSetStencilReferenceValue>(
        telemetryStreamOf(this), { referenceValue, readMask, writeMask });
}

void Context3DObject::setScissorRectangle(ScriptObject* rectangle)
{
    if (!rectangle) {
        m_core->setScissorRectangle(0, 0, 0, 0);
        record3DCall<callrecords::kContext3DSetScissorRectangle>(telemetryStreamOf(this), { 0, 0, 0, 0 });
        return;
    }
    auto* t = toplevel();
    auto read = [&](const char* name) {
        return ScriptObject::core()->atomToNumber(
            t->getPublicProperty(rectangle->toAtom(), ScriptObject::core()->internStringLatin1(name)));
    };
    const double x = read("x"), y = read("y"), width = read("width"), height = read("height");
    const int32_t xmin = toIntegerEdge(x), xmax = toIntegerEdge(x + width);
    const int32_t ymin = toIntegerEdge(y), ymax = toIntegerEdge(y + height);
    const auto w = int32_t(int64_t(xmax) - xmin), h = int32_t(int64_t(ymax) - ymin);
    m_core->setScissorRectangle(xmin, ymin, w, h);
    record3DCall<callrecords::kContext3DSetScissorRectangle>(telemetryStreamOf(this), { xmin, ymin, w, h });
}

IndexBuffer3DObject* Context3DObject::createIndexBuffer(int32_t numIndices, String* bufferUsage)
{
    requireLive();
    if (numIndices < 0)
        raise(this, ScriptErrorClass::Error, kInvalidParameter);
    if (numIndices >= kMaxIndices)
        raise(this, ScriptErrorClass::ArgumentError, kBufferTooBig);
    if (numIndices == 0)
        raise(this, ScriptErrorClass::ArgumentError, kBufferZeroSize);
    m_core->waitForPendingWork();
    if (!m_core->reserveResource(kResourceIndexBuffer, 2 * uint64_t(numIndices)))
        raise(this, ScriptErrorClass::Error, kResourceLimit);
    const int32_t usage = parse(kBufferUsages, "bufferUsage", bufferUsage);
    auto* type = static_cast<IndexBuffer3DClass*>(platformlib::IndexBuffer3D_class(toplevel()));
    Atom receiver = kUndefinedAtom;
    auto* made = static_cast<IndexBuffer3DObject*>(atomPointer<ScriptObject>(
        type->constructNative(ClassClosure::createNativeInstance<IndexBuffer3DObject>, 0, &receiver)));
    made->init(m_core.get(), numIndices, usage);
    record3DCall<callrecords::kContext3DCreateIndexBuffer>(
        telemetryStreamOf(this), { numIndices, CallValue::id(made) });
    return made;
}

VertexBuffer3DObject* Context3DObject::makeVertexBuffer(
    int32_t numVertices, int32_t data32PerVertex, int32_t instancesPerElement, String* bufferUsage)
{
    if (numVertices > kMaxVertices || data32PerVertex > kMaxData32PerVertex)
        raise(this, ScriptErrorClass::ArgumentError, kBufferTooBig);
    if (numVertices == 0 || data32PerVertex == 0)
        raise(this, ScriptErrorClass::ArgumentError, kBufferZeroSize);
    m_core->waitForPendingWork();
    if (!m_core->reserveResource(
            kResourceVertexBuffer, 4 * uint64_t(numVertices) * uint64_t(data32PerVertex)))
        raise(this, ScriptErrorClass::Error, kResourceLimit);
    const int32_t usage = parse(kBufferUsages, "bufferUsage", bufferUsage);
    auto* type = static_cast<VertexBuffer3DClass*>(platformlib::VertexBuffer3D_class(toplevel()));
    Atom receiver = kUndefinedAtom;
    auto* made = static_cast<VertexBuffer3DObject*>(atomPointer<ScriptObject>(
        type->constructNative(ClassClosure::createNativeInstance<VertexBuffer3DObject>, 0, &receiver)));
    made->init(m_core.get(), numVertices, data32PerVertex, usage, instancesPerElement);
    if (instancesPerElement > 0)
        record3DCall<callrecords::kContext3DCreateVertexBufferForInstances>(telemetryStreamOf(this),
            { numVertices, data32PerVertex, instancesPerElement, CallValue::id(made) });
    else
        record3DCall<callrecords::kContext3DCreateVertexBuffer>(
            telemetryStreamOf(this), { numVertices, data32PerVertex, CallValue::id(made) });
    return made;
}

VertexBuffer3DObject* Context3DObject::createVertexBuffer(
    int32_t numVertices, int32_t data32PerVertex, String* bufferUsage)
{
    requireLive();
    if (numVertices < 0 || data32PerVertex < 0)
        raise(this, ScriptErrorClass::Error, kInvalidParameter);
    return makeVertexBuffer(numVertices, data32PerVertex, 0, bufferUsage);
}

VertexBuffer3DObject* Context3DObject::createVertexBufferForInstances(
    int32_t numVertices, int32_t data32PerVertex, int32_t instancesPerElement, String* bufferUsage)
{
    if (m_core->profile() <= 4)
        raise(this, ScriptErrorClass::Error, kInstancedNeedsProfile);
    requireLive();
    if (numVertices < 0 || data32PerVertex < 0)
        raise(this, ScriptErrorClass::Error, kInvalidParameter);
    if (instancesPerElement <= 0)
        raise(this, ScriptErrorClass::Error, kNoInstances);
    return makeVertexBuffer(numVertices, data32PerVertex, instancesPerElement, bufferUsage);
}

Program3DObject* Context3DObject::createProgram()
{
    requireLive();
    m_core->waitForPendingWork();
    if (!m_core->reserveResource(kResourceProgram, 1))
        raise(this, ScriptErrorClass::Error, kResourceLimit);
    auto* type = static_cast<Program3DClass*>(platformlib::Program3D_class(toplevel()));
    Atom receiver = kUndefinedAtom;
    auto* made = static_cast<Program3DObject*>(atomPointer<ScriptObject>(
        type->constructNative(ClassClosure::createNativeInstance<Program3DObject>, 0, &receiver)));
    made->init(m_core.get());
    record3DCall<callrecords::kContext3DCreateProgram>(telemetryStreamOf(this), { CallValue::id(made) });
    return made;
}

// --- Textures -------------------------------------------------------------------------------

namespace {

// In the order the strings are matched.
const EnumNameRow kTextureFormats[] = { { "bgra", 1 }, { "compressed", 6 }, { "compressedAlpha", 8 },
    { "bgrPacked565", 9 }, { "bgraPacked4444", 10 }, { "rgbaHalfFloat", 2 }, { "rgFloat", 3 },
    { "rgbaFloat", 4 }, { "rFloat", 5 }, { "rgHalfFloat", 7 }, { "bgraSRGB", 11 }, { "compressedSRGB", 12 },
    { "compressedAlphaSRGB", 13 }, { "compressedYCoCgAlpha", 14 }, { "compressedYCoCgAlphaSRGB", 15 },
    { nullptr, 0 } };

constexpr int32_t kTextureSizeZero = 3681;
constexpr int32_t kNotPowerOfTwo = 3682;
constexpr int32_t kTextureTooBig = 3683;
constexpr int32_t kCubeTooBig = 3705;
constexpr int32_t kStreamingLevelsTooLarge = 3711;
constexpr int32_t kCompressedTooSmall = 3745;
constexpr int32_t kFormatNotInProfile = 3759;
constexpr int32_t kNotForRectangles = 3762;
constexpr int32_t kRectangleNeedsBaselineOld = 3765;
constexpr int32_t kRectangleTooBig = 3766;
constexpr int32_t kRectangleNeedsBaseline = 3782;
constexpr int32_t kMaxCubeSize = 1024;

// The formats whose bytes the compressed counters also hold.
bool inCompressedGroup(uint32_t format)
{
    return format == 6 || format == 8 || format == 12 || format == 13;
}

template <class Object, class Class> Object* constructTexture(Class* type)
{
    Atom receiver = kUndefinedAtom;
    return static_cast<Object*>(atomPointer<ScriptObject>(
        type->constructNative(ClassClosure::createNativeInstance<Object>, 0, &receiver)));
}

} // namespace

Texture3DObject* Context3DObject::createTexture(
    int32_t width, int32_t height, String* format, bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    requireLive();
    const uint32_t f = uint32_t(parse(kTextureFormats, "textureFormat", format));
    const TextureFormatInfo& info = textureFormatInfo(f);
    if (width <= 0 || height <= 0)
        raise(this, ScriptErrorClass::ArgumentError, kTextureSizeZero);
    if (!isPowerOfTwo(uint32_t(width)) || !isPowerOfTwo(uint32_t(height)))
        raise(this, ScriptErrorClass::ArgumentError, kNotPowerOfTwo);
    const int32_t max = m_core->maxTextureSize();
    if (width > max || height > max)
        raise(this, ScriptErrorClass::ArgumentError, kTextureTooBig, std::to_string(max));
    if (compatibilitySwitch1() && (uint32_t(width) < info.blockSize || uint32_t(height) < info.blockSize))
        raise(this, ScriptErrorClass::ArgumentError, kCompressedTooSmall);
    if (m_core->profile() < info.minProfile)
        raise(this, ScriptErrorClass::ArgumentError, kFormatNotInProfile);
    if (streamingLevels < 0)
        raise(this, ScriptErrorClass::Error, kInvalidParameter);
    if (uint32_t(streamingLevels) >= mipLevelCount(uint32_t(width), uint32_t(height), 0))
        raise(this, ScriptErrorClass::ArgumentError, kStreamingLevelsTooLarge);
    m_core->waitForPendingWork();
    const uint64_t bytes = textureByteSize(uint32_t(width), uint32_t(height), f, false);
    if (!m_core->reserveResource(kResourceTexture, bytes))
        raise(this, ScriptErrorClass::Error, kResourceLimit);
    if (inCompressedGroup(f))
        m_core->addCompressedTextureBytes(0, bytes);
    const bool renderTarget = streamingLevels == 0 && info.renderable && optimizeForRenderToTexture;
    auto* made = constructTexture<Texture3DObject>(
        static_cast<Texture3DClass*>(platformlib::Texture_class(toplevel())));
    made->init(this, m_core.get(), width, height, f, renderTarget, streamingLevels);
    made->setMemorySize(bytes);
    record3DCall<callrecords::kContext3DCreateTexture>(telemetryStreamOf(this),
        { width, height, int32_t(f), renderTarget, uint32_t(streamingLevels), CallValue::id(made) });
    return made;
}

TextureCube3DObject* Context3DObject::createCubeTexture(
    int32_t size, String* format, bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    requireLive();
    const uint32_t f = uint32_t(parse(kTextureFormats, "textureFormat", format));
    const TextureFormatInfo& info = textureFormatInfo(f);
    if (size <= 0)
        raise(this, ScriptErrorClass::ArgumentError, kTextureSizeZero);
    if (!isPowerOfTwo(uint32_t(size)))
        raise(this, ScriptErrorClass::ArgumentError, kNotPowerOfTwo);
    if (size > kMaxCubeSize)
        raise(this, ScriptErrorClass::ArgumentError, kCubeTooBig);
    if (compatibilitySwitch1() && uint32_t(size) < info.blockSize)
        raise(this, ScriptErrorClass::ArgumentError, kCompressedTooSmall);
    if (m_core->profile() < info.minProfile)
        raise(this, ScriptErrorClass::ArgumentError, kFormatNotInProfile);
    if (streamingLevels < 0)
        raise(this, ScriptErrorClass::Error, kInvalidParameter);
    if (uint32_t(streamingLevels) >= mipLevelCount(uint32_t(size), uint32_t(size), 0))
        raise(this, ScriptErrorClass::ArgumentError, kStreamingLevelsTooLarge);
    m_core->waitForPendingWork();
    const uint64_t bytes = 6 * textureByteSize(uint32_t(size), uint32_t(size), f, false);
    if (!m_core->reserveResource(kResourceCubeTexture, bytes))
        raise(this, ScriptErrorClass::Error, kResourceLimit);
    if (inCompressedGroup(f))
        m_core->addCompressedTextureBytes(1, bytes);
    const bool renderTarget = streamingLevels == 0 && info.renderable && optimizeForRenderToTexture;
    auto* made = constructTexture<TextureCube3DObject>(
        static_cast<TextureCube3DClass*>(platformlib::CubeTexture_class(toplevel())));
    made->init(this, m_core.get(), size, f, renderTarget, streamingLevels);
    made->setMemorySize(bytes);
    record3DCall<callrecords::kContext3DCreateCubeTexture>(telemetryStreamOf(this),
        { size, int32_t(f), renderTarget, uint32_t(streamingLevels), CallValue::id(made) });
    return made;
}

TextureRectangle3DObject* Context3DObject::createRectangleTexture(
    int32_t width, int32_t height, String* format, bool optimizeForRenderToTexture)
{
    requireLive();
    const uint32_t f = uint32_t(parse(kTextureFormats, "textureFormat", format));
    const TextureFormatInfo& info = textureFormatInfo(f);
    if (width <= 0 || height <= 0)
        raise(this, ScriptErrorClass::ArgumentError, kTextureSizeZero);
    if (m_core->profile() == 0) {
        CorePlayer* player = playerCore() ? playerCore()->player() : nullptr;
        const int32_t version = player ? player->currentQMVVersion() : 0;
        raise(this, ScriptErrorClass::Error,
            version < kSizeErrorsVersion ? kRectangleNeedsBaselineOld : kRectangleNeedsBaseline);
    }
    if (m_core->profile() < info.minProfile)
        raise(this, ScriptErrorClass::ArgumentError, kFormatNotInProfile);
    if (!info.renderable)
        raise(this, ScriptErrorClass::ArgumentError, kNotForRectangles);
    const int32_t max = m_core->maxTextureSize();
    if (width > max || height > max)
        raise(this, ScriptErrorClass::ArgumentError, kRectangleTooBig, std::to_string(max));
    m_core->waitForPendingWork();
    const uint64_t bytes = textureByteSize(uint32_t(width), uint32_t(height), f, true);
    if (!m_core->reserveResource(kResourceRectangleTexture, bytes))
        raise(this, ScriptErrorClass::Error, kResourceLimit);
    auto* made = constructTexture<TextureRectangle3DObject>(
        static_cast<TextureRectangle3DClass*>(platformlib::RectangleTexture_class(toplevel())));
    made->init(this, m_core.get(), width, height, f, optimizeForRenderToTexture);
    made->setMemorySize(bytes);
    record3DCall<callrecords::kContext3DCreateRectangleTexture>(telemetryStreamOf(this),
        { width, height, int32_t(f), optimizeForRenderToTexture, CallValue::id(made) });
    return made;
}

TextureVideo3DObject* Context3DObject::createVideoTexture()
{
    requireLive();
    m_core->waitForPendingWork();
    if (!m_core->reserveResource(kResourceVideoTexture, 1))
        raise(this, ScriptErrorClass::Error, kResourceLimit);
    auto* made = constructTexture<TextureVideo3DObject>(
        static_cast<TextureVideo3DClass*>(platformlib::VideoTexture_class(toplevel())));
    made->init(this, m_core.get());
    made->resource()->setMemorySize(1);
    return made;
}

void Context3DObject::bindTexture(int32_t sampler, ScriptObject* texture, TextureResource* resource)
{
    m_core->setTextureAt(uint32_t(sampler), resource, toplevel());
    record3DCall<callrecords::kContext3DSetTextureAt>(
        telemetryStreamOf(this), { sampler, CallValue::id(texture) });
}

void Context3DObject::setVideoTextureInternal(int32_t sampler, TextureVideo3DObject* texture)
{
    bindTexture(sampler, texture, texture ? texture->resource() : nullptr);
}

void Context3DObject::setTextureInternal(int32_t sampler, Texture3DObject* texture)
{
    bindTexture(sampler, texture, texture ? texture->resource() : nullptr);
}

void Context3DObject::setCubeTextureInternal(int32_t sampler, TextureCube3DObject* texture)
{
    bindTexture(sampler, texture, texture ? texture->resource() : nullptr);
}

void Context3DObject::setRectangleTextureInternal(int32_t sampler, TextureRectangle3DObject* texture)
{
    bindTexture(sampler, texture, texture ? texture->resource() : nullptr);
}

void Context3DObject::setRenderToTextureInternal(TextureBase3DObject* texture, int32_t targetType,
    bool enableDepthAndStencil, int32_t antiAlias, int32_t surfaceSelector, int32_t colorOutputIndex)
{
    TextureResource* resource = nullptr;
    if (texture) {
        switch (targetType) {
        case 1:
            if (surfaceSelector != 0)
                raise(this, ScriptErrorClass::ArgumentError, 3771);
            resource = static_cast<Texture3DObject*>(texture)->resource();
            break;
        case 2:
            if (surfaceSelector < 0 || surfaceSelector > 5)
                raise(this, ScriptErrorClass::ArgumentError, 3772);
            resource = static_cast<TextureCube3DObject*>(texture)->resource();
            break;
        case 3:
            if (surfaceSelector != 0)
                raise(this, ScriptErrorClass::ArgumentError, 3773);
            resource = static_cast<TextureRectangle3DObject*>(texture)->resource();
            break;
        default:
            return;
        }
    }
    if (colorOutputIndex < 0 || colorOutputIndex > 3)
        raise(this, ScriptErrorClass::ArgumentError, 3770);
    CorePlayer* player = playerCore() ? playerCore()->player() : nullptr;
    if (colorOutputIndex >= 1 && m_core->profile() <= 3) {
        const int32_t version = player ? player->currentQMVVersion() : 0;
        raise(this, ScriptErrorClass::ArgumentError, version < kSizeErrorsVersion ? 3724 : 3779);
    }
    antiAlias = std::clamp(antiAlias, 0, 8);
    if (ScriptObject::core()->currentApiVersion() < 36)
        antiAlias = 0;
    m_core->setRenderToTexture(
        resource, enableDepthAndStencil, surfaceSelector, uint32_t(antiAlias), colorOutputIndex);
    record3DCall<callrecords::kContext3DSetRenderToTexture>(telemetryStreamOf(this),
        { CallValue::id(texture), enableDepthAndStencil, uint32_t(surfaceSelector), uint32_t(antiAlias),
            uint32_t(colorOutputIndex) });
}

void Context3DObject::setRenderToBackBuffer()
{
    // Every colour output goes back to the back buffer.
    for (int32_t slot = 0; slot < 4; ++slot) {
        m_core->setRenderToTexture(nullptr, false, 0, 0, slot);
        record3DCall<callrecords::kContext3DSetRenderToTexture>(
            telemetryStreamOf(this), { CallValue::id(nullptr), false, 0u, 0u, uint32_t(slot) });
    }
}

bool Context3DObject::compatibilitySwitch1() const
{
    return m_core->switches.strictTextureFormats;
}

bool Context3DObject::compatibilitySwitch2() const
{
    return m_core->switches.strictUploads;
}

void Context3DObject::addPendingTexture(TextureBase3DObject* texture)
{
    if (std::find(m_pendingTextures.begin(), m_pendingTextures.end(), texture) != m_pendingTextures.end())
        return;
    // The marker must see the new reference from this already scanned object.
    gc()->writeBarrierAnyAddress(this);
    retainCounted(texture);
    m_pendingTextures.push_back(texture);
}

void Context3DObject::pollTextureUploads()
{
    // Listeners may start new work (and add to the list): take the list first.
    std::vector<TextureBase3DObject*> pending;
    pending.swap(m_pendingTextures);
    for (TextureBase3DObject* t : pending) {
        if (!t->dispatchAsyncResult()) {
            m_pendingTextures.push_back(t);
            continue;
        }
        releaseCounted(t);
    }
}

void Context3DObject::cancelPendingTextureUploads()
{
    // A texture's cancel may change the list: walk a copy.
    const std::vector<TextureBase3DObject*> pending = m_pendingTextures;
    for (TextureBase3DObject* t : pending)
        t->cancelAsyncWork();
}

} // namespace tvmplus
