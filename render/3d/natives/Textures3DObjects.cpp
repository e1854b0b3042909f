// render/3d/natives/Textures3DObjects.cpp
#include "render/3d/natives/Textures3DObjects.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "render/3d/core/CallRecords3D.h"
#include "render/3d/core/Context3DCore.h"
#include "render/3d/core/TextureFormats.h"
#include "render/3d/ktf/KtfReader.h"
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

// These ids reach script, either raised through raise() or, for asynchronous uploads, carried by
// the "error" event, so content can depend on the numbers.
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
constexpr int32_t kSquareNeeded = 3678;

int32_t asyncResultError(int32_t state)
{
    // 0 means there is no error id to tell. That covers the finished, running and decoded states,
    // and also kAsyncSquareNeeded, which TextureCube3DObject has to test for itself before it
    // calls here.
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
    // Being noreturn, this ends the caller: the checks below have no return after a raise, and the
    // code after them relies on the check having passed.
    raiseScriptError(self->toplevel(), cls, id, {}, {});
}

// "compressed", "compressedAlpha" and their sRGB forms: pixel data for
// them is BGRA that the back end compresses.
bool isDxtFormat(uint32_t format)
{
    // Formats 14 and 15 are not in this list although KtfDecode::run() treats them as alpha
    // formats: their byte uploads carry 16 bytes a pixel, so they must not be taken for BGRA.
    return format == 6 || format == 8 || format == 12 || format == 13;
}

// Bytes of one source pixel of a byte upload; the DXT formats take BGRA.
uint32_t bytesPerPixel(uint32_t requestedFormat)
{
    // This test comes before the format table is asked, so the table's unit size does not decide
    // for these formats. A 4 by 4 level of format 6 needs 4 * 4 * 4 = 64 bytes from the caller.
    if (isDxtFormat(requestedFormat))
        return 4;
    if (requestedFormat == 14 || requestedFormat == 15)
        return 16;
    return textureFormatInfo(requestedFormat).bytesPerUnit;
}

// Format 1 is the BGRA source format, the same value the bitmap uploads pass. The answer describes
// the bytes handed to upload(), not what the texture stores.
uint32_t sourceFormatOf(uint32_t requestedFormat)
{
    return isDxtFormat(requestedFormat) ? 1 : requestedFormat;
}

// The array holds more than offset bytes and at least needed after it.
bool holds(ByteArrayObject* data, uint32_t offset, uint64_t needed)
{
    const uint64_t length = data->getLength();
    // The first test keeps the unsigned subtraction from wrapping, so the order matters. With 100
    // bytes and 64 needed, offset 36 passes and 37 does not; an offset equal to the length fails
    // even when nothing is needed.
    return length > offset && length - offset >= needed;
}

// A locked surface of a bitmap, unlocked when it goes.
struct LockedBitmap {
    // Every failure (no source, no core, no surface, a refused lock) leaves surface null instead
    // of raising, so the user of the lock decides: the synchronous uploads raise 2015, bitmapJob()
    // marks the job unusable.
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
        // Set only after lock() succeeded, so a surface that was not locked is not unlocked here.
        if (surface)
            surface->unlock();
    }
    // A copy would hold the same surface and unlock it a second time.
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
    // Stays locked until the function returns, which covers the row copies below.
    LockedBitmap locked(source);
    if (!locked.surface || !locked.surface->getPixels()) {
        job->usable = false;
        return job;
    }
    PixelSurface* s = locked.surface;
    job->width = s->width();
    job->height = s->height();
    // The copy is packed at 4 bytes a pixel with no padding, so a row of 10 pixels takes 40 bytes
    // whatever the surface's own stride is. That is why the rows are copied one at a time.
    // sourceFormat is not set here, so the job keeps the value it was made with.
    job->rowBytes = s->width() * 4;
    job->pixels.resize(size_t(job->rowBytes) * size_t(job->height));
    for (int32_t y = 0; y < job->height; ++y)
        std::memcpy(job->pixels.data() + size_t(y) * size_t(job->rowBytes),
            s->getPixels() + int64_t(y) * s->getRowBytes(), size_t(job->rowBytes));
    return job;
}

// Makes a job with a private copy of the bytes, so script may change the array before the job
// runs. The caller must have checked the range with holds(): the length minus offset is taken here
// without a test.
std::unique_ptr<TextureUploadJob> bytesJob(
    ByteArrayObject* data, uint32_t offset, int32_t rowBytes, int32_t width, int32_t height, uint32_t format)
{
    auto job = std::make_unique<TextureUploadJob>();
    const uint8_t* from = data->store().readableBuffer() + offset;
    // Copies to the end of the array, not just the bytes of the level, so a small texture fed from
    // a large array holds the whole tail until the job has run.
    job->pixels.assign(from, from + (data->getLength() - offset));
    job->rowBytes = rowBytes;
    job->width = width;
    job->height = height;
    job->sourceFormat = format;
    return job;
}

// The upload's call record, when 3D calls are recorded: the bytes given
// (rows of blocks for the block formats, a quarter of the pixel rows), cut
// to the level when the level is narrower than the source and no taller.
// A side of -1 is a 2D texture's upload.
void recordUpload(ScriptObject* self, const TextureResource* r, const uint8_t* pixels, int32_t rowBytes,
    uint32_t sourceFormat, int32_t width, int32_t height, bool inverted, int32_t level, int32_t side)
{
    ::Telemetry* session = telemetryStreamOf(self);
    // Beyond skipping the work when nothing is recorded, this keeps width above 0 for the division
    // below and rowBytes and height positive for the unsigned length.
    if (!isRecording3D(session) || !pixels || rowBytes <= 0 || width <= 0 || height <= 0)
        return;
    // height counts pixel rows while rowBytes spans one row of blocks, four pixel rows high. For a
    // 64 by 64 level with 8-byte blocks, rowBytes is 128 and the length 64 * 128 / 4 = 2048, which
    // is 16 rows of blocks.
    const bool blocks = sourceFormat == 6 || sourceFormat == 8;
    const uint8_t* data = pixels;
    uint64_t length = uint64_t(height) * uint64_t(rowBytes) / (blocks ? 4 : 1);
    // Declared out here because data may point into it until the record is written.
    std::vector<uint8_t> cut;
    // The bounds on level keep the shifts of the 32-bit sizes defined.
    if (!blocks && level >= 0 && level < 31) {
        const auto levelWidth = int32_t(std::max(1u, r->width >> level));
        const auto levelHeight = int32_t(std::max(1u, r->height >> level));
        // For a 100 by 50 source of 4-byte pixels and a 64 by 32 level, the record gets 64 * 4 =
        // 256 bytes a line and 32 lines, 8192 bytes. rowBytes, width and height are then changed
        // as well, so that they describe the cut bytes and not the source.
        if (levelWidth < width && levelHeight <= height) {
            const int32_t pixelBytes = rowBytes / width;
            const int32_t lineBytes = levelWidth * pixelBytes;
            cut.resize(size_t(lineBytes) * size_t(levelHeight));
            for (int32_t y = 0; y < levelHeight; ++y)
                std::memcpy(cut.data() + size_t(y) * size_t(lineBytes), pixels + int64_t(y) * rowBytes,
                    size_t(lineBytes));
            data = cut.data();
            length = cut.size();
            rowBytes = lineBytes;
            width = levelWidth;
            height = levelHeight;
        }
    }
    // A record's byte count is 32 bits wide, so a longer source is cut at the largest value
    // instead of wrapping to a small one.
    const CallValue bytes = CallValue::bytes(data, uint32_t(std::min<uint64_t>(length, 0xFFFFFFFFu)));
    // Read from the resource at the time of the record, so a change of the compression mode has to
    // be made before the upload is recorded.
    const auto family = int32_t(r->compressionMode());
    if (side < 0)
        writeCallRecord(*session, CallRecordTraits::of<callrecords::kTexture3DUpload>(),
            { CallValue::id(self), bytes, rowBytes, int32_t(sourceFormat), family, width, height, inverted,
                level });
    else
        writeCallRecord(*session, CallRecordTraits::of<callrecords::kCubeTexture3DUpload>(),
            { CallValue::id(self), bytes, rowBytes, int32_t(sourceFormat), family, width, height, inverted,
                level, side });
}

