// media/video/natives/VideoObject.cpp: bodies of Video's natives.
#include "media/video/natives/VideoObject.h"

#include "gen/platform/Video.h"
#include "media/capture/CameraInstance.h"
#include "media/capture/natives/CameraObject.h"
#include "media/stream/netstream/NetStream.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <climits>

namespace tvmplus {

namespace {

constexpr int32_t kInvalidQMVErrorClass = 2; // vexa.errors.InvalidQMVError
constexpr int32_t kPermissionErrorClass = 158; // vexa.errors.PermissionError
constexpr int32_t kInvalidBitmapSize = 2006; // "The supplied index is out of bounds."
constexpr int32_t kInvalidData = 2136;
constexpr int32_t kPermissionRequired = 3800;
// The first content version whose Videos each get a character of their
// own, detached from the movie's dictionary.
constexpr int32_t kFirstDetachedVersion = 10;
constexpr uint8_t kSmoothingBit = 0x01;
constexpr uint8_t kDeblockingMask = 0x0E;

VideoObject::StreamLookup g_streamLookup = nullptr;

SObject* nodeOfVideo(const void* video)
{
    return static_cast<const VideoObject*>(video)->node();
}

} // namespace

void VideoObject::setStreamLookup(StreamLookup lookup)
{
    g_streamLookup = lookup;
}

VideoObject::StreamLookup VideoObject::streamLookup()
{
    return g_streamLookup;
}

::NetStream* VideoObject::shownStream() const
{
    return !m_sourceIsCamera && m_source && g_streamLookup ? g_streamLookup(m_source) : nullptr;
}

VideoObject::VideoObject(VTable* vtable, ScriptObject* delegate)
    : DisplayObjectObject(vtable, delegate)
{
}

bool VideoObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    DisplayObjectObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_source);
    return false;
}

void VideoObject::storeSource(ScriptObject* source, bool camera)
{
    // The stream shown already goes on as it is.
    if (!camera && source && source == m_source && !m_sourceIsCamera)
        return;
    // The camera shown until now stops drawing into this Video.
    if (m_sourceIsCamera && m_source)
        if (CameraInstance* instance = static_cast<CameraObject*>(m_source)->findInstance())
            instance->detachDisplay(this);
    // So does the stream shown until now.
    if (::NetStream* stream = shownStream())
        stream->detachDisplay(this);
    gc()->writeBarrier(this, &m_source, source);
    m_sourceIsCamera = camera && source;
    if (m_sourceIsCamera)
        if (CameraInstance* instance = static_cast<CameraObject*>(source)->findInstance())
            instance->attachDisplay(this);
    ::NetStream* shown = shownStream();
    if (shown)
        shown->attachDisplay(this, &nodeOfVideo);
    // The node's record tells whether a stream feeds it.
    if (ScriptThread* record = node() ? node()->thread() : nullptr)
        record->setFlag(ScriptThread::kShowsStream, shown != nullptr);
}

::NetStream* VideoObject::feedingStream() const
{
    ScriptThread* record = node() ? node()->thread() : nullptr;
    return record && record->hasFlag(ScriptThread::kShowsStream) ? shownStream() : nullptr;
}

int32_t VideoObject::decodedSize(bool height)
{
    ::NetStream* stream = feedingStream();
    auto size = [&] { return height ? stream->codecs().videoHeight : stream->codecs().videoWidth; };
    if (size() != 0)
        return size();
    // Brought up to date once; its handlers may have let it go meanwhile.
    stream->currentVideoDecoder();
    stream = feedingStream();
    return stream ? size() : 0;
}

void VideoObject::createNode(int32_t width, int32_t height)
{
    PlayerTvmCore* vm = playerCore();
    PlayerToplevel* toplevel = playerToplevel();
    ScriptPlayer* movie = vm && toplevel ? vm->movieOf(toplevel) : nullptr;
    if (!movie)
        return;
    CharacterDefinition* character = nullptr;
    // Older content shares one character among its Videos.
    if (movie->version() < kFirstDetachedVersion)
        character = movie->character(kScriptVideoId);
    if (!character) {
        character = movie->createCharacter(kScriptVideoId);
        if (!character)
            return;
        character->kind = CharacterDefinition::kVideo;
        // In twips, held in 32 bits for the widest sizes newer content may
        // ask for.
        const auto twips
            = [](int32_t pixels) { return int32_t(std::min<int64_t>(int64_t(pixels) * 20, INT32_MAX)); };
        character->bounds = { 0, twips(width), 0, twips(height) };
        character->edgeBounds = character->bounds;
        character->videoCodec = 0;
        character->videoFlags = 0;
        character->videoFrameCount = 0;
        // Every Video of newer content has a character of its own, which
        // no id lookup finds.
        if (movie->version() >= kFirstDetachedVersion)
            character->id = CharacterDefinition::kFreedId;
    }
    attachSObject(vm->createDisplayObjectFor(this, character, nullptr, toplevel));
}

