// media/stream/netstream/natives/NetStreamObject.cpp
#include "media/stream/netstream/natives/NetStreamObject.h"
#include "media/stream/netstream/natives/NetStreamPlayOptionsObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/PlatformBlock.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "media/sound/StreamAudioPlayer.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "media/stream/NetMonitorObject.h"
#include "media/stream/netstream/NetStreamNatives.h"
#include "net/access/SecurityContext.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/natives/ScriptAwareSession.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/PeerToPeerTransport.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/VexaString.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <atomic>
#include <cctype>
#include <initializer_list>
#include <vector>

namespace tvmplus {

namespace {

// Class number handed to adoptPeer for the legacy object that stands behind a script stream.
constexpr int32_t kLegacyNetStreamClass = 2101;
// The numbers from here to kAsfunctionRefused are error identifiers given to raiseBuiltinError.
// Scripts can read them, so changing one changes what a script's error handler sees.
constexpr int32_t kTooFewArguments = 2001;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kNullParameter = 2007;
constexpr int32_t kWrongSequence = 2037;
constexpr int32_t kMustBeConnected = 2126;
constexpr int32_t kConnectFailed = 2129;
constexpr int32_t kInvalidStream = 2154;
constexpr int32_t kAsfunctionRefused = 2157;
// Serials stay within a signed 54-bit integer.
constexpr uint64_t kSerialLimit = (uint64_t(1) << 53) - 1;

// Shared by all streams of the process, hence atomic. It holds the last serial given out, so the
// first stream gets 1.
std::atomic<uint64_t> g_serial { 0 };

// Takes the next number without a lock. On a lost race compare_exchange_weak loads the value now
// stored into current, and the loop works out next again from it. Relaxed order is enough, since
// the number guards no other memory.
uint64_t nextSerial()
{
    uint64_t current = g_serial.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do {
        // Past the limit the count starts over at 0, so serials are unique only within one round.
        next = current + 1 > kSerialLimit ? 0 : current + 1;
    } while (!g_serial.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

// Leading white space is skipped and letter case ignored, so "  AsFunction:f" matches
// "asfunction:". Text that ends before the prefix does gives false. The casts to unsigned char are
// needed because isspace and tolower are undefined for negative char values.
bool hasPrefixNoCase(const std::string& text, const char* prefix)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    for (; *prefix; ++prefix, ++at)
        if (at >= text.size()
            || std::tolower(static_cast<unsigned char>(text[at]))
                != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// A null string gives empty text, so callers that must tell null from empty have to test the
// pointer first. The copy goes by length, so a zero character inside the text does not end it.
std::string utf8(String* text)
{
    if (!text)
        return "";
    StringUtf8Copy copy(text);
    return std::string(copy.c_str(), size_t(copy.length()));
}

// The owner check the dispatcher asks before a script construction.
NetStreamOwner* resolveOwner(CorePlayer* player, void* owner)
{
    if (!player || !owner)
        return nullptr;
    // The void pointer must have been made from a NetScriptObject pointer, since the static_cast
    // cannot adjust it. The dynamic_cast then gives null for a script object of another class.
    return dynamic_cast<NetStreamObject*>(static_cast<NetScriptObject*>(owner));
}

// The C string belongs to the caller of valueToNewCString, so it is copied and then given back
// with systemFree. Null becomes empty text.
std::string legacyTextOf(CorePlayer* player, ScriptAtom value)
{
    char* text = player->valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

// A missing object and a missing member both read as undefined, which lets play2 test the options
// without checking for the object first.
ScriptAtom legacyMember(LegacyScriptObject* object, const char* name)
{
    LegacyMemberRecord* member = object ? object->findMemberByName(name) : nullptr;
    return member ? member->value.resolved() : ScriptAtom::undefined();
}

} // namespace

NetStreamObject::NetStreamObject(VTable* vtable, ScriptObject* delegate)
    : NetScriptObject(vtable, delegate)
    , m_serial(nextSerial())
{
    // The list starts as an empty array, not null, and is stored as a counted reference of this
    // object. placePeerStream fills it.
    storeCountedField(gc(), this, &m_peerStreams,
        static_cast<ScriptObject*>(ObjectCreators::current()->newArray(toplevel(), nullptr, 0)));
}

NetStreamObject::~NetStreamObject()
{
    // Set before anything is released: status delivery, client calls, data events and peer
    // placement test this flag and do nothing for an object on its way out.
    m_dying = true;
    // The stream reaches this object no more. While the peer may be
    // touched its release function deletes the stream now; a peer dying
    // in the same sweep deletes it when it is finalised.
    if (m_native)
        m_native->forgetOwner();
    // The release function runs only if the peer still carries this very stream as its native
    // data. A peer whose native data has been cleared or replaced is left alone, so the stream is
    // not deleted a second time.
    LegacyScriptObject* legacy = peer();
    if (m_native && legacy && destructorMayRelease(this, legacy) && legacy->nativeData() == m_native
        && legacy->auxiliary() && legacy->auxiliary()->releaseFunction)
        legacy->auxiliary()->releaseFunction(legacy, legacy->nativeData());
    // The native pointer is not counted and is just dropped. The four fields after it hold counted
    // references and must each be given back here.
    m_native = nullptr;
    releaseAtomOfDying(this, &m_cachedMetaData);
    releaseAtomOfDying(this, &m_cachedXmpData);
    releaseFieldOfDying(this, &m_client);
    releaseFieldOfDying(this, &m_peerStreams);
}

// The base class traces its own fields first. Every collected reference this class holds must be
// listed here, or the collector could free an object still in use; m_native is not a collected
// object and is left out.
bool NetStreamObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    NetScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_peerStreams);
    gc->traceObjectPointer(m_client);
    gc->traceAtom(m_cachedMetaData);
    gc->traceAtom(m_cachedXmpData);
    return false;
}

// The resolver is registered before the natives are installed, so no construction can be
// dispatched without a way to check its owner.
void NetStreamObject::install()
{
    netstreamnatives::setOwnerResolver(&resolveOwner);
    netstreamnatives::install();
}

::NetStream* NetStreamObject::stream() const
{
    ::NetStream* native = netstreamnatives::streamOf(peer());
    // The peer's stream counts only if it is the one this object remembered in ctor. If the peer
    // has lost its stream or carries another, the answer is null.
    return native && native == m_native ? native : nullptr;
}

::NetStream* NetStreamObject::requireStream()
{
    ::NetStream* native = stream();
    // For members that make no sense without a stream. Some callers, such as
    // getUseHardwareDecoder, use the result without a null test and so depend on the raise not
    // returning. Members that should stay quiet call stream() instead.
    if (!native)
        playerToplevel()->raiseBuiltinError(builtinlib::classes::Error, kInvalidStream);
    return native;
}

NetConnectionObject* NetStreamObject::connectionObject() const
{
    ::NetStream* native = stream();
    // Null in three cases: no stream, a stream with no connection, or a connection that is not a
    // script-aware session.
    auto* session = native ? dynamic_cast<ScriptAwareSession*>(native->connection()) : nullptr;
    return session ? session->owner() : nullptr;
}

void NetStreamObject::setCachedAtom(Atom* field, Atom value)
{
    const Atom old = *field;
    // The new value is retained before the old one is released. If both are the same atom, the
    // other order could drop its last reference and store a dead value.
    retainAtom(value);
    storeField(gc(), this, field, value);
    releaseAtom(old);
}

// --- Construction ------------------------------------------------------------------------

void NetStreamObject::ctor(NetConnectionObject* connection, String* peerID)
{
    // The arguments are checked before anything is made, so a refused construction leaves no peer
    // and no native stream behind. A null connection is a TypeError, an unconnected one an
    // ArgumentError.
    PlayerToplevel* toplevel = playerToplevel();
    TvmCore* core = this->core();
    if (!connection)
        toplevel->raiseBuiltinError(
            builtinlib::classes::TypeError, kNullParameter, core->newStringLatin1("connection"));
    if (!connection->getConnected())
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kMustBeConnected);
    // A peer-to-peer session needs a peer; a server connection takes only
    // its own word, letter case counting.
    if (connection->peerTransportReady()) {
        // On a peer-to-peer session any non-null text passes here. The error names the missing
        // value with the word "null".
        if (!peerID)
            toplevel->raiseBuiltinError(
                builtinlib::classes::ArgumentError, kConnectFailed, core->newStringLatin1("null"));
    } else if (peerID && utf8(peerID) != "connectToVMS") {
        // On a server connection null is fine, and so is exactly "connectToVMS"; "ConnectToVMS" or
        // an empty string raises the error with the text given.
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kConnectFailed, peerID);
    }
    CorePlayer* player = corePlayer();
    LegacyScriptObject* legacy = nullptr;
    {
        // The legacy object is made under the security context of the calling script, and the
        // scope puts the former context back at the closing brace.
        SecurityContextScope scope(player, toplevel->currentSecurityContext());
        legacy = player->newLegacyObject(0);
        // The peer is an instance of the legacy NetStream class, whose
        // prototype carries the stream properties legacy code reads.
        player->setProtoFromGlobalClassName(legacy, "NetStream", false);
        // From here on peer() answers with this object, which the construction call below works
        // on.
        adoptPeer(legacy, kLegacyNetStreamClass);
    }
    // The dispatcher's construction arguments: the peer itself, the converted connection, and the
    // peer ID or null. The count passed below must match.
    ScriptAtom args[3] = { ScriptAtom::object(legacy), toLegacyValue(connection->toAtom()),
        peerID ? toLegacyValue(peerID->toAtom()) : ScriptAtom::null() };
    runWithOwnerSecurityContext(
        player, &netstreamnatives::dispatch, legacy, this, netstreamnatives::kScriptConstruct, args, 3);
    // Only now is the new stream remembered. Until this line stream() cannot match it, so code
    // called back during the construction finds no stream.
    m_native = netstreamnatives::streamOf(legacy);
    // A stream its group took is connected: the connection says so once
    // the constructor has returned the object its status names.
    if (m_native && m_native->connection() && !m_native->farPeerId().empty() && m_native->multicastHandle())
        m_native->connection()->queueStreamStatus("NetStream.Connect.Success", "status", m_native);
    // Announced once it is whole: a monitor's listener may use it at once.
    if (m_native) {
        // A second scope, because the first one has already closed; listeners of the monitor run
        // under the context of the script that made the stream.
        SecurityContextScope scope(player, toplevel->currentSecurityContext());
        NetMonitorObject::notifyStreamCreated(player, this);
    }
}

// Target of the "createStream" responder's result. The number is boxed as a legacy Number and
// handed to the native code under kStreamId, in the owner's security context. Without a peer the
// answer is dropped.
void NetStreamObject::onResult(int32_t streamId)
{
    LegacyScriptObject* legacy = peer();
    if (!legacy)
        return;
    ScriptAtom args[2] = { ScriptAtom::object(legacy), ScriptAtom::undefined() };
    args[1].setNumber(corePlayer(), double(streamId));
    runWithOwnerSecurityContext(
        corePlayer(), &netstreamnatives::dispatch, legacy, this, netstreamnatives::kStreamId, args, 2);
}

// Closes the stream but does not clear m_native or the peer. Calling it on an object with no
// stream raises the invalid stream error.
void NetStreamObject::dispose()
{
    if (::NetStream* native = requireStream())
        native->close();
}

// --- Play --------------------------------------------------------------------------------

void NetStreamObject::checkPlayUrl(const std::string& url, bool asfunctionCheck, bool suppress)
{
    // The asfunction test comes first and ignores suppress, so a caller that asks for it gets the
    // error in either case. suppress silences only the sandbox error of the scheme check.
    PlayerToplevel* toplevel = playerToplevel();
    if (asfunctionCheck && hasPrefixNoCase(url, "asfunction:"))
        toplevel->raiseBuiltinError(builtinlib::classes::SecurityError, kAsfunctionRefused,
            core()->newStringUTF8OrEmpty(url.c_str()));
    SecurityContext* context = toplevel->currentSecurityContext();
    CorePlayer* player = corePlayer();
    // Without a player or a security context there is nothing to judge the address by, and the
    // scheme check is skipped.
    if (!player || !context)
        return;
    const int32_t verdict = player->checkURLScheme(url.c_str(), context, 1, false);
    // A verdict of 1 lets the address pass. Any other value goes into the error together with the
    // address of the calling content.
    if (verdict != 1 && !suppress)
        toplevel->throwSandboxViolation(verdict, "NetStream.play", context->getUrl(), url.c_str());
}

void NetStreamObject::play(const Atom* argv, uint32_t argc)
{
    PlayerToplevel* toplevel = playerToplevel();
    TvmCore* core = this->core();
    // The two texts fill the error message: 0 arguments given, 1 expected.
    if (argc == 0)
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kTooFewArguments,
            core->newStringLatin1("0"), core->newStringLatin1("1"));
    ::NetStream* native = requireStream();
    // A stream that exists but has no connection ignores the call quietly, whereas an object with
    // no stream has already raised an error.
    if (!native->connection())
        return;
    if (native->onNullConnection()) {
        SecurityContext* context = toplevel->currentSecurityContext();
        // On a null connection the first argument is an address. Content below version 10 has it
        // checked whatever its type, after conversion to text. Later content has only real strings
        // checked, so play(null), which starts data generation, is not judged as an address named
        // "null".
        const bool oldContent = context && context->qmvVersion() < 10;
        const bool named = atomIsString(argv[0]);
        if (oldContent || named)
            checkPlayUrl(utf8(core->atomToString(argv[0])), true, false);
    }
    // The stream, the command, no responder, then at most four arguments:
    // the start and length in milliseconds.
    std::vector<Atom> values;
    values.push_back(toAtom());
    values.push_back(core->newStringLatin1("play")->toAtom());
    values.push_back(kNullObjectAtom);
    // Arguments 1 and 2 are seconds and are converted; the others pass unchanged. play("clip", 2,
    // 5) sends "clip", 2000, 5000 after the three leading atoms. A fifth argument and later ones
    // are dropped.
    for (uint32_t i = 0; i < argc && i < 4; ++i)
        values.push_back(i == 1 || i == 2 ? core->doubleToAtom(core->atomToNumber(argv[i]) * 1000) : argv[i]);
    invoke(netstreamnatives::kCall, values.data(), uint32_t(values.size()));
}