void recordRectangleUpload(ScriptObject* self, const uint8_t* pixels, int32_t rowBytes, uint32_t sourceFormat,
    int32_t width, int32_t height, bool inverted)
{
    // A rectangle texture's source is recorded whole, with no level to cut it to. A negative
    // stride or height counts as 0, since it would otherwise turn into a huge unsigned factor.
    record3DCall<callrecords::kRectangleTexture3DUpload>(telemetryStreamOf(self),
        { CallValue::id(self),
            CallValue::bytes(pixels, uint32_t(std::max(0, rowBytes)) * uint32_t(std::max(0, height))),
            rowBytes, int32_t(sourceFormat), width, height, inverted });
}

} // namespace textures3d

// --- TextureBase ----------------------------------------------------------------------------

void TextureBase3DObject::afterNative()
{
    raiseBackgroundUse(this);
}

TextureBase3DObject::~TextureBase3DObject()
{
    // Gives back the counted reference that setContext() took.
    releaseFieldOfDying(this, &m_context);
}

bool TextureBase3DObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // The context is reported beside the base class's own pointers. A new collected pointer in
    // this class needs a line here too, or the collector does not learn of it from this object.
    gc->traceObjectPointer(m_context);
    return false;
}

void TextureBase3DObject::setContext(Context3DObject* context)
{
    // Goes through the counted store so that the release in the destructor has a reference to
    // match; a plain assignment would leave the count wrong.
    storeCountedField(gc(), this, &m_context, context);
}

bool TextureBase3DObject::conversionFlag() const
{
    // False without a context. It decides two things in the uploads: whether pixel data may go
    // into a block format, and whether a failed synchronous upload to a 2D or cube texture is
    // raised or passes silently.
    return m_context && m_context->compatibilitySwitch1();
}

bool TextureBase3DObject::lastLevelFlag() const
{
    // False without a context. When set, a level equal to the bit length of the texture's size is
    // refused as too large; when clear, that level is let through.
    return m_context && m_context->compatibilitySwitch2();
}

bool TextureBase3DObject::isLive(const TextureResource* resource)
{
    // The resource must not be null; callers test that first. A null resource means dispose() was
    // called and the uploads return quietly, whereas a resource that is present but not live makes
    // them raise 3694.
    return resource->context() && resource->isValid();
}

void TextureBase3DObject::dispatchStateEvent(int32_t state)
{
    // Success becomes "textureReady" and a state with an error id becomes "error". A state without
    // an id sends no event at all, which is why the cube texture handles kAsyncSquareNeeded before
    // it comes here.
    if (state == textures3d::kAsyncFinished) {
        dispatchEventOfType(ScriptObject::core()->internStringLatin1("textureReady"), false, false);
        return;
    }
    if (const int32_t id = textures3d::asyncResultError(state))
        dispatchErrorEventForId(ScriptObject::core()->internStringLatin1("error"), false, false, id);
}

void TextureBase3DObject::addToPending()
{
    // Without a context the texture is not queued; its job then stays until another upload on the
    // same texture runs it.
    if (m_context)
        m_context->addPendingTexture(this);
}

// --- Texture --------------------------------------------------------------------------------

Texture3DObject::~Texture3DObject()
{
    // The worker uses m_decode and m_compressedCopy through this object, so it has to end before
    // the members go. Destroying a std::thread that is still joinable would also end the process.
    if (m_decodeThread.joinable())
        m_decodeThread.join();
    // dispose() clears m_resource, so a texture already disposed is not recorded twice. The true
    // marks a disposal by the destructor; dispose() itself passes false.
    if (m_resource.get())
        record3DCall<callrecords::kTexture3DDispose>(
            finalisingTelemetryOf(this), { CallValue::id(this), true });
}

void Texture3DObject::init(Context3DObject* context, Context3DCore* core, int32_t width, int32_t height,
    uint32_t format, bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    setContext(context);
    Texture2DResource* made = core->createTexture(
        uint32_t(width), uint32_t(height), format, optimizeForRenderToTexture, streamingLevels);
    if (made) {
        // The holder takes the resource before release() gives up the reference that came from
        // createTexture(); the other way round it could be freed in between.
        m_resource.reset(made);
        made->release();
        // Kept apart from the resource's own format: the size and layout of byte uploads follow
        // the requested format, while the tests for pixel data into blocks look at r->format.
        made->requestedFormat = format;
    }
    // One bit for each block family the device takes, matched against FamilyTry::bit when a
    // container is decoded.
    m_deviceFamilies = uint32_t(core->compressedFormatMask());
    // Checked last, so the context and an invalid resource are already stored when this raises.
    // isLive() refuses later uploads into such a resource.
    if (!made || !made->isValid())
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kCreationFailed);
}

void Texture3DObject::setMemorySize(uint64_t bytes)
{
    if (Texture2DResource* r = m_resource.get())
        r->setMemorySize(bytes);
}

// The common start of the four pixel uploads. It returns false only for a texture without a
// resource, where the upload does nothing; the other refusals raise. The order of the tests
// decides which error script sees when several apply.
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
    // An earlier asynchronous upload is completed, not dropped, so the newer pixels land after it.
    // It comes before the live test because that test must hold for the upload that follows.
    stopAsyncUploads();
    if (!isLive(r))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    return true;
}

