// render/3d/natives/Textures3DObjects.cpp
#include "render/3d/natives/Textures3DObjects.h"

#include "render/3d/core/Context3DCore.h"
#include "render/3d/core/TextureFormats.h"
#include "render/3d/natives/Context3DObject.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"

#include <algorithm>
#include <cstring>

namespace tvmplus {

namespace textures3d {

constexpr int32_t kBadInputSize = 3669;
constexpr int32_t kCubeSide = 3673;
constexpr int32_t kMiplevelTooLarge = 3674;
constexpr int32_t kFormatMismatch = 3675;
constexpr int32_t kDecodingFailed = 3677;
constexpr int32_t kSizeMismatch = 3679;
constexpr int32_t kCreationFailed = 3684;
constexpr int32_t kDisposedError = 3694;
constexpr int32_t kUploadFailed = 3790;
constexpr int32_t kAsyncLevelZeroOnly = 3791;
constexpr int32_t kInvalidBitmapData = 2015;

int32_t asyncResultError(int32_t state)
{
    switch (state) {
    case kAsyncDecodeFailed:
        return kDecodingFailed;
    case kAsyncFormatMismatch:
        return kFormatMismatch;
    case kAsyncSizeMismatch:
        return kSizeMismatch;
    case kAsyncTooManyLevels:
        return kMiplevelTooLarge;
    case kAsyncBitmapUnusable:
        return kInvalidBitmapData;
    case kAsyncUploadFailed:
        return kUploadFailed;
    default:
        return 0;
    }
}

// The helpers below.
[[noreturn]] void raise(ScriptObject* self, ScriptErrorClass cls, int32_t id)
{
    raiseScriptError(self->toplevel(), cls, id, {}, {});
}

// "compressed", "compressedAlpha" and their sRGB forms: pixel data for
// them is BGRA that the back end compresses.
bool isDxtFormat(uint32_t format)
{
    return format == 6 || format == 8 || format == 12 || format == 13;
}

// Bytes of one source pixel of a byte upload; the DXT formats take BGRA.
uint32_t bytesPerPixel(uint32_t requestedFormat)
{
    if (isDxtFormat(requestedFormat))
        return 4;
    if (requestedFormat == 14 || requestedFormat == 15)
        return 16;
    return textureFormatInfo(requestedFormat).bytesPerUnit;
}

uint32_t sourceFormatOf(uint32_t requestedFormat)
{
    return isDxtFormat(requestedFormat) ? 1 : requestedFormat;
}

// The array holds more than offset bytes and at least needed after it.
bool holds(ByteArrayObject* data, uint32_t offset, uint64_t needed)
{
    const uint64_t length = data->getLength();
    return length > offset && length - offset >= needed;
}

// A locked surface of a bitmap, unlocked when it goes.
struct LockedBitmap {
    explicit LockedBitmap(BitmapDataObject* source)
    {
        BitmapDataCore* core = source ? source->bitmapCore() : nullptr;
        if (!core)
            return;
        core->commitChanges();
        PixelSurface* s = core->surface();
        if (s && s->lock(nullptr))
            surface = s;
    }
    ~LockedBitmap()
    {
        if (surface)
            surface->unlock();
    }
    LockedBitmap(const LockedBitmap&) = delete;
    LockedBitmap& operator=(const LockedBitmap&) = delete;
    PixelSurface* surface = nullptr;
};

// A copy of the bitmap's pixels, so later changes to it do not reach the
// upload; an unusable bitmap makes an unusable job.
std::unique_ptr<TextureUploadJob> bitmapJob(BitmapDataObject* source)
{
    auto job = std::make_unique<TextureUploadJob>();
    job->kind = TextureUploadJob::kBitmap;
    LockedBitmap locked(source);
    if (!locked.surface || !locked.surface->getPixels()) {
        job->usable = false;
        return job;
    }
    PixelSurface* s = locked.surface;
    job->width = s->width();
    job->height = s->height();
    job->rowBytes = s->width() * 4;
    job->pixels.resize(size_t(job->rowBytes) * size_t(job->height));
    for (int32_t y = 0; y < job->height; ++y)
        std::memcpy(job->pixels.data() + size_t(y) * size_t(job->rowBytes),
            s->getPixels() + int64_t(y) * s->getRowBytes(), size_t(job->rowBytes));
    return job;
}

std::unique_ptr<TextureUploadJob> bytesJob(
    ByteArrayObject* data, uint32_t offset, int32_t rowBytes, int32_t width, int32_t height, uint32_t format)
{
    auto job = std::make_unique<TextureUploadJob>();
    const uint8_t* from = data->store().readableBuffer() + offset;
    job->pixels.assign(from, from + (data->getLength() - offset));
    job->rowBytes = rowBytes;
    job->width = width;
    job->height = height;
    job->sourceFormat = format;
    return job;
}

} // namespace textures3d

// --- TextureBase ----------------------------------------------------------------------------

TextureBase3DObject::~TextureBase3DObject()
{
    releaseFieldOfDying(this, &m_context);
}

bool TextureBase3DObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_context);
    return false;
}