void NetStreamObject::play2(NetStreamPlayOptionsObject* param)
{
    PlayerToplevel* toplevel = playerToplevel();
    TvmCore* core = this->core();
    // A null options object is reported as a missing argument, with the same error as a call
    // without any.
    if (!param)
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kTooFewArguments,
            core->newStringLatin1("0"), core->newStringLatin1("1"));
    // The options become a legacy object once, here. Name and transition are read from that
    // object, and the same object is what the command finally carries.
    const ScriptAtom converted = convertTvmObjectWithSlots(toplevel, param->toAtom());
    if (!converted.isObject())
        return;
    LegacyScriptObject* options = converted.objectValue();
    const ScriptAtom name = legacyMember(options, "streamName");
    const ScriptAtom transition = legacyMember(options, "transition");
    CorePlayer* player = corePlayer();
    bool suppress = false;
    // The transition is compared without regard to letter case, so "STOP" counts as a stop.
    if (transition.isText()
        && VexaString::stringsEqualNoCase(legacyTextOf(player, transition).c_str(), "stop")) {
        // A stop names what it stops; an options object without a name
        // carries it as null.
        if (name.isUndefined() || name.typeCode() == kAtomTypeNull)
            return;
        // A stop may name a stream whose address would not be allowed now, and it must not fail
        // for that reason. The check still runs, but raises no sandbox error.
        suppress = true;
    } else if (!name.isText()) {
        // Any other transition needs a text name; without one the call ends without an error.
        return;
    }
    ::NetStream* native = stream();
    if (!native || !native->connection())
        return;
    // A stop can arrive here with a name that is not text, which is why the type is tested again
    // before the address check.
    if (native->onNullConnection() && name.isText())
        checkPlayUrl(legacyTextOf(player, name), false, suppress);
    // The last slot holds only undefined. The converted options go beside the array as an argument
    // of their own, so their place in the list must stay the fourth.
    Atom values[4] = { toAtom(), core->newStringLatin1("play2")->toAtom(), kNullObjectAtom, kUndefinedAtom };
    invokeWithPreparedLastArgument(netstreamnatives::kCall, values, 4, converted);
}