void Texture3DObject::checkLevel(uint32_t level)
{
    const Texture2DResource* r = m_resource.get();
    // The bit length of the two sizes ORed together is that of the larger one, so a 256 by 64
    // texture is measured by its 256. With n = 9, level 8 passes in either case, level 9 passes
    // only while lastLevelFlag() is false, and level 10 is refused.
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
    // Taken after the level test and held to the end of the method, since both the upload and the
    // record read the surface's pixels directly.
    textures3d::LockedBitmap locked(source);
    if (!locked.surface || !locked.surface->getPixels())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kInvalidBitmapData);
    Texture2DResource* r = m_resource.get();
    const bool dxt = textures3d::isDxtFormat(r->format);
    // The level is no argument of upload(); it travels in this field and has to be set before the
    // call.
    r->uploadLevel = int32_t(miplevel);
    // The begin and end calls must stay paired, so nothing between them raises. A failure is kept
    // in ok and dealt with after the end call.
    if (dxt)
        r->beginFullUpload();
    PixelSurface* s = locked.surface;
    const bool ok = r->upload(s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false, false);
    if (dxt)
        r->endFullUpload();
    textures3d::recordUpload(
        this, r, s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false, int32_t(miplevel), -1);
    r->stamp();
    // Without the conversion flag a failed upload passes silently. The record and the stamp are
    // done by then, so they happen for a failed bitmap upload too.
    if (!ok && conversionFlag())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
}

void Texture3DObject::uploadFromByteArray(ByteArrayObject* data, uint32_t byteArrayOffset, uint32_t miplevel)
{
    if (!beginPixelUpload(data, "data"))
        return;
    checkLevel(miplevel);
    Texture2DResource* r = m_resource.get();
    // The smaller side stops at 1: level 7 of a 256 by 64 texture is 2 by 1. checkLevel() has to
    // run before these shifts, as it bounds miplevel.
    const uint32_t w = std::max(r->width >> miplevel, 1u);
    const uint32_t h = std::max(r->height >> miplevel, 1u);
    const uint32_t bpp = textures3d::bytesPerPixel(r->requestedFormat);
    // The product is formed in 64 bits, so a large texture cannot wrap it to a small number that
    // would pass.
    if (!textures3d::holds(data, byteArrayOffset, uint64_t(bpp) * w * h))
        textures3d::raise(this, ScriptErrorClass::RangeError, textures3d::kBadInputSize);
    const bool dxt = textures3d::isDxtFormat(r->format);
    r->uploadLevel = int32_t(miplevel);
    if (dxt)
        r->beginFullUpload();
    // Reads the array's own buffer without a copy, which is enough because the call ends before
    // script runs again. The asynchronous form takes a copy instead.
    const bool ok = r->upload(data->store().readableBuffer() + byteArrayOffset, int32_t(bpp * w),
        textures3d::sourceFormatOf(r->requestedFormat), int32_t(w), int32_t(h), false, false);
    if (dxt)
        r->endFullUpload();
    r->stamp();
    // Raised before the record is written, unlike in uploadFromBitmapData(): with the conversion
    // flag set, a failed byte upload leaves no record.
    if (!ok && conversionFlag())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
    textures3d::recordUpload(this, r, data->store().readableBuffer() + byteArrayOffset, int32_t(bpp * w),
        textures3d::sourceFormatOf(r->requestedFormat), int32_t(w), int32_t(h), false, int32_t(miplevel), -1);
}

void Texture3DObject::uploadFromBitmapDataAsync(BitmapDataObject* source, uint32_t miplevel)
{
    // Tested before the source, so a null bitmap together with a level above 0 reports 3791 and
    // not the null parameter.
    if (miplevel != 0)
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kAsyncLevelZeroOnly);
    if (!beginPixelUpload(source, "source"))
        return;
    checkLevel(0);
    // An unusable bitmap shows as the job's "error" event, not here.
    m_job = textures3d::bitmapJob(source);
    // No thread is started for pixel data. The copy waits in m_job until dispatchAsyncResult() or
    // a later upload runs it through stopAsyncUploads(). The new state replaces the result of any
    // job that beginPixelUpload() has just finished.
    m_asyncState = textures3d::kAsyncRunning;
    addToPending();
}

void Texture3DObject::uploadFromByteArrayAsync(
    ByteArrayObject* data, uint32_t byteArrayOffset, uint32_t miplevel)
{
    // As for bitmaps, the level is judged before the array is looked at.
    if (miplevel != 0)
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kAsyncLevelZeroOnly);
    if (!beginPixelUpload(data, "data"))
        return;
    checkLevel(0);
    Texture2DResource* r = m_resource.get();
    const uint32_t bpp = textures3d::bytesPerPixel(r->requestedFormat);
    // Too few bytes are raised at once, here in the call; only the outcome of the upload itself
    // waits for the event.
    if (!textures3d::holds(data, byteArrayOffset, uint64_t(bpp) * r->width * r->height))
        textures3d::raise(this, ScriptErrorClass::RangeError, textures3d::kBadInputSize);
    m_job = textures3d::bytesJob(data, byteArrayOffset, int32_t(bpp * r->width), int32_t(r->width),
        int32_t(r->height), textures3d::sourceFormatOf(r->requestedFormat));
    m_asyncState = textures3d::kAsyncRunning;
    addToPending();
}

// Puts a waiting job into level 0 and returns its outcome as a state instead of raising, since it
// may run long after the call that made it. An unusable bitmap is reported before a lost texture.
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
    textures3d::recordUpload(
        this, r, job.pixels.data(), job.rowBytes, job.sourceFormat, job.width, job.height, false, 0, -1);
    r->stamp();
    if (ok)
        return textures3d::kAsyncFinished;
    // The same failure gets a different id depending on the conversion flag: 3675 with it, 3790
    // without.
    return conversionFlag() ? textures3d::kAsyncFormatMismatch : textures3d::kAsyncUploadFailed;
}

// Brings pending work to its end on the calling thread, blocking while a worker still decodes; it
// does not drop anything, which is what cancelAsyncWork() is for. At most one of the two kinds is
// pending, because each upload calls this before it starts its own.
void Texture3DObject::stopAsyncUploads()
{
    if (m_decodeThread.joinable()) {
        m_decodeThread.join();
        // The worker reads this copy, so it may be cleared only after the join. The decoded image
        // does not depend on this step's order with the upload below being changed lightly: state
        // is taken from the worker first, then uploaded.
        m_compressedCopy.clear();
        if (m_asyncState == textures3d::kAsyncRunning)
            m_asyncState = m_workerState.load();
        // A decoded image goes in before the work that asked to wait.
        if (m_asyncState == textures3d::kAsyncDecoded)
            uploadDecoded();
    }
    if (m_job) {
        // Moved out first, so m_job is already empty while the job runs and the job is not run
        // twice.
        std::unique_ptr<TextureUploadJob> job = std::move(m_job);
        m_asyncState = runJob(*job);
    }
}

bool Texture3DObject::dispatchAsyncResult()
{
    // This value in m_workerState stands for a decode that has not ended. Testing it first keeps
    // the poll from blocking: the join in stopAsyncUploads() is reached only after the worker has
    // stored its result.
    if (m_decodeThread.joinable() && m_workerState.load() == kAsyncFinishedMarker)
        return false;
    stopAsyncUploads();
    if (m_asyncState == textures3d::kAsyncRunning)
        return false;
    // False above tells the caller that no result exists yet; true means the outcome has been
    // handed on and this upload is done.
    dispatchStateEvent(m_asyncState);
    return true;
}

