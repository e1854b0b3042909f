// media/stream/netstream/natives/NetStreamBodies.cpp: the members of
// NetStream and NetStreamInfo written in script code. NetStream's forward
// to the legacy peer by method number (times in seconds become
// milliseconds on the way); NetStreamInfo is a snapshot of values.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/NetConnection.h"
#include "gen/platform/NetStream.h"
#include "gen/platform/NetStreamInfo.h"
#include "gen/platform/NetStreamPlayOptions.h"
#include "gen/platform/Responder.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "media/stream/netstream/natives/NetStreamPlayOptionsObject.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/natives/ScriptAwareSession.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <cmath>
#include <vector>

namespace tvmplus {

namespace {

namespace ns = netstreamnatives;

// Method number createStream uses on the connection object. The argument list it goes with starts
// with the command name and the responder, with no stream in front, unlike the kCall lists sent on
// a stream.
constexpr uint32_t kConnectionCall = 2;

// Interned Latin-1 text as an atom. Used for command names and for the fixed keys and values
// below, so it must be given Latin-1 text, not UTF-8.
Atom text(TvmCore* core, const char* value)
{
    return core->internStringLatin1(value)->toAtom();
}

// The stream's command: the stream, the name, the responder, then values.
void callCommand(
    NetStreamObject* self, Atom stream, const char* command, Atom responder, std::vector<Atom> values)
{
    TvmCore* core = self->core();
    // The three leading atoms go in front of the command's own values, so a pause at 1.5 seconds
    // leaves as stream, "pause", null, true, 1500. The vector is a by-value parameter, so the
    // caller's list is not changed by the insert.
    values.insert(values.begin(), { stream, text(core, command), responder });
    self->invoke(ns::kCall, values.data(), uint32_t(values.size()));
}

// Reads a Number property: the peer method is run with no arguments and its answer is converted.
// The getters pass the result on unscaled, so the unit is whatever the peer answers in.
double number(NetStreamObject* self, uint32_t code)
{
    return self->core()->atomToNumber(self->invoke(code, nullptr, 0));
}

// Goes through a signed 32-bit conversion and then reinterprets the bits as unsigned, so an answer
// of -1 comes out as 4294967295.
uint32_t unsignedOf(NetStreamObject* self, uint32_t code)
{
    return uint32_t(self->core()->atomToInt32(self->invoke(code, nullptr, 0)));
}

// Writes a Number property with one boxed argument and drops the answer. Neither a range check nor
// a scale is applied here: a buffer time of 0.5 reaches the peer as 0.5, whereas seek multiplies
// by 1000.
void setNumber(NetStreamObject* self, uint32_t code, double value)
{
    Atom argv[1] = { self->core()->doubleToAtom(value) };
    self->invoke(code, argv, 1);
}

// connection's "createStream" with a Responder of this stream's onResult
// and onStatus.
void createStream(NetStreamObject* self, NetConnectionObject* connection, BodyScope& s)
{
    // NetStream_attach may come here with a null connection, which then simply gets no
    // createStream command.
    if (!connection)
        return;
    // The handlers are looked up through the object's own vtable, so a subclass that overrides
    // onResult or onStatus has its version called. Each closure is bound to this stream.
    VTable* vtable = self->vtable();
    const Atom result
        = methodClosureOf(vtable->methodEnv(platformlib::NetStreamDispatch::onResult), self->toAtom());
    const Atom status
        = methodClosureOf(vtable->methodEnv(platformlib::NetStreamDispatch::onStatus), self->toAtom());
    ClassClosure* type
        = static_cast<PlayerToplevel*>(s.toplevel())->platformClass(platformlib::classes::Responder);
    // Slot 0 of a construct call is the class itself and is not counted, hence three atoms but an
    // argument count of 2.
    Atom argv[3] = { type->toAtom(), result, status };
    const Atom responder = type->construct(2, argv);
    Atom values[2] = { text(self->core(), "createStream"), responder };
    // Nothing is awaited: the answer comes later through the responder. onResult then hands the
    // stream number to the legacy peer, and onStatus raises a "status" event.
    connection->invoke(kConnectionCall, values, 2);
}

} // namespace

// Runs the superclass constructor, then ctor, which checks the arguments and makes the legacy peer
// with its native stream. The createStream command comes last, because the result handler it names
// needs that peer to pass the stream number to.
void NetStream_construct(
    NetStreamObject* self, NetConnectionObject* p_connection, String* p_peerID, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor(p_connection, p_peerID);
    // The word is compared exactly, as in ctor. A null peer ID sends no createStream from here.
    if (p_peerID && p_peerID->equalsLatin1("connectToVMS"))
        createStream(self, p_connection, s);
}

// Hands the connection to the peer first and only then asks that connection for a stream number. A
// null connection still reaches the peer, as a null atom, but sends no command.
void NetStream_attach(NetStreamObject* self, NetConnectionObject* p_connection, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[1] = { p_connection ? p_connection->toAtom() : kNullObjectAtom };
    self->invoke(ns::kAttach, argv, 1);
    createStream(self, p_connection, s);
}

// The script chooses the stream here, so it need not be this one, and null is passed along for any
// of the three leading values. call(s, "f", r, 1, 2) sends five atoms: s, "f", r, 1, 2.
void NetStream_call(NetStreamObject* self, NetStreamObject* p_stream, String* p_command,
    ResponderObject* p_responder, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    std::vector<Atom> values = { p_stream ? p_stream->toAtom() : kNullObjectAtom,
        p_command ? p_command->toAtom() : kNullObjectAtom,
        p_responder ? p_responder->toAtom() : kNullObjectAtom };
    // With no extra arguments the range is empty and only the three leading atoms go out.
    values.insert(values.end(), argv, argv + argc);
    self->invoke(ns::kCall, values.data(), uint32_t(values.size()));
}

// Unlike kCall, the kSend list has neither stream nor responder: the handler name comes first and
// the script's values follow in their order.
void NetStream_send(
    NetStreamObject* self, String* p_handlerName, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    BodyScope s(env);
    std::vector<Atom> values = { p_handlerName ? p_handlerName->toAtom() : kNullObjectAtom };
    values.insert(values.end(), argv, argv + argc);
    self->invoke(ns::kSend, values.data(), uint32_t(values.size()));
}

// The type is left out altogether when it is null or empty, so the peer sees one value instead of
// two. A null name is still sent, as a null atom, to keep its place in the list.
void NetStream_publish(NetStreamObject* self, String* p_name, String* p_type, MethodEnv* env)
{
    BodyScope s(env);
    std::vector<Atom> values = { p_name ? p_name->toAtom() : kNullObjectAtom };
    if (p_type && p_type->length() > 0)
        values.push_back(p_type->toAtom());
    callCommand(self, self->toAtom(), "publish", kNullObjectAtom, values);
}

// Seconds become milliseconds: an offset of 2.5 is sent as 2500. The product stays a Number, so
// fractions of a millisecond are not cut off here.
void NetStream_seek(NetStreamObject* self, double p_offset, MethodEnv* env)
{
    BodyScope s(env);
    callCommand(
        self, self->toAtom(), "seek", kNullObjectAtom, { self->core()->doubleToAtom(p_offset * 1000) });
}

namespace {

// Shared by pause, resume and togglePause, which differ only in the flag: true pauses, false
// resumes and undefined leaves the choice to the receiver of the command.
void pauseWith(NetStreamObject* self, Atom flag)
{
    // The current time is read from the peer before the command is built and goes with it in
    // milliseconds, so a stream at 12.25 seconds sends 12250.
    const double time = number(self, ns::kGetTime);
    callCommand(
        self, self->toAtom(), "pause", kNullObjectAtom, { flag, self->core()->doubleToAtom(time * 1000) });
}

} // namespace

void NetStream_pause(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    pauseWith(self, kTrueAtom);
}

void NetStream_resume(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    pauseWith(self, kFalseAtom);
}

void NetStream_togglePause(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Undefined, not a Boolean, is what sets a toggle apart from the two fixed requests; turning
    // it into false would make this a resume.
    pauseWith(self, kUndefinedAtom);
}

// The Boolean is sent as a true or false atom, the only value after the null responder.
void NetStream_receiveAudio(NetStreamObject* self, bool p_flag, MethodEnv* env)
{
    BodyScope s(env);
    callCommand(self, self->toAtom(), "receiveAudio", kNullObjectAtom, { p_flag ? kTrueAtom : kFalseAtom });
}

void NetStream_receiveVideo(NetStreamObject* self, bool p_flag, MethodEnv* env)
{
    BodyScope s(env);
    callCommand(self, self->toAtom(), "receiveVideo", kNullObjectAtom, { p_flag ? kTrueAtom : kFalseAtom });
}

// Sends the same command name as receiveVideo, but with a Number where that one sends a Boolean.
// The type of the value is the only difference between the two requests, so it must stay a Number
// even for 0 or 1.
void NetStream_receiveVideoFPS(NetStreamObject* self, double p_fps, MethodEnv* env)
{
    BodyScope s(env);
    callCommand(self, self->toAtom(), "receiveVideo", kNullObjectAtom, { self->core()->doubleToAtom(p_fps) });
}

// Uses its own method number instead of kCall, so callCommand does not fit, yet the list keeps the
// same layout: stream, name, null responder, value. The frame count is signed and goes through
// unchanged.
void NetStream_step(NetStreamObject* self, int32_t p_frames, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[4]
        = { self->toAtom(), text(self->core(), "step"), kNullObjectAtom, self->core()->intToAtom(p_frames) };
    self->invoke(ns::kStep, argv, 4);
}

void NetStream_attachAudio(NetStreamObject* self, MicrophoneObject* p_microphone, MethodEnv* env)
{
    BodyScope s(env);
    // MicrophoneObject is treated as a ScriptObject by reinterpret_cast, which adjusts no address.
    // This holds only while the ScriptObject part lies at the very start of the object. Null is
    // sent as a null atom.
    Atom argv[1]
        = { p_microphone ? reinterpret_cast<ScriptObject*>(p_microphone)->toAtom() : kNullObjectAtom };
    self->invoke(ns::kAttachAudio, argv, 1);
}

// The snapshot interval is already in milliseconds and is not scaled. The second argument is sent
// even when the camera is null.
void NetStream_attachCamera(
    NetStreamObject* self, CameraObject* p_camera, int32_t p_snapshotMilliseconds, MethodEnv* env)
{
    BodyScope s(env);
    // The cast has the same layout condition as the one for the microphone: ScriptObject must be
    // at offset zero of the camera object.
    Atom argv[2] = { p_camera ? reinterpret_cast<ScriptObject*>(p_camera)->toAtom() : kNullObjectAtom,
        self->core()->intToAtom(p_snapshotMilliseconds) };
    self->invoke(ns::kAttachVideo, argv, 2);
}

void NetStream_close(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    self->invoke(ns::kClose, nullptr, 0);
}

// The answer is in seconds, which is why pauseWith multiplies the same reading by 1000.
double NetStream_get_time(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetTime);
}

