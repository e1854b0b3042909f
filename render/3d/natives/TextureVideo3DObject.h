// render/3d/natives/TextureVideo3DObject.h
//
// TextureVideo3DObject: the native half of vexa.display3D.textures.
// VideoTexture, a texture whose image is the current picture of a playing
// NetStream (or, once the camera delivers to textures, of a Camera). It
// owns a video-texture resource of its context's core. An attached stream
// hands it each picture it shows as BGRA rows, which go straight into the
// resource; the back end takes the newest into its GL texture before the
// next draw that samples it.
//
// While a source is attached the texture is on its context's pending list,
// so the context's per-frame poll asks it once a frame whether a picture
// came: the first one after an attach reports "renderState" (decoded in
// software), and every frame that brought one "textureReady". Events are
// never sent from inside the stream's own update.
//
// On a device whose textures play movie files themselves, the stream hands
// a native video name to the texture's resource, which plays it for this
// object (its VideoTextureTarget side): the device's reports ("accelerated",
// a new picture) are owed to the same poll.
#pragma once

#include "media/stagevideo/CTVideoTextureController.h"
#include "render/3d/core/VideoTextureResource.h"
#include "render/3d/natives/Textures3DObjects.h"

#include <cstdint>

class CameraInstance;
class NetStream;

namespace tvmplus {

class CameraObject;

class TextureVideo3DObject final : public TextureBase3DObject, public VideoTextureTarget {
public:
    using TextureBase3DObject::TextureBase3DObject;
    ~TextureVideo3DObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    VideoTextureResource* resource() const { return m_resource.get(); }
    // Error 3684 when the core cannot make a video texture.
    void init(Context3DObject* context, Context3DCore* core);

    // --- Natives (declaration order) ----------------------------------------------
    void attachNetStream(Atom netStream);
    void attachCamera(CameraObject* camera);
    int32_t getVideoWidth();
    int32_t getVideoHeight();
    void dispose() override;

    // A "renderState" VideoTextureEvent, made only when someone listens:
    // status 1 "software", 2 "accelerated", any other "unavailable"; the
    // colour space by its index; the codec text only for content on the
    // vendor's domain with a stream attached.
    void dispatchRenderState(int32_t statusCode, int32_t colourSpaceIndex);
    // "textureReady" when the resource reports a picture since the last ask.
    void notifyFrame();

    // The poll's step: the state owed after a picture, then the picture's
    // "textureReady"; false while a source stays attached.
    bool dispatchAsyncResult() override;
    // The context goes: the source is detached, and "renderState"
    // unavailable is owed to the next poll.
    void cancelAsyncWork() override;

    ScriptObject* source() const { return m_source; }
    bool feedsFromStream() const { return m_streamAttached; }
    // The texture stream feeds now; null for none.
    static TextureVideo3DObject* fedBy(const ::NetStream* stream);
    // The stream is being destroyed: the movie the device plays for it
    // stops without a word to it, and the texture forgets it.
    void forgetGoingStream();

    // --- What the device's movie player reports -----------------------------------------
    ::NetStream* attachedNetStream() override { return attachedStream(); }
    CorePlayer* player() override;
    void setVideoSize(int32_t width, int32_t height) override;
    void markTextureAccelerated() override { m_acceleratedOwed = true; }
    void markTextureReady() override { m_readyOwed = true; }

private:
    ::NetStream* attachedStream() const;
    void requireLiveResource();
    void detachSource();
    static void takePicture(void* self, const uint8_t* pixels, int32_t rowBytes, int32_t width,
        int32_t height, int32_t colourSpace);
    // The camera's sink: its display is the texture as a ScriptObject.
    static void takeCameraPicture(void* display, const uint8_t* pixels, int32_t rowBytes, int32_t width,
        int32_t height, int32_t colourSpace);

    ResourceHolder<VideoTextureResource> m_resource;
    ScriptObject* m_source = nullptr;
    // The stream whose pictures the texture takes now (the source's, when
    // it is a NetStream with a native stream).
    bool m_streamAttached = false;
    // The camera whose pictures the texture takes now.
    CameraInstance* m_camera = nullptr;
    bool m_renderStatePending = false;
    bool m_pictureSeen = false;
    bool m_unavailableOwed = false;
    bool m_acceleratedOwed = false;
    bool m_readyOwed = false;
    int32_t m_colourSpace = 0;
};

class TextureVideo3DClass final : public ClassClosure {
public:
    using InstanceType = TextureVideo3DObject;
    explicit TextureVideo3DClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