void NetStreamObject::preloadEmbeddedData(NetStreamPlayOptionsObject* param)
{
    PlayerToplevel* toplevel = playerToplevel();
    TvmCore* core = this->core();
    if (!param)
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kTooFewArguments,
            core->newStringLatin1("0"), core->newStringLatin1("1"));
    const ScriptAtom converted = convertTvmObjectWithSlots(toplevel, param->toAtom());
    if (!converted.isObject())
        return;
    ::NetStream* native = stream();
    if (!native || !native->connection())
        return;
    // Allowed only on a null connection. The quiet returns for a missing stream or connection come
    // before this, so the error is raised only for a stream with a real connection.
    if (!native->onNullConnection())
        toplevel->raiseBuiltinError(builtinlib::classes::Error, kWrongSequence);
    // The flag is set before the command goes out, so the native side already sees a preload when
    // it handles "loadMetadata".
    native->setPreloading(true);
    Atom values[4]
        = { toAtom(), core->newStringLatin1("loadMetadata")->toAtom(), kNullObjectAtom, kUndefinedAtom };
    invokeWithPreparedLastArgument(netstreamnatives::kCall, values, 4, converted);
}

// --- Reads and writes --------------------------------------------------------------------

ScriptObject* NetStreamObject::getInfo()
{
    ::NetStream* native = stream();
    // Without a stream the property reads null instead of raising an error.
    if (!native)
        return nullptr;
    PlayerToplevel* toplevel = playerToplevel();
    TvmCore* core = this->core();
    // The metadata objects are read again from the stored messages once
    // a new one came; without one their value reads null.
    auto cache = [&](Atom* field, RCScriptAtom stored) {
        const ScriptAtom value = stored.resolved();
        // Null is stored for missing metadata, not undefined, because undefined marks a value not
        // read yet. With undefined here each call would ask the stream again.
        setCachedAtom(field,
            value.isUndefined() || value.typeCode() == kAtomTypeNull ? kNullObjectAtom
                                                                     : fromLegacyValue(value));
        // The stored value is released only after its conversion, as value was resolved from it
        // and may depend on it.
        stored.release();
    };
    // forgetStreamMetadata sets both caches back to undefined; until then later snapshots share
    // the same converted objects.
    if (m_cachedMetaData == kUndefinedAtom)
        cache(&m_cachedMetaData, native->storedMetaData());
    if (m_cachedXmpData == kUndefinedAtom)
        cache(&m_cachedXmpData, native->storedXMPData());
    // An empty native string reads as null in the snapshot, so a script can test for a missing
    // address or name.
    auto text = [&](const std::string& s) {
        return s.empty() ? kNullObjectAtom : core->newStringUTF8OrEmpty(s.c_str())->toAtom();
    };
    auto rate = [&](int meter) { return native->meter(meter).currentRate(); };
    auto count = [&](int meter) { return native->meter(meter).total(); };
    // The order is that of the NetStreamInfo constructor: rates and totals, dropped frames, three
    // byte sizes, three lengths in seconds, then a constant 0 for srtt and the two loss rates.
    // Inserting a value moves all the later ones to the wrong property.
    const double numbers[20] = { rate(::NetStream::kTotalMeter), count(::NetStream::kTotalMeter),
        native->meter(::NetStream::kTotalMeter).maxRate(), rate(::NetStream::kAudioMeter),
        count(::NetStream::kAudioMeter), rate(::NetStream::kVideoMeter), count(::NetStream::kVideoMeter),
        rate(::NetStream::kDataMeter), count(::NetStream::kDataMeter),
        native->meter(::NetStream::kPlaybackMeter).playbackRate()
            + native->meter(::NetStream::kEncodedMeter).playbackRate(),
        native->droppedFrames(), native->bufferByteLength(NetStreamBuffer::kAudio, true),
        native->bufferByteLength(NetStreamBuffer::kVideo, true),
        native->bufferByteLength(NetStreamBuffer::kOther, true),
        native->bufferSeconds(NetStreamBuffer::kAudio, true),
        native->bufferSeconds(NetStreamBuffer::kVideo, true),
        native->bufferSeconds(NetStreamBuffer::kOther, true), 0, native->audioLossFallback(),
        native->videoLossFallback() };
    ClassClosure* type = toplevel->platformClass(platformlib::classes::NetStreamInfo);
    Atom argv[26];
    argv[0] = type->toAtom();
    for (int i = 0; i < 20; ++i)
        argv[i + 1] = core->doubleToAtom(numbers[i]);
    argv[21] = m_cachedMetaData;
    argv[22] = m_cachedXmpData;
    argv[23] = text(native->uri());
    argv[24] = text(native->resourceName());
    argv[25] = native->isLive() ? kTrueAtom : kFalseAtom;
    // Slot 0 is the class, so 26 atoms make 25 arguments: 20 numbers, 2 metadata values, 2 names
    // and the live flag.
    return atomPointer<ScriptObject>(type->construct(25, argv));
}