double NetStream_get_currentFPS(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetCurrentFps);
}

double NetStream_get_bufferTime(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetBufferTime);
}

double NetStream_get_bufferLength(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetBufferLength);
}

double NetStream_get_liveDelay(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetLiveDelay);
}

double NetStream_get_maxPauseBufferTime(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetMaxPauseBufferTime);
}

double NetStream_get_bufferTimeMax(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetBufferTimeMax);
}

double NetStream_get_backBufferTime(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetBackBufferTime);
}

double NetStream_get_backBufferLength(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return number(self, ns::kGetBackBufferLength);
}

// The byte counts pass through 32 bits on their way out, so a larger count cannot be represented
// in this property.
uint32_t NetStream_get_bytesLoaded(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return unsignedOf(self, ns::kGetBytesLoaded);
}

uint32_t NetStream_get_bytesTotal(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return unsignedOf(self, ns::kGetBytesTotal);
}

// The property name and the peer's name differ: this reads the method numbered kGetTotalFrames.
uint32_t NetStream_get_decodedFrames(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return unsignedOf(self, ns::kGetTotalFrames);
}

uint32_t NetStream_get_videoCodec(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return unsignedOf(self, ns::kGetVideoCodecID);
}

uint32_t NetStream_get_audioCodec(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return unsignedOf(self, ns::kGetAudioCodecID);
}

