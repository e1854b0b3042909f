// net/mediaserver/p2p/natives/NetGroupBodies.cpp: the members of NetGroup
// written in script code. Each forwards to the legacy peer by method
// number and converts the answer to its declared type; the object ranges
// are checked here first.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/NetGroup.h"
#include "net/mediaserver/natives/NetConnectionObject.h"
#include "net/mediaserver/p2p/natives/NetGroupNatives.h"
#include "net/mediaserver/p2p/natives/NetGroupObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <initializer_list>
#include <vector>

namespace tvmplus {

namespace {

namespace ng = netgroupnatives;

constexpr int32_t kIndexOutOfBounds = 2006;
// 2^53, the end of the range in which a double holds each whole number exactly. The bound is
// inclusive: 9007199254740992 itself passes.
constexpr double kLargestIndex = 9007199254740992.0;

// The members below reach NetGroupObject::invoke through here, so its peer and connection errors
// are raised before the dispatcher sees a value. The count sent is the length of the list, and the
// dispatcher drops a call whose count it does not expect.
Atom call(NetGroupObject* self, uint32_t method, std::initializer_list<Atom> values = {})
{
    std::vector<Atom> argv(values);
    return self->invoke(method, argv.data(), uint32_t(argv.size()));
}

// A null String must travel as the null value: the dispatcher's isTextOrNull accepts text or null
// and nothing else.
Atom text(NetGroupObject* self, String* value)
{
    return value ? value->toAtom() : kNullObjectAtom;
}

// Null and undefined both become a null String instead of being converted to text, so a post that
// got no id answers null.
String* textAnswer(NetGroupObject* self, Atom answer)
{
    if (atomIsNullOrUndefined(answer))
        return nullptr;
    return self->core()->atomToString(answer);
}

// startIndex and endIndex each within 0 .. 2^53 (start above end is the
// group's to judge), then the update.
void updateRange(NetGroupObject* self, uint32_t method, bool add, double start, double end, MethodEnv* env)
{
    BodyScope s(env);
    // NaN fails both comparisons and so counts as out of range. Fractions pass: 3.7 is accepted
    // here and cut to 3 when the dispatcher converts it to uint64_t.
    auto inRange = [](double index) { return index >= 0 && index <= kLargestIndex; };
    // Both ends are checked before anything is sent, so a bad end index leaves the group
    // unchanged. This also comes before the checks in invoke: a bad index on a disconnected group
    // raises the RangeError, not 2126.
    if (!inRange(start) || !inRange(end))
        s.toplevel()->raiseBuiltinError(builtinlib::classes::RangeError, kIndexOutOfBounds);
    TvmCore* core = self->core();
    // The first value has to be a Boolean, since the dispatcher tests its type code and ignores
    // the update for any other type.
    call(self, method, { add ? kTrueAtom : kFalseAtom, core->doubleToAtom(start), core->doubleToAtom(end) });
}

} // namespace

void NetGroup_construct(
    NetGroupObject* self, NetConnectionObject* p_connection, String* p_groupspec, MethodEnv* env)
{
    BodyScope s(env);
    // The super constructor runs first, with no arguments; ctor then makes the legacy peer that
    // the other members need.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor(p_connection, p_groupspec);
}

String* NetGroup_post(NetGroupObject* self, Atom p_message, MethodEnv*)
{
    return textAnswer(self, call(self, ng::kPost, { p_message }));
}

String* NetGroup_sendToNearest(NetGroupObject* self, Atom p_message, String* p_groupAddress, MethodEnv*)
{
    // The dispatcher accepts exactly four arguments here. The last two are sent as null, which
    // passes its type check.
    return textAnswer(self,
        call(self, ng::kSendToNearest,
            { p_message, text(self, p_groupAddress), kNullObjectAtom, kNullObjectAtom }));
}

String* NetGroup_sendToNeighbor(NetGroupObject* self, Atom p_message, String* p_sendMode, MethodEnv*)
{
    // A null mode stays distinct from an empty one: it reaches the group as a null pointer, not as
    // "".
    return textAnswer(self, call(self, ng::kSendToNeighbor, { p_message, text(self, p_sendMode) }));
}

String* NetGroup_sendToAllNeighbors(NetGroupObject* self, Atom p_message, MethodEnv*)
{
    // Has no method number of its own: it is sendToNeighbor with the mode fixed to "allNeighbors".
    return textAnswer(self,
        call(self, ng::kSendToNeighbor,
            { p_message, self->core()->internStringLatin1("allNeighbors")->toAtom() }));
}

String* NetGroup_get_receiveMode(NetGroupObject* self, MethodEnv*)
{
    return textAnswer(self, call(self, ng::kGetReceiveMode));
}

void NetGroup_set_receiveMode(NetGroupObject* self, String* p_value, MethodEnv*)
{
    // Null or a mode that the dispatcher does not recognise leaves the current mode in place,
    // without an error.
    call(self, ng::kSetReceiveMode, { text(self, p_value) });
}

String* NetGroup_get_replicationStrategy(NetGroupObject* self, MethodEnv*)
{
    return textAnswer(self, call(self, ng::kGetReplicationStrategy));
}

void NetGroup_set_replicationStrategy(NetGroupObject* self, String* p_value, MethodEnv*)
{
    call(self, ng::kSetReplicationStrategy, { text(self, p_value) });
}

double NetGroup_get_estimatedMemberCount(NetGroupObject* self, MethodEnv*)
{
    return self->core()->atomToNumber(call(self, ng::kGetEstimatedMemberCount));
}

double NetGroup_get_neighborCount(NetGroupObject* self, MethodEnv*)
{
    return self->core()->atomToNumber(call(self, ng::kGetNeighborCount));
}

void NetGroup_addHaveObjects(NetGroupObject* self, double p_startIndex, double p_endIndex, MethodEnv* env)
{
    // The four range members differ only in the method number (have or want) and the flag (add or
    // remove). For example, addHaveObjects(0, 9) sends true, 0, 9 with kUpdateHaveBlocks.
    updateRange(self, ng::kUpdateHaveBlocks, true, p_startIndex, p_endIndex, env);
}

void NetGroup_removeHaveObjects(NetGroupObject* self, double p_startIndex, double p_endIndex, MethodEnv* env)
{
    updateRange(self, ng::kUpdateHaveBlocks, false, p_startIndex, p_endIndex, env);
}

void NetGroup_addWantObjects(NetGroupObject* self, double p_startIndex, double p_endIndex, MethodEnv* env)
{
    updateRange(self, ng::kUpdateWantBlocks, true, p_startIndex, p_endIndex, env);
}

void NetGroup_removeWantObjects(NetGroupObject* self, double p_startIndex, double p_endIndex, MethodEnv* env)
{
    updateRange(self, ng::kUpdateWantBlocks, false, p_startIndex, p_endIndex, env);
}

void NetGroup_writeRequestedObject(NetGroupObject* self, int32_t p_requestID, Atom p_object, MethodEnv*)
{
    // An int32_t always passes the dispatcher's isInteger test, so the request ID is never the
    // reason a write is dropped.
    call(self, ng::kWriteRequestedBlock, { self->core()->intToAtom(p_requestID), p_object });
}

void NetGroup_denyRequestedObject(NetGroupObject* self, int32_t p_requestID, MethodEnv*)
{
    call(self, ng::kDenyRequestedBlock, { self->core()->intToAtom(p_requestID) });
}

bool NetGroup_addNeighbor(NetGroupObject* self, String* p_peerID, MethodEnv*)
{
    // A null peer ID is not text, so the dispatcher leaves the group alone and sets no result.
    return self->core()->atomToBoolean(call(self, ng::kAddNeighbor, { text(self, p_peerID) }));
}

bool NetGroup_addMemberHint(NetGroupObject* self, String* p_peerID, MethodEnv*)
{
    return self->core()->atomToBoolean(call(self, ng::kAddMemberHint, { text(self, p_peerID) }));
}

void NetGroup_close(NetGroupObject* self, MethodEnv*)
{
    // checkCall exempts this method, so a group can be closed after its connection has gone;
    // invoke still raises 2154 when there is no peer.
    call(self, ng::kClose);
}

} // namespace tvmplus
