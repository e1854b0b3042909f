// net/mediaserver/p2p/natives/NetGroupNatives.cpp
#include "net/mediaserver/p2p/natives/NetGroupNatives.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/mediaserver/ZmfReaderHandle.h"
#include "net/mediaserver/ZmfWriterHandle.h"
#include "net/mediaserver/p2p/NetGroupCalls.h"
#include "net/mediaserver/p2p/natives/NetGroupObject.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionNatives.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>
#include <vector>

using tvmplus::Atom;
using tvmplus::kFalseAtom;
using tvmplus::kTrueAtom;
using tvmplus::kUndefinedAtom;
using tvmplus::NetGroupObject;
using tvmplus::NetScriptObject;
using tvmplus::String;
using tvmplus::TvmCore;

// --- The script group -----------------------------------------------------------------------

class BridgedNetGroupNative::OwnerRoot final : public VHgc::GCRoot {
public:
    // Registered as exactly traced with size 0, so the collector learns of the script object
    // through gcTrace and not by scanning memory.
    OwnerRoot(VHgc::GC* gc, NetGroupObject* owner)
        : VHgc::GCRoot(gc, this, 0, kExactlyTraced)
        , object(owner)
    {
    }
    // There is a single pointer to report, so all the work is done at cursor 0 and false says that
    // nothing remains.
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        if (cursor == 0 && object)
            gc->traceObjectPointer(object);
        return false;
    }
    // Null once the script object or the group has gone; owner() then answers null and statuses
    // are dropped.
    NetGroupObject* object;
};

BridgedNetGroupNative::BridgedNetGroupNative(NetConnection* session, NetGroupObject* owner)
    : NetGroupNative(session)
    , m_owner(std::make_unique<OwnerRoot>(owner->gc(), owner))
{
    // Counted while the group may still report: released at its close or
    // its session's.
    if (session) {
        // Paired with the decrement in releaseOwner. m_retained records that this count is owed,
        // so a group made without a session never gives back a count it did not take.
        owner->incrementRef();
        m_retained = true;
    }
}

BridgedNetGroupNative::~BridgedNetGroupNative()
{
    // The peer is collected: its script object went first, or goes in the
    // same sweep, and is not touched here.
    m_owner->object = nullptr;
}

NetGroupObject* BridgedNetGroupNative::owner() const
{
    return m_owner->object;
}

// Called from the script object's destructor. The flag is cleared without a decrement because the
// object is already dying; a later closed() then finds nothing to release.
void BridgedNetGroupNative::forgetOwner()
{
    m_retained = false;
    m_owner->object = nullptr;
}

// Runs when the group closes and may run more than once: only the first call finds m_retained set.
// The pointer itself stays, so owner() still answers after the close for as long as the script
// object lives.
void BridgedNetGroupNative::releaseOwner()
{
    if (!m_retained)
        return;
    // Cleared before the decrement, so that if dropping the count leads back here, the count is
    // not dropped twice.
    m_retained = false;
    if (NetGroupObject* object = m_owner->object)
        object->decrementRef();
}

namespace {

// The payload as a script value of group, decoded in the encoding of the
// session's script owner; undefined when it does not decode.
Atom decodedPayload(NetGroupObject* group, NetConnection* session, const std::vector<uint8_t>& bytes)
{
    // The player comes from the session, so a missing session gives undefined just as an empty
    // payload does.
    CorePlayer* player = session ? session->player() : nullptr;
    if (!player || bytes.empty())
        return kUndefinedAtom;
    tvmplus::ZmfReaderHandle reader(
        session->scriptContext(), bytes.data(), int32_t(bytes.size()), player, false);
    ScriptAtom value = ScriptAtom::undefined();
    if (!reader->readValue(value, true))
        return kUndefinedAtom;
    // The reader yields a legacy value; it has to be converted before it can be put into a script
    // event.
    return group->fromLegacyValue(value);
}

// Keeps null apart from empty: a null pointer gives a null String, while "" gives an empty one.
String* textOrNull(TvmCore* core, const char* text)
{
    return text ? core->newStringUTF8OrEmpty(text) : nullptr;
}

} // namespace