// The four time setters hand their value to the peer as it came. Negative or NaN input is not
// stopped here.
void NetStream_set_bufferTime(NetStreamObject* self, double p_value, MethodEnv* env)
{
    BodyScope s(env);
    setNumber(self, ns::kSetBufferTime, p_value);
}

void NetStream_set_maxPauseBufferTime(NetStreamObject* self, double p_value, MethodEnv* env)
{
    BodyScope s(env);
    setNumber(self, ns::kSetMaxPauseBufferTime, p_value);
}

void NetStream_set_bufferTimeMax(NetStreamObject* self, double p_value, MethodEnv* env)
{
    BodyScope s(env);
    setNumber(self, ns::kSetBufferTimeMax, p_value);
}

void NetStream_set_backBufferTime(NetStreamObject* self, double p_value, MethodEnv* env)
{
    BodyScope s(env);
    setNumber(self, ns::kSetBackBufferTime, p_value);
}

// Unlike the Number properties, the answer is converted by the script rules for Boolean, so a peer
// answer that is not a Boolean is accepted too.
bool NetStream_get_inBufferSeek(NetStreamObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return self->core()->atomToBoolean(self->invoke(ns::kGetInBufferSeek, nullptr, 0));
}

void NetStream_set_inBufferSeek(NetStreamObject* self, bool p_value, MethodEnv* env)
{
    BodyScope s(env);
    Atom argv[1] = { p_value ? kTrueAtom : kFalseAtom };
    self->invoke(ns::kSetInBufferSeek, argv, 1);
}

