// net/mediaserver/p2p/natives/NetGroupObject.cpp
#include "net/mediaserver/p2p/natives/NetGroupObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/NetGroupInfo.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/p2p/natives/NetGroupNatives.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/p2p/group/P2PGroupSpec.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/StringCopies.h"

#include <atomic>
#include <string>

namespace tvmplus {

namespace {

constexpr int32_t kLegacyNetGroupClass = 2108;
constexpr int32_t kNullParameter = 2007;
constexpr int32_t kMustBeConnected = 2126;
constexpr int32_t kConnectFailed = 2129;
constexpr int32_t kInvalidGroup = 2154;
// Group ids stay within a signed 54-bit integer.
constexpr uint64_t kGroupIdLimit = (uint64_t(1) << 53) - 1;

// Shared by all groups of the process, hence atomic. It holds the last id given out, so the first
// group gets 1.
std::atomic<uint64_t> g_groupId { 0 };

// Advances the counter without a lock. When another thread gets in first, the exchange fails and
// reloads current, and the next id is computed afresh. Relaxed order is enough because no other
// data depends on the counter.
uint64_t nextGroupId()
{
    uint64_t current = g_groupId.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do {
        // Wraps to 0 after the limit: 9007199254740991 is followed by 0, then 1.
        next = current + 1 > kGroupIdLimit ? 0 : current + 1;
    } while (!g_groupId.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

// Builds the string from pointer and length, so a zero character inside the text does not cut it
// short. Null gives an empty string.
std::string textFromScript(String* text)
{
    if (!text)
        return std::string();
    StringUtf8Copy copy(text);
    return std::string(copy.c_str(), size_t(copy.length()));
}

// A valid group specifier that does not turn peer-to-peer off needs its
// session's script owner for every call.
bool needsScriptOwner(const std::string& specifier)
{
    // A specifier that does not parse answers false, so it never causes the 2154 of checkCall.
    p2p::P2PGroupSpec spec;
    return p2p::p2pParseGroupSpec(specifier.c_str(), &spec) && !spec.peerToPeerDisabled;
}

} // namespace

NetGroupObject::NetGroupObject(VTable* vtable, ScriptObject* delegate)
    : NetScriptObject(vtable, delegate)
    , m_groupId(nextGroupId())
{
}

NetGroupObject::~NetGroupObject()
{
    // While the peer lives its group reaches this object no more; a peer
    // dying in the same sweep takes its group with it.
    LegacyScriptObject* legacy = peer();
    // The peer owns the native group and can outlive this object, so the group must drop its
    // pointer now. destructorMayRelease comes first because the peer may be dying too and must
    // then not be touched.
    if (legacy && destructorMayRelease(this, legacy))
        if (BridgedNetGroupNative* native = netgroupnatives::groupOf(legacy))
            native->forgetOwner();
    releaseFieldOfDying(this, &m_substitute);
}

bool NetGroupObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    NetScriptObject::gcTrace(gc, cursor);
    // The base class does not know this field, so it has to be reported here as well.
    gc->traceObjectPointer(m_substitute);
    return false;
}

void NetGroupObject::install()
{
    netgroupnatives::install();
}

// The owner test makes sure that the group really reports to this object; after forgetOwner it no
// longer matches and the answer is null.
BridgedNetGroupNative* NetGroupObject::group() const
{
    BridgedNetGroupNative* native = netgroupnatives::groupOf(peer());
    return native && native->owner() == this ? native : nullptr;
}

void NetGroupObject::setSubstituteTarget(ScriptObject* target)
{
    // Must be a counted store, since the destructor gives back a count for this field.
    storeCountedField(gc(), this, &m_substitute, target);
}

bool NetGroupObject::invokeBridgeCallback(
    const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target, ScriptAtom* result)
{
    // Only callbacks aimed at this object, or at none, are redirected; one that names another
    // target keeps it.
    if (m_substitute && (!target || target == this))
        target = m_substitute;
    return NetScriptObject::invokeBridgeCallback(name, args, count, target, result);
}

// --- Construction ------------------------------------------------------------------------

void NetGroupObject::ctor(NetConnectionObject* connection, String* groupspec)
{
    // All three checks come before anything is created, so a failed construction leaves no peer
    // behind. They run from a null connection, to one not connected, to one whose peer transport
    // is not ready.
    PlayerToplevel* toplevel = playerToplevel();
    TvmCore* core = this->core();
    if (!connection)
        toplevel->raiseBuiltinError(
            builtinlib::classes::TypeError, kNullParameter, core->newStringLatin1("connection"));
    if (!connection->getConnected())
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kMustBeConnected);
    if (!connection->peerTransportReady())
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kConnectFailed,
            groupspec ? groupspec : core->newStringLatin1("null"));
    // The connection the later calls check.
    setFurtherReference(connection);
    CorePlayer* player = corePlayer();
    LegacyScriptObject* legacy = nullptr;
    {
        // The peer is created and adopted under the calling code's security context. The scope
        // ends before the dispatcher runs, which uses the owner's context instead.
        SecurityContextScope scope(player, toplevel->currentSecurityContext());
        legacy = player->newLegacyObject(0);
        adoptPeer(legacy, kLegacyNetGroupClass);
    }
    // The order is the one construct reads: peer, connection, specifier. A null specifier still
    // makes a group, but one that does not join.
    ScriptAtom args[3] = { ScriptAtom::object(legacy), toLegacyValue(connection->toAtom()),
        groupspec ? toLegacyValue(groupspec->toAtom()) : ScriptAtom::null() };
    // Passing this as the owner is essential: construct casts it back to NetGroupObject and makes
    // no group without it.
    runWithOwnerSecurityContext(
        player, &netgroupnatives::dispatch, legacy, this, netgroupnatives::kScriptConstruct, args, 3);
}

