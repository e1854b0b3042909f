// render/3d/natives/Textures3DObjects.h
//
// The native halves of the 3D API's textures: TextureBase (whose dispose
// each kind overrides), Texture, CubeTexture and RectangleTexture. Each
// holds a counted reference to its resource in the context's core (null
// before the context made it and after dispose) and one to the Context3D
// that made it, whose per-frame poll reports asynchronous work.
//
// Asynchronous uploads copy their source at call time; the copy is uploaded
// by the context's poll on the main thread, which then tells script code
// through "textureReady" or an "error" event. The async state numbers are
// those the events are chosen by (asyncResultError).
#pragma once

#include "player/events/natives/EventDispatcherObject.h"
#include "render/3d/core/CubeTextureResource.h"
#include "render/3d/core/Texture2DResource.h"
#include "render/3d/core/TextureResource.h"
#include "render/3d/ktf/KtfReader.h"
#include "render/3d/natives/Buffers3DObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class Context3DCore;

namespace tvmplus {

class BitmapDataObject;
class ByteArrayObject;
class Context3DObject;

namespace textures3d {
// Async states: 0 running, 1 finished; the others name their error.
constexpr int32_t kAsyncRunning = 0;
constexpr int32_t kAsyncFinished = 1;
constexpr int32_t kAsyncDecodeFailed = 2;
constexpr int32_t kAsyncFormatMismatch = 3;
constexpr int32_t kAsyncSizeMismatch = 4;
constexpr int32_t kAsyncTooManyLevels = 5;
constexpr int32_t kAsyncDecoded = 6;
// A cube's own: the file's image is not square.
constexpr int32_t kAsyncSquareNeeded = 9;
constexpr int32_t kAsyncBitmapUnusable = 7;
constexpr int32_t kAsyncUploadFailed = 8;
// The error id an async state reports, 0 for none.
int32_t asyncResultError(int32_t state);
} // namespace textures3d

class TextureBase3DObject : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~TextureBase3DObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    // Every native returns through it (raiseBackgroundUse).
    void afterNative();

    // --- Natives (declaration order) ----------------------------------------------
    virtual void dispose() { }

    // The poll's step for a texture on its context's pending list: reports
    // a finished state (after running the work that waits for the main
    // thread); false while the texture stays pending.
    virtual bool dispatchAsyncResult() { return true; }
    // The context goes: work still waiting is dropped, and reported as
    // cancelled (3677) if the poll still runs.
    virtual void cancelAsyncWork() { }
    int32_t asyncState() const { return m_asyncState; }

protected:
    void setContext(Context3DObject* context);
    Context3DObject* context() const { return m_context; }
    // Whether the context's core is the one that made the resource and
    // still owns it.
    static bool isLive(const TextureResource* resource);
    // The context's switches 1 and 2: pixel data is converted for block
    // formats (and a failed upload is an error); the 1 x 1 level past the
    // mip chain is refused.
    bool conversionFlag() const;
    bool lastLevelFlag() const;
    // The state's event: "textureReady" or an "error" ErrorEvent.
    void dispatchStateEvent(int32_t state);
    void addToPending();

    int32_t m_asyncState = textures3d::kAsyncFinished;

private:
    Context3DObject* m_context = nullptr;
};

namespace textures3d {
// The reading of a container file for a texture: the block family the
// device takes, or plain pixels, and the memory image it leaves. run works
// only on its own fields, so a worker may run it.
struct KtfDecode {
    // What the decode reads of the texture, taken on the main thread.
    struct Inputs {
        uint32_t requestedFormat = 0;
        uint32_t fixedFamily = 0;
        bool square = false;
        bool conversion = false;
        int32_t playerVersion = 0;
    } inputs;
    uint32_t deviceFamilies = 0;
    uint32_t version = 0;
    std::unique_ptr<KtfReader> reader;
    uint32_t family = 0;
    // kAsyncDecoded with reader holding the image, else the failing state.
    int32_t run(const uint8_t* bytes, uint32_t count, bool cube);
};
} // namespace textures3d

// A copied upload source waiting for the poll.
struct TextureUploadJob {
    enum Kind { kBitmap, kBytes } kind = kBytes;
    std::vector<uint8_t> pixels;
    int32_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t sourceFormat = 1;
    bool usable = true;
};

class Texture3DObject final : public TextureBase3DObject {
public:
    using TextureBase3DObject::TextureBase3DObject;
    ~Texture3DObject() override;
    Texture2DResource* resource() const { return m_resource.get(); }
    // Error 3684 when the core cannot make the texture.
    void init(Context3DObject* context, Context3DCore* core, int32_t width, int32_t height, uint32_t format,
        bool optimizeForRenderToTexture, int32_t streamingLevels);
    void setMemorySize(uint64_t bytes);