void Texture3DObject::dispose()
{
    // Work that was still waiting is dropped: the poll reports it as 3677.
    const bool pending = m_job != nullptr || m_asyncState == textures3d::kAsyncRunning
        || m_asyncState == textures3d::kAsyncDecoded;
    // The pending flag had to be worked out before this, since the steps from here on clear what
    // it looks at.
    m_job.reset();
    if (m_decodeThread.joinable())
        m_decodeThread.join();
    // Dropped after the join, because the worker is the one that stores the reader.
    m_decode.reader.reset();
    if (m_resource.get()) {
        record3DCall<callrecords::kTexture3DDispose>(telemetryStreamOf(this), { CallValue::id(this), false });
        m_resource.reset(nullptr);
        if (pending)
            m_asyncState = textures3d::kAsyncDecodeFailed;
    }
}

// --- Compressed uploads -------------------------------------------------------------------

namespace textures3d {
namespace {

// The header checks of a container at offset; the bytes it spans (0 after
// raising). Raises the synchronous errors.
uint32_t checkKtfHeader(
    ScriptObject* self, ByteArrayObject* data, uint32_t offset, int32_t playerVersion, uint32_t& version)
{
    // All sums with offset are made in 64 bits, so an offset near the limit cannot wrap past the
    // length tests. The shortest header is 6 bytes: three letters and a 24-bit length.
    const uint64_t length = data->getLength();
    if (offset > 0x7FFFFFFFu || length < uint64_t(offset) + 6)
        raise(self, ScriptErrorClass::RangeError, kBadInputSize);
    const uint8_t* b = data->store().readableBuffer() + offset;
    if (b[0] != 'K' || b[1] != 'T' || b[2] != 'F')
        raise(self, ScriptErrorClass::ArgumentError, kDecodingFailed);
    // 0xFF in byte 6 marks the long header. In the short form that byte already belongs to the
    // body, so its presence is tested before it is read.
    if (length >= uint64_t(offset) + 7 && b[6] == 0xFF) {
        if (length < uint64_t(offset) + 12)
            raise(self, ScriptErrorClass::RangeError, kBadInputSize);
        // Below player version 30 the long header is refused; from 30 to 45 container versions 0
        // to 2 pass; above 45 this test refuses none.
        if (playerVersion < 30 || (playerVersion <= 45 && b[7] >= 3))
            raise(self, ScriptErrorClass::ArgumentError, kDecodingFailed);
        version = b[7];
        // The length is stored high byte first. Bytes 00 00 01 00 give 256, and with the 12 header
        // bytes a span of 268.
        const uint32_t body = uint32_t(b[8]) << 24 | uint32_t(b[9]) << 16 | uint32_t(b[10]) << 8 | b[11];
        // A container ending beyond 32 bits gets the decoding id, not the one for too few bytes.
        // Past this point 12 + body also fits the 32-bit result.
        if (uint64_t(offset) + 12 + body > 0xFFFFFFFFull)
            raise(self, ScriptErrorClass::RangeError, kDecodingFailed);
        if (length < uint64_t(offset) + 12 + body)
            raise(self, ScriptErrorClass::RangeError, kBadInputSize);
        return 12 + body;
    }
    // Version 0 stands for the short header; KtfDecode::run() uses it to choose where the code
    // byte sits. Length bytes 00 01 F4 give 500 and a span of 506.
    version = 0;
    const uint32_t body = uint32_t(b[3]) << 16 | uint32_t(b[4]) << 8 | b[5];
    if (length < uint64_t(offset) + 6 + body)
        raise(self, ScriptErrorClass::RangeError, kBadInputSize);
    return 6 + body;
}

// Whether a texture of format admits a container of the given code.
bool admitsCode(uint32_t format, uint32_t code)
{
    // Each pair of formats shares its codes. Formats 14 and 15 end in the default, so run()
    // reaches the alpha families for them only with conversion off.
    switch (format) {
    case 1:
    case 11:
        return code <= 1;
    case 6:
    case 12:
        return code == 2 || code == 3 || code == 12;
    case 8:
    case 13:
        return code == 4 || code == 5 || code == 13;
    default:
        return false;
    }
}

// One attempt of the search in KtfDecode::run(). bit is tested against the device mask and then
// kept as the texture's compression mode, target is what the reader is asked to produce, and
// squareOnly skips the entry for textures with unequal sides.
struct FamilyTry {
    uint32_t bit;
    int32_t target;
    bool squareOnly;
};
// The order the device families are tried in.
constexpr FamilyTry kAlphaFamilies[]
    = { { 128, KtfReader::kTargetEtc2, false }, { 16, KtfReader::kTargetDxt, false },
          { 32, KtfReader::kTargetEtc1, false }, { 64, KtfReader::kTargetPvrtc, true } };
// The same targets in the same order as for alpha. Each bit is the alpha one divided by 16, so 128
// pairs with 8 and 16 with 1.
constexpr FamilyTry kOpaqueFamilies[]
    = { { 8, KtfReader::kTargetEtc2, false }, { 1, KtfReader::kTargetDxt, false },
          { 2, KtfReader::kTargetEtc1, false }, { 4, KtfReader::kTargetPvrtc, true } };

// read() can succeed for a family the file has no data for, leaving all levels empty. The search
// needs this second test to go on to a family that does hold something.
bool anyLevelHolds(const KtfReader& reader)
{
    for (uint32_t i = 0; i < reader.mipCount(); ++i)
        if (!reader.levelEmpty(i))
            return true;
    return false;
}

// Whether a memory image's pixel type may go into a texture of format.
bool pixelTypeSuits(uint32_t type, bool ycocg, uint32_t format)
{
    // Compares with the base format, so formats that share a base are treated alike. Without the
    // ycocg flag, type 32 suits only base 6 and type 36 only base 8, while the rest of that group
    // suits either. With the flag, base 14 takes all of them but 32.
    const uint32_t base = textureFormatInfo(format).baseFormat;
    switch (type) {
    case 16:
        return base == 10;
    case 19:
        return base == 9;
    case 18:
    case 21:
        return base == 1;
    case 25:
    case 32:
    case 36:
    case 54:
    case 55:
    case 56:
        if (ycocg)
            return base == 14 && type != 32;
        return (base == 6 && type != 36) || (base == 8 && type != 32);
    default:
        return false;
    }
}

uint32_t readU32(const uint8_t* p)
{
    // Low byte first and byte by byte, so neither the alignment of the image nor the machine's
    // byte order matters. The container's own lengths run the other way, high byte first.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace
} // namespace textures3d

void Texture3DObject::takeDecodeInputs()
{
    // Everything the decoder needs from the texture, its context and the player is copied here on
    // the calling thread, so that a worker running m_decode does not have to touch them.
    Texture2DResource* r = m_resource.get();
    m_decode.inputs.requestedFormat = r->requestedFormat;
    // Not 0 once an upload has settled on a family; later containers are then decoded for that
    // family alone.
    m_decode.inputs.fixedFamily = r->compressionMode();
    m_decode.inputs.square = r->width == r->height;
    m_decode.inputs.conversion = conversionFlag();
    CorePlayer* player = playerCore() ? playerCore()->player() : nullptr;
    // Without a player the version is 0, which makes checkKtfHeader() refuse the long header.
    m_decode.inputs.playerVersion = player ? player->currentQMVVersion() : 0;
}

void Texture3DObject::uploadCompressedTextureFromByteArray(
    ByteArrayObject* data, uint32_t byteArrayOffset, bool async)
{
    if (!data)
        toplevel()->throwNullParameterError("data");
    if (!m_resource.get())
        return;
    // Must come before m_decode is filled: a worker still running would be reading the same
    // fields.
    stopAsyncUploads();
    if (!isLive(m_resource.get()))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    takeDecodeInputs();
    uint32_t version = 0;
    // Runs in the call for both forms, so a broken header or a short array raises at once even
    // when async is set. Only faults found while decoding wait for the event.
    const uint32_t span
        = textures3d::checkKtfHeader(this, data, byteArrayOffset, m_decode.inputs.playerVersion, version);
    m_decode.version = version;
    m_decode.deviceFamilies = m_deviceFamilies;
    const uint8_t* bytes = data->store().readableBuffer() + byteArrayOffset;
    if (async) {
        // Decoded on a worker from a private copy; the poll uploads it.
        m_compressedCopy.assign(bytes, bytes + span);
        m_asyncState = textures3d::kAsyncRunning;
        // Stored before the thread starts. Afterwards it could overwrite the worker's result, and
        // the poll would then wait for a decode that has already ended.
        m_workerState.store(kAsyncFinishedMarker);
        // The lambda holds a bare pointer to this object, so the destructor, dispose() and
        // cancelAsyncWork() each join before they touch what it uses.
        m_decodeThread = std::thread(
            [this] { decodeCompressed(m_compressedCopy.data(), uint32_t(m_compressedCopy.size()), true); });
        addToPending();
        return;
    }
    m_asyncState = textures3d::kAsyncFinished;
    // The synchronous form decodes in place and is given the rest of the array, not just the span
    // the header names.
    decodeCompressed(bytes, uint32_t(data->getLength() - byteArrayOffset), false);
    // Turns the state left by decodeCompressed() into an ArgumentError. States not listed, the
    // finished one among them, return normally.
    switch (m_asyncState) {
    case textures3d::kAsyncDecodeFailed:
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kDecodingFailed);
    case textures3d::kAsyncFormatMismatch:
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
    case textures3d::kAsyncSizeMismatch:
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kSizeMismatch);
    case textures3d::kAsyncTooManyLevels:
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kMiplevelTooLarge);
    default:
        break;
    }
}

