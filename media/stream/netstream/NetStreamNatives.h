// media/stream/netstream/NetStreamNatives.h
//
// The legacy NetStream's native dispatcher (class 2101): the one entry of
// every stream call, from the legacy object's methods and properties and
// from the script class's natives and its invoke with a method code. It
// finds the native stream behind the receiver, keeps the controller of
// the connection's kind, and carries the method out: construction, the
// stream id answer of "createStream", named commands (the five stream
// commands through the controller, anything else to the server), close,
// the buffer time and the property reads and writes.
//
// A receiver of the wrong kind, a missing stream or an argument of the
// wrong type makes a method do nothing; no script error is raised here.
#pragma once

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;
class NetStream;
class NetStreamOwner;
struct LegacyNativeCall;

namespace netstreamnatives {

enum Method : uint32_t {
    kClose = 0,
    kAttachAudio = 1,
    kAttachVideo = 2,
    kSend = 3,
    kSetBufferTime = 4,
    kGetCheckPolicyFile = 5,
    kSetCheckPolicyFile = 6,
    kConstruct = 200,
    kStreamId = 201,
    kCall = 202,
    kScriptConstruct = 203,
    kGetTime = 300,
    kGetCurrentFps = 301,
    kGetBufferTime = 302,
    kGetBufferLength = 303,
    kGetLiveDelay = 304,
    kGetBytesLoaded = 305,
    kGetBytesTotal = 306,
    kGetTotalFrames = 307,
    kSetTotalFrames = 308,
    kGetVideoCodecID = 311,
    kSetVideoCodecID = 312,
    kGetAudioCodecID = 313,
    kSetAudioCodecID = 314,
    kGetFarID = 340,
    kGetNearNonce = 341,
    kGetFarNonce = 342,
    kGetInfo = 343,
    kGetMulticastInfo = 344,
    kAttach = 345,
    kGetMaxPauseBufferTime = 400,
    kSetMaxPauseBufferTime = 401,
    kGetBufferTimeMax = 410,
    kSetBufferTimeMax = 411,
    kGetBackBufferTime = 450,
    kSetBackBufferTime = 451,
    kGetBackBufferLength = 452,
    kStep = 453,
    kGetInBufferSeek = 454,
    kSetInBufferSeek = 455,
    kNoSetter = 1000,
};

// The script side's answer to "is this call's owner a script NetStream?":
// its stream owner, or null. Registered at start-up by the script class.
using OwnerResolver = NetStreamOwner* (*)(CorePlayer* player, void* owner);
void setOwnerResolver(OwnerResolver resolver);

void dispatch(LegacyNativeCall& call);
// The dispatcher as the row of class 2101.
void install();

// The native stream of a legacy stream peer (kind 16), or null.
NetStream* streamOf(LegacyScriptObject* peer);

// The buffer time a kSetBufferTime of seconds stores.
uint32_t bufferTimeFromSeconds(double seconds, bool nullConnection, uint32_t progressiveBufferTime);

} // namespace netstreamnatives