    // --- Natives (declaration order) ----------------------------------------------
    void uploadFromBitmapData(BitmapDataObject* source, uint32_t miplevel);
    void uploadFromByteArray(ByteArrayObject* data, uint32_t byteArrayOffset, uint32_t miplevel);
    void uploadCompressedTextureFromByteArray(ByteArrayObject* data, uint32_t byteArrayOffset, bool async);
    void uploadFromBitmapDataAsync(BitmapDataObject* source, uint32_t miplevel);
    void uploadFromByteArrayAsync(ByteArrayObject* data, uint32_t byteArrayOffset, uint32_t miplevel);
    void dispose() override;

    bool dispatchAsyncResult() override;
    void cancelAsyncWork() override;
    // Finishes the waiting job at once (every synchronous upload and
    // dispose first does).
    void stopAsyncUploads();

private:
    // The checks every pixel upload starts with; false without a resource.
    bool beginPixelUpload(ScriptObject* source, const char* name);
    void checkLevel(uint32_t level);
    // Runs the waiting job; its state.
    int32_t runJob(TextureUploadJob& job);
    // Reads a container file for the texture: picks the block family the
    // device takes (kept in m_decodedFamily for the main thread) and leaves
    // the memory image in m_reader. The worker's state is 6 on success; on
    // the main thread the levels are uploaded at once.
    void decodeCompressed(const uint8_t* bytes, uint32_t count, bool onWorker);
    // Uploads the decoded levels (main thread); the resulting state.
    void uploadDecoded();

    ResourceHolder<Texture2DResource> m_resource;
    uint32_t m_deviceFamilies = 0;
    std::unique_ptr<TextureUploadJob> m_job;
    // The decode worker of an asynchronous compressed upload, its private
    // copy of the file and the state it writes once, when it is done.
    std::thread m_decodeThread;
    std::vector<uint8_t> m_compressedCopy;
    std::atomic<int32_t> m_workerState { kAsyncFinishedMarker };
    textures3d::KtfDecode m_decode;
    void takeDecodeInputs();
    static constexpr int32_t kAsyncFinishedMarker = -1;
};

class TextureCube3DObject final : public TextureBase3DObject {
public:
    using TextureBase3DObject::TextureBase3DObject;
    ~TextureCube3DObject() override;
    CubeTextureResource* resource() const { return m_resource.get(); }
    void init(Context3DObject* context, Context3DCore* core, int32_t size, uint32_t format,
        bool optimizeForRenderToTexture, int32_t streamingLevels);
    void setMemorySize(uint64_t bytes);

    // --- Natives (declaration order) ----------------------------------------------
    void uploadFromBitmapData(BitmapDataObject* source, uint32_t side, uint32_t miplevel);
    void uploadFromByteArray(
        ByteArrayObject* data, uint32_t byteArrayOffset, uint32_t side, uint32_t miplevel);
    void uploadCompressedTextureFromByteArray(ByteArrayObject* data, uint32_t byteArrayOffset, bool async);
    void dispose() override;

    bool dispatchAsyncResult() override;
    void cancelAsyncWork() override;
    // Waits for the decode worker; a decoded image is then uploaded.
    void stopCompressedDecode();

private:
    void checkSideAndLevel(uint32_t side, uint32_t level);
    void uploadDecoded();

    ResourceHolder<CubeTextureResource> m_resource;
    uint32_t m_deviceFamilies = 0;
    std::thread m_decodeThread;
    std::vector<uint8_t> m_compressedCopy;
    std::atomic<int32_t> m_workerState { -1 };
    textures3d::KtfDecode m_decode;
};

class TextureRectangle3DObject final : public TextureBase3DObject {
public:
    using TextureBase3DObject::TextureBase3DObject;
    ~TextureRectangle3DObject() override;
    TextureResource* resource() const { return m_resource.get(); }
    void init(Context3DObject* context, Context3DCore* core, int32_t width, int32_t height, uint32_t format,
        bool optimizeForRenderToTexture);
    void setMemorySize(uint64_t bytes);

    // --- Natives (declaration order) ----------------------------------------------
    void uploadFromBitmapData(BitmapDataObject* source);
    void uploadFromByteArray(ByteArrayObject* data, uint32_t byteArrayOffset);
    void uploadFromBitmapDataAsync(BitmapDataObject* source);
    void uploadFromByteArrayAsync(ByteArrayObject* data, uint32_t byteArrayOffset);
    void dispose() override;

    bool dispatchAsyncResult() override;
    void cancelAsyncWork() override;
    void waitForAsyncUpload();

private:
    bool checkBytes(ByteArrayObject* data, uint32_t offset);

    ResourceHolder<TextureResource> m_resource;
    std::unique_ptr<TextureUploadJob> m_job;
};

class TextureBase3DClass : public ClassClosure {
public:
    using InstanceType = TextureBase3DObject;
    explicit TextureBase3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class Texture3DClass final : public ClassClosure {
public:
    using InstanceType = Texture3DObject;
    explicit Texture3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class TextureCube3DClass final : public ClassClosure {
public:
    using InstanceType = TextureCube3DObject;
    explicit TextureCube3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class TextureRectangle3DClass final : public ClassClosure {
public:
    using InstanceType = TextureRectangle3DObject;
    explicit TextureRectangle3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