Atom NetStreamObject::getMulticastInfo()
{
    // Only a stream in a peer-to-peer group, playing or publishing there,
    // has a record.
    ::NetStream* native = requireStream();
    PeerToPeerTransport* service = native ? native->groupService() : nullptr;
    double values[kMulticastInfoValues];
    // Null means no group or no record for this stream. The array has no initial values and is
    // read only after groupStreamInfo has answered true.
    if (!service || !service->groupStreamInfo(native, values))
        return kNullObjectAtom;
    ClassClosure* type = playerToplevel()->platformClass(platformlib::classes::NetStreamMulticastInfo);
    Atom argv[kMulticastInfoValues + 1];
    argv[0] = type->toAtom();
    for (int i = 0; i < kMulticastInfoValues; ++i)
        argv[i + 1] = core()->doubleToAtom(values[i]);
    // The values go to the constructor in the order the transport wrote them, so both sides must
    // agree on the order and on kMulticastInfoValues.
    return type->construct(kMulticastInfoValues, argv);
}

SoundTransformObject* NetStreamObject::getSoundTransform()
{
    ::NetStream* native = requireStream();
    if (native && native->soundTransform())
        return SoundTransformObject::create(toplevel(), ::NetStream::soundXformOf(*native->soundTransform()));
    // A stream with no transform of its own answers with a SoundTransform built with no arguments,
    // so the script gets an object and not null.
    ClassClosure* type = playerToplevel()->platformClass(platformlib::classes::SoundTransform);
    Atom argv[1] = { type->toAtom() };
    return atomPointer<SoundTransformObject>(type->construct(0, argv));
}

