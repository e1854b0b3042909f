// render/3d/natives/TextureVideo3DObject.cpp
#include "render/3d/natives/TextureVideo3DObject.h"

#include "gen/platform/PlatformBlock.h"
#include "gen/platform/VideoTextureEvent.h"
#include "media/capture/CameraInstance.h"
#include "media/capture/natives/CameraObject.h"
#include "media/stagevideo/StageVideoObject.h"
#include "media/stream/decode/MediaDecoder.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "render/3d/core/Context3DCore.h"
#include "render/3d/natives/Context3DObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"

#include <algorithm>
#include <map>
#include <string>

namespace tvmplus {

namespace videotexture {

constexpr int32_t kCreationFailed = 3684;
constexpr int32_t kDisposedError = 3694;
// These three values double as indices into kStatusNames, so the numbers and the order of the
// names have to stay in step.
constexpr int32_t kStatusUnavailable = 0;
constexpr int32_t kStatusSoftware = 1;
constexpr int32_t kStatusAccelerated = 2;
constexpr int32_t kColourSpaceUnknown = 5;
constexpr int32_t kColourSpaceRGB = 6;

// Which texture each stream feeds, for the device's movie player that
// takes a stream's play.
std::map<const ::NetStream*, TextureVideo3DObject*>& fedTextures()
{
    // The table holds plain pointers and keeps neither side alive. Whatever ends the feeding has
    // to remove the entry, or fedBy() would hand out a texture that is gone. It has one entry per
    // stream, so a later texture on the same stream replaces the earlier one.
    static std::map<const ::NetStream*, TextureVideo3DObject*> table;
    return table;
}
constexpr const char* kStatusNames[3] = { "unavailable", "software", "accelerated" };

} // namespace videotexture

TextureVideo3DObject::~TextureVideo3DObject()
{
    // The device's player reports to this object: it stops first, and
    // tells no stream of it (no script runs inside a collection).
    m_streamAttached = false;
    // With the flag already cleared, attachedNetStream() answers null to anything the stop calls
    // back.
    if (VideoTextureResource* r = m_resource.get())
        r->stopSystemPlayback();
    // Searched by texture, not by stream: attachedStream() answers null by now, so the key can no
    // longer be had.
    std::erase_if(videotexture::fedTextures(), [this](const auto& entry) { return entry.second == this; });
    // The stream holds this texture weakly: a texture the collector takes
    // drops out of its displays by itself.
    releaseFieldOfDying(this, &m_source);
}

bool TextureVideo3DObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    TextureBase3DObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_source);
    return false;
}

void TextureVideo3DObject::init(Context3DObject* context, Context3DCore* core)
{
    setContext(context);
    VideoTextureResource* made = core->createVideoTexture();
    if (made) {
        // The holder's own reference must be in place before the creation reference is released,
        // because isValid() still reads the object below.
        m_resource.reset(made);
        made->release();
    }
    if (!made || !made->isValid())
        raiseScriptError(toplevel(), ScriptErrorClass::Error, videotexture::kCreationFailed, {}, {});
}

// Two states count as dead: the holder was emptied by dispose(), or the resource has lost its
// context. Both attach methods call this first and afterwards use m_resource.get() without a null
// test.
void TextureVideo3DObject::requireLiveResource()
{
    VideoTextureResource* r = m_resource.get();
    if (!r || !r->context())
        raiseScriptError(toplevel(), ScriptErrorClass::Error, videotexture::kDisposedError, {}, {});
}

::NetStream* TextureVideo3DObject::attachedStream() const
{
    // The flag is needed besides the cast, since m_source may be a NetStream whose pictures the
    // texture does not take. A Camera as source fails the cast and gives null.
    auto* stream = dynamic_cast<NetStreamObject*>(m_source);
    return m_streamAttached && stream ? stream->stream() : nullptr;
}