// The status function of the "createStream" responder: a "status" event,
// not "netStatus".
void NetStream_onStatus(NetStreamObject* self, Atom p_info, MethodEnv* env)
{
    BodyScope s(env);
    // Only a real object can be the event's info. Undefined, null, numbers and strings all become
    // a null info, and the event is dispatched all the same.
    ScriptObject* info
        = atomIsObject(p_info) && !atomIsNull(p_info) ? atomPointer<ScriptObject>(p_info) : nullptr;
    self->dispatchNetStatusEvent(self->core()->internStringLatin1("status"), false, false, info);
}

// The default answer accepts the subscriber. A subclass or the client object can define its own
// onPeerConnect, and askPeerConnect then treats only false as a refusal.
bool NetStream_onPeerConnect(NetStreamObject* self, NetStreamObject* p_subscriber, MethodEnv* env)
{
    BodyScope s(env);
    return true;
}

// Called on the class, not on a stream, so self is the class closure. It returns a new plain
// object each time, with level "status" and code "NetStream.Play.Complete".
Atom NetStream_createOnPlayStatusCompleteObject(NetStreamClass* self, MethodEnv* env)
{
    BodyScope s(env);
    ScriptObject* object = ObjectCreators::current()->newObject(s.toplevel());
    TvmCore* core = self->core();
    s.toplevel()->setPublicProperty(
        object->toAtom(), core->internStringLatin1("level"), text(core, "status"));
    s.toplevel()->setPublicProperty(
        object->toAtom(), core->internStringLatin1("code"), text(core, "NetStream.Play.Complete"));
    return object->toAtom();
}