void TextureBase3DObject::setContext(Context3DObject* context)
{
    storeCountedField(gc(), this, &m_context, context);
}

bool TextureBase3DObject::conversionFlag() const
{
    return m_context && m_context->compatibilitySwitch1();
}

bool TextureBase3DObject::lastLevelFlag() const
{
    return m_context && m_context->compatibilitySwitch2();
}

bool TextureBase3DObject::isLive(const TextureResource* resource)
{
    return resource->context() && resource->isValid();
}

void TextureBase3DObject::dispatchStateEvent(int32_t state)
{
    if (state == textures3d::kAsyncFinished) {
        dispatchEventOfType(ScriptObject::core()->internStringLatin1("textureReady"), false, false);
        return;
    }
    if (const int32_t id = textures3d::asyncResultError(state))
        dispatchErrorEventForId(ScriptObject::core()->internStringLatin1("error"), false, false, id);
}

void TextureBase3DObject::addToPending()
{
    if (m_context)
        m_context->addPendingTexture(this);
}

// --- Texture --------------------------------------------------------------------------------

Texture3DObject::~Texture3DObject() = default;

void Texture3DObject::init(Context3DObject* context, Context3DCore* core, int32_t width, int32_t height,
    uint32_t format, bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    setContext(context);
    Texture2DResource* made = core->createTexture(
        uint32_t(width), uint32_t(height), format, optimizeForRenderToTexture, streamingLevels);
    if (made) {
        m_resource.reset(made);
        made->release();
        made->requestedFormat = format;
    }
    m_deviceFamilies = uint32_t(core->compressedFormatMask());
    if (!made || !made->isValid())
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kCreationFailed);
}

void Texture3DObject::setMemorySize(uint64_t bytes)
{
    if (Texture2DResource* r = m_resource.get())
        r->setMemorySize(bytes);
}

bool Texture3DObject::beginPixelUpload(ScriptObject* source, const char* name)
{
    if (!source)
        toplevel()->throwNullParameterError(name);
    Texture2DResource* r = m_resource.get();
    if (!r)
        return false;
    // Pixel data for a block format needs the back end's compressor, which
    // only content that asks for format conversion gets.
    if (textures3d::isDxtFormat(r->format) && !conversionFlag())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
    stopAsyncUploads();
    if (!isLive(r))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    return true;
}

void Texture3DObject::checkLevel(uint32_t level)
{
    const Texture2DResource* r = m_resource.get();
    const uint32_t n = bitLength(r->width | r->height);
    const bool lastLevelRefused = lastLevelFlag();
    if (level > n || (level == n && lastLevelRefused))
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kMiplevelTooLarge);
}

void Texture3DObject::uploadFromBitmapData(BitmapDataObject* source, uint32_t miplevel)
{
    if (!beginPixelUpload(source, "source"))
        return;
    checkLevel(miplevel);
    textures3d::LockedBitmap locked(source);
    if (!locked.surface || !locked.surface->getPixels())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kInvalidBitmapData);
    Texture2DResource* r = m_resource.get();
    const bool dxt = textures3d::isDxtFormat(r->format);
    r->uploadLevel = int32_t(miplevel);
    if (dxt)
        r->beginFullUpload();
    PixelSurface* s = locked.surface;
    const bool ok = r->upload(s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false, false);
    if (dxt)
        r->endFullUpload();
    r->stamp();
    if (!ok && conversionFlag())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
}