// Turns one event record into a "netStatus" event of the script group. The record's kind selects
// which details go with the code; they are collected as parallel names and values.
void BridgedNetGroupNative::deliverStatus(const NetEventRecord& record)
{
    NetGroupObject* group = owner();
    // A group event needs the script owner of the group and of its session.
    if (!group || !session() || !session()->scriptContext())
        return;
    TvmCore* core = group->core();
    auto text = [&](const std::string& value) { return core->newStringUTF8OrEmpty(value.c_str())->toAtom(); };
    // No count is passed to dispatchNetStatus, so a null name marks the end. There are at most
    // three details, and the fourth slot stays null to end a full list such as that of kind 5.
    const char* names[4] = { nullptr, nullptr, nullptr, nullptr };
    Atom values[3] = { kUndefinedAtom, kUndefinedAtom, kUndefinedAtom };
    switch (record.kind) {
    case 0:
        names[0] = "index";
        values[0] = core->doubleToAtom(double(record.index));
        break;
    case 1:
        names[0] = "index";
        values[0] = core->doubleToAtom(double(record.index));
        names[1] = "requestID";
        values[1] = core->intToAtom(record.request);
        break;
    // An object that does not decode is still reported, with "object" undefined, so the script
    // learns of its index.
    case 2:
        names[0] = "index";
        values[0] = core->doubleToAtom(double(record.index));
        names[1] = "object";
        values[1] = decodedPayload(group, session(), record.bytes);
        break;
    // The message ID is worked out from the record by messageIdOf, while "from" in kind 5 is taken
    // from the record's text as it stands.
    case 4:
        names[0] = "message";
        values[0] = decodedPayload(group, session(), record.bytes);
        names[1] = "messageID";
        values[1] = text(messageIdOf(record));
        break;
    case 5:
        names[0] = "message";
        values[0] = decodedPayload(group, session(), record.bytes);
        names[1] = "from";
        values[1] = text(record.text);
        names[2] = "fromLocal";
        values[2] = record.fromLocal ? kTrueAtom : kFalseAtom;
        break;
    // This kind has no details: the event carries just its code and level.
    case 8:
        break;
    case 9:
        names[0] = "neighbor";
        values[0] = text(record.text);
        names[1] = "peerID";
        values[1] = text(record.peerId);
        break;
    // Kinds without a case above, such as 3, 6 and 7, report the record's text as "name".
    default:
        names[0] = "name";
        values[0] = text(record.text);
        break;
    }
    // The level is "status" for each kind; only the code tells the script whether the event is
    // good or bad news.
    group->dispatchNetStatus(textOrNull(core, record.code.c_str()), textOrNull(core, "status"), nullptr,
        nullptr, nullptr, names, values, false);
}

// Unlike deliverStatus, this reports on the connection's script object and passes the group as a
// detail. The cast gives null when there is no session, no script owner, or an owner that is not a
// NetScriptObject, and the event is then dropped.
void BridgedNetGroupNative::connectionStatus(const char* code, const char* level)
{
    NetGroupObject* group = owner();
    auto* connection = dynamic_cast<NetScriptObject*>(session() ? session()->scriptContext() : nullptr);
    if (!group || !connection)
        return;
    TvmCore* core = connection->core();
    const char* names[2] = { "group", nullptr };
    Atom values[1] = { group->toAtom() };
    connection->dispatchNetStatus(
        textOrNull(core, code), textOrNull(core, level), nullptr, nullptr, nullptr, names, values, false);
}

// --- The dispatcher -------------------------------------------------------------------------