// The parameters are positional and must stay in step with the argument array
// NetStreamObject::getInfo builds: twenty numbers, the two metadata values, the two names, then
// the live flag. Exchanging two numbers would compile and silently swap two statistics.
void NetStreamInfo_construct(ScriptObject* self, double p_currentBytesPerSecond, double p_byteCount,
    double p_maxBytesPerSecond, double p_audioBytesPerSecond, double p_audioByteCount,
    double p_videoBytesPerSecond, double p_videoByteCount, double p_dataBytesPerSecond,
    double p_dataByteCount, double p_playbackBytesPerSecond, double p_droppedFrames,
    double p_audioBufferByteLength, double p_videoBufferByteLength, double p_dataBufferByteLength,
    double p_audioBufferLength, double p_videoBufferLength, double p_dataBufferLength, double p_srtt,
    double p_audioLossRate, double p_videoLossRate, Atom p_metaData, Atom p_xmpData, String* p_uri,
    String* p_resourceName, bool p_isLive, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetStreamInfoSlotsAccess<> fields(self);
    const double nan = std::nan("");
    // The Number slots hold NaN until the superclass constructor has returned, so that code
    // running inside it reads NaN and not the zero bits of a fresh object.
    fields.setM_currentBytesPerSecond(nan);
    fields.setM_byteCount(nan);
    fields.setM_maxBytesPerSecond(nan);
    fields.setM_audioBytesPerSecond(nan);
    fields.setM_audioByteCount(nan);
    fields.setM_videoBytesPerSecond(nan);
    fields.setM_videoByteCount(nan);
    fields.setM_dataBytesPerSecond(nan);
    fields.setM_dataByteCount(nan);
    fields.setM_playbackBytesPerSecond(nan);
    fields.setM_droppedFrames(nan);
    fields.setM_audioBufferByteLength(nan);
    fields.setM_videoBufferByteLength(nan);
    fields.setM_dataBufferByteLength(nan);
    fields.setM_audioBufferLength(nan);
    fields.setM_videoBufferLength(nan);
    fields.setM_dataBufferLength(nan);
    fields.setM_srtt(nan);
    fields.setM_audioLossRate(nan);
    fields.setM_videoLossRate(nan);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The real values are stored only after the superclass constructor, replacing the NaN of each
    // Number slot.
    fields.setM_currentBytesPerSecond(p_currentBytesPerSecond);
    fields.setM_byteCount(p_byteCount);
    fields.setM_maxBytesPerSecond(p_maxBytesPerSecond);
    fields.setM_audioBytesPerSecond(p_audioBytesPerSecond);
    fields.setM_audioByteCount(p_audioByteCount);
    fields.setM_videoBytesPerSecond(p_videoBytesPerSecond);
    fields.setM_videoByteCount(p_videoByteCount);
    fields.setM_dataBytesPerSecond(p_dataBytesPerSecond);
    fields.setM_dataByteCount(p_dataByteCount);
    fields.setM_playbackBytesPerSecond(p_playbackBytesPerSecond);
    fields.setM_droppedFrames(p_droppedFrames);
    fields.setM_audioBufferByteLength(p_audioBufferByteLength);
    fields.setM_videoBufferByteLength(p_videoBufferByteLength);
    fields.setM_dataBufferByteLength(p_dataBufferByteLength);
    fields.setM_audioBufferLength(p_audioBufferLength);
    fields.setM_videoBufferLength(p_videoBufferLength);
    fields.setM_dataBufferLength(p_dataBufferLength);
    fields.setM_srtt(p_srtt);
    fields.setM_audioLossRate(p_audioLossRate);
    fields.setM_videoLossRate(p_videoLossRate);
    // The last five slots are not Numbers and get no NaN first. Metadata, names and flag are
    // stored as given, and a null string stays null.
    fields.setM_metaData(p_metaData);
    fields.setM_xmpData(p_xmpData);
    fields.setM_uri(p_uri);
    fields.setM_resourceName(p_resourceName);
    fields.setM_isLive(p_isLive);
}

// The getters below only read the slot the constructor filled. They do not ask the stream again,
// so an object kept by a script goes on showing the moment it was made.
double NetStreamInfo_get_currentBytesPerSecond(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_currentBytesPerSecond();
}

double NetStreamInfo_get_byteCount(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_byteCount();
}

double NetStreamInfo_get_maxBytesPerSecond(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_maxBytesPerSecond();
}

double NetStreamInfo_get_audioBytesPerSecond(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_audioBytesPerSecond();
}

// Total of audio bytes, as opposed to the rate per second above; getInfo takes both from the same
// meter.
double NetStreamInfo_get_audioByteCount(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_audioByteCount();
}

double NetStreamInfo_get_videoBytesPerSecond(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_videoBytesPerSecond();
}

double NetStreamInfo_get_videoByteCount(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_videoByteCount();
}

double NetStreamInfo_get_dataBytesPerSecond(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_dataBytesPerSecond();
}

double NetStreamInfo_get_dataByteCount(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_dataByteCount();
}

// getInfo fills this with the sum of two playback rates, that of the playback meter and that of
// the encoded meter.
double NetStreamInfo_get_playbackBytesPerSecond(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_playbackBytesPerSecond();
}

double NetStreamInfo_get_droppedFrames(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_droppedFrames();
}

// The three buffer lengths are times in seconds. The byte sizes of the same buffers are the
// separate BufferByteLength values.
double NetStreamInfo_get_audioBufferLength(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_audioBufferLength();
}

double NetStreamInfo_get_videoBufferLength(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_videoBufferLength();
}

double NetStreamInfo_get_dataBufferLength(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_dataBufferLength();
}

double NetStreamInfo_get_audioBufferByteLength(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_audioBufferByteLength();
}

double NetStreamInfo_get_videoBufferByteLength(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_videoBufferByteLength();
}

double NetStreamInfo_get_dataBufferByteLength(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_dataBufferByteLength();
}

// getInfo passes a constant 0 for this value, so objects made there read 0 here.
double NetStreamInfo_get_SRTT(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_srtt();
}

double NetStreamInfo_get_audioLossRate(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_audioLossRate();
}

double NetStreamInfo_get_videoLossRate(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_videoLossRate();
}