// --- Checks ------------------------------------------------------------------------------

void NetGroupObject::checkCall(uint32_t index)
{
    // Close must work on a connection that is already gone, and construction happens before there
    // is a group to check.
    if (index == netgroupnatives::kClose || index == netgroupnatives::kScriptConstruct)
        return;
    BridgedNetGroupNative* native = group();
    // A closed group raises nothing here. The call goes on to the dispatcher, which ignores it;
    // requireGroup(true) raises 2154 in the same situation.
    if (!native || !native->session())
        return;
    PlayerToplevel* toplevel = playerToplevel();
    // The cast relies on ctor having stored the connection, and nothing else, as the further
    // reference.
    auto* connection = static_cast<NetConnectionObject*>(furtherReference());
    if (!connection || !connection->getConnected())
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kMustBeConnected);
    if (needsScriptOwner(native->specifier()) && !native->session()->scriptContext())
        toplevel->raiseBuiltinError(builtinlib::classes::Error, kInvalidGroup);
}

// With connected false the result may be null and the caller has to test it. With true the
// connection is checked first (2126), then the group and its session (2154), and the result is
// never null.
BridgedNetGroupNative* NetGroupObject::requireGroup(bool connected)
{
    PlayerToplevel* toplevel = playerToplevel();
    if (!peer())
        toplevel->raiseBuiltinError(builtinlib::classes::Error, kInvalidGroup);
    if (!connected)
        return group();
    auto* connection = static_cast<NetConnectionObject*>(furtherReference());
    if (!connection || !connection->getConnected())
        toplevel->raiseBuiltinError(builtinlib::classes::ArgumentError, kMustBeConnected);
    BridgedNetGroupNative* native = group();
    if (!native || !native->session())
        toplevel->raiseBuiltinError(builtinlib::classes::Error, kInvalidGroup);
    return native;
}

// Raises 2154 without a peer, then applies the checks for this method, and only then forwards.
// invokeWithArgsArray must keep the same order.
Atom NetGroupObject::invoke(uint32_t index, const Atom* argv, uint32_t argc)
{
    if (!peer())
        playerToplevel()->raiseBuiltinError(builtinlib::classes::Error, kInvalidGroup);
    checkCall(index);
    return NetScriptObject::invoke(index, argv, argc);
}

Atom NetGroupObject::invokeWithArgsArray(uint32_t index, ArrayObject* args)
{
    if (!peer())
        playerToplevel()->raiseBuiltinError(builtinlib::classes::Error, kInvalidGroup);
    checkCall(index);
    return NetScriptObject::invokeWithArgsArray(index, args);
}

// --- Natives -----------------------------------------------------------------------------

String* NetGroupObject::coverage(bool to)
{
    BridgedNetGroupNative* native = requireGroup(true);
    return core()->newStringUTF8OrEmpty(native->localCoverage(to).c_str());
}

String* NetGroupObject::convertPeerIDToGroupAddress(String* peerID)
{
    BridgedNetGroupNative* native = requireGroup(true);
    return core()->newStringUTF8OrEmpty(native->groupAddressOfPeer(textFromScript(peerID)).c_str());
}

ScriptObject* NetGroupObject::getInfo()
{
    // Asks without requiring a connection, so the rates can still be read after a disconnect; no
    // group gives null.
    BridgedNetGroupNative* native = requireGroup(false);
    if (!native)
        return nullptr;
    double rates[8] = {};
    native->rates(rates);
    // Slot 0 is the receiver and stays undefined. The rates follow from slot 1, so rates[0] lands
    // in argv[1] and rates[7] in argv[8]; the count of 8 passed below leaves the receiver out.
    Atom argv[9] = { kUndefinedAtom };
    for (int i = 0; i < 8; ++i)
        argv[i + 1] = core()->doubleToAtom(rates[i]);
    return atomPointer<ScriptObject>(platformlib::NetGroupInfo_new(toplevel(), 8, argv));
}

} // namespace tvmplus
