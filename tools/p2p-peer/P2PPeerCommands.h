// tools/p2p-peer/P2PPeerCommands.h
//
// P2PPeerCommands: a server's answers on a client's control flow, so that
// a NetConnection's connect over the peer-to-peer transport completes. A
// flow message is the type byte, a 32-bit timestamp and the body; command
// messages (types 20 and 17, the latter after a 0 byte) hold a name, a
// transaction number, a command object and arguments in the legacy value
// format. The answers go on a flow this server opens back on the client's
// session, associated with the client's flow.
//   "connect": logged "connect APP"; the application "refused" gets an
//     "_error" with "NetConnection.Connect.Rejected", and its flow is
//     refused once the client has acknowledged that answer;
//     any other a "_result" with "NetConnection.Connect.Success" and the
//     client's object encoding.
//   "setPeerInfo": logged "peer info" and the addresses.
//   any other name with a transaction number: logged "call NAME", answered
//     "_result" with the call's arguments (an echo); "createStream" is
//     answered with a new stream id instead (1, 2, ... per client). A server introduces
//     its clients by the addresses they tell it, so a call is answered
//     only once its flow's peer information came (held until then).
// A malformed message is logged "bad command" and not answered.
//
// A stream's flows (metadata kind 1 naming a stream id S) carry that
// stream's messages. Each is logged once, in order: "stream S command NAME
// ARGS" (the arguments after the command object), "stream S data NAME
// VALUES", "stream S sync ID COUNT" for a StreamSync, or "stream S type T N
// bytes" for the rest. The answers go on a
// flow back, associated with the stream's flow and naming S: "publish"
// gets the stream status "NetStream.Publish.Start", every data message a
// call of the client's "pong" with the message's values. "play" (from any
// peer: a player of this node's own stream) gets "NetStream.Play.Start",
// then data messages "ping" with 1 to 100 in order.
//
// Group control flows ("GC", metadata kind 2) that a member opens toward
// the server are logged "control flow GC opened"; their first message
// names the group (0x01, then option 0x15 with the 32-byte group
// identifier), logged "group member N" with the member's count. The server
// answers on a group control flow of its own back to that member and
// introduces the members to each other: to the new one each earlier
// member's peer id after 0x0B, to each earlier one the new member's.
//
// A server logs each client's peer id at its connect: "client HEX".
//
// A hello naming another peer by its id is how a client reaches a peer it
// was told of at this server's address: when that peer has a session here,
// the hello goes on to it as a forwarded hello carrying the initiator's
// address (the peer answers the initiator directly), and the initiator is
// redirected to the peer's address; logged "introduced hello". A hello for
// a peer without a session here is logged "hello for unknown peer".
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace p2p {

class P2PInstance;
class P2PRecvFlow;
class P2PSendFlow;

class P2PPeerCommands {
public:
    P2PPeerCommands(P2PInstance* instance, FILE* log);
    ~P2PPeerCommands();
    P2PPeerCommands(const P2PPeerCommands&) = delete;
    P2PPeerCommands& operator=(const P2PPeerCommands&) = delete;

    // A flow a client opened (after it was accepted).
    void onFlowOpened(P2PRecvFlow* flow);
    // One delivered message of flow; messages of other types pass by.
    void onMessage(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length);
    void onFlowEnded(P2PRecvFlow* flow);
    // A hello whose discriminator names another endpoint than this one.
    void onHelloForOther(const uint8_t* discriminator, uint32_t discriminatorLength, const uint8_t* tag,
        uint32_t tagLength, const sockaddr* from);
    // A subscriber logs the data messages of its streams, answering none.
    void setSubscriber(bool on) { m_subscriber = on; }
    // A "play" of name as a flow message for a stream's flow.
    static std::vector<uint8_t> playMessage(const std::string& name);
    // Feeds a multicast stream of that name to every group member that
    // names its group: a stream data flow ("FD") on the member's session
    // with the stream's descriptor, then count "tick" messages ("1", "2"
    // ...) one every 50 ms from a second on, asking for a statistics
    // report after the tenth. The member's stream control flow ("FC") is
    // logged ("relay control TYPE").
    void setRelay(const std::string& name, uint32_t count);
    // Refuses the flows whose rejection the client has acknowledged, and
    // sends what the relays have due.
    void poll();
    // Closes and releases every return flow.
    void close();

    // The values of a command body in the legacy format: the end offset of
    // each; false when a value is malformed or nests too deep.
    static bool splitValues(const uint8_t* bytes, size_t length, std::vector<size_t>* ends);

private:
    struct Member {
        P2PRecvFlow* control;
        P2PSendFlow* introductions;
        std::vector<uint8_t> peerId;
    };
    struct Relay {
        P2PSendFlow* data;
        uint32_t sent;
        uint64_t next;
    };
    void openRelay(P2PRecvFlow* control);
    void relayStep(Relay& relay);
    bool answer(P2PRecvFlow* flow, uint8_t type, const std::vector<uint8_t>& body, uint64_t streamId = 0);
    void streamMessage(P2PRecvFlow* flow, uint64_t streamId, const uint8_t* bytes, uint32_t length);
    void groupControl(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length);
    static bool introduce(P2PSendFlow* to, const std::vector<uint8_t>& peerId);

    P2PInstance* m_instance;
    FILE* m_log;
    bool m_subscriber = false;
    std::map<P2PRecvFlow*, P2PSendFlow*> m_returns;
    // The flows whose peer information came, and the answers held for the
    // others.
    std::map<P2PRecvFlow*, bool> m_introduced;
    std::map<P2PRecvFlow*, std::vector<std::vector<uint8_t>>> m_held;
    std::vector<P2PRecvFlow*> m_refusing;
    // The streams made for each client's control flow.
    std::map<P2PRecvFlow*, uint32_t> m_streamsMade;
    // The members of each group, by group identifier.
    std::map<std::vector<uint8_t>, std::vector<Member>> m_members;
    std::string m_relayName;
    uint32_t m_relayCount = 0;
    std::vector<Relay> m_relays;
};

} // namespace p2p
