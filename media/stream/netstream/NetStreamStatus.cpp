// media/stream/netstream/NetStreamStatus.cpp: statuses that wait for the
// session's event pump, the seek announcement, statuses to the other end
// of a stream and the publisher's say over a subscribing peer.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "legacy/objects/TessicStack.h"
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "player/core/CorePlayer.h"

#include <string>

// Nothing is notified here: the status becomes a record that the connection's event queue owns
// from the push on. Without a connection, a code or a level it is dropped silently, and a null key
// is stored as an empty string.
void NetStream::postStatus(const char* code, const char* level, const char* key, double value)
{
    if (!m_connection || !code || !level)
        return;
    auto record = std::make_unique<NetEventRecord>();
    record->kind = NetEventRecord::kStreamStatus;
    record->stream = this;
    record->code = code;
    record->level = level;
    record->key = key ? key : "";
    record->value = value;
    m_connection->eventQueue().push(std::move(record));
}

void NetStream::deliverQueuedStatus(const char* code, const char* level, const char* key, double value)
{
    // The object it was meant for is gone: the status goes with it.
    if (m_destroying || (!ownerObject() && !m_legacyPeer))
        return;
    RCScriptAtom number;
    // The atom gets a valid value before setNumber writes to it, and is released after
    // notifyStatus has used the copy in values.
    number.word = ScriptAtom::undefined().word;
    number.setNumber(m_player, value);
    // The key list ends with a null pointer; the value list has one entry to match the one key.
    const char* keys[2] = { key, nullptr };
    const ScriptAtom values[1] = { number };
    notifyStatus(code, level, nullptr, nullptr, nullptr, false, key ? keys : nullptr, key ? values : nullptr);
    number.release();
}

void NetStream::reportSeekStart(uint32_t ms)
{
    // The owner's content version decides when there is an owner, else the player's current one.
    // With neither it counts as 0, and nothing is announced.
    NetStreamOwner* owner = ownerObject();
    const int version = owner ? owner->ownerContentVersion() : (m_player ? m_player->currentQMVVersion() : 0);
    // Content before version 12 does not know the code.
    if (version < 12)
        return;
    // A seek to 1500 ms reads "Start Seeking 1500".
    const std::string description = "Start Seeking " + std::to_string(ms);
    notifyStatus("NetStream.SeekStart.Notify", "status", description.c_str());
}

// Builds a script object with level and code and sends it as the one argument of an onStatus
// command. A null level or code goes out as an empty string, while a null description leaves the
// property out. Without a player no object can be made, and the answer is false.
bool NetStream::sendStatusToPeer(const char* level, const char* code, const char* description)
{
    if (!m_player)
        return false;
    RCScriptAtom info;
    info.word = ScriptAtom::undefined().word;
    info.setNewObject(m_player);
    LegacyScriptObject* object = info.objectValue();
    object->setStringByName("level", level ? level : "");
    object->setStringByName("code", code ? code : "");
    if (description)
        object->setStringByName("description", description);
    const ScriptAtom values[1] = { info };
    // The result is kept so that the object can be released after the command has used it, whether
    // or not it was sent.
    const bool sent = sendCommand("onStatus", 0, values, 1);
    info.release();
    return sent;
}

// An owner object decides alone when there is one; otherwise the legacy peer's onPeerConnect
// handler is asked. Where nobody can answer, the subscriber is accepted.
bool NetStream::askPeerConnect(NetStream* subscriber)
{
    if (NetStreamOwner* owner = ownerObject())
        return owner->askPeerConnect(subscriber ? subscriber->ownerObject() : nullptr);
    if (!m_player || !m_legacyPeer)
        return true;
    bool found = false;
    LegacyScriptObject* object = m_legacyPeer;
    // The handler may be inherited, so the prototype chain is searched too. The depth limit ends
    // the walk even if the chain loops.
    for (int depth = 0; object && !found && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        if (LegacyMemberRecord* member = object->findMemberByName("onPeerConnect"))
            found = member->value.resolved().isObject();
        object = object->prototype();
    }
    if (!found)
        return true;
    TessicStack& stack = m_player->stack(CorePlayer::kArgumentStack);
    // The subscriber's legacy object is the handler's single argument, or undefined if it has
    // none.
    stack.push(subscriber && subscriber->legacyPeer() ? ScriptAtom::object(subscriber->legacyPeer())
                                                      : ScriptAtom::undefined());
    // The call may only set the function up; doActions then runs it, so that its answer is on the
    // stack for the pop below.
    if (m_player->callFunctionByName(m_legacyPeer, nullptr, "onPeerConnect", 1, false, 0, 0))
        m_player->doActions(1);
    // A handler that returns nothing, or 0, therefore still lets the peer in.
    const ScriptAtom answer = stack.pop().resolved();
    // Only a plain false refuses.
    return answer.word != kAtomFalse;
}
