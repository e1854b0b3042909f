// media/stream/netstream/StreamController.cpp
#include "media/stream/netstream/StreamController.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Server capability: a switch may name the earliest point it can happen.
constexpr uint32_t kTransitionOffsetCapability = 0x80;
// Decode option: a buffer time of 0 becomes 1 ms.
constexpr uint32_t kForceBufferOption = 0x20;

std::string textOf(CorePlayer* player, ScriptAtom value)
{
    if (!player)
        return "";
    char* text = player->valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

ScriptAtom argument(const LegacyNativeCall& call, int32_t index)
{
    return index < call.argumentCount ? call.arguments[index].resolved() : ScriptAtom::undefined();
}

bool isBoolean(ScriptAtom value)
{
    return value.resolved().typeCode() == kAtomTypeBoolean;
}

ScriptAtom member(LegacyScriptObject* object, const char* name)
{
    LegacyMemberRecord* record = object ? object->findMemberByName(name) : nullptr;
    return record ? record->value.resolved() : ScriptAtom::undefined();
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

// The dispatcher runs call rewritten as "play" with values after the
// peer and the name; the record's own arguments stay the caller's.
void dispatchPlay(const LegacyNativeCall& call, std::initializer_list<ScriptAtom> values)
{
    CorePlayer* player = call.player;
    RCScriptAtom args[8];
    for (RCScriptAtom& value : args)
        value.word = ScriptAtom::undefined().word;
    args[0].assign(argument(call, 0));
    args[1].setString(player, "play", 0);
    int32_t count = 2;
    for (ScriptAtom value : values)
        args[count++].assign(value);
    LegacyNativeCall play = call;
    play.arguments = args;
    play.argumentCount = count;
    play.methodId = netstreamnatives::kCall;
    play.result = ScriptAtom::undefined();
    netstreamnatives::dispatch(play);
    for (RCScriptAtom& value : args)
        value.release();
}

} // namespace

RtmpStreamController::RtmpStreamController(NetStream* stream)
    : m_stream(stream)
    , m_player(stream->player())
{
}

bool RtmpStreamController::play2(LegacyNativeCall& call)
{
    const ScriptAtom optionsValue = argument(call, 3);
    if (call.argumentCount <= 3 || !optionsValue.isObject())
        return false;
    LegacyScriptObject* options = optionsValue.objectValue();
    const ScriptAtom name = member(options, "streamName");
    const ScriptAtom start = member(options, "start");
    const ScriptAtom len = member(options, "len");
    const ScriptAtom transition = member(options, "transition");
    bool stop = false;
    bool append = false;
    if (transition.isText()) {
        const std::string kind = textOf(m_player, transition);
        auto is = [&](const char* word) { return VexaString::stringsEqualNoCase(kind.c_str(), word); };
        if (is("reset")) {
        } else if (is("stop")) {
            stop = true;
        } else if (is("append")) {
            append = true;
        } else if (is("resume")) {
            // Nothing played yet: a resume is a plain play.
            if (m_stream->bufferLength() != 0 || m_stream->time() != 0) {
                const int32_t last = m_stream->queues().readLastVideoTime();
                options->setNumberByName("offset", double(last) * 0.001);
                m_stream->setResumeAfterFlush(true);
                return false;
            }
        } else if (is("switch")) {
            StreamQueueMarks& queues = m_stream->queues();
            const ScriptAtom offsetValue = member(options, "offset");
            if (!offsetValue.isNumeric()) {
                queues.switching = true;
                return false;
            }
            double offset = offsetValue.numberValue();
            if (offset < 0) {
                // The earliest point the buffered media allows.
                const double buffered = m_stream->bufferLength() / 1000.0;
                const double newest
                    = double(std::max(m_stream->lastAudioTaken(), m_stream->lastVideoTaken())) / 1000.0;
                offset = std::min(buffered, 3.0) + std::max(newest, m_stream->time());
                options->setNumberByName("offset", offset);
                NetConnection* connection = m_stream->connection();
                if (queues.playBufferTime != 0 && connection
                    && (connection->capabilities() & kTransitionOffsetCapability))
                    m_stream->setPendingTransitionOffset(int64_t(uint32_t(int64_t(offset * 1000))));
                queues.switching = true;
                return false;
            }
            if (offset <= m_stream->time()) {
                m_stream->notifyStatus(
                    "NetStream.Play.Failed", "error", "Switch offset is earlier than current stream time");
                return true;
            }
            queues.switching = true;
            return false;
        } else {
            // Any other transition is the server's to interpret.
            return false;
        }
    }
    if (stop || !name.isText()) {
        dispatchPlay(call, { ScriptAtom::undefined(), ScriptAtom::boolean(false) });
        return true;
    }
    RCScriptAtom startMs, lenMs;
    startMs.word = lenMs.word = ScriptAtom::undefined().word;
    // The defaults -2 (live, else recorded) and -1 (to the end) are sent
    // as they are.
    if (start.isNumeric())
        startMs.setNumber(m_player, start.numberValue() * 1000);
    else
        startMs.setNumber(m_player, -2);
    if (len.isNumeric())
        lenMs.setNumber(m_player, len.numberValue() * 1000);
    else
        lenMs.setNumber(m_player, -1);
    if (append)
        dispatchPlay(call, { ScriptAtom::undefined(), name, startMs, lenMs, ScriptAtom::boolean(false) });
    else if (len.isNumeric())
        dispatchPlay(call, { ScriptAtom::undefined(), name, startMs, lenMs });
    else if (start.isNumeric())
        dispatchPlay(call, { ScriptAtom::undefined(), name, startMs });
    else
        dispatchPlay(call, { ScriptAtom::undefined(), name });
    startMs.release();
    lenMs.release();
    return true;
}

bool RtmpStreamController::play(LegacyNativeCall& call)
{
    NetStream* stream = m_stream;
    if (stream->isDirectPublisher()) {
        stream->notifyStatus("NetStream.Play.Failed", "error");
        return true;
    }
    if (stream->direction() == NetStream::kPublishing)
        stream->close();
    completeDeferredClose(stream);
    const int32_t previous = stream->direction();
    StreamQueueMarks& queues = stream->queues();
    const ScriptAtom name = argument(call, 3);
    if (isBoolean(name)) {
        if (name.word == kAtomFalse) {
            stream->setTime(0);
            queues.setDirectStarted(false);
        }
        stream->setPaused(false);
    }
    const bool playing = previous == NetStream::kPlaying;
    bool reset;
    if (argument(call, 6).word == kAtomTrue)
        reset = true;
    else if (queues.playBufferTime != 0 && queues.playBufferEnabled)
        reset = !(playing && call.argumentCount >= 7);
    else
        reset = !playing;
    if (reset) {
        stream->setTime(0);
        queues.setDirectStarted(false);
        stream->resetPipeline(false, false);
        stream->markDecoderRestart();
        // Decoding starts afresh once the play's media is buffered.
        stream->requestDecoderStart();
        queues.emptyDirectQueue();
    }
    if (!stream->paused())
        stream->setDirection(NetStream::kPlaying);
    if ((stream->decodeOptions() & kForceBufferOption) && stream->bufferTime() == 0)
        stream->forceMinimalBuffer();
    stream->setQueueBufferTimes(stream->bufferTime(), reset);
    if (stream->farPeerIsGroup()) {
        // Peer-to-peer groups are not joined by this client: a group
        // stream has no service to play through.
        if (call.argumentCount >= 4 && name.isText())
            stream->notifyStatus("NetStream.Play.Failed", "error");
        return true;
    }
    if (reset) {
        if (queues.playBufferTime != 0 && m_localPausePending && stream->paused())
            sendPause(false);
        m_localPause = false;
        const ScriptAtom startValue = argument(call, 4);
        const int32_t startMs = call.argumentCount >= 5 && startValue.isNumeric()
            ? int32_t(std::clamp(startValue.numberValue(), -2147483648.0, 2147483647.0))
            : 0;
        {
            std::lock_guard<std::recursive_mutex> hold(queues.queueLock);
            queues.pausedState = 0;
            queues.lastVideoTime = startMs;
        }
    }
    if (name.isText()) {
        const std::string text = textOf(m_player, name);
        if (!text.empty())
            stream->setResourceName(text);
    }
    {
        std::lock_guard<std::recursive_mutex> hold(queues.queueLock);
        queues.resumeTime = -1;
    }
    return false;
}

bool RtmpStreamController::seek(LegacyNativeCall& call)
{
    const ScriptAtom target = argument(call, 3);
    if (target.isNumeric() && target.numberValue() >= 0)
        m_stream->reportSeekStart(uint32_t(std::min(target.numberValue(), 4294967295.0)));
    return false;
}

bool RtmpStreamController::pause(LegacyNativeCall& call)
{
    if (call.argumentCount > 3 && isBoolean(call.arguments[3]))
        m_stream->setPaused(call.arguments[3].resolved().word == kAtomTrue);
    return false;
}

bool RtmpStreamController::publish(LegacyNativeCall&)
{
    m_stream->setDirection(NetStream::kPublishing);
    return false;
}

void RtmpStreamController::resetFlags(bool clearLocalPause)
{
    m_bufferFlushed = false;
    m_localPause = false;
    m_transmitStopped = false;
    m_pauseState = 0;
    if (clearLocalPause)
        m_localPausePending = false;
}

void RtmpStreamController::sendPause(bool force)
{
    StreamQueueMarks& queues = m_stream->queues();
    if (!force && !(queues.playBufferTime != 0 && m_localPausePending && queues.playBufferEnabled))
        return;
    RCScriptAtom values[2];
    values[0].word = values[1].word = ScriptAtom::undefined().word;
    values[0].setBoolean(true);
    values[1].setNumber(m_player, double(queues.readLastVideoTime()));
    m_stream->sendCommand("pause", 0, values, 2);
    values[1].release();
    m_stream->setResumeAfterFlush(true);
    {
        std::lock_guard<std::recursive_mutex> hold(queues.queueLock);
        ++queues.pauseNotifications;
    }
    m_localPausePending = false;
}

ProgressiveStreamController::ProgressiveStreamController(NetStream* stream)
    : m_stream(stream)
{
}

bool ProgressiveStreamController::play(LegacyNativeCall& call)
{
    completeDeferredClose(m_stream);
    m_stream->setDirection(NetStream::kPlaying);
    m_stream->setResourceName(call.argumentCount >= 4 && call.arguments[3].resolved().isText()
            ? textOf(m_stream->player(), call.arguments[3].resolved())
            : "");
    return true;
}

bool ProgressiveStreamController::seek(LegacyNativeCall& call)
{
    const ScriptAtom target = argument(call, 3);
    if (!target.isNumeric())
        return true;
    const double ms = target.numberValue();
    if (!(ms >= 0)) {
        m_stream->notifyStatus("NetStream.Seek.Failed", "status");
        return true;
    }
    // Script code hears of the seek after the call that asked for it.
    m_stream->postStatus("NetStream.Seek.Notify", "status", "seekPoint", ms / 1000.0);
    return true;
}

bool ProgressiveStreamController::pause(LegacyNativeCall& call)
{
    if (call.argumentCount > 3 && call.arguments[3].resolved().typeCode() == kAtomTypeBoolean)
        m_stream->setPaused(call.arguments[3].resolved().word == kAtomTrue);
    return true;
}