namespace textures3d {

// Decodes a container without touching a texture or script object, so it may run on a worker, and
// serves 2D and cube textures alike. The result is kAsyncDecoded with reader and family set, or an
// error state; reader stays null on failure because it is filled only at the end.
int32_t KtfDecode::run(const uint8_t* bytes, uint32_t count, bool cube)
{
    reader.reset();
    family = 0;
    auto made = std::make_unique<KtfReader>(inputs.playerVersion, bytes, count, inputs.conversion, version);
    // The code sits after the short header, or after the long one.
    const uint32_t code = (version == 0 ? (count > 6 ? bytes[6] : 0) : (count > 12 ? bytes[12] : 0)) & 0x7F;
    // The top bit of the code byte is masked off first. Containers below version 3 may use codes
    // up to 11, later ones up to 13.
    if (code > (version < 3 ? 11u : 13u))
        return kAsyncDecodeFailed;
    // A cube's sides are square: PVRTC needs no test there.
    const bool square = cube || inputs.square;
    bool read = false;
    // The texture already has a family, so just that target is tried. Families 4 and 64 with
    // unequal sides match no branch and are read as plain pixels, and family goes back to 0 so
    // that uploadDecoded() does not treat them as blocks.
    if (inputs.fixedFamily != 0) {
        int32_t target = KtfReader::kTargetPixels;
        if (inputs.fixedFamily == 1 || inputs.fixedFamily == 16)
            target = KtfReader::kTargetDxt;
        else if (inputs.fixedFamily == 2 || inputs.fixedFamily == 32)
            target = KtfReader::kTargetEtc1;
        else if ((inputs.fixedFamily == 4 || inputs.fixedFamily == 64) && square)
            target = KtfReader::kTargetPvrtc;
        else if (inputs.fixedFamily == 8 || inputs.fixedFamily == 128)
            target = KtfReader::kTargetEtc2;
        read = made->read(target);
        family = target == KtfReader::kTargetPixels ? 0 : inputs.fixedFamily;
    } else {
        // Checked only with conversion on, and only while no family is settled. Otherwise an
        // unsuitable image is found later, by the type test in uploadDecoded().
        if (inputs.conversion && !admitsCode(inputs.requestedFormat, code))
            return kAsyncFormatMismatch;
        const uint32_t f = inputs.requestedFormat;
        const bool alpha = f == 8 || f == 13 || f == 14 || f == 15;
        const bool opaque = f == 6 || f == 12;
        if (alpha || opaque) {
            // The first family that the device takes and the file has data for wins. With a mask
            // of 48 and format 8, the 128 entry is skipped, 16 is read as DXT, and if its levels
            // are empty 32 is read as ETC1.
            for (const FamilyTry& t : alpha ? kAlphaFamilies : kOpaqueFamilies) {
                if (!(deviceFamilies & t.bit) || (t.squareOnly && !square))
                    continue;
                const bool ok = made->read(t.target);
                if (ok && anyLevelHolds(*made)) {
                    family = t.bit;
                    read = true;
                    break;
                }
                // Blocks of the alpha ETC1 family that hold nothing end a 2D
                // texture's search: the file has none for this device.
                if (ok && t.bit == 32 && !cube)
                    break;
            }
        }
        // No family fitted, or the format is not a block format: the image is unpacked to pixels
        // and family stays 0.
        if (!read)
            read = made->read(KtfReader::kTargetPixels);
    }
    if (!read)
        return kAsyncDecodeFailed;
    reader = std::move(made);
    return kAsyncDecoded;
}

} // namespace textures3d

void Texture3DObject::decodeCompressed(const uint8_t* bytes, uint32_t count, bool onWorker)
{
    // Decoding and uploading are split here. On the worker just the atomic state is written, and
    // the upload waits until stopAsyncUploads() has joined on the script's side; a synchronous
    // decode goes straight on to uploadDecoded().
    const int32_t state = m_decode.run(bytes, count, false);
    if (onWorker)
        m_workerState.store(state);
    else if (state != textures3d::kAsyncDecoded)
        m_asyncState = state;
    else
        uploadDecoded();
}