void NetStreamObject::setSoundTransform(SoundTransformObject* value)
{
    ::NetStream* native = requireStream();
    if (!native || !value)
        return;
    const SoundXform x = value->toXform();
    // The five values are positional: volume, left to left, right to left, left to right, right to
    // right. The two crossing channels are easily swapped, and the compiler would not notice.
    native->setSoundTransform({ x.volume, x.leftToLeft, x.rightToLeft, x.leftToRight, x.rightToRight });
}

// The getter answers false without a stream, while the setter raises the invalid stream error.
bool NetStreamObject::getCheckPolicyFile()
{
    ::NetStream* native = stream();
    return native && native->checkPolicyFile();
}

void NetStreamObject::setCheckPolicyFile(bool value)
{
    if (::NetStream* native = requireStream())
        native->setCheckPolicyFile(value);
}

uint32_t NetStreamObject::getObjectEncoding()
{
    // The connection's own encoding counts. Only a stream with no script connection falls back to
    // the default held by the NetConnection class.
    if (NetConnectionObject* connection = connectionObject())
        return connection->getObjectEncoding();
    auto* type = static_cast<NetConnectionClass*>(
        playerToplevel()->platformClass(platformlib::classes::NetConnection));
    return type->getDefaultObjectEncoding();
}

Atom NetStreamObject::getClient()
{
    // A null field stands for the stream itself, so a script that never set a client reads back
    // this object.
    return m_client ? m_client->toAtom() : toAtom();
}