// Reads null when the stream had no stored metadata, because getInfo turns a missing value into
// null before constructing.
Atom NetStreamInfo_get_metaData(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_metaData();
}

Atom NetStreamInfo_get_xmpData(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_xmpData();
}

// Null when the stream's URI is empty: getInfo does not pass empty strings on.
String* NetStreamInfo_get_uri(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_uri();
}

String* NetStreamInfo_get_resourceName(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_resourceName();
}

bool NetStreamInfo_get_isLive(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    return platformlib::NetStreamInfoSlotsAccess<>(self).m_isLive();
}

// Builds one line of key=value pairs separated by single spaces. The space is part of each key but
// the first, so a pair added in front must take this into account.
String* NetStreamInfo_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetStreamInfoSlotsAccess<> f(self);
    TvmCore* core = self->core();
    String* out = core->internStringLatin1("");
    // Strings are immutable, so each step makes a new one and moves out to it: first the key, then
    // the value converted by the script's string rules.
    auto add = [&](const char* key, Atom value) {
        out = core->concatStrings(out, core->newStringLatin1(key));
        out = core->concatStrings(out, core->atomToString(value));
    };
    add("currentBytesPerSecond=", core->doubleToAtom(f.m_currentBytesPerSecond()));
    add(" byteCount=", core->doubleToAtom(f.m_byteCount()));
    add(" maxBytesPerSecond=", core->doubleToAtom(f.m_maxBytesPerSecond()));
    add(" audioBytesPerSecond=", core->doubleToAtom(f.m_audioBytesPerSecond()));
    add(" audioByteCount=", core->doubleToAtom(f.m_audioByteCount()));
    add(" videoBytesPerSecond=", core->doubleToAtom(f.m_videoBytesPerSecond()));
    add(" videoByteCount=", core->doubleToAtom(f.m_videoByteCount()));
    add(" dataBytesPerSecond=", core->doubleToAtom(f.m_dataBytesPerSecond()));
    add(" dataByteCount=", core->doubleToAtom(f.m_dataByteCount()));
    add(" playbackBytesPerSecond=", core->doubleToAtom(f.m_playbackBytesPerSecond()));
    add(" droppedFrames=", core->doubleToAtom(f.m_droppedFrames()));
    // The buffer times are printed before the byte sizes, the reverse of the constructor's
    // parameter order. Do not copy the order from one to the other.
    add(" audioBufferLength=", core->doubleToAtom(f.m_audioBufferLength()));
    add(" videoBufferLength=", core->doubleToAtom(f.m_videoBufferLength()));
    add(" dataBufferLength=", core->doubleToAtom(f.m_dataBufferLength()));
    add(" audioBufferByteLength=", core->doubleToAtom(f.m_audioBufferByteLength()));
    add(" videoBufferByteLength=", core->doubleToAtom(f.m_videoBufferByteLength()));
    add(" dataBufferByteLength=", core->doubleToAtom(f.m_dataBufferByteLength()));
    add(" srtt=", core->doubleToAtom(f.m_srtt()));
    add(" audioLossRate=", core->doubleToAtom(f.m_audioLossRate()));
    add(" videoLossRate=", core->doubleToAtom(f.m_videoLossRate()));
    add(" metaData=", f.m_metaData());
    add(" xmpData=", f.m_xmpData());
    // A null String has no atom of its own to ask for, so the null atom is put in its place before
    // the conversion.
    add(" uri=", f.m_uri() ? f.m_uri()->toAtom() : kNullObjectAtom);
    add(" resourceName=", f.m_resourceName() ? f.m_resourceName()->toAtom() : kNullObjectAtom);
    add(" isLive=", f.m_isLive() ? kTrueAtom : kFalseAtom);
    return out;
}

// --- NetStreamPlayOptions ------------------------------------------------------------

void NetStreamPlayOptions_construct(NetStreamPlayOptionsObject* self, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetStreamPlayOptionsSlotsAccess<> fields(self);
    const double nan = std::nan("");
    // As in NetStreamInfo, the Number slots read NaN while the superclass constructor runs.
    fields.setStart(nan);
    fields.setLen(nan);
    fields.setOffset(nan);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The defaults go in after the superclass constructor and are what a script sees on a new
    // object it has not changed: start -2, len -1, offset -1.
    fields.setStart(-2);
    fields.setLen(-1);
    fields.setOffset(-1);
}

} // namespace tvmplus