void Texture3DObject::uploadDecoded()
{
    // Taken out of m_decode, so the image is freed on every way out of this method and cannot be
    // uploaded twice.
    std::unique_ptr<KtfReader> reader = std::move(m_decode.reader);
    Texture2DResource* r = m_resource.get();
    if (!reader || !reader->image()) {
        m_asyncState = textures3d::kAsyncDecodeFailed;
        return;
    }
    if (!r || !isLive(r)) {
        // The texture went while the image waited: nothing to put it in.
        m_asyncState = textures3d::kAsyncDecodeFailed;
        return;
    }
    // The first block upload settles the family; a mode already set is not replaced by another. A
    // block format that got plain pixels has its mode cleared. This happens before the size and
    // type tests, so the mode stays changed even when one of them refuses the image.
    if (r->compressionMode() == 0 && m_decode.family != 0)
        r->setCompressionMode(m_decode.family);
    else if (m_decode.family == 0 && textures3d::isDxtFormat(r->requestedFormat))
        r->setCompressionMode(0);
    // The image header holds height at byte 4, width at 8 and flags at 16. The low byte of the
    // flags is the pixel type, 0x20000 is the ycocg mark, and 0x1000 is refused here but required
    // by the cube texture.
    const uint8_t* header = reader->image();
    const uint32_t height = textures3d::readU32(header + 4);
    const uint32_t width = textures3d::readU32(header + 8);
    const uint32_t flags = textures3d::readU32(header + 16);
    const uint32_t type = flags & 0xFF;
    // The container must match the texture exactly in both sizes; nothing is scaled or cut.
    if (width != r->width || height != r->height) {
        m_asyncState = textures3d::kAsyncSizeMismatch;
        return;
    }
    const uint32_t base = textureFormatInfo(r->format).baseFormat;
    const bool matches = textures3d::pixelTypeSuits(type, (flags & 0x20000) != 0, r->format);
    const bool pixelRows = type == 18 || type == 21;
    if ((flags & 0x1000) != 0 || !matches) {
        m_asyncState = textures3d::kAsyncFormatMismatch;
        return;
    }
    const bool wide = type == 36 || type == 56;
    const bool blocks = type >= 25;
    const uint32_t n = bitLength(r->width | r->height);
    // Bytes in one line of level 0, where a line of blocks covers four pixel rows. At width 256
    // that is 64 * 8 = 512, or 64 * 16 = 1024 for the wide types; pixels take 4 * 256 = 1024, and
    // types 16 and 19 half of that.
    uint32_t bytesPerLine = blocks ? std::max(1u, width / 4) * (wide ? 16 : 8) : 4 * width;
    if (type == 16 || type == 19)
        bytesPerLine = 2 * width;
    record3DCall<callrecords::kTexture3DBeginFullUpload>(telemetryStreamOf(this), { CallValue::id(this) });
    r->beginFullUpload();
    int32_t state = textures3d::kAsyncFinished;
    for (uint32_t i = 0; i < reader->mipCount(); ++i) {
        // Leaves the loop rather than the method, so the end call below is still made. Levels
        // before this one have been uploaded by then, although the result is an error.
        if (i > n || (i == n && lastLevelFlag())) {
            state = textures3d::kAsyncTooManyLevels;
            break;
        }
        const uint32_t w = std::max(1u, width >> i);
        const uint32_t h = std::max(1u, height >> i);
        // An empty level is skipped but still counts: the line size below moves on, so the next
        // level that holds data gets the right one.
        if (!reader->levelEmpty(i)) {
            r->uploadLevel = int32_t(i);
            r->upload(
                reader->levelData(i, 0), int32_t(bytesPerLine), base, int32_t(w), int32_t(h), false, false);
            textures3d::recordUpload(this, r, reader->levelData(i, 0), int32_t(bytesPerLine), base,
                int32_t(w), int32_t(h), false, int32_t(i), -1);
        }
        // Worked out for the next level from this one's width. From w = 256 it is 256 / 2 / 4 = 32
        // blocks, 256 bytes at 8 each, which fits the 128 pixels of level 1.
        if (blocks)
            bytesPerLine = std::max(1u, w / 2 / 4) * (wide ? 16 : 8);
        else if (pixelRows || type == 16 || type == 19)
            bytesPerLine = std::max(1u, bytesPerLine / 2);
    }
    r->endFullUpload();
    record3DCall<callrecords::kTexture3DEndFullUpload>(telemetryStreamOf(this), { CallValue::id(this) });
    r->stamp();
    m_asyncState = state;
}

void Texture3DObject::cancelAsyncWork()
{
    // Drops waiting work without uploading it, unlike stopAsyncUploads(), and leaves the resource
    // alone. Work that had not reached the texture ends as a failure, so the next poll reports
    // 3677; a finished state is kept.
    m_job.reset();
    if (m_decodeThread.joinable())
        m_decodeThread.join();
    m_decode.reader.reset();
    if (m_asyncState == textures3d::kAsyncRunning || m_asyncState == textures3d::kAsyncDecoded)
        m_asyncState = textures3d::kAsyncDecodeFailed;
}

// --- CubeTexture ----------------------------------------------------------------------------

TextureCube3DObject::~TextureCube3DObject()
{
    // The worker runs on this object's m_decode and m_compressedCopy, so it must end before they
    // are destroyed.
    if (m_decodeThread.joinable())
        m_decodeThread.join();
    if (m_resource.get())
        record3DCall<callrecords::kCubeTexture3DDispose>(
            finalisingTelemetryOf(this), { CallValue::id(this), true });
}

void TextureCube3DObject::uploadCompressedTextureFromByteArray(
    ByteArrayObject* data, uint32_t byteArrayOffset, bool async)
{
    if (!data)
        toplevel()->throwNullParameterError("data");
    CubeTextureResource* r = m_resource.get();
    if (!r)
        return;
    // Before the inputs are written, as a running worker reads them. A cube texture has no pixel
    // jobs, so a compressed decode is the one thing that can be pending.
    stopCompressedDecode();
    if (!isLive(r))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    textures3d::KtfDecode::Inputs& in = m_decode.inputs;
    in.requestedFormat = r->requestedFormat;
    in.fixedFamily = r->compressionMode();
    in.square = true;
    in.conversion = conversionFlag();
    CorePlayer* player = playerCore() ? playerCore()->player() : nullptr;
    in.playerVersion = player ? player->currentQMVVersion() : 0;
    m_decode.deviceFamilies = m_deviceFamilies;
    uint32_t version = 0;
    // Needs in.playerVersion from above, and raises header errors in the call even for an
    // asynchronous upload.
    const uint32_t span = textures3d::checkKtfHeader(this, data, byteArrayOffset, in.playerVersion, version);
    m_decode.version = version;
    const uint8_t* bytes = data->store().readableBuffer() + byteArrayOffset;
    if (async) {
        m_compressedCopy.assign(bytes, bytes + span);
        m_asyncState = textures3d::kAsyncRunning;
        // -1 is this class's mark for a decode still running, tested by dispatchAsyncResult(). It
        // is stored before the thread starts so that it cannot replace the worker's result.
        m_workerState.store(-1);
        m_decodeThread = std::thread([this] {
            m_workerState.store(
                m_decode.run(m_compressedCopy.data(), uint32_t(m_compressedCopy.size()), true));
        });
        addToPending();
        return;
    }
    // run() gives a decoded image or an error state; in the first case uploadDecoded() replaces
    // the state with the final outcome, and the tests below see that one.
    m_asyncState = m_decode.run(bytes, uint32_t(data->getLength() - byteArrayOffset), true);
    if (m_asyncState == textures3d::kAsyncDecoded)
        uploadDecoded();
    // Tested on its own because asyncResultError() has no id for this state and would let it pass
    // as success.
    if (m_asyncState == textures3d::kAsyncSquareNeeded)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kSquareNeeded);
    if (const int32_t id = textures3d::asyncResultError(m_asyncState))
        textures3d::raise(this, ScriptErrorClass::ArgumentError, id);
}

