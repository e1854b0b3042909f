// media/stream/netstream/StreamController.cpp
#include "media/stream/netstream/StreamController.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "media/stream/netstream/NetStream.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/SystemAlloc.h"

#include <string>

namespace {

// The command's first own argument as text, or "" when it is none.
std::string nameArgument(CorePlayer* player, const LegacyNativeCall& call)
{
    if (call.argumentCount < 4 || !player)
        return "";
    const ScriptAtom value = call.arguments[3].resolved();
    if (!value.isText())
        return "";
    char* text = player->valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

// A close asked for while the stream's own status handler ran happens
// before the next play.
void completeDeferredClose(NetStream* stream)
{
    if (!stream->closeDeferred())
        return;
    stream->setCloseDeferred(false);
    stream->close();
}

} // namespace

RtmpStreamController::RtmpStreamController(NetStream* stream)
    : m_stream(stream)
{
}

bool RtmpStreamController::play(LegacyNativeCall& call)
{
    completeDeferredClose(m_stream);
    m_stream->setDirection(NetStream::kPlaying);
    m_stream->setResourceName(nameArgument(m_stream->player(), call));
    return false;
}

bool RtmpStreamController::pause(LegacyNativeCall& call)
{
    if (call.argumentCount > 3 && call.arguments[3].resolved().typeCode() == kAtomTypeBoolean)
        m_stream->setPaused(call.arguments[3].resolved().word == kAtomTrue);
    return false;
}

bool RtmpStreamController::publish(LegacyNativeCall&)
{
    m_stream->setDirection(NetStream::kPublishing);
    return false;
}

ProgressiveStreamController::ProgressiveStreamController(NetStream* stream)
    : m_stream(stream)
{
}

bool ProgressiveStreamController::play(LegacyNativeCall& call)
{
    completeDeferredClose(m_stream);
    m_stream->setDirection(NetStream::kPlaying);
    m_stream->setResourceName(nameArgument(m_stream->player(), call));
    return true;
}

bool ProgressiveStreamController::pause(LegacyNativeCall& call)
{
    if (call.argumentCount > 3 && call.arguments[3].resolved().typeCode() == kAtomTypeBoolean)
        m_stream->setPaused(call.arguments[3].resolved().word == kAtomTrue);
    return true;
}