void Texture3DObject::uploadFromByteArray(ByteArrayObject* data, uint32_t byteArrayOffset, uint32_t miplevel)
{
    if (!beginPixelUpload(data, "data"))
        return;
    checkLevel(miplevel);
    Texture2DResource* r = m_resource.get();
    const uint32_t w = std::max(r->width >> miplevel, 1u);
    const uint32_t h = std::max(r->height >> miplevel, 1u);
    const uint32_t bpp = textures3d::bytesPerPixel(r->requestedFormat);
    if (!textures3d::holds(data, byteArrayOffset, uint64_t(bpp) * w * h))
        textures3d::raise(this, ScriptErrorClass::RangeError, textures3d::kBadInputSize);
    const bool dxt = textures3d::isDxtFormat(r->format);
    r->uploadLevel = int32_t(miplevel);
    if (dxt)
        r->beginFullUpload();
    const bool ok = r->upload(data->store().readableBuffer() + byteArrayOffset, int32_t(bpp * w),
        textures3d::sourceFormatOf(r->requestedFormat), int32_t(w), int32_t(h), false, false);
    if (dxt)
        r->endFullUpload();
    r->stamp();
    if (!ok && conversionFlag())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
}

void Texture3DObject::uploadFromBitmapDataAsync(BitmapDataObject* source, uint32_t miplevel)
{
    if (miplevel != 0)
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kAsyncLevelZeroOnly);
    if (!beginPixelUpload(source, "source"))
        return;
    checkLevel(0);
    // An unusable bitmap shows as the job's "error" event, not here.
    m_job = textures3d::bitmapJob(source);
    m_asyncState = textures3d::kAsyncRunning;
    addToPending();
}

void Texture3DObject::uploadFromByteArrayAsync(
    ByteArrayObject* data, uint32_t byteArrayOffset, uint32_t miplevel)
{
    if (miplevel != 0)
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kAsyncLevelZeroOnly);
    if (!beginPixelUpload(data, "data"))
        return;
    checkLevel(0);
    Texture2DResource* r = m_resource.get();
    const uint32_t bpp = textures3d::bytesPerPixel(r->requestedFormat);
    if (!textures3d::holds(data, byteArrayOffset, uint64_t(bpp) * r->width * r->height))
        textures3d::raise(this, ScriptErrorClass::RangeError, textures3d::kBadInputSize);
    m_job = textures3d::bytesJob(data, byteArrayOffset, int32_t(bpp * r->width), int32_t(r->width),
        int32_t(r->height), textures3d::sourceFormatOf(r->requestedFormat));
    m_asyncState = textures3d::kAsyncRunning;
    addToPending();
}

int32_t Texture3DObject::runJob(TextureUploadJob& job)
{
    Texture2DResource* r = m_resource.get();
    if (!job.usable)
        return textures3d::kAsyncBitmapUnusable;
    if (!r || !isLive(r))
        return textures3d::kAsyncDecodeFailed;
    const bool dxt = textures3d::isDxtFormat(r->format);
    r->uploadLevel = 0;
    if (dxt)
        r->beginFullUpload();
    const bool ok
        = r->upload(job.pixels.data(), job.rowBytes, job.sourceFormat, job.width, job.height, false, false);
    if (dxt)
        r->endFullUpload();
    r->stamp();
    if (ok)
        return textures3d::kAsyncFinished;
    return conversionFlag() ? textures3d::kAsyncFormatMismatch : textures3d::kAsyncUploadFailed;
}

void Texture3DObject::stopAsyncUploads()
{
    if (m_job) {
        std::unique_ptr<TextureUploadJob> job = std::move(m_job);
        m_asyncState = runJob(*job);
    }
}

bool Texture3DObject::dispatchAsyncResult()
{
    stopAsyncUploads();
    if (m_asyncState == textures3d::kAsyncRunning)
        return false;
    dispatchStateEvent(m_asyncState);
    return true;
}

void Texture3DObject::dispose()
{
    // Work that was still waiting is dropped: the poll reports it as 3677.
    const bool pending = m_job != nullptr || m_asyncState == textures3d::kAsyncRunning;
    m_job.reset();
    if (Texture2DResource* r = m_resource.get()) {
        (void)r;
        m_resource.reset(nullptr);
        if (pending)
            m_asyncState = textures3d::kAsyncDecodeFailed;
    }
}