TextureVideo3DObject* TextureVideo3DObject::fedBy(const ::NetStream* stream)
{
    auto found = videotexture::fedTextures().find(stream);
    return found == videotexture::fedTextures().end() ? nullptr : found->second;
}

void TextureVideo3DObject::forgetGoingStream()
{
    // m_source stays as it is. With the flag down attachedStream() answers null, and without a
    // camera the next poll finds nothing feeding and lets the texture leave the pending list.
    std::erase_if(videotexture::fedTextures(), [this](const auto& entry) { return entry.second == this; });
    m_streamAttached = false;
    m_acceleratedOwed = m_readyOwed = false;
    if (VideoTextureResource* r = m_resource.get())
        r->stopSystemPlayback();
}

CorePlayer* TextureVideo3DObject::player()
{
    PlayerTvmCore* vm = playerCore();
    return vm ? vm->player() : nullptr;
}

void TextureVideo3DObject::setVideoSize(int32_t width, int32_t height)
{
    // Negative sizes become 0 before the cast; -1 would otherwise turn into 4294967295.
    if (VideoTextureResource* r = m_resource.get())
        r->setVideoSize(uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)));
}

void TextureVideo3DObject::detachSource()
{
    // A movie the device plays for the stream ends with it.
    if (VideoTextureResource* r = m_resource.get())
        r->stopSystemPlayback();
    // attachedStream() depends on m_streamAttached and m_source, so the stream is looked up before
    // the flag falls and before a caller stores a new source.
    if (::NetStream* stream = attachedStream()) {
        stream->detachDisplay(this);
        auto found = videotexture::fedTextures().find(stream);
        // Another texture may have attached the same stream since and taken over the entry; that
        // one must stay.
        if (found != videotexture::fedTextures().end() && found->second == this)
            videotexture::fedTextures().erase(found);
    }
    m_streamAttached = false;
    // Reports owed for the old source must not reach script code as news of the next one.
    // m_unavailableOwed is left alone.
    m_acceleratedOwed = m_readyOwed = false;
    if (CameraInstance* camera = m_camera) {
        m_camera = nullptr;
        // An instance the player cleared with its Camera is gone already.
        auto* object = dynamic_cast<CameraObject*>(m_source);
        // The remembered pointer is compared, not followed, until the Camera still names the same
        // instance. This needs m_source to be that Camera still, which is why attachCamera()
        // detaches before it stores.
        if (object && object->findInstance() == camera)
            camera->detachPictureSink(this);
    }
    m_renderStatePending = false;
}

void TextureVideo3DObject::takePicture(
    void* self, const uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height, int32_t colourSpace)
{
    // Runs inside the source's update, so it records the picture and sends nothing. A picture the
    // resource refuses leaves both fields untouched, and "renderState" keeps waiting for one that
    // was accepted.
    auto* texture = static_cast<TextureVideo3DObject*>(self);
    VideoTextureResource* r = texture->m_resource.get();
    if (!r || !r->context() || !r->deliverFrame(pixels, rowBytes, width, height))
        return;
    texture->m_colourSpace = colourSpace;
    texture->m_pictureSeen = true;
}

void TextureVideo3DObject::takeCameraPicture(void* display, const uint8_t* pixels, int32_t rowBytes,
    int32_t width, int32_t height, int32_t colourSpace)
{
    // The class has two bases, so a base pointer may differ in address from the object. The void
    // pointer therefore goes back through ScriptObject, the type it was made from, before the
    // downcast.
    takePicture(static_cast<TextureVideo3DObject*>(static_cast<ScriptObject*>(display)), pixels, rowBytes,
        width, height, colourSpace);
}

