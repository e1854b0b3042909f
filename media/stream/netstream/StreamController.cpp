// media/stream/netstream/StreamController.cpp
#include "media/stream/netstream/StreamController.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "media/stream/decode/AppendState.h"
#include "media/stream/file/FilePlayback.h"
#include "media/stream/netstream/NetStream.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/url/LocalFilePath.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/URLRequest.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

namespace {

// Server capability: a switch may name the earliest point it can happen.
constexpr uint32_t kTransitionOffsetCapability = 0x80;
// Decode option: a buffer time of 0 becomes 1 ms.
constexpr uint32_t kForceBufferOption = 0x20;

// Gives an empty string for a null player or a value with no text. The C string that
// valueToNewCString returns belongs to this function, so it is copied into out before systemFree
// releases it.
std::string textOf(CorePlayer* player, ScriptAtom value)
{
    if (!player)
        return "";
    char* text = player->valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

// Slots 0 to 2 hold the peer, the command name and the responder, so the script's first own
// argument is at index 3. An index past the end reads as undefined; callers that must tell
// "absent" from "undefined" test argumentCount as well.
ScriptAtom argument(const LegacyNativeCall& call, int32_t index)
{
    return index < call.argumentCount ? call.arguments[index].resolved() : ScriptAtom::undefined();
}

bool isBoolean(ScriptAtom value)
{
    return value.resolved().typeCode() == kAtomTypeBoolean;
}

// A null object and a member that isn't there both read as undefined, so play2 can probe each
// option without separate checks.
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
    // The flag is cleared before close() runs, so code that close() leads back here finds nothing
    // deferred and doesn't close a second time.
    stream->setCloseDeferred(false);
    stream->close();
}

// The dispatcher runs call rewritten as "play" with values after the
// peer and the name; the record's own arguments stay the caller's.
void dispatchPlay(const LegacyNativeCall& call, std::initializer_list<ScriptAtom> values)
{
    CorePlayer* player = call.player;
    // Room for the peer, the name and up to six values. The longest list passed here is the append
    // play's five, which makes seven arguments.
    RCScriptAtom args[8];
    for (RCScriptAtom& value : args)
        value.word = ScriptAtom::undefined().word;
    args[0].assign(argument(call, 0));
    args[1].setString(player, "play", 0);
    int32_t count = 2;
    for (ScriptAtom value : values)
        args[count++].assign(value);
    // The copy keeps the caller's other fields but has its own arguments, method and result, so
    // what the inner play returns never lands in the caller's call. The args are released only
    // after dispatch has returned, since play.arguments points at this local array.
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

// Turns an options object into either a transition the server carries out or an ordinary play. A
// false return lets the dispatcher send the original call on, including any offset written into
// the options here; true means the call is already dealt with, by a rewritten play or by a failure
// status.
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
        // The empty branch is deliberate in effect: "reset" falls through to the plain play below,
        // the same as options with no transition at all.
        if (is("reset")) {
        } else if (is("stop")) {
            stop = true;
        } else if (is("append")) {
            append = true;
        } else if (is("resume")) {
            // Nothing played yet: a resume is a plain play.
            if (m_stream->bufferLength() != 0 || m_stream->time() != 0) {
                // The resume point is the last video time in seconds: a last time of 12500 ms is
                // written to the options as offset 12.5. The options object is changed in place,
                // so the dispatcher sends the new offset along with the rest.
                const int32_t last = m_stream->queues().readLastVideoTime();
                options->setNumberByName("offset", double(last) * 0.001);
                m_stream->setResumeAfterFlush(true);
                return false;
            }
        } else if (is("switch")) {
            StreamQueueMarks& queues = m_stream->queues();
            const ScriptAtom offsetValue = member(options, "offset");
            // Without a numeric offset the server chooses the switch point; the stream just notes
            // that a switch is under way.
            if (!offsetValue.isNumeric()) {
                queues.switching = true;
                return false;
            }
            double offset = offsetValue.numberValue();
            if (offset < 0) {
                // The earliest point the buffered media allows.
                const double buffered = m_stream->bufferLength() / 1000.0;
                // The offset is counted from the newest media already taken, or from the play time
                // if that is later, plus at most three seconds of buffer. With 5 s buffered, audio
                // and video taken up to 40 s and a time of 36 s, it is min(5, 3) + max(40, 36) =
                // 43 s.
                const double newest
                    = double(std::max(m_stream->lastAudioTaken(), m_stream->lastVideoTaken())) / 1000.0;
                offset = std::min(buffered, 3.0) + std::max(newest, m_stream->time());
                options->setNumberByName("offset", offset);
                NetConnection* connection = m_stream->connection();
                // The offset is remembered, in milliseconds (43 s becomes 43000), only if a play
                // buffer is in use and the server announced the transition capability. Otherwise
                // the switch still goes out with the offset in its options.
                if (queues.playBufferTime != 0 && connection
                    && (connection->capabilities() & kTransitionOffsetCapability))
                    m_stream->setPendingTransitionOffset(int64_t(uint32_t(int64_t(offset * 1000))));
                queues.switching = true;
                return false;
            }
            // An explicit offset must lie strictly ahead of the play time. At or behind it the
            // call ends with a failure status, nothing is sent, and switching is left as it was.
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
    // A stop, or options whose streamName isn't text, becomes a play with false in the name's
    // slot, which play() reads as "end the current play".
    if (stop || !name.isText()) {
        dispatchPlay(call, { ScriptAtom::undefined(), ScriptAtom::boolean(false) });
        return true;
    }
    // Option times are in seconds and the play command's in milliseconds, so a start of 2.5 goes
    // out as 2500. Both atoms are released after the dispatch below, on the single path that
    // reaches it.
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
    // The number of values matters as much as the values, because play() looks at argumentCount.
    // An append fills all of them, so its false lands at index 6 and makes seven arguments; the
    // other forms stop at the last option the script gave, with six, five or four arguments.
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

// Prepares the stream for a play and returns false to have the dispatcher send it to the server.
// True means the call ends here: a direct publisher cannot play, and a group stream is served by
// the group service.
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
    // Read after both possible closes, so previous is the direction they leave behind, not the one
    // the call arrived with. The reset decision below depends on that.
    const int32_t previous = stream->direction();
    StreamQueueMarks& queues = stream->queues();
    const ScriptAtom name = argument(call, 3);
    // A boolean in the name's slot controls the current play instead of naming a new one. False
    // also takes the time back to 0; either value ends a pause, which lets the direction change to
    // playing further down.
    if (isBoolean(name)) {
        if (name.word == kAtomFalse) {
            stream->setTime(0);
            queues.setDirectStarted(false);
        }
        stream->setPaused(false);
    }
    // Decides whether this play replaces what is running or joins it. True at index 6 always
    // resets. With the play buffer in use, only a seven-argument call on a playing stream carries
    // on, which is how play2's append keeps the current media; a four-argument play resets.
    // Without the buffer, any play on a stream already playing carries on.
    const bool playing = previous == NetStream::kPlaying;
    bool reset;
    if (argument(call, 6).word == kAtomTrue)
        reset = true;
    else if (queues.playBufferTime != 0 && queues.playBufferEnabled)
        reset = !(playing && call.argumentCount >= 7);
    else
        reset = !playing;
    // A reset play must not inherit anything from the previous one: the time, the pipeline, the
    // decoder and the directly queued messages all start over before the direction is set.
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
    // Has to come before setQueueBufferTimes, so that the queues are given the raised buffer time
    // and not 0.
    if ((stream->decodeOptions() & kForceBufferOption) && stream->bufferTime() == 0)
        stream->forceMinimalBuffer();
    stream->setQueueBufferTimes(stream->bufferTime(), reset);
    if (stream->farPeerIsGroup()) {
        // A group stream plays locally through the connection's group
        // service, never through the server.
        PeerToPeerTransport* service = stream->groupService();
        if (call.argumentCount < 4)
            return true;
        // A boolean carries no stream name, so the service gets a null pointer, and no play status
        // is sent for it.
        if (isBoolean(name)) {
            if (service)
                service->playInGroup(stream, nullptr);
            return true;
        }
        if (!name.isText())
            return true;
        const std::string text = textOf(m_player, name);
        // A null service and a refusal by the service end the same way, with the failure status.
        // On success the stream reports Reset and then Start itself, as no server is there to do
        // it.
        if (!service || !service->playInGroup(stream, &text)) {
            stream->notifyStatus("NetStream.Play.Failed", "error");
            return true;
        }
        stream->notifyStatus("NetStream.Play.Reset", "status", ("Playing and resetting " + text).c_str());
        stream->notifyStatus("NetStream.Play.Start", "status", ("Started playing " + text).c_str());
        stream->resetPipeline(false, false);
        stream->markDecoderRestart();
        return true;
    }
    if (reset) {
        // If the stream is paused with only a raw pause sent, the full pause goes out before
        // m_localPause is cleared for the new play. sendPause repeats the pending test and also
        // needs the play buffer enabled.
        if (queues.playBufferTime != 0 && m_localPausePending && stream->paused())
            sendPause(false);
        m_localPause = false;
        const ScriptAtom startValue = argument(call, 4);
        // Clamped before the cast because converting a double outside the int32 range is
        // undefined. A start of 5000 makes 5000 the last video time; a missing or non-numeric
        // start gives 0.
        const int32_t startMs = call.argumentCount >= 5 && startValue.isNumeric()
            ? int32_t(std::clamp(startValue.numberValue(), -2147483648.0, 2147483647.0))
            : 0;
        {
            // Both marks change under one hold of the queue lock, so another thread that takes it
            // never sees the new time with the old pause state.
            std::lock_guard<std::recursive_mutex> hold(queues.queueLock);
            queues.pausedState = 0;
            queues.lastVideoTime = startMs;
        }
    }
    if (name.isText()) {
        const std::string text = textOf(m_player, name);
        // An empty name leaves the previous resource name in place and records no telemetry.
        if (!text.empty()) {
            if (VHgc::TelemetrySession* telemetry = CorePlayer::telemetryOf(m_player);
                VHgc::isRecording(telemetry))
                telemetry->emitText(".network.rtmp.play", text.c_str());
            stream->setResourceName(text);
        }
    }
    {
        std::lock_guard<std::recursive_mutex> hold(queues.queueLock);
        queues.resumeTime = -1;
    }
    // The dispatcher sends the play; the server answers it.
    stream->expectServerAnswer();
    // From here on the outcome is the server's, so no status is raised locally for an ordinary
    // play.
    return false;
}

// The call's responder gets the connection's next transaction number;
// without one the command goes with 0.
static uint32_t transactionOf(NetStream* stream, const LegacyNativeCall& call)
{
    // Evaluating this registers the responder as a pending call, so it must run once per command
    // sent. Calling it twice for one command would leave a registration no answer matches.
    NetConnection* connection = stream->connection();
    const ScriptAtom responder = argument(call, 2);
    return connection && responder.isObject() ? connection->addPendingCall(responder) : 0;
}

// Serves a seek from buffered media when it can and otherwise passes it to the server. True means
// the dispatcher sends nothing more; false means it sends the seek. A publishing stream's buffers
// are never touched.
bool RtmpStreamController::seek(LegacyNativeCall& call)
{
    NetStream* stream = m_stream;
    if (stream->direction() == NetStream::kPublishing)
        return false;
    if (stream->direction() != NetStream::kPlaying) {
        m_localPause = false;
        stream->resetForPlaying();
        return false;
    }
    const ScriptAtom target = argument(call, 3);
    if (stream->queues().isDirectActive()) {
        if (call.argumentCount < 4 || !target.isNumeric())
            return false;
        // Negative targets become 0 and large ones the highest 32-bit time before the cast, which
        // would otherwise be undefined for them.
        stream->reportSeekStart(uint32_t(std::clamp(target.numberValue(), 0.0, 4294967295.0)));
        // Directly queued media has no buffer to search, so the server always serves this seek.
        // What was queued and the sound being played belong to the old position and are dropped
        // before the feeder runs again.
        stream->beginServerSeek();
        stream->setResumeAfterFlush(true);
        stream->queues().setDirectStarted(false);
        stream->queues().emptyDirectQueue();
        stream->resetAudioPlayout();
        m_bufferFlushed = false;
        stream->restartFeeder();
        return false;
    }
    if (stream->bufferTime() == 0) {
        if (stream->decoder())
            return true;
        m_localPause = false;
        stream->resetForPlaying();
        return false;
    }
    if (target.isNumeric()) {
        const uint32_t t = uint32_t(std::clamp(target.numberValue(), 0.0, 4294967295.0));
        stream->reportSeekStart(t);
        const double now = stream->time() * 1000;
        const int64_t newest = stream->newestBufferedTime();
        MediaMessageBuffer* kept = stream->playBuffer().keptHead();
        // A target counts as buffered if it is the current time, lies ahead of it but before the
        // newest buffered message, or lies behind it and not before the oldest kept message. At
        // 10000 ms with media up to 15000, a seek to 12000 is tried locally, 20000 goes to the
        // server, and 8000 is local only if the kept head is at 8000 or earlier.
        const bool inBuffer = (t > now && int64_t(t) < newest) || (t < now && kept && kept->timestamp() <= t)
            || double(t) == now;
        if (inBuffer) {
            // The feeder is stopped while the buffer position moves. Should the in-buffer attempt
            // fail, control drops to the server seek below, which restarts the feeder, so neither
            // path leaves it stopped.
            stream->stopFeeder();
            stream->setStepTarget(int32_t(std::min<uint32_t>(t, INT32_MAX)), false);
            // The second argument gives the direction: true for a target at or after the current
            // time, false for one behind it.
            if (stream->trySeekInBuffer(int32_t(std::min<uint32_t>(t, INT32_MAX)), now <= t)) {
                stream->seekDecoderTo(int32_t(std::max(0.0, std::round(target.numberValue()))));
                m_bufferFlushed = false;
                // The server is told of the new position with "seekRaw", and the true return keeps
                // the dispatcher from sending an ordinary seek too.
                sendSeek(call, true);
                stream->restartFeeder();
                return true;
            }
        }
    }
    // The server serves the seek: what is buffered goes.
    stream->beginServerSeek();
    m_localPause = false;
    // A pause the server knows only in its raw form is made a full one before the buffer goes.
    // This has to precede the writeLastVideoTime below, because the pause message carries the last
    // video time of the old position.
    if (!stream->onNullConnection() && m_localPausePending && stream->paused())
        sendPause(false);
    stream->playBuffer().flush(false, false);
    stream->queues().flushPlayBuffer();
    stream->setResumeAfterFlush(true);
    m_bufferFlushed = false;
    stream->restartFeeder();
    // The target becomes the last video time at once, so a pause or resume sent before new
    // pictures arrive names the place sought and not the place left.
    if (target.isNumeric())
        stream->queues().writeLastVideoTime(
            int32_t(std::clamp(target.numberValue(), -2147483648.0, 2147483647.0)));
    stream->setDirection(NetStream::kPlaying);
    return false;
}

// Pauses or resumes, and returns whether it sent its own command; on false the dispatcher sends
// the call. Without a boolean argument the state toggles. How the buffer is treated depends on the
// stream: direct (buffer time 0), live, or recorded.
bool RtmpStreamController::pause(LegacyNativeCall& call)
{
    NetStream* stream = m_stream;
    const bool old = stream->paused();
    const ScriptAtom flag = argument(call, 3);
    const bool paused = call.argumentCount > 3 && isBoolean(flag) ? flag.word == kAtomTrue : !old;
    // Set before the direction is looked at, so an idle stream remembers the pause too, and play()
    // sees it when choosing the direction.
    stream->setPaused(paused);
    const bool changed = paused != old;
    if (stream->direction() == NetStream::kIdle) {
        if (!paused) {
            m_localPause = false;
            stream->resetForPlaying();
        }
        return false;
    }
    if (stream->direction() != NetStream::kPlaying)
        return false;
    // Every path from here runs down to restartFeeder at the end; an early return added in between
    // would leave the feeder stopped.
    stream->stopFeeder();
    bool sent = false;
    NetStreamBuffer& buffer = stream->playBuffer();
    const bool direct = stream->bufferTime() == 0;
    const bool live = !direct && !buffer.recorded();
    if (direct || live) {
        // The dispatcher sends the call itself.
        if (changed) {
            // A direct stream drops its queue and sound on a change either way. A live one drops
            // its buffer only when pausing, since live media held through a pause would be out of
            // date on resuming.
            if (direct) {
                stream->resetAudioPlayout();
                m_bufferFlushed = true;
                stream->queues().emptyDirectQueue();
                stream->endPlayoutSound();
            } else if (paused) {
                m_bufferFlushed = true;
                buffer.flush(false, false);
                stream->queues().flushPlayBuffer();
                stream->setResumeAfterFlush(true);
            }
        }
    } else {
        const bool local = stream->onNullConnection();
        // An unpause on a stream that isn't paused is marked as a local pause, which steers a
        // still pending raw pause to the branch below that doesn't report the buffer as flushed.
        if (!changed && !paused) {
            m_localPause = true;
            stream->setResumeAfterFlush(true);
        }
        if (changed && paused)
            buffer.flush(false, true);
        if (paused && !old)
            m_localPause = true;
        if (paused && !local) {
            buffer.notePause();
            // The limit is ten minutes or twice the buffer time, whichever is greater. A 5000 ms
            // buffer time gives max(600000, 10000) = 600000 ms; 400000 ms gives 800000.
            const double limit = std::max(600000.0, 2.0 * buffer.bufferTime());
            if (stream->bufferLength() > limit) {
                // Too much to hold while paused: the server pauses and the
                // buffer starts over.
                m_bufferFlushed = true;
                buffer.flush(false, false);
                stream->queues().flushPlayBuffer();
                stream->setResumeAfterFlush(true);
                // The script's own arguments start at index 3 and are passed on unchanged. A call
                // with three arguments or fewer gives 0, so nothing past the list is read.
                const int32_t extra = std::max(0, call.argumentCount - 3);
                stream->sendCommand("pause", transactionOf(stream, call), call.arguments + 3, extra);
                {
                    // pauseNotifications goes up once for each full "pause" sent, here and in
                    // sendPause, and not for a "pauseRaw". It is shared queue state, hence the
                    // lock.
                    std::lock_guard<std::recursive_mutex> hold(stream->queues().queueLock);
                    ++stream->queues().pauseNotifications;
                }
                // The server now holds a full pause, so there is no raw one left for sendPause to
                // upgrade later.
                m_localPausePending = false;
            } else {
                // The usual pause of a recorded stream: the server gets a raw pause and the buffer
                // may go on filling. m_localPausePending records that, and checkPausedBuffer turns
                // it into a full pause once enough is held. A repeated pause sends the message
                // again but doesn't set the mark again.
                sendPauseRaw(call, true);
                if (!old)
                    m_localPausePending = true;
            }
        } else if (m_localPausePending && buffer.recorded() && !local) {
            // Ends a pause the server knows only as raw. If the pause was made locally, the
            // buffered media is still good for resuming; if not, it is dropped and m_bufferFlushed
            // says so to applyPauseChange below.
            if (m_localPause) {
                buffer.flush(false, true);
                stream->setResumeAfterFlush(false);
            } else {
                buffer.flush(false, false);
                stream->queues().flushPlayBuffer();
                m_bufferFlushed = true;
            }
            buffer.noteUnpause();
            buffer.notePlayStart(false);
            sendPauseRaw(call, false);
        } else {
            // The server was paused in full, or the stream is on a null connection, so an ordinary
            // unpause goes out. It carries the last video time, from which the stream is to
            // continue.
            buffer.noteUnpause();
            if (m_localPause && changed)
                buffer.notePlayStart(false);
            RCScriptAtom values[2];
            values[0].word = values[1].word = ScriptAtom::undefined().word;
            values[0].setBoolean(false);
            values[1].setNumber(m_player, double(stream->queues().readLastVideoTime()));
            stream->sendCommand("pause", transactionOf(stream, call), values, 2);
            values[1].release();
            stream->setResumeAfterFlush(true);
            m_localPausePending = false;
        }
        sent = true;
    }
    // applyPauseChange must see m_bufferFlushed before it is cleared. The flag describes this one
    // call and must not leak into the next pause.
    if (changed)
        stream->applyPauseChange(paused, m_bufferFlushed);
    m_bufferFlushed = false;
    stream->restartFeeder();
    return sent;
}

// Upgrades a raw pause to a full one once a held stream has buffered enough. The limit is a minute
// or twice the buffer time, capped by the stream's maximum: with a 40000 ms buffer time and a
// maximum of 70000, min(max(60000, 80000), 70000) = 70000 ms. Waiting on a step target counts as
// held. sendPause clears the pending mark, so one pause is upgraded once.
void RtmpStreamController::checkPausedBuffer()
{
    NetStream* stream = m_stream;
    if (stream->bufferTime() == 0)
        return;
    const uint32_t twice = 2 * stream->playBuffer().bufferTime();
    const uint32_t limit = std::min(std::max<uint32_t>(60000, twice), stream->maxPauseBufferTime());
    const bool held = stream->paused() || stream->stepTarget() != -1;
    if (held && m_localPausePending && stream->bufferLength() >= limit)
        sendPause(false);
}

// Tells the server to start or stop sending media. A request for the state already in force does
// nothing: on = true while m_transmitStopped is false returns at once. Group streams have no
// server to tell.
void RtmpStreamController::setTransmit(bool on)
{
    NetStream* stream = m_stream;
    if (stream->farPeerIsGroup() || m_transmitStopped == !on)
        return;
    // Held until the command is sent, so the last video time in it matches the state being
    // switched. That is why lastVideoTime is read straight from the marks here.
    std::lock_guard<std::recursive_mutex> hold(stream->queues().queueLock);
    m_transmitStopped = !on;
    stream->setResumeAfterFlush(true);
    RCScriptAtom values[2];
    values[0].word = values[1].word = ScriptAtom::undefined().word;
    values[0].setBoolean(stream->paused() || stream->stepTarget() != -1);
    values[1].setNumber(m_player, double(stream->queues().lastVideoTime));
    stream->sendCommand(on ? "startTransmit" : "stopTransmit", 0, values, 2);
    values[1].release();
}

void RtmpStreamController::sendSeek(LegacyNativeCall& call, bool raw)
{
    if (m_stream->isDirectPublisher())
        return;
    // Everything after the responder is forwarded as the script gave it; a shorter call sends no
    // values.
    const int32_t extra = std::max(0, call.argumentCount - 3);
    m_stream->sendCommand(raw ? "seekRaw" : "seek", transactionOf(m_stream, call), call.arguments + 3, extra);
}

void RtmpStreamController::sendPauseRaw(LegacyNativeCall& call, bool paused)
{
    RCScriptAtom values[2];
    values[0].word = values[1].word = ScriptAtom::undefined().word;
    values[0].setBoolean(paused);
    // Whole seconds: the server resumes a raw pause at a second's start.
    values[1].setNumber(m_player, std::trunc(m_stream->time()) * 1000);
    m_stream->sendCommand("pauseRaw", transactionOf(m_stream, call), values, 2);
    values[1].release();
}

// Starts or ends publishing. False leaves the command to the dispatcher for a stream published
// through a server; direct and group streams are handled here and return true, as does the refusal
// for a stream bound to a single far peer.
bool RtmpStreamController::publish(LegacyNativeCall& call)
{
    NetStream* stream = m_stream;
    // A subscriber of another peer has nothing to publish to.
    if (!stream->farPeerId().empty() && !stream->farPeerIsGroup()) {
        stream->notifyStatus("NetStream.Publish.Failed", "error");
        return true;
    }
    if (stream->direction() == NetStream::kPlaying)
        stream->close();
    const ScriptAtom name = argument(call, 3);
    // Only a literal false ends publishing. A missing name, or true, still puts the stream in the
    // publishing direction.
    const bool unpublish = call.argumentCount > 3 && isBoolean(name) && name.word == kAtomFalse;
    stream->setDirection(unpublish ? NetStream::kIdle : NetStream::kPublishing);
    stream->setQueueBufferTimes(stream->bufferTime(), true);
    // Reading the clock also starts it if it has no start yet. After reanchor(5000) the first
    // reading is 5000 + now - now = 5000, so the start time is 5.0 seconds whatever the player's
    // own time is.
    stream->setPublishStartTime(stream->publishClock().timestamp(stream->playerMillis()) / 1000.0);
    stream->setPaused(false);
    stream->setTime(0);
    const bool group = stream->farPeerIsGroup();
    if (!stream->isDirectPublisher() && !group)
        return false;
    const std::string text = name.isText() ? textOf(m_player, name) : "";
    // A null pointer asks for publishing to end; a pointer to the text asks for it to begin, even
    // when the name wasn't text.
    const std::string* given = unpublish ? nullptr : &text;
    if (stream->isDirectPublisher())
        stream->publishDirect(given);
    else
        stream->publishToGroup(given);
    return true;
}

// Clears the per-play state. A caller that passes false keeps m_localPausePending, so a raw pause
// already sent can still be upgraded by sendPause afterwards.
void RtmpStreamController::resetFlags(bool clearLocalPause)
{
    m_bufferFlushed = false;
    m_localPause = false;
    m_transmitStopped = false;
    m_pauseState = 0;
    if (clearLocalPause)
        m_localPausePending = false;
}

// Sends the full pause that follows an earlier raw one. Unless forced, it does nothing when no raw
// pause is pending or the play buffer is unused or disabled, so callers needn't repeat those
// tests. The command goes with transaction 0, as no responder waits for it.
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

namespace {
NativeVideoPlaybackHooks g_nativePlayback;
NativeVideoPlaybackHooks g_texturePlayback;

// The device's players a native play may run on: the video texture's first.
bool playNatively(NetStream* stream, const std::string& url)
{
    // The second set is tried only when the first has no play hook or declines, so at most one of
    // them takes the stream.
    if (g_texturePlayback.play && g_texturePlayback.play(stream, url))
        return true;
    return g_nativePlayback.play && g_nativePlayback.play(stream, url);
}

void pauseNatively(NetStream* stream, bool paused)
{
    // Which set took the play isn't recorded, so pause, seek and stop go to both. A hook must
    // therefore cope with a stream it isn't playing.
    if (g_texturePlayback.pause)
        g_texturePlayback.pause(stream, paused);
    if (g_nativePlayback.pause)
        g_nativePlayback.pause(stream, paused);
}

bool canSeekNatively()
{
    return g_texturePlayback.seek || g_nativePlayback.seek;
}

void seekNatively(NetStream* stream, int32_t milliseconds)
{
    if (g_texturePlayback.seek)
        g_texturePlayback.seek(stream, milliseconds);
    if (g_nativePlayback.seek)
        g_nativePlayback.seek(stream, milliseconds);
}

void stopNatively(NetStream* stream, bool destroy)
{
    if (g_texturePlayback.stop)
        g_texturePlayback.stop(stream, destroy);
    if (g_nativePlayback.stop)
        g_nativePlayback.stop(stream, destroy);
}
} // namespace

// The hooks are copied whole; a default-constructed set takes the place of whatever was registered
// before.
void setNativeVideoPlaybackHooks(const NativeVideoPlaybackHooks& hooks)
{
    g_nativePlayback = hooks;
}

void setVideoTexturePlaybackHooks(const NativeVideoPlaybackHooks& hooks)
{
    g_texturePlayback = hooks;
}

// Refers to the live set, so a later registration shows through a reference the caller still
// holds.
const NativeVideoPlaybackHooks& videoTexturePlaybackHooks()
{
    return g_texturePlayback;
}

const NativeVideoPlaybackHooks& nativeVideoPlaybackHooks()
{
    return g_nativePlayback;
}

ProgressiveStreamController::ProgressiveStreamController(NetStream* stream)
    : m_stream(stream)
{
}

ProgressiveStreamController::~ProgressiveStreamController()
{
    // Done whatever m_nativePlayback says, with destroy set, because the stream pointer given to
    // the hooks must not outlive this controller's use of it. An ordinary close stops with destroy
    // false.
    stopNatively(m_stream, true);
}

bool ProgressiveStreamController::sendCloseCommands(bool)
{
    if (m_nativePlayback)
        stopNatively(m_stream, false);
    // Clearing the flag makes a repeated close harmless to the device's player. The false return
    // reports that no close command was sent.
    m_nativePlayback = false;
    return false;
}

// Judges by extension alone, ignoring letter case and anything from the first '?' on:
// "Clip.MP4?x=1" is cut to "Clip.MP4", lowered to "clip.mp4" and matched by ".mp4". A bare ".mp4"
// doesn't count, since something must come before the extension.
bool ProgressiveStreamController::isNativeVideoName(const std::string& name)
{
    std::string text = name.substr(0, name.find('?'));
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (text.size() > 5 && text.compare(text.size() - 5, 5, ".m3u8") == 0)
        return true;
    if (text.size() <= 4)
        return false;
    static constexpr const char kExtensions[] = ".mov.m4v.mp4.v4v.3gp.3g2.m4a";
    const std::string last = text.substr(text.size() - 4);
    // The list is walked four characters at a time, so a match can only be a whole extension and
    // never the end of one joined to the start of the next. The sizeof less 1 leaves out the
    // terminator.
    for (size_t at = 0; at + 4 <= sizeof kExtensions - 1; at += 4)
        if (last.compare(0, 4, kExtensions + at, 4) == 0)
            return true;
    return false;
}

// "asfunction:" is 11 characters long. Leading white space and letter case don't hide it, so "
// AsFunction:go" is recognised. at never passes the end, so the subtraction cannot wrap.
bool ProgressiveStreamController::isScriptFunctionUrl(const std::string& url)
{
    size_t at = 0;
    while (at < url.size() && std::isspace(static_cast<unsigned char>(url[at])))
        ++at;
    return url.size() - at >= 11 && VexaString::stringsEqualNoCase(url.substr(at, 11).c_str(), "asfunction:");
}

namespace {

// The scheme kind and local path of a file playback source for url.
FilePlaybackSource sourceOf(CorePlayer* player, const std::string& url)
{
    FilePlaybackSource source;
    source.url = url;
    const UrlResolution resolution(url.c_str(), nullptr, false);
    source.schemeKind = resolution.schemeKind();
    if (source.schemeKind == UrlResolution::kFile || source.schemeKind == UrlResolution::kNetworkFile) {
        VexaFileString path;
        if (player && player->getFileManager() && player->getFileManager()->urlToPath(url, path))
            source.localPath = path.utf8();
        else
            source.localPath = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    } else if ((source.schemeKind == UrlResolution::kApp || source.schemeKind == UrlResolution::kAppStorage)
        && player && player->getFileManager()) {
        // A name relative to a packaged movie resolves to "app:/": the
        // file in the application's (or its storage) folder plays as a
        // local file. A path that climbs out of the folder names none.
        VexaFileString bundle, storage;
        CTFileManager* files = player->getFileManager();
        files->getBundleDirectory(bundle);
        files->getApplicationSupportDirectory(storage);
        const std::string path = localFilePath(resolution, bundle.utf8(), storage.utf8());
        // An empty path leaves the scheme kind as it was and the local path unset. play() still
        // treats such a source as local, so it is never requested as a download.
        if (!path.empty()) {
            source.schemeKind = UrlResolution::kFile;
            source.localPath = path;
        }
    }
    return source;
}

} // namespace

// Plays a name through the device's player or the file player, or prepares for appended data when
// the name is null. Every return is false; the outcome is in call.result, which calls rejected by
// the first checks leave alone.
bool ProgressiveStreamController::play(LegacyNativeCall& call)
{
    completeDeferredClose(m_stream);
    if (call.argumentCount < 4)
        return false;
    CorePlayer* player = m_stream->player();
    const int version = player ? player->currentQMVVersion() : 15;
    const ScriptAtom name = argument(call, 3);
    const bool isName = name.isText();
    // Null opens the append mode only for content of version 10 or later. Without a player the
    // version is taken as 15, so null is accepted then.
    if (!isName && !(name.typeCode() == kAtomTypeNull && version >= 10))
        return false;
    // A missing or non-numeric start counts as nonzero; only an explicit 0 adds the kFromStart
    // flag to the download request.
    bool startNonzero = true;
    if (call.argumentCount > 4 && argument(call, 4).isNumeric())
        startNonzero = argument(call, 4).numberValue() != 0;

    // Loads of the previous play are cancelled before anything new is created, so they cannot feed
    // the playback set up below.
    m_stream->cancelLoads();
    m_stream->lockHardwareDecoderSetting();
    m_stream->requestDecoderStart();
    m_stream->resetPipeline(false, false);
    // A native video name on a stream a stage video shows plays on the
    // device's player (which resolves the name itself); every other name
    // plays through the file player.
    const std::string text = isName ? textOf(player, name) : std::string();
    // The order of the tests matters: the hooks are asked only for a name with a native extension,
    // and a file player is created only if they decline. The null name takes neither and starts
    // data generation.
    m_nativePlayback = isName && isNativeVideoName(text) && playNatively(m_stream, text);
    FilePlayback* playback = nullptr;
    if (isName && !m_nativePlayback)
        playback = m_stream->createFilePlayback(version);
    if (!isName)
        m_stream->enterDataGeneration();

    // Never lowers a buffer time the script set: the larger of the two values wins. It must be
    // settled before setQueueBufferTimes reads it back.
    m_stream->setBufferTime(std::max(m_stream->progressiveBufferTime(), m_stream->bufferTime()));
    m_stream->setDirection(NetStream::kPlaying);
    m_stream->setQueueBufferTimes(m_stream->bufferTime(), true);
    m_stream->playBuffer().flush(false, false);
    {
        std::lock_guard<std::recursive_mutex> hold(m_stream->playBuffer().lock());
        m_stream->playBuffer().setRecorded(true);
    }
    if (playback)
        playback->clearQueue();
    m_stream->freezeTime(-1);

    // Success is assumed from here, and each failure below turns it to false. A null name is
    // finished at this point, as it has no URL to resolve, check or load.
    call.result = ScriptAtom::boolean(true);
    if (!isName)
        return false;
    // The name as the script gave it; the file player gets the URL.
    m_stream->setResourceName(text);
    std::string url = text;
    if (player) {
        // A relative name is resolved against the running content. If that yields nothing usable,
        // the name itself serves as the URL.
        const UrlResolution resolved
            = player->resolveURLWithBase(text.c_str(), player->currentSecurityContext());
        if (resolved.isValid() && !resolved.text().empty())
            url = resolved.text();
    }
    // Both forms are tested, as resolving may have changed how the name begins. The loads are
    // cancelled again because the file player may already have been created above.
    if (isScriptFunctionUrl(url) || isScriptFunctionUrl(text)) {
        call.result = ScriptAtom::boolean(false);
        m_stream->cancelLoads();
        return false;
    }
    // The content's sandbox decides which URLs it may play (a data load).
    // Without a running context (a call from outside any movie's code)
    // there is nothing to check against.
    SecurityContext* context = player ? player->currentSecurityContext() : nullptr;
    m_stream->setPlayRefused(context && player->checkURLScheme(url.c_str(), context, 1, false) != 1);
    if (m_stream->playRefused()) {
        call.result = ScriptAtom::boolean(false);
        return false;
    }
    const FilePlaybackSource source = sourceOf(player, url);
    // open() comes after the access check, so a refused URL is never opened.
    if (playback && !playback->open(source)) {
        call.result = ScriptAtom::boolean(false);
        return false;
    }
    // A local file the file player reads itself; anything else comes
    // through the player's URL road into its download intake.
    const bool local = source.schemeKind == UrlResolution::kFile
        || source.schemeKind == UrlResolution::kNetworkFile || source.schemeKind == UrlResolution::kApp
        || source.schemeKind == UrlResolution::kAppStorage;
    if (!local && player)
        requestDownload(player, url, startNonzero);
    // Reached only when the play went through; a refused or failed one leaves the pause state as
    // it was.
    m_stream->setPaused(false);
    return false;
}

void ProgressiveStreamController::requestDownload(
    CorePlayer* player, const std::string& url, bool startNonzero)
{
    auto request = std::make_unique<URLRequest>(player);
    request->setUrl(url.c_str());
    request->setTargetObject(m_stream->legacyPeer());
    // kFromStart marks a play whose start was given as exactly 0.
    request->flags = startNonzero ? URLRequest::kProgressiveVideo
                                  : URLRequest::kProgressiveVideo | URLRequest::kFromStart;
    request->setSecurityContext(player->currentSecurityContext());
    if (m_stream->checkPolicyFile()) {
        auto check = std::make_unique<UrlStreamSecurity>(player->currentSecurityContext(),
            player->currentSecurityContext() ? player->currentSecurityContext()->getUrl() : "", url);
        // The check owns the request until it answers; a check that is
        // cancelled takes it along.
        auto held = std::make_shared<std::unique_ptr<URLRequest>>(std::move(request));
        check->setCompletion([player, held](UrlStreamSecurity&, int32_t) {
            if (*held)
                onPolicyChecked(player, held->release());
        });
        player->policyFiles().checkRequestPolicy(std::move(check));
        return;
    }
    // The device's player loads the URL itself, so the request is simply destroyed on leaving the
    // function.
    if (m_nativePlayback)
        return;
    player->queueURLRequest(request.release());
}

// Takes ownership of the request: it goes to the player's queue, or is deleted when there is no
// player.
void ProgressiveStreamController::onPolicyChecked(CorePlayer* player, URLRequest* request)
{
    // The verdict decides what the stream's pictures may be read for, not
    // whether they load: the request is queued either way. No device
    // player exists to take a native video name here.
    if (player)
        player->queueURLRequest(request);
    else
        delete request;
}

// Every return is true, so no seek is left for the dispatcher to send. Targets are in milliseconds
// and rounded, 1499.6 to 1500; a missing or non-numeric target is ignored without a status.
bool ProgressiveStreamController::seek(LegacyNativeCall& call)
{
    const ScriptAtom target = argument(call, 3);
    if (!target.isNumeric())
        return true;
    const double offset = target.numberValue();
    const int32_t h = int32_t(std::lround(offset));
    if (FilePlayback* playback = m_stream->filePlayback()) {
        if (m_stream->direction() != NetStream::kPlaying)
            return true;
        // With m_seekCount at 10 a further seek is refused with the failure status, as a negative
        // target is. This bounds how many seeks are piled onto the file player.
        if (h < 0 || m_seekCount > 9) {
            m_stream->notifyStatus("NetStream.Seek.Failed", "status");
            return true;
        }
        ++m_seekCount;
        m_stream->beginLocalSeek(h, true);
        // Data queued for the old position is cleared before the new one is requested, and wake()
        // comes after the request and the first-frame flag are set, so the woken player finds both
        // in place.
        playback->clearQueue();
        playback->requestSeek(h);
        playback->setShowFirstFrame(true);
        m_stream->restartFeeder();
        playback->wake();
        m_stream->reportSeekStart(uint32_t(h));
        return true;
    }
    // The device's player reports its own seek.
    if (m_nativePlayback && canSeekNatively()) {
        if (h < 0)
            m_stream->notifyStatus("NetStream.Seek.Failed", "status");
        else
            seekNatively(m_stream, int32_t(std::min(offset, 2147483647.0)));
        return true;
    }
    // Without a file player the seek is the appended data's (a stream
    // that never played hears of it too, as it always has).
    if (!m_nativePlayback) {
        // Only append mode moves the stream here. The append state is then rebased, so that data
        // appended after the seek is timed from the new position.
        if (m_stream->appendMode() && h >= 0) {
            m_stream->beginLocalSeek(h, false);
            if (AppendState* append = m_stream->appendState())
                append->rebaseTimes();
            m_stream->restartFeeder();
        }
        if (AppendState* append = m_stream->appendState())
            append->setSeeking(true);
        // Script code hears of the seek after the call that asked for it.
        m_stream->postStatus("NetStream.Seek.Notify", "status", "seekPoint", offset / 1000.0);
    }
    if (h >= 0)
        m_stream->reportSeekStart(uint32_t(h));
    return true;
}

// Always returns true, as a pause here concerns no server; a stream that isn't playing ignores it.
bool ProgressiveStreamController::pause(LegacyNativeCall& call)
{
    if (m_stream->direction() != NetStream::kPlaying)
        return true;
    const ScriptAtom wanted = argument(call, 3);
    // A boolean equal to the current state changes nothing. Any other argument toggles, which for
    // a differing boolean is the same as setting it.
    const bool same = isBoolean(wanted) && (wanted.word == kAtomTrue) == m_stream->paused();
    if (!same) {
        m_stream->setPaused(!m_stream->paused());
        m_stream->pauseLocalDecoding(m_stream->paused());
    }
    // Passed on even when the state didn't change, so the device's player is brought back in line
    // with the stream.
    if (m_nativePlayback)
        pauseNatively(m_stream, m_stream->paused());
    CorePlayer* player = m_stream->player();
    const int version = player ? player->currentQMVVersion() : 15;
    // Plain file playback in content of version 11 or below gets no status from here. Newer
    // content, native playback and append mode are told of each call, including one that changed
    // nothing.
    if (version > 11 || m_nativePlayback || m_stream->appendMode()) {
        if (m_stream->paused())
            m_stream->notifyStatus("NetStream.Pause.Notify", "status", "Pausing");
        else
            m_stream->notifyStatus("NetStream.Unpause.Notify", "status", "Unpausing");
    }
    // A stream that has no decoder to resume plays on by starting one.
    if (!m_stream->paused())
        m_stream->resumeOutput();
    return true;
}