void NetStreamObject::setClient(Atom value)
{
    if (!atomIsObject(value) || atomIsNull(value))
        playerToplevel()->raiseBuiltinError(builtinlib::classes::TypeError, kInvalidParameter);
    ScriptObject* client = atomPointer<ScriptObject>(value);
    // Setting the stream as its own client stores null. A counted reference to itself would keep
    // the object's count from ever reaching zero.
    storeCountedField(gc(), this, &m_client, client == this ? nullptr : client);
}

// The setting lives in the audio playout, not in the stream. Without a playout it reads false and
// a write is dropped, so a value set that early is not remembered.
bool NetStreamObject::getUseJitterBuffer()
{
    ::NetStream* native = stream();
    StreamAudioPlayer* playout = native ? native->streamPlayout() : nullptr;
    return playout && playout->usesJitterBuffer();
}

void NetStreamObject::setUseJitterBuffer(bool value)
{
    ::NetStream* native = stream();
    if (StreamAudioPlayer* playout = native ? native->streamPlayout() : nullptr)
        playout->setUseJitterBuffer(value);
}

bool NetStreamObject::getUseHardwareDecoder()
{
    return requireStream()->useHardwareDecoder();
}

void NetStreamObject::setUseHardwareDecoder(bool value)
{
    ::NetStream* native = requireStream();
    // The choice can be made only while the stream allows it; after that a write raises the wrong
    // sequence error, even if the value would not change.
    if (!native->hardwareDecoderSettable())
        playerToplevel()->raiseBuiltinError(builtinlib::classes::Error, kWrongSequence);
    native->setUseHardwareDecoder(value);
}

::NetStream* NetStreamObject::requirePeerSession()
{
    // Three conditions in a fixed order, each with its own error: a connected connection, a legacy
    // peer of the connection kind, then the stream. An object with no stream has no connection
    // either, so it fails at the first with the connection error.
    NetConnectionObject* connection = connectionObject();
    if (!connection || !connection->getConnected())
        playerToplevel()->raiseBuiltinError(builtinlib::classes::ArgumentError, kMustBeConnected);
    LegacyScriptObject* connectionPeer = connection->peer();
    if (!connectionPeer || connectionPeer->kind() != ::NetStream::kKindConnection)
        playerToplevel()->raiseBuiltinError(builtinlib::classes::Error, kInvalidStream);
    return requireStream();
}

::NetStream* NetStreamObject::requirePublishingPeerStream()
{
    ::NetStream* native = requirePeerSession();
    // Cannot be null here, since requirePeerSession has just checked the same connection.
    NetConnectionObject* connection = connectionObject();
    // A wrong session or direction raises an ArgumentError, whereas the same number is raised as a
    // plain Error by requirePeerSession and requireStream.
    if (!connection->peerTransportReady() || native->direction() != ::NetStream::kPublishing)
        playerToplevel()->raiseBuiltinError(builtinlib::classes::ArgumentError, kInvalidStream);
    return native;
}

double NetStreamObject::multicastParameter(int index)
{
    ::NetStream* native = requirePeerSession();
    // Outside a group a getter answers 0.
    PeerToPeerTransport* service = native ? native->groupService() : nullptr;
    double value = 0;
    // A transport that does not know the stream or the index answers false and is treated like no
    // group at all: the result is 0.
    if (!service || !service->groupStreamParameter(native, index, &value))
        return 0;
    return value;
}

void NetStreamObject::setMulticastParameter(int index, double value)
{
    ::NetStream* native = requirePeerSession();
    // Outside a group a setter does nothing.
    if (PeerToPeerTransport* service = native ? native->groupService() : nullptr)
        service->setGroupStreamParameter(native, index, value);
}

// Reads one of the peer's text properties by method number. An unconnected stream raises an error,
// while an answer that is not a string, such as undefined, becomes null.
String* NetStreamObject::peerText(uint32_t code)
{
    NetConnectionObject* connection = connectionObject();
    if (!connection || !connection->getConnected())
        playerToplevel()->raiseBuiltinError(builtinlib::classes::ArgumentError, kMustBeConnected);
    const Atom result = invoke(code, nullptr, 0);
    if (!atomIsString(result))
        return nullptr;
    return atomPointer<String>(result);
}