// --- CubeTexture ----------------------------------------------------------------------------

TextureCube3DObject::~TextureCube3DObject() = default;

void TextureCube3DObject::init(Context3DObject* context, Context3DCore* core, int32_t size, uint32_t format,
    bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    setContext(context);
    CubeTextureResource* made
        = core->createCubeTexture(uint32_t(size), format, optimizeForRenderToTexture, streamingLevels);
    if (made) {
        m_resource.reset(made);
        made->release();
        made->requestedFormat = format;
    }
    m_deviceFamilies = uint32_t(core->compressedFormatMask());
    if (!made || !made->isValid())
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kCreationFailed);
}

void TextureCube3DObject::setMemorySize(uint64_t bytes)
{
    if (CubeTextureResource* r = m_resource.get())
        r->setMemorySize(bytes);
}

void TextureCube3DObject::checkSideAndLevel(uint32_t side, uint32_t level)
{
    if (!isLive(m_resource.get()))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    if (side >= 6)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kCubeSide);
    const CubeTextureResource* r = m_resource.get();
    const uint32_t n = bitLength(r->width);
    const bool lastLevelRefused = lastLevelFlag();
    if (level > n || (level == n && lastLevelRefused))
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kMiplevelTooLarge);
}

void TextureCube3DObject::uploadFromBitmapData(BitmapDataObject* source, uint32_t side, uint32_t miplevel)
{
    if (!source)
        toplevel()->throwNullParameterError("source");
    CubeTextureResource* r = m_resource.get();
    if (!r)
        return;
    // Only the two plain block formats need the conversion; their sRGB
    // forms take bitmaps as they are.
    const bool converted = r->format == 6 || r->format == 8;
    const bool conversion = conversionFlag();
    if (converted && !conversion)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
    checkSideAndLevel(side, miplevel);
    textures3d::LockedBitmap locked(source);
    if (!locked.surface || !locked.surface->getPixels())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kInvalidBitmapData);
    r->uploadLevel = int32_t(miplevel);
    r->uploadFace = int32_t(side);
    if (converted)
        r->beginFullUpload();
    PixelSurface* s = locked.surface;
    const bool ok = r->upload(s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false, false);
    if (converted)
        r->endFullUpload();
    r->stamp();
    if (!ok && conversion)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
}

void TextureCube3DObject::uploadFromByteArray(
    ByteArrayObject* data, uint32_t byteArrayOffset, uint32_t side, uint32_t miplevel)
{
    if (!data)
        toplevel()->throwNullParameterError("data");
    CubeTextureResource* r = m_resource.get();
    if (!r)
        return;
    const bool conversion = conversionFlag();
    const bool dxt = textures3d::isDxtFormat(r->format);
    if (dxt && !conversion)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
    checkSideAndLevel(side, miplevel);
    const uint32_t bpp = textures3d::bytesPerPixel(r->requestedFormat);
    const uint32_t s = r->width >> miplevel;
    if (!textures3d::holds(data, byteArrayOffset, uint64_t(bpp) * s * s))
        textures3d::raise(this, ScriptErrorClass::RangeError, textures3d::kBadInputSize);
    r->uploadLevel = int32_t(miplevel);
    r->uploadFace = int32_t(side);
    if (dxt)
        r->beginFullUpload();
    const bool ok = r->upload(data->store().readableBuffer() + byteArrayOffset, int32_t(bpp * s),
        textures3d::sourceFormatOf(r->requestedFormat), int32_t(s), int32_t(s), false, false);
    if (dxt)
        r->endFullUpload();
    r->stamp();
    if (!ok && conversion)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
}

void TextureCube3DObject::dispose()
{
    m_resource.reset(nullptr);
}

// --- RectangleTexture -----------------------------------------------------------------------

TextureRectangle3DObject::~TextureRectangle3DObject() = default;

void TextureRectangle3DObject::init(Context3DObject* context, Context3DCore* core, int32_t width,
    int32_t height, uint32_t format, bool optimizeForRenderToTexture)
{
    setContext(context);
    TextureResource* made
        = core->createRectangleTexture(uint32_t(width), uint32_t(height), format, optimizeForRenderToTexture);
    if (made) {
        m_resource.reset(made);
        made->release();
        made->requestedFormat = format;
    }
    if (!made || !made->isValid())
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kCreationFailed);
}