void TextureCube3DObject::uploadDecoded()
{
    std::unique_ptr<KtfReader> reader = std::move(m_decode.reader);
    CubeTextureResource* r = m_resource.get();
    if (!reader || !reader->image() || !r || !isLive(r)) {
        m_asyncState = textures3d::kAsyncDecodeFailed;
        return;
    }
    // Plain pixels clear the mode here for any format, whereas the 2D texture does so just for the
    // block formats.
    if (m_decode.family != 0 && r->compressionMode() == 0)
        r->setCompressionMode(m_decode.family);
    else if (m_decode.family == 0)
        r->setCompressionMode(0);
    const uint8_t* header = reader->image();
    const uint32_t height = textures3d::readU32(header + 4);
    const uint32_t width = textures3d::readU32(header + 8);
    const uint32_t flags = textures3d::readU32(header + 16);
    const uint32_t type = flags & 0xFF;
    // Before the size test, so an image with unequal sides reports 3678 even when one of them fits
    // the texture. After it, comparing the width alone is enough.
    if (width != height) {
        m_asyncState = textures3d::kAsyncSquareNeeded;
        return;
    }
    if (width != r->width) {
        m_asyncState = textures3d::kAsyncSizeMismatch;
        return;
    }
    // The 0x1000 flag has to be set for a cube, the reverse of the test in the 2D texture.
    if ((flags & 0x1000) == 0 || !textures3d::pixelTypeSuits(type, (flags & 0x20000) != 0, r->format)) {
        m_asyncState = textures3d::kAsyncFormatMismatch;
        return;
    }
    const bool wide = type == 36 || type == 56;
    const bool blocks = type >= 25;
    const uint32_t n = bitLength(r->width);
    const uint32_t firstLine
        = blocks ? std::max(1u, width / 4) * (wide ? 16 : 8) : (type == 16 || type == 19 ? 2 : 4) * width;
    const uint32_t base = textureFormatInfo(r->format).baseFormat;
    record3DCall<callrecords::kCubeTexture3DBeginFullUpload>(
        telemetryStreamOf(this), { CallValue::id(this) });
    r->beginFullUpload();
    int32_t state = textures3d::kAsyncFinished;
    // The state is part of the condition because the break below leaves only the loop over levels;
    // without it the remaining faces would still be uploaded after too many levels were found.
    for (uint32_t face = 0; face < 6 && state == textures3d::kAsyncFinished; ++face) {
        // Each face starts again at level 0, so the line size is reset from firstLine.
        uint32_t bytesPerLine = firstLine;
        for (uint32_t i = 0; i < reader->mipCount(); ++i) {
            if (i > n || (i == n && lastLevelFlag())) {
                state = textures3d::kAsyncTooManyLevels;
                break;
            }
            const uint32_t s = std::max(1u, width >> i);
            if (!reader->levelEmpty(i)) {
                // Level and side both travel in fields, set anew before each upload. Flipping the
                // lowest bit swaps the sides in pairs: the file's face 0 goes to side 1, face 1 to
                // side 0, face 4 to side 5.
                r->uploadLevel = int32_t(i);
                // The file's faces come in pairs the other way round.
                r->uploadFace = int32_t(face ^ 1);
                r->upload(reader->levelData(i, face), int32_t(bytesPerLine), base, int32_t(s), int32_t(s),
                    false, false);
                textures3d::recordUpload(this, r, reader->levelData(i, face), int32_t(bytesPerLine), base,
                    int32_t(s), int32_t(s), false, int32_t(i), int32_t(face ^ 1));
            }
            bytesPerLine
                = blocks ? std::max(1u, s / 2 / 4) * (wide ? 16 : 8) : std::max(1u, bytesPerLine / 2);
        }
    }
    r->endFullUpload();
    record3DCall<callrecords::kCubeTexture3DEndFullUpload>(telemetryStreamOf(this), { CallValue::id(this) });
    r->stamp();
    m_asyncState = state;
}

void TextureCube3DObject::cancelAsyncWork()
{
    // The join comes first because the worker still writes the reader and its state. The image is
    // then dropped without being uploaded.
    if (m_decodeThread.joinable())
        m_decodeThread.join();
    m_decode.reader.reset();
    if (m_asyncState == textures3d::kAsyncRunning || m_asyncState == textures3d::kAsyncDecoded)
        m_asyncState = textures3d::kAsyncDecodeFailed;
}

void TextureCube3DObject::stopCompressedDecode()
{
    // With no thread there is nothing to finish, and m_asyncState keeps the last result for the
    // poll to tell.
    if (!m_decodeThread.joinable())
        return;
    m_decodeThread.join();
    m_compressedCopy.clear();
    // Read after the join, when the worker's result is sure to be stored.
    if (m_asyncState == textures3d::kAsyncRunning)
        m_asyncState = m_workerState.load();
    if (m_asyncState == textures3d::kAsyncDecoded)
        uploadDecoded();
}

bool TextureCube3DObject::dispatchAsyncResult()
{
    // Returns while the worker still decodes, so the join in stopCompressedDecode() does not hold
    // up the poll.
    if (m_decodeThread.joinable() && m_workerState.load() == -1)
        return false;
    stopCompressedDecode();
    if (m_asyncState == textures3d::kAsyncRunning)
        return false;
    // This state has no id in asyncResultError(), so dispatchStateEvent() would send nothing for
    // it.
    if (m_asyncState == textures3d::kAsyncSquareNeeded)
        dispatchErrorEventForId(
            ScriptObject::core()->internStringLatin1("error"), false, false, textures3d::kSquareNeeded);
    else
        dispatchStateEvent(m_asyncState);
    return true;
}

