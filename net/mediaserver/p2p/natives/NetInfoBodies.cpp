// net/mediaserver/p2p/natives/NetInfoBodies.cpp
//
// The snapshots of group streams and groups, written in script code: every
// Number slot starts as NaN, the Object constructor runs, then the
// arguments are stored; toString lists "name=value" pairs in slot order,
// one blank between pairs (the getters of the slots are generated). Each
// class's fields are listed once, below, and both bodies are made from it.
#include "gen/platform/NetGroupInfo.h"
#include "gen/platform/NetStreamMulticastInfo.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>

namespace tvmplus {

// Turns two field lists into the constructor and toString bodies of two script classes. A
// constructor receives one double per list entry and writes it through the class's slot accessor;
// toString reads the same slots back through that accessor and hands name and value to PairText,
// which grows a single string. The list order fixes parameter order, store order and text order
// together, so moving an entry here moves it in all three.
#define VH_MULTICAST_INFO_FIELDS(F)                                                                          \
    F(sendDataBytesPerSecond)                                                                                \
    F(sendControlBytesPerSecond)                                                                             \
    F(receiveDataBytesPerSecond)                                                                             \
    F(receiveControlBytesPerSecond)                                                                          \
    F(bytesPushedToPeers)                                                                                    \
    F(fragmentsPushedToPeers)                                                                                \
    F(bytesRequestedByPeers)                                                                                 \
    F(fragmentsRequestedByPeers)                                                                             \
    F(bytesPushedFromPeers)                                                                                  \
    F(fragmentsPushedFromPeers)                                                                              \
    F(bytesRequestedFromPeers)                                                                               \
    F(fragmentsRequestedFromPeers)                                                                           \
    F(sendControlBytesPerSecondToServer)                                                                     \
    F(receiveDataBytesPerSecondFromServer)                                                                   \
    F(bytesReceivedFromServer)                                                                               \
    F(fragmentsReceivedFromServer)                                                                           \
    F(receiveDataBytesPerSecondFromIPMulticast)                                                              \
    F(bytesReceivedFromIPMulticast)                                                                          \
    F(fragmentsReceivedFromIPMulticast)

// These entries are all doubles, so two swapped entries still compile; the arguments of a caller
// that keeps the old order would then land in each other's slots. With this order the fifth
// argument becomes routingSendBytesPerSecond.
#define VH_GROUP_INFO_FIELDS(F)                                                                              \
    F(postingSendDataBytesPerSecond)                                                                         \
    F(postingSendControlBytesPerSecond)                                                                      \
    F(postingReceiveDataBytesPerSecond)                                                                      \
    F(postingReceiveControlBytesPerSecond)                                                                   \
    F(routingSendBytesPerSecond)                                                                             \
    F(routingReceiveBytesPerSecond)                                                                          \
    F(objectReplicationSendBytesPerSecond)                                                                   \
    F(objectReplicationReceiveBytesPerSecond)

namespace {

// "first=1 second=2": the pairs in order, one blank between them.
class PairText {
public:
    // The text starts as an empty string, not null, so the first concatenation has a left operand
    // and text() has an answer even before any pair is added.
    explicit PairText(TvmCore* core)
        : m_core(core)
        , m_out(core->internStringLatin1(""))
    {
    }
    void add(const char* name, double value)
    {
        // The blank goes in front of a pair and is skipped for the first one, so the text neither
        // starts nor ends with a blank.
        if (!m_first)
            m_out = m_core->concatStrings(m_out, m_core->newStringLatin1(" "));
        m_first = false;
        m_out = m_core->concatStrings(m_out, m_core->newStringLatin1(name));
        m_out = m_core->concatStrings(m_out, m_core->newStringLatin1("="));
        // The number is boxed and converted by the core, so it reads as script code would print
        // it: 0 gives "0" and 1.5 gives "1.5".
        m_out = m_core->concatStrings(m_out, m_core->atomToString(m_core->doubleToAtom(value)));
    }
    String* text() const { return m_out; }

private:
    TvmCore* m_core;
    // Replaced by the result of each concatenation; a pair after the first takes four of them:
    // blank, name, equals sign and value.
    String* m_out;
    bool m_first = true;
};

} // namespace

// Needs locals called fields and nan in the body that expands it.
#define VH_SET_NAN(name) fields.setM_##name(nan);
#define VH_STORE(name) fields.setM_##name(p_##name);
// The key is the list entry's own identifier made into text, so renaming an entry also changes
// what scripts see in toString.
#define VH_PAIR(name) pairs.add(#name, fields.m_##name());

// The comma is part of the expansion, so the list can't stand last in a signature; the env
// parameter after it completes the declaration.
#define VH_PARAMETER(name) double p_##name,

void NetStreamMulticastInfo_construct(
    ScriptObject* self, VH_MULTICAST_INFO_FIELDS(VH_PARAMETER) MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetStreamMulticastInfoSlotsAccess<> fields(self);
    const double nan = std::nan("");
    // The slots are filled before the super constructor runs, so code reached from there finds
    // NaN. If that call throws, the arguments are never stored and NaN stays.
    VH_MULTICAST_INFO_FIELDS(VH_SET_NAN)
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Comes after the super constructor so that the arguments are the last values written.
    VH_MULTICAST_INFO_FIELDS(VH_STORE)
}

String* NetStreamMulticastInfo_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetStreamMulticastInfoSlotsAccess<> fields(self);
    PairText pairs(self->core());
    // Expands to one add call per field, nineteen in all, with no separator handling here because
    // PairText does that.
    VH_MULTICAST_INFO_FIELDS(VH_PAIR)
    return pairs.text();
}

void NetGroupInfo_construct(ScriptObject* self, VH_GROUP_INFO_FIELDS(VH_PARAMETER) MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetGroupInfoSlotsAccess<> fields(self);
    const double nan = std::nan("");
    VH_GROUP_INFO_FIELDS(VH_SET_NAN)
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    VH_GROUP_INFO_FIELDS(VH_STORE)
}

String* NetGroupInfo_toString(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::NetGroupInfoSlotsAccess<> fields(self);
    PairText pairs(self->core());
    VH_GROUP_INFO_FIELDS(VH_PAIR)
    return pairs.text();
}

} // namespace tvmplus