void VideoObject::ctor(int32_t width, int32_t height)
{
    PlayerToplevel* toplevel = playerToplevel();
    CorePlayer* player = corePlayer();
    // 1. The size must make a valid bitmap for the running content.
    const int version = player ? player->currentQMVVersion() : 0;
    if (!CorePlayer::isBitmapSizeAllowed(width, height, version))
        toplevel->throwRangeError(kInvalidBitmapSize);
    if (width != 0 && height != 0) {
        // 2. An explicit size.
        m_width = width;
        m_height = height;
        if (!node())
            createNode(width, height);
    } else if (node() && node()->character()) {
        // 3. A Video placed from a timeline takes its character's size.
        const SRECT& bounds = node()->character()->bounds;
        m_width = (bounds.xmax - bounds.xmin) / 20;
        m_height = (bounds.ymax - bounds.ymin) / 20;
    } else {
        m_width = width == 0 ? kDefaultWidth : width;
        m_height = height == 0 ? kDefaultHeight : height;
        if (!node())
            createNode(m_width, m_height);
    }
    // 4. A timeline that bound a Video to a character of another kind.
    SObject* shown = node();
    CharacterDefinition* character = shown ? shown->character() : nullptr;
    if (character && character->kind != CharacterDefinition::kVideo) {
        character->kind = CharacterDefinition::kVideo;
        shown->setCharacter(character);
        if (player)
            player->setAbortFlag(true);
        SecurityContext* context = toplevel->currentSecurityContext();
        toplevel->throwPlatformError(kInvalidQMVErrorClass, kInvalidData,
            core()->newStringUTF8OrEmpty(context ? context->getUrl() : ""));
    }
}

int32_t VideoObject::getDeblocking()
{
    const CharacterDefinition* character = node() ? node()->character() : nullptr;
    return character ? (character->videoFlags & kDeblockingMask) >> 1 : 0;
}

void VideoObject::setDeblocking(int32_t value)
{
    CharacterDefinition* character = node() ? node()->character() : nullptr;
    if (!character)
        return;
    const int32_t mode = std::clamp(value, 0, 7);
    character->videoFlags = uint8_t((character->videoFlags & ~kDeblockingMask) | (mode << 1));
}

bool VideoObject::getSmoothing()
{
    const CharacterDefinition* character = node() ? node()->character() : nullptr;
    return character && (character->videoFlags & kSmoothingBit);
}

void VideoObject::setSmoothing(bool value)
{
    CharacterDefinition* character = node() ? node()->character() : nullptr;
    if (!character)
        return;
    character->videoFlags
        = uint8_t(value ? character->videoFlags | kSmoothingBit : character->videoFlags & ~kSmoothingBit);
}

int32_t VideoObject::getVideoWidth()
{
    if (!node())
        return 0;
    if (feedingStream())
        return decodedSize(false);
    // A picture the node's bitmap core holds (a timeline's or a camera's):
    // its cores keep no crop and an aspect of 1/1.
    const SBitmapCore* core = node()->videoCoreIfAny();
    return core ? core->getWidth() : 0;
}

int32_t VideoObject::getVideoHeight()
{
    if (!node())
        return 0;
    if (feedingStream())
        return decodedSize(true);
    const SBitmapCore* core = node()->videoCoreIfAny();
    return core ? core->getHeight() : 0;
}

void VideoObject::clear()
{
    // Only a Video showing a NetStream drops its picture; a camera's or a
    // timeline's picture stays.
    if (!shownStream() || !node())
        return;
    if (SBitmapCore* core = node()->videoCoreIfAny())
        core->releasePixels(true);
    node()->invalidate();
}

void VideoObject::attachNetStream(Atom stream)
{
    // Kept whatever it is; objects of another kind attach nothing.
    storeSource(atomIsObject(stream) ? atomPointer<ScriptObject>(stream) : nullptr);
}

void VideoObject::attachCamera(CameraObject* camera)
{
    const int version = corePlayer() ? corePlayer()->currentQMVVersion() : 0;
    if (PermissionManager::getInstance().status(PermissionManager::Camera, version)
        != PermissionManager::kGranted)
        playerToplevel()->throwPlatformError(
            kPermissionErrorClass, kPermissionRequired, core()->newStringUTF8OrEmpty("Camera"));
    storeSource(camera, true);
}

void Video_construct(VideoObject* self, int32_t p_width, int32_t p_height, MethodEnv* env)
{
    callSuperConstructor(env, objectToAtom(self), 0, nullptr);
    self->ctor(p_width, p_height);
}

} // namespace tvmplus
