// media/video/natives/LegacyVideoAttachments.cpp
#include "media/video/natives/LegacyVideoAttachments.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyVideoSources.h"
#include "media/capture/CameraInstance.h"
#include "media/capture/CameraInstanceManager.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "player/movie/ScriptThread.h"

namespace {

// A legacy Video is the script object of its clip, whose root is the node.
SObject* nodeOfLegacyVideo(const void* video)
{
    // attach() hands this function over beside a LegacyScriptObject pointer, so the untyped
    // argument has to be cast back to exactly that type.
    const ScriptThread* clip = static_cast<const LegacyScriptObject*>(video)->getScriptThread();
    return clip ? clip->rootObject() : nullptr;
}

CameraInstance* cameraInstance(CorePlayer* player, LegacyScriptObject* camera)
{
    return CameraInstanceManager::of(player).findByScriptAtom(ScriptAtom::object(camera));
}

LegacyScriptObject* cameraOf(CorePlayer* player, ScriptAtom value)
{
    CameraInstance* instance = CameraInstanceManager::of(player).findByScriptAtom(value);
    return instance ? instance->legacyObject() : nullptr;
}

void attach(CorePlayer* player, LegacyScriptObject* source, LegacyScriptObject* video)
{
    // The stream lookup comes first and the camera lookup runs only when it finds none; a source
    // that is neither attaches nothing and raises no error.
    if (NetStream* stream = netstreamnatives::streamOf(source))
        stream->attachDisplay(video, &nodeOfLegacyVideo);
    else if (CameraInstance* camera = cameraInstance(player, source))
        camera->attachDisplay(video, &nodeOfLegacyVideo);
}

void detach(CorePlayer* player, LegacyScriptObject* source, LegacyScriptObject* video)
{
    // The lookups run in the same order as in attach(), so a source is taken off the same kind of
    // object it was put on.
    if (NetStream* stream = netstreamnatives::streamOf(source))
        stream->detachDisplay(video);
    else if (CameraInstance* camera = cameraInstance(player, source))
        camera->detachDisplay(static_cast<const void*>(video));
}

int32_t decodedSize(CorePlayer*, LegacyScriptObject* peer, bool height)
{
    NetStream* stream = netstreamnatives::streamOf(peer);
    // The lambda captures the stream variable by reference: it must not run before the null check
    // below, and after the variable is reassigned it reads the new stream.
    const auto size = [&] { return height ? stream->codecs().videoHeight : stream->codecs().videoWidth; };
    if (!stream)
        return 0;
    // Zero counts as a size not known yet. Any other value is returned at once, without touching
    // the decoder.
    if (size() != 0)
        return size();
    // Brought up to date once; its handlers may have let it go meanwhile.
    stream->currentVideoDecoder();
    // The stream is looked up again from the peer because the old pointer may no longer be valid;
    // a peer left without a stream reports 0.
    stream = netstreamnatives::streamOf(peer);
    return stream ? size() : 0;
}

} // namespace

void installLegacyVideoSources()
{
    LegacyVideoSources sources;
    sources.cameraOf = &cameraOf;
    sources.attach = &attach;
    sources.detach = &detach;
    sources.decodedSize = &decodedSize;
    setLegacyVideoSources(sources);
}
