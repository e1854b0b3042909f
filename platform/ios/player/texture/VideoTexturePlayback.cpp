// platform/ios/player/texture/VideoTexturePlayback.cpp
//
// A stream on a null connection that feeds a video texture whose device
// plays movie files itself hands it a native video name: the texture plays
// the file and uploads the pictures; the stream decodes nothing.
#include "media/stream/netstream/StreamController.h"
#include "platform/ios/player/texture/IOSVideoTexture.h"
#include "render/3d/natives/TextureVideo3DObject.h"

namespace {

// The resource of the texture stream feeds, when its device plays movies.
VideoTextureResource* systemPlayerOf(NetStream* stream, tvmplus::TextureVideo3DObject** texture = nullptr)
{
    tvmplus::TextureVideo3DObject* fed = tvmplus::TextureVideo3DObject::fedBy(stream);
    VideoTextureResource* resource = fed ? fed->resource() : nullptr;
    if (!resource || !resource->hasSystemPlayer())
        return nullptr;
    if (texture)
        *texture = fed;
    return resource;
}

bool play(NetStream* stream, const std::string& url)
{
    tvmplus::TextureVideo3DObject* texture = nullptr;
    VideoTextureResource* resource = systemPlayerOf(stream, &texture);
    if (!resource)
        return false;
    resource->playURL(url, texture);
    return true;
}

void pause(NetStream* stream, bool paused)
{
    if (VideoTextureResource* resource = systemPlayerOf(stream); resource && resource->systemPlaybackActive())
        resource->pause(paused);
}

void seek(NetStream* stream, int32_t milliseconds)
{
    if (VideoTextureResource* resource = systemPlayerOf(stream); resource && resource->systemPlaybackActive())
        resource->seek(milliseconds);
}

void stop(NetStream* stream, bool destroy)
{
    tvmplus::TextureVideo3DObject* texture = nullptr;
    VideoTextureResource* resource = systemPlayerOf(stream, &texture);
    if (!resource)
        return;
    if (destroy)
        texture->forgetGoingStream();
    else
        resource->stopSystemPlayback();
}

} // namespace

void installVideoTexturePlayback()
{
    NativeVideoPlaybackHooks hooks;
    hooks.play = play;
    hooks.pause = pause;
    hooks.seek = seek;
    hooks.stop = stop;
    setVideoTexturePlaybackHooks(hooks);
}