ArrayObject* NetStreamObject::getPeerStreams()
{
    // The script gets a new array each time, so changing it does not touch m_peerStreams. Null and
    // undefined entries are left out: a list of A, null, B gives A, B.
    auto* out = static_cast<ArrayObject*>(ObjectCreators::current()->newArray(toplevel(), nullptr, 0));
    auto* list = static_cast<ArrayObject*>(m_peerStreams);
    const uint32_t length = list ? list->getLength() : 0;
    for (uint32_t i = 0; i < length; ++i) {
        const Atom entry = list->getUintProperty(i);
        if (!atomIsNullOrUndefined(entry))
            out->push(entry);
    }
    return out;
}

void NetStreamObject::appendBytesAction(String* action)
{
    ::NetStream* native = requireStream();
    // Bytes are taken only in data-generation mode, which a play of null
    // on a null connection enters.
    if (!native->appendMode() || !action)
        playerToplevel()->raiseBuiltinError(builtinlib::classes::TypeError, kInvalidParameter);
    const std::string text = utf8(action);
    // The word must match one of the three exactly, letter case included. An unknown word raises
    // the same TypeError as a null action or a stream outside data-generation mode.
    if (text != "resetBegin" && text != "resetSeek" && text != "endSequence")
        playerToplevel()->raiseBuiltinError(builtinlib::classes::TypeError, kInvalidParameter);
    native->appendBytesAction(text);
}

void NetStreamObject::appendBytes(ByteArrayObject* bytes)
{
    ::NetStream* native = requireStream();
    if (!native->appendMode() || !bytes)
        playerToplevel()->raiseBuiltinError(builtinlib::classes::TypeError, kInvalidParameter);
    // A copy: a push may run script code that changes the array.
    const uint8_t* data = bytes->store().readableBuffer();
    // The length is read together with the buffer, before any byte is pushed. The later call uses
    // only the copy, so growing or clearing the array from a script callback cannot move the bytes
    // being parsed.
    const std::vector<uint8_t> copy(data, data + bytes->getLength());
    native->appendBytes(copy.data(), copy.size());
}

// --- The owner of the native stream ------------------------------------------------------

bool NetStreamObject::invokeBridgeCallback(
    const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target, ScriptAtom* result)
{
    // No target, or the stream itself, means the client object if one was set and otherwise this
    // stream. A different explicit target is left as it is.
    if (!target || target == this)
        target = m_client ? m_client : this;
    return NetScriptObject::invokeBridgeCallback(name, args, count, target, result);
}

void NetStreamObject::forgetStreamMetadata()
{
    // A sweep may be destroying the cached values already.
    if (m_dying || !destructorMayTouchOthers(this))
        return;
    // Undefined marks the caches as unread, so the next getInfo asks the stream for its stored
    // messages again.
    setCachedAtom(&m_cachedMetaData, kUndefinedAtom);
    setCachedAtom(&m_cachedXmpData, kUndefinedAtom);
}

bool NetStreamObject::deliverStatus(const char* code, const char* level, const char* description,
    const char* details, const ScriptAtom* info, bool wantResult, const char* const* keys,
    const ScriptAtom* values)
{
    if (m_dying)
        return false;
    TvmCore* core = this->core();
    // Keeps a missing text apart from an empty one: null stays null, while "" becomes an empty
    // string.
    auto textOrNull = [&](const char* text) { return text ? core->newStringUTF8OrEmpty(text) : nullptr; };
    std::vector<Atom> extra;
    // keys ends with a null pointer and values runs beside it, so both need the same number of
    // entries before that end. A null keys means no extra properties.
    for (size_t i = 0; keys && keys[i]; ++i)
        extra.push_back(fromLegacyValue(values[i]));
    return dispatchNetStatus(textOrNull(code), textOrNull(level), textOrNull(description),
        textOrNull(details), info, keys, extra.empty() ? nullptr : extra.data(), wantResult);
}

bool NetStreamObject::callClientHandler(const char* name, const ScriptAtom* values, int32_t count)
{
    if (m_dying)
        return false;
    ScriptAtom answer = ScriptAtom::undefined();
    // The null target sends the call to the client, or to the stream if there is none. The
    // handler's answer is received but not passed on; the return value is that of
    // invokeBridgeCallback.
    return invokeBridgeCallback(name, values, count, nullptr, &answer);
}