namespace netgroupnatives {

namespace {

// The returned characters are the caller's to free, so they are copied into a std::string first. A
// null result becomes an empty string.
std::string textOf(CorePlayer& player, ScriptAtom value)
{
    char* text = player.valueToNewCString(value);
    std::string out = text ? text : "";
    VHgc::systemFree(text);
    return out;
}

// Undefined fails this test, so an argument that may be left out has to be sent as null.
bool isTextOrNull(ScriptAtom value)
{
    value = value.resolved();
    return value.isText() || value.typeCode() == kAtomTypeNull;
}

// Ensures that the later cast to int32_t is exact and defined. 7.0 passes; 7.5, NaN, the
// infinities and 2147483648 do not.
bool isInteger(ScriptAtom value)
{
    value = value.resolved();
    if (!value.isNumeric())
        return false;
    const double number = value.numberValue();
    return std::isfinite(number) && number == std::trunc(number) && number >= -2147483648.0
        && number <= 2147483647.0;
}

// Runs when the legacy peer lets go of its native data. construct stores a BridgedNetGroupNative
// pointer there, and the cast back from void* must name that same type.
void releaseGroup(LegacyScriptObject*, void* data)
{
    delete static_cast<BridgedNetGroupNative*>(data);
}

// value as one legacy value in the encoding of the session's script owner
// (arrays not strict); empty when it does not write.
std::vector<uint8_t> serialised(CorePlayer& player, NetConnection* session, ScriptAtom value)
{
    // The session must not be null; dispatch has checked that before any caller gets here.
    tvmplus::ZmfWriterHandle writer(session->scriptContext(), &player, false);
    if (!writer->writeValue(value, true) || writer->buffer().error())
        return {};
    const uint8_t* bytes = writer->buffer().data();
    // Copied because the bytes belong to the writer, which goes at the end of this function.
    return std::vector<uint8_t>(bytes, bytes + writer->buffer().size());
}

void setText(LegacyNativeCall& call, const std::string& text)
{
    call.result.setString(call.player, text.c_str(), 0);
}

// Expects the new legacy peer, the connection's peer and the group specifier (or null), in that
// order, as NetGroupObject::ctor sends them. Anything else returns before a group is made and
// leaves the peer unbound, so groupOf answers null for it.
void construct(LegacyNativeCall& call)
{
    CorePlayer& player = *call.player;
    // The first cast restores the type and the second checks it: a call whose owner is some other
    // net script object ends here.
    auto* owner = dynamic_cast<NetGroupObject*>(static_cast<NetScriptObject*>(call.owner));
    if (!owner || call.argumentCount < 2)
        return;
    const ScriptAtom receiverValue = call.arguments[0].resolved();
    const ScriptAtom connectionValue = call.arguments[1].resolved();
    if (!receiverValue.isObject() || !connectionValue.isObject())
        return;
    LegacyScriptObject* receiver = receiverValue.objectValue();
    NetConnection* session = netconnectionnatives::sessionOf(connectionValue.objectValue());
    // A receiver that is already bound is refused, so existing native data is never overwritten.
    if (!session || !receiver->isUnboundPlainObject())
        return;
    // From the next lines on the peer owns the group and deletes it through releaseGroup. The kind
    // is set last because groupOf trusts it: a peer of this kind must already hold its pointer.
    auto* group = new BridgedNetGroupNative(session, owner);
    receiver->setNativeData(group);
    receiver->setNativeReleaseFunction(&releaseGroup);
    receiver->setKind(BridgedNetGroupNative::kKindGroup);
    // With peer-to-peer turned off by configuration, or without a specifier text, the group exists
    // but does not join. Members still find it, and an unjoined group answers "" as its receive
    // mode.
    const bool peersOff = player.globals() && player.globals()->config().rtmfpP2PDisable;
    if (peersOff || call.argumentCount < 3 || !call.arguments[2].resolved().isText())
        return;
    // Joins only after the peer is bound, so that whatever the join sets off can already find the
    // group through groupOf.
    group->join(textOf(player, call.arguments[2]).c_str(), false);
}

} // namespace

// The kind is what makes the cast valid, since the native data is an untyped pointer. Accepts a
// null peer.
BridgedNetGroupNative* groupOf(LegacyScriptObject* peer)
{
    if (!peer || peer->kind() != BridgedNetGroupNative::kKindGroup)
        return nullptr;
    return static_cast<BridgedNetGroupNative*>(peer->nativeData());
}

// Entry point for each method number. A refused call returns without touching call.result, which
// differs from a post without an id: that one sets null explicitly.
void dispatch(LegacyNativeCall& call)
{
    if (!call.player)
        return;
    CorePlayer& player = *call.player;
    const uint32_t code = uint32_t(call.methodId);
    // Handled before the receiver check because the peer is not a group yet and groupOf would turn
    // it away.
    if (code == kScriptConstruct) {
        construct(call);
        return;
    }
    const ScriptAtom receiverValue = call.thisValue.resolved();
    BridgedNetGroupNative* group = receiverValue.isObject() ? groupOf(receiverValue.objectValue()) : nullptr;
    // A group whose session has gone is treated like no group at all, so the cases below may use
    // session without a test.
    NetConnection* session = group ? group->session() : nullptr;
    if (!session)
        return;
    const int32_t argc = call.argumentCount;
    ScriptAtom* args = call.arguments;
    switch (code) {
    case kClose:
        group->close();
        return;
    case kPost: {
        if (argc != 1)
            return;
        const std::optional<std::string> id = group->post(serialised(player, session, args[0]));
        if (id)
            setText(call, *id);
        else
            call.result.setNull();
        return;
    }
    // A null address is passed to the group as an empty string; the last two arguments have only
    // their types checked.
    case kSendToNearest:
        if (argc != 4 || !isTextOrNull(args[1]) || !isTextOrNull(args[2]) || !isTextOrNull(args[3]))
            return;
        setText(call,
            group->sendToNearest(serialised(player, session, args[0]),
                args[1].resolved().isText() ? textOf(player, args[1]) : std::string()));
        return;
    case kSendToNeighbor: {
        if (argc != 2 || !isTextOrNull(args[1]))
            return;
        // Keeps "no mode given" apart from an empty mode. The text is held in a local so that the
        // pointer from c_str() stays valid through the call.
        const bool named = args[1].resolved().isText();
        const std::string mode = named ? textOf(player, args[1]) : std::string();
        setText(call,
            group->sendToNeighbor(serialised(player, session, args[0]), named ? mode.c_str() : nullptr));
        return;
    }
    case kGetReceiveMode:
        setText(call, group->joined() ? netGroupReceiveModeText(group->receiveModeNearest()) : "");
        return;
    case kSetReceiveMode: {
        bool nearest = false;
        // netGroupReceiveMode both validates the text and fills in nearest, so the setter runs
        // only for a known mode.
        if (argc == 1 && args[0].resolved().isText()
            && netGroupReceiveMode(textOf(player, args[0]).c_str(), &nearest))
            group->setReceiveModeNearest(nearest);
        return;
    }
    case kGetEstimatedMemberCount:
        call.result.setNumber(call.player, group->estimatedMemberCount());
        return;
    case kGetNeighborCount:
        call.result.setNumber(call.player, double(group->neighborCount()));
        return;
    // Both ends of the coverage share one call; the flag is true for the "to" end.
    case kGetLocalCoverageFrom:
    case kGetLocalCoverageTo:
        setText(call, group->localCoverage(code == kGetLocalCoverageTo));
        return;
    case kGetReplicationStrategy:
        setText(call, netGroupReplicationStrategyText(group->replicationStrategy()));
        return;
    case kSetReplicationStrategy:
        if (argc == 1 && args[0].resolved().isText())
            group->setReplicationStrategy(netGroupReplicationStrategy(textOf(player, args[0]).c_str()));
        return;
    case kUpdateHaveBlocks:
    case kUpdateWantBlocks: {
        if (argc != 3 || args[0].resolved().typeCode() != kAtomTypeBoolean || !args[1].resolved().isNumeric()
            || !args[2].resolved().isNumeric())
            return;
        const double first = args[1].resolved().numberValue();
        const double last = args[2].resolved().numberValue();
        // The script side keeps both within 0 .. 2^53.
        if (!(first >= 0) || !(last >= 0))
            return;
        // The method number picks want or have, and the Boolean picks add or remove.
        // removeWantObjects(10, 20) arrives as true, false, 10, 20. The test above is written as a
        // negated >= so that NaN is refused too, as converting it to uint64_t would be undefined.
        group->updateObjects(
            code == kUpdateWantBlocks, player.valueToBoolean(args[0]), uint64_t(first), uint64_t(last));
        return;
    }
    case kWriteRequestedBlock:
        // The ID is tested before the object is serialised, so a bad ID costs no encoding work and
        // never reaches the cast.
        if (argc == 2 && isInteger(args[0]))
            group->writeRequestedObject(
                int32_t(args[0].resolved().numberValue()), serialised(player, session, args[1]));
        return;
    case kDenyRequestedBlock:
        if (argc == 1 && isInteger(args[0]))
            group->denyRequestedObject(int32_t(args[0].resolved().numberValue()));
        return;
    case kAddNeighbor:
    case kAddMemberHint:
        // The result is set only for a text peer ID. The flag tells addPeer whether this is a
        // member hint (true) or a neighbor (false).
        if (argc == 1 && args[0].resolved().isText())
            call.result.setBoolean(group->addPeer(textOf(player, args[0]), code == kAddMemberHint));
        return;
    default:
        return;
    }
}

void install()
{
    registerNativeDispatcher(kNativeClassNetGroup, &dispatch);
}

} // namespace netgroupnatives