void TextureVideo3DObject::attachNetStream(Atom netStream)
{
    // A live texture, given a NetStream or nothing.
    requireLiveResource();
    // An atom that is no object counts as nothing given. The stream shown so far is read before
    // m_source changes, since it could not be found through the new source.
    ScriptObject* given = atomIsObject(netStream) ? atomPointer<ScriptObject>(netStream) : nullptr;
    ::NetStream* shownBefore = attachedStream();
    auto* streamObject = dynamic_cast<NetStreamObject*>(given);
    ::NetStream* stream = streamObject ? streamObject->stream() : nullptr;
    // The same stream again restarts nothing.
    if (stream && stream == shownBefore) {
        storeCountedField(gc(), this, &m_source, given);
        return;
    }
    if (!given) {
        detachSource();
        storeCountedField(gc(), this, &m_source, given);
        m_resource.get()->attached = false;
        return;
    }
    storeCountedField(gc(), this, &m_source, given);
    // A NetStream without a native stream is remembered and attaches
    // nothing.
    if (!stream)
        return;
    // m_source already names the new stream, so detachSource() would look up the wrong one. The
    // old stream is taken down through shownBefore instead.
    if (shownBefore) {
        if (VideoTextureResource* r = m_resource.get())
            r->stopSystemPlayback();
        shownBefore->detachDisplay(this);
        videotexture::fedTextures().erase(shownBefore);
    }
    m_streamAttached = true;
    videotexture::fedTextures()[stream] = this;
    m_renderStatePending = true;
    // Cleared so that a picture of the previous source cannot release the "renderState" of this
    // one.
    m_pictureSeen = false;
    m_resource.get()->attached = true;
    if (Context3DObject* c = context())
        c->addPendingTexture(this);
    // The sink goes in last: a picture delivered during this call would otherwise have its
    // m_pictureSeen wiped by the lines above.
    stream->attachPictureSink(this, &TextureVideo3DObject::takePicture);
}

void TextureVideo3DObject::attachCamera(CameraObject* camera)
{
    // The stream's pictures stop; the camera is remembered.
    requireLiveResource();
    detachSource();
    storeCountedField(gc(), this, &m_source, static_cast<ScriptObject*>(camera));
    CameraInstance* instance = camera ? camera->findInstance() : nullptr;
    // A null camera, or one without an instance, leaves the resource unattached and the texture
    // off the pending list.
    m_resource.get()->attached = instance != nullptr;
    if (!instance)
        return;
    // The camera's pictures feed the texture from its next frame on.
    m_camera = instance;
    m_renderStatePending = true;
    m_pictureSeen = false;
    if (Context3DObject* c = context())
        c->addPendingTexture(this);
    instance->attachPictureSink(this, &TextureVideo3DObject::takeCameraPicture);
}

// An attached stream answers its decoded size, brought up to date first
// while it is still 0.
int32_t TextureVideo3DObject::getVideoWidth()
{
    if (VideoTextureResource* r = m_resource.get(); r && r->systemPlaybackActive())
        return r->getVideoWidth();
    if (::NetStream* stream = attachedStream()) {
        // Called for its effect on codecs(), which is read again below; the answer stays 0 if the
        // size is still unknown.
        if (stream->codecs().videoWidth == 0)
            stream->currentVideoDecoder();
        return stream->codecs().videoWidth;
    }
    // Reached with a camera or no source: the resource's own size, or 0 after dispose().
    VideoTextureResource* r = m_resource.get();
    return r ? int32_t(r->videoWidth) : 0;
}

int32_t TextureVideo3DObject::getVideoHeight()
{
    // Same order of sources as getVideoWidth(), so that both numbers describe the same picture.
    if (VideoTextureResource* r = m_resource.get(); r && r->systemPlaybackActive())
        return r->getVideoHeight();
    if (::NetStream* stream = attachedStream()) {
        if (stream->codecs().videoHeight == 0)
            stream->currentVideoDecoder();
        return stream->codecs().videoHeight;
    }
    VideoTextureResource* r = m_resource.get();
    return r ? int32_t(r->videoHeight) : 0;
}