void TextureRectangle3DObject::setMemorySize(uint64_t bytes)
{
    if (TextureResource* r = m_resource.get())
        r->setMemorySize(bytes);
}

bool TextureRectangle3DObject::checkBytes(ByteArrayObject* data, uint32_t offset)
{
    if (!data)
        toplevel()->throwNullParameterError("data");
    TextureResource* r = m_resource.get();
    if (!r)
        return false;
    // The size check comes first: a disposed texture given too few bytes
    // reports the bytes.
    if (!textures3d::holds(
            data, offset, uint64_t(textures3d::bytesPerPixel(r->requestedFormat)) * r->width * r->height))
        textures3d::raise(this, ScriptErrorClass::RangeError, textures3d::kBadInputSize);
    if (!isLive(r))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    return true;
}

void TextureRectangle3DObject::uploadFromBitmapData(BitmapDataObject* source)
{
    if (!source)
        toplevel()->throwNullParameterError("source");
    TextureResource* r = m_resource.get();
    if (!r)
        return;
    if (!isLive(r))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    textures3d::LockedBitmap locked(source);
    if (!locked.surface || !locked.surface->getPixels())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kInvalidBitmapData);
    PixelSurface* s = locked.surface;
    // A failed synchronous upload reports nothing.
    (void)r->upload(s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false, false);
    r->stamp();
}

void TextureRectangle3DObject::uploadFromByteArray(ByteArrayObject* data, uint32_t byteArrayOffset)
{
    if (!checkBytes(data, byteArrayOffset))
        return;
    TextureResource* r = m_resource.get();
    const uint32_t bpp = textures3d::bytesPerPixel(r->requestedFormat);
    (void)r->upload(data->store().readableBuffer() + byteArrayOffset, int32_t(bpp * r->width),
        r->requestedFormat, int32_t(r->width), int32_t(r->height), false, false);
    r->stamp();
}

void TextureRectangle3DObject::uploadFromBitmapDataAsync(BitmapDataObject* source)
{
    if (!source)
        toplevel()->throwNullParameterError("source");
    TextureResource* r = m_resource.get();
    if (!r)
        return;
    if (!isLive(r))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    waitForAsyncUpload();
    m_job = textures3d::bitmapJob(source);
    m_asyncState = textures3d::kAsyncRunning;
    addToPending();
}

void TextureRectangle3DObject::uploadFromByteArrayAsync(ByteArrayObject* data, uint32_t byteArrayOffset)
{
    if (!checkBytes(data, byteArrayOffset))
        return;
    waitForAsyncUpload();
    TextureResource* r = m_resource.get();
    const uint32_t bpp = textures3d::bytesPerPixel(r->requestedFormat);
    m_job = textures3d::bytesJob(data, byteArrayOffset, int32_t(bpp * r->width), int32_t(r->width),
        int32_t(r->height), r->requestedFormat);
    m_asyncState = textures3d::kAsyncRunning;
    addToPending();
}

void TextureRectangle3DObject::waitForAsyncUpload()
{
    if (!m_job)
        return;
    std::unique_ptr<TextureUploadJob> job = std::move(m_job);
    TextureResource* r = m_resource.get();
    if (!job->usable) {
        m_asyncState = textures3d::kAsyncBitmapUnusable;
        return;
    }
    if (!r || !isLive(r)) {
        m_asyncState = textures3d::kAsyncDecodeFailed;
        return;
    }
    const bool ok = r->upload(
        job->pixels.data(), job->rowBytes, job->sourceFormat, job->width, job->height, false, false);
    r->stamp();
    m_asyncState = ok ? textures3d::kAsyncFinished : textures3d::kAsyncUploadFailed;
}

bool TextureRectangle3DObject::dispatchAsyncResult()
{
    waitForAsyncUpload();
    if (m_asyncState == textures3d::kAsyncRunning)
        return false;
    dispatchStateEvent(m_asyncState);
    return true;
}

void TextureRectangle3DObject::dispose()
{
    const bool pending = m_job != nullptr || m_asyncState == textures3d::kAsyncRunning;
    m_job.reset();
    if (m_resource.get()) {
        m_resource.reset(nullptr);
        if (pending)
            m_asyncState = textures3d::kAsyncDecodeFailed;
    }
}

} // namespace tvmplus