void NetStreamObject::dispatchDataEvent(
    const char* handler, const ScriptAtom* values, int32_t count, double seconds)
{
    if (m_dying)
        return;
    PlayerToplevel* toplevel = playerToplevel();
    TvmCore* core = this->core();
    String* type = core->internStringLatin1("mediaTypeData");
    // Made only when someone listens.
    if (!hasListeners(type, false))
        return;
    std::vector<Atom> args;
    // The values become script atoms in their order and then form the "args" array; with a count
    // of 0 that array is empty.
    for (int32_t i = 0; i < count; ++i)
        args.push_back(fromLegacyValue(values[i]));
    ScriptObject* info = ObjectCreators::current()->newObject(toplevel);
    toplevel->setPublicProperty(
        info->toAtom(), core->internStringLatin1("handler"), core->newStringUTF8OrEmpty(handler)->toAtom());
    ScriptObject* array = ObjectCreators::current()->newArray(toplevel, args.data(), uint32_t(args.size()));
    toplevel->setPublicProperty(info->toAtom(), core->internStringLatin1("args"), array->toAtom());
    ClassClosure* eventClass = toplevel->platformClass(platformlib::classes::NetDataEvent);
    // Five arguments follow the class: the type, two false flags, the time in seconds, and the
    // info object holding "handler" and "args".
    Atom argv[6] = { eventClass->toAtom(), type->toAtom(), kFalseAtom, kFalseAtom,
        core->doubleToAtom(seconds), info->toAtom() };
    auto* event = atomPointer<EventObject>(eventClass->construct(5, argv));
    dispatchEventFunction(event);
}

bool NetStreamObject::askPeerConnect(NetStreamOwner* subscriber)
{
    // Every way out without a clear answer accepts: an object being destroyed, a call that was not
    // made, or a result other than false. A handler that returns 0 or nothing therefore accepts as
    // well.
    if (m_dying)
        return true;
    auto* peer = dynamic_cast<NetStreamObject*>(subscriber);
    // A subscriber that is not a script stream is shown to the handler as undefined.
    const ScriptAtom argument = peer ? toLegacyValue(peer->toAtom()) : ScriptAtom::undefined();
    ScriptAtom answer = ScriptAtom::undefined();
    if (!invokeBridgeCallback("onPeerConnect", &argument, 1, nullptr, &answer))
        return true;
    // Only a Boolean decides; anything else accepts.
    return answer.resolved().word != kAtomFalse;
}

void NetStreamObject::placePeerStream(NetStreamOwner* subscriber, PeerPlace place)
{
    auto* peer = dynamic_cast<NetStreamObject*>(subscriber);
    NetConnectionObject* connection = connectionObject();
    if (!peer || m_dying)
        return;
    auto* attached = static_cast<ArrayObject*>(m_peerStreams);
    // The list of unconnected peer streams belongs to the connection, so without one there is only
    // the attached list to work on.
    auto* unconnected
        = connection ? static_cast<ArrayObject*>(connection->unconnectedPeerStreams()) : nullptr;
    const Atom value = peer->toAtom();
    // Out of both lists first: a peer stream is in one of them at most.
    for (ArrayObject* list : { attached, unconnected }) {
        // Goes from the end to the start, since removeAt moves the later entries down. In A, B, B
        // the entry at 2 goes first and then the one at 1; a forward loop would step over the
        // second B.
        for (uint32_t i = list ? list->getLength() : 0; i > 0; --i)
            if (list->getUintProperty(i - 1) == value)
                list->removeAt(int32_t(i - 1));
    }
    // A place that is neither of the two, or whose list is missing, leaves the stream in no list,
    // which makes this the way to remove it as well.
    if (place == kPeerAttached && attached)
        attached->push(value);
    else if (place == kPeerUnconnected && unconnected)
        unconnected->push(value);
}

int NetStreamObject::ownerContentVersion()
{
    // The version of the content that owns the stream decides. Only without such a context is the
    // player's current version used, and 0 when there is no player.
    SecurityContext* context = m_native ? m_native->securityContext() : nullptr;
    if (context)
        return context->qmvVersion();
    CorePlayer* player = corePlayer();
    return player ? player->currentQMVVersion() : 0;
}

bool NetStreamObject::deliverResponderResult(bool isResult, LegacyScriptObject* responder, ScriptAtom value)
{
    // A legacy responder that stands for a script one carries the script object as its bridged
    // value. False tells the caller that no script Responder was found behind it.
    const Atom wrapped = Atom(responder->bridgedValue());
    if (!atomIsObject(wrapped) || atomIsNull(wrapped))
        return false;
    auto* script = dynamic_cast<ResponderObject*>(atomPointer<ScriptObject>(wrapped));
    if (!script)
        return false;
    // One call serves both outcomes: isResult picks the result function or the status function,
    // and the value is converted to a script atom for either.
    return script->call(
        isResult ? script->resultFunction() : script->statusFunction(), fromLegacyValue(value));
}

} // namespace tvmplus