void TextureVideo3DObject::dispose()
{
    // Detaching needs the resource to stop the device's playback, so it comes before the reset.
    // Later attach calls raise 3694.
    detachSource();
    m_resource.reset(nullptr);
}

void TextureVideo3DObject::dispatchRenderState(int32_t statusCode, int32_t colourSpaceIndex)
{
    String* type = core()->internStringLatin1("renderState");
    if (!hasListeners(type, false))
        return;
    std::string codec;
    bool haveCodec = false;
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    if (player && player->isRootURLOnVendorDomain())
        if (::NetStream* stream = attachedStream())
            if (MediaDecoder* decoder = stream->currentVideoDecoder())
                haveCodec = decoder->getCodecName(codec) && !codec.empty();
    // Out-of-range codes fall back to index 0: 7 gives "unavailable".
    const char* status = statusCode == 1 || statusCode == 2 ? videotexture::kStatusNames[statusCode]
                                                            : videotexture::kStatusNames[0];
    const char* space = StageVideoObject::colorSpaceName(colourSpaceIndex);
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    ClassClosure* eventClass = toplevel->platformClass(platformlib::classes::VideoTextureEvent);
    Atom argv[6] = { eventClass->toAtom(), type->toAtom(), kFalseAtom, kFalseAtom,
        core()->internStringLatin1(status)->toAtom(),
        core()->internStringLatin1(space ? space : "Unknown")->toAtom() };
    // The count 5 leaves out argv[0], which holds the class itself.
    auto* event = atomPointer<EventObject>(eventClass->construct(5, argv));
    // The codec is no constructor argument, so it is set before the dispatch lets listeners see
    // the event.
    if (haveCodec)
        platformlib::VideoTextureEventSlotsAccess<>(event).setCodecInfo(
            core()->newStringUTF8OrEmpty(codec.c_str()));
    dispatchEventFunction(event);
}

void TextureVideo3DObject::notifyFrame()
{
    VideoTextureResource* r = m_resource.get();
    if (r && r->takeFrameUpdated())
        dispatchEventOfType(core()->internStringLatin1("textureReady"), false, false);
}

bool TextureVideo3DObject::dispatchAsyncResult()
{
    // Comes before the feeding test because cancelAsyncWork() has already detached the source, and
    // the test would return first.
    if (m_unavailableOwed) {
        m_unavailableOwed = false;
        dispatchRenderState(videotexture::kStatusUnavailable, videotexture::kColourSpaceUnknown);
    }
    // Asked anew after events, since a listener may dispose or re-attach the texture. For the same
    // reason each flag is cleared before its event is sent.
    const auto fed = [this] { return (m_streamAttached || m_camera) && m_resource.get(); };
    if (!fed())
        return true;
    // The device's player decodes and uploads its pictures itself.
    if (m_acceleratedOwed) {
        m_acceleratedOwed = false;
        // Accelerated playback settles the state, so no "software" report follows it.
        m_renderStatePending = false;
        dispatchRenderState(videotexture::kStatusAccelerated, videotexture::kColourSpaceRGB);
    }
    if (m_readyOwed) {
        m_readyOwed = false;
        dispatchEventOfType(core()->internStringLatin1("textureReady"), false, false);
    }
    if (!fed())
        return true;
    // Pictures are decoded (or captured) in software here.
    if (m_renderStatePending && m_pictureSeen) {
        m_renderStatePending = false;
        dispatchRenderState(videotexture::kStatusSoftware, m_colourSpace);
    }
    notifyFrame();
    return !fed();
}

// Runs while the context goes, where no script may run: the event waits
// for the next poll.
void TextureVideo3DObject::cancelAsyncWork()
{
    if (!m_streamAttached && !m_camera)
        return;
    // Without a source nothing is owed. Otherwise the next poll sends "unavailable", finds nothing
    // feeding and returns true.
    detachSource();
    m_unavailableOwed = true;
}

} // namespace tvmplus