void TextureCube3DObject::init(Context3DObject* context, Context3DCore* core, int32_t size, uint32_t format,
    bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    setContext(context);
    CubeTextureResource* made
        = core->createCubeTexture(uint32_t(size), format, optimizeForRenderToTexture, streamingLevels);
    if (made) {
        // Held before release() drops the reference that came with the new resource, as in the 2D
        // texture.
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
    // An earlier decode goes in before the pixels of the upload that called this. The caller must
    // have made sure that m_resource is not null. After that the order is fixed: 3694 for a dead
    // texture, 3673 for the side, 3674 for the level.
    stopCompressedDecode();
    if (!isLive(m_resource.get()))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    if (side >= 6)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kCubeSide);
    const CubeTextureResource* r = m_resource.get();
    // Both sides are equal, so the width alone gives the limit; the rule for level n is the one of
    // the 2D texture.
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
    // Raised before checkSideAndLevel(), so a refused format leaves a pending decode untouched and
    // wins over a wrong side or level.
    if (converted && !conversion)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
    checkSideAndLevel(side, miplevel);
    textures3d::LockedBitmap locked(source);
    if (!locked.surface || !locked.surface->getPixels())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kInvalidBitmapData);
    r->uploadLevel = int32_t(miplevel);
    r->uploadFace = int32_t(side);
    // The same condition opens and closes the full upload, and nothing in between raises, so the
    // calls stay paired.
    if (converted)
        r->beginFullUpload();
    PixelSurface* s = locked.surface;
    const bool ok = r->upload(s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false, false);
    if (converted)
        r->endFullUpload();
    textures3d::recordUpload(this, r, s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false,
        int32_t(miplevel), int32_t(side));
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
    // Byte uploads ask for conversion for the sRGB block formats as well, which the bitmap upload
    // does not.
    const bool dxt = textures3d::isDxtFormat(r->format);
    if (dxt && !conversion)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
    checkSideAndLevel(side, miplevel);
    const uint32_t bpp = textures3d::bytesPerPixel(r->requestedFormat);
    const uint32_t s = r->width >> miplevel;
    // The range is checked after checkSideAndLevel(), which bounds the shift above, and the
    // product is formed in 64 bits so it cannot wrap.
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
    // Comes before the record, so with conversion on a failed byte upload is not recorded; the
    // bitmap upload records first.
    if (!ok && conversion)
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kFormatMismatch);
    textures3d::recordUpload(this, r, data->store().readableBuffer() + byteArrayOffset, int32_t(bpp * s),
        textures3d::sourceFormatOf(r->requestedFormat), int32_t(s), int32_t(s), false, int32_t(miplevel),
        int32_t(side));
}

void TextureCube3DObject::dispose()
{
    // The state stays: a pending result is still told.
    if (m_decodeThread.joinable())
        m_decodeThread.join();
    // Safe to drop only after the join, since the worker stores the reader.
    m_decode.reader.reset();
    if (m_resource.get())
        record3DCall<callrecords::kCubeTexture3DDispose>(
            telemetryStreamOf(this), { CallValue::id(this), false });
    m_resource.reset(nullptr);
}

// --- RectangleTexture -----------------------------------------------------------------------

TextureRectangle3DObject::~TextureRectangle3DObject()
{
    // A texture that dispose() has emptied is not recorded again; true marks the disposal as the
    // destructor's.
    if (m_resource.get())
        record3DCall<callrecords::kRectangleTexture3DDispose>(
            finalisingTelemetryOf(this), { CallValue::id(this), true });
}

void TextureRectangle3DObject::init(Context3DObject* context, Context3DCore* core, int32_t width,
    int32_t height, uint32_t format, bool optimizeForRenderToTexture)
{
    setContext(context);
    TextureResource* made
        = core->createRectangleTexture(uint32_t(width), uint32_t(height), format, optimizeForRenderToTexture);
    if (made) {
        // The holder takes its hold before the reference that came with the resource is released.
        // No device families are kept here, as this class has no compressed uploads.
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

// Shared by both byte uploads. False means the texture has no resource and the upload should
// quietly do nothing; the other refusals raise.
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
    // The live test comes before the bitmap is locked, so a dead texture is reported even when the
    // bitmap is unusable too.
    if (!isLive(r))
        textures3d::raise(this, ScriptErrorClass::Error, textures3d::kDisposedError);
    textures3d::LockedBitmap locked(source);
    if (!locked.surface || !locked.surface->getPixels())
        textures3d::raise(this, ScriptErrorClass::ArgumentError, textures3d::kInvalidBitmapData);
    PixelSurface* s = locked.surface;
    // A failed synchronous upload reports nothing.
    (void)r->upload(s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false, false);
    // Recorded and stamped whether or not the upload worked.
    textures3d::recordRectangleUpload(
        this, s->getPixels(), s->getRowBytes(), 1, s->width(), s->height(), false);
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
    textures3d::recordRectangleUpload(this, data->store().readableBuffer() + byteArrayOffset,
        int32_t(bpp * r->width), r->requestedFormat, int32_t(r->width), int32_t(r->height), false);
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
    // Puts an earlier waiting job into the texture first, so uploads keep the order of their calls
    // and m_job is free for the new one.
    waitForAsyncUpload();
    // An unusable bitmap does not raise here; the job carries the mark and the poll reports 2015.
    m_job = textures3d::bitmapJob(source);
    m_asyncState = textures3d::kAsyncRunning;
    addToPending();
}

void TextureRectangle3DObject::uploadFromByteArrayAsync(ByteArrayObject* data, uint32_t byteArrayOffset)
{
    if (!checkBytes(data, byteArrayOffset))
        return;
    // checkBytes() ran before this, so a call refused for its range leaves the earlier job waiting
    // as it was.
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
    // There is no thread behind this: the waiting job is run right here, on the calling thread.
    // Without one the state is left alone, so a result not yet told is kept.
    if (!m_job)
        return;
    std::unique_ptr<TextureUploadJob> job = std::move(m_job);
    TextureResource* r = m_resource.get();
    // An unusable bitmap is told before a lost texture, the same order as in
    // Texture3DObject::runJob().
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
    textures3d::recordRectangleUpload(
        this, job->pixels.data(), job->rowBytes, job->sourceFormat, job->width, job->height, false);
    r->stamp();
    // A failure here is 3790 whatever the conversion flag says, unlike the 2D texture, which picks
    // between two ids.
    m_asyncState = ok ? textures3d::kAsyncFinished : textures3d::kAsyncUploadFailed;
}

void TextureRectangle3DObject::cancelAsyncWork()
{
    // The copied pixels are dropped without an upload, and the state becomes a failure so that the
    // poll does not take the job for one still running.
    m_job.reset();
    if (m_asyncState == textures3d::kAsyncRunning)
        m_asyncState = textures3d::kAsyncDecodeFailed;
}

bool TextureRectangle3DObject::dispatchAsyncResult()
{
    // The poll itself does the upload, so a job normally ends, and its event is sent, at the first
    // poll after the call that made it.
    waitForAsyncUpload();
    if (m_asyncState == textures3d::kAsyncRunning)
        return false;
    dispatchStateEvent(m_asyncState);
    return true;
}

void TextureRectangle3DObject::dispose()
{
    // Worked out before the job is dropped. Work that was waiting then ends as 3677 at the next
    // poll, while a result already reached is left as it is.
    const bool pending = m_job != nullptr || m_asyncState == textures3d::kAsyncRunning;
    m_job.reset();
    // A second dispose() finds no resource, so it neither records again nor changes the state.
    if (m_resource.get()) {
        record3DCall<callrecords::kRectangleTexture3DDispose>(
            telemetryStreamOf(this), { CallValue::id(this), false });
        m_resource.reset(nullptr);
        if (pending)
            m_asyncState = textures3d::kAsyncDecodeFailed;
    }
}

} // namespace tvmplus
