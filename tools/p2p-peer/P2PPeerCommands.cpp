// tools/p2p-peer/P2PPeerCommands.cpp
#include "tools/p2p-peer/P2PPeerCommands.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace p2p {

namespace {

// Bounds the recursion between skipValue and skipMembers. A top-level value has depth 0 and each
// nesting adds one, so a value at depth 16 still parses and one at 17 makes the whole body
// malformed.
constexpr int kMaxDepth = 16;
// The type byte and the four timestamp bytes. onMessage drops shorter connection messages, so the
// subtraction of this size from length can't wrap below zero, in streamMessage either.
constexpr size_t kFlowHeader = 5;
constexpr uint32_t kReturnQueue = 0xFFFFFFFFu;
constexpr int32_t kReturnPriority = 7;
constexpr int kPings = 100;

// Reads high byte first: 01 2C gives 300. Neither this nor read32 checks bounds; the caller must
// know that the bytes are there.
uint32_t read16(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 8 | bytes[1];
}

uint32_t read32(const uint8_t* bytes)
{
    // The casts come before the shifts because a plain byte is promoted to a signed int, which a
    // top byte of 0x80 or more would overflow when shifted by 24.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The end of the value at at, or 0 when it is malformed.
size_t skipValue(const uint8_t* bytes, size_t length, size_t at, int depth);

// The end of the members from at up to and with the 00 00 09 end mark.
size_t skipMembers(const uint8_t* bytes, size_t length, size_t at, int depth)
{
    // Each member is a 16-bit key length, the key and a value. For 00 01 'a' 05 00 00 09 the key
    // ends at 3, the null value at 4, then the zero key length and the 9 give 7 as the end.
    while (at + 2 <= length) {
        const size_t key = read16(bytes + at);
        at += 2;
        if (key == 0) {
            // A zero key length is only valid as the start of the end mark, so an empty key
            // followed by anything but 9 is malformed.
            return at < length && bytes[at] == 9 ? at + 1 : 0;
        }
        if (at + key > length)
            return 0;
        at = skipValue(bytes, length, at + key, depth + 1);
        if (!at)
            return 0;
    }
    // The bytes ran out before an end mark: an unterminated object is malformed, even when its
    // members so far were good.
    return 0;
}

// Steps over one value without decoding it, calling skipMembers for the containers with named
// members. 0 can stand for failure because a success has passed at least the marker byte and so is
// never 0.
size_t skipValue(const uint8_t* bytes, size_t length, size_t at, int depth)
{
    if (at >= length || depth > kMaxDepth)
        return 0;
    const uint8_t marker = bytes[at++];
    const auto fixed = [&](size_t size) { return at + size <= length ? at + size : 0; };
    switch (marker) {
    case 0:
        return fixed(8);
    case 1:
        return fixed(1);
    case 2:
        // A text has a 16-bit length before it: 02 00 04 "ping" at 0 puts at on 1, and 1 + 2 + 4
        // gives the end 7. The first test makes sure that the length bytes exist before read16
        // uses them.
        return at + 2 <= length && at + 2 + read16(bytes + at) <= length ? at + 2 + read16(bytes + at) : 0;
    case 3:
        return skipMembers(bytes, length, at, depth);
    case 5:
    case 6:
        return at;
    case 8:
        // The four count bytes are passed over unread; the members are followed to their end mark,
        // as for an object.
        return at + 4 <= length ? skipMembers(bytes, length, at + 4, depth) : 0;
    case 10: {
        if (at + 4 > length)
            return 0;
        const uint32_t count = read32(bytes + at);
        at += 4;
        // The count comes from the message and may be huge, but each element takes at least one
        // byte, so the loop stops with at 0 once the bytes run out. That 0 is then returned as the
        // failure.
        for (uint32_t i = 0; i < count && at; ++i)
            at = skipValue(bytes, length, at, depth + 1);
        return at;
    }
    case 11:
        return fixed(10);
    case 12:
        // The sum is taken in 64 bits, since a 32-bit length near its maximum could wrap a 32-bit
        // size_t and pass the check.
        return at + 4 <= length && uint64_t(at) + 4 + read32(bytes + at) <= length
            ? at + 4 + read32(bytes + at)
            : 0;
    default:
        // The size of a value with an unknown marker can't be told, so nothing after it could be
        // found either and the body is given up.
        return 0;
    }
}

// Expects end to be the value's own end as skipValue found it, which proves that the length and
// the text lie inside the body. A value that isn't a text gives an empty string, the same as an
// empty text.
std::string stringAt(const uint8_t* bytes, size_t at, size_t end)
{
    if (end < at + 3 || bytes[at] != 2)
        return std::string();
    return std::string(reinterpret_cast<const char*>(bytes + at + 3), read16(bytes + at + 1));
}

// A value that isn't a number reads as 0, so callers can't tell it from a real 0. The bits are put
// together by shifts, which gives the same result on hosts of either byte order.
double numberAt(const uint8_t* bytes, size_t at, size_t end)
{
    if (end < at + 9 || bytes[at] != 0)
        return 0;
    uint64_t bits = 0;
    for (int i = 1; i <= 8; ++i)
        bits = bits << 8 | bytes[at + size_t(i)];
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The text and number members of the object at at that the connect answer
// needs: "app" and "objectEncoding".
void connectMembers(const uint8_t* bytes, size_t at, size_t end, std::string* app, double* encoding)
{
    // Leaves app and encoding as the caller set them when the value isn't an object or lacks the
    // member. If a key appears twice, the later one wins.
    if (at >= end || bytes[at] != 3)
        return;
    ++at;
    while (at + 2 <= end) {
        const size_t key = read16(bytes + at);
        at += 2;
        if (key == 0 || at + key > end)
            return;
        const std::string name(reinterpret_cast<const char*>(bytes + at), key);
        at += key;
        // Depth 1 is what splitValues gave these members when it checked the body, so the nesting
        // limit falls at the same place in both passes.
        const size_t valueEnd = skipValue(bytes, end, at, 1);
        if (!valueEnd)
            return;
        if (name == "app")
            *app = stringAt(bytes, at, valueEnd);
        else if (name == "objectEncoding")
            *encoding = numberAt(bytes, at, valueEnd);
        at = valueEnd;
    }
}

// Writes a key or the tail of a text value, with no marker. The length field has 16 bits, so text
// must be at most 65535 bytes long.
void putString(std::vector<uint8_t>& out, const std::string& text)
{
    out.push_back(uint8_t(text.size() >> 8));
    out.push_back(uint8_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void putNumber(std::vector<uint8_t>& out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    out.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(uint8_t(bits >> shift));
}

void putText(std::vector<uint8_t>& out, const std::string& text)
{
    out.push_back(2);
    putString(out, text);
}

// An object of text members and, when encoding is not negative, the
// member "objectEncoding".
void putObject(std::vector<uint8_t>& out, std::initializer_list<std::pair<const char*, const char*>> members,
    double encoding = -1)
{
    out.push_back(3);
    for (const auto& [name, value] : members) {
        putString(out, name);
        putText(out, value);
    }
    if (encoding >= 0) {
        putString(out, "objectEncoding");
        putNumber(out, encoding);
    }
    // An empty key and the byte 9 close the object; skipMembers looks for the same three bytes.
    out.insert(out.end(), { 0, 0, 9 });
}

// A value as the log shows it: a text as it stands, a number, true or
// false, null; anything else its marker.
std::string valueText(const uint8_t* bytes, size_t at, size_t end)
{
    // Reads the marker unchecked, so at must be the start of a value that splitValues accepted. %g
    // keeps six significant digits: 1.5 logs as "1.5", 1000000 as "1e+06", and an object as "<3>".
    switch (bytes[at]) {
    case 0: {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%g", numberAt(bytes, at, end));
        return buffer;
    }
    case 1:
        return end > at + 1 && bytes[at + 1] ? "true" : "false";
    case 2:
        return stringAt(bytes, at, end);
    case 5:
        return "null";
    default:
        return "<" + std::to_string(bytes[at]) + ">";
    }
}

} // namespace

// log may be null, in which case nothing is printed; it is not closed here.
P2PPeerCommands::P2PPeerCommands(P2PInstance* instance, FILE* log)
    : m_instance(instance)
    , m_log(log)
{
}

P2PPeerCommands::~P2PPeerCommands()
{
    close();
}

void P2PPeerCommands::close()
{
    // Emptying the containers lets close run twice, as it does when a caller closes first and the
    // destructor follows. Relay and return flows are stored only once opened, so just the
    // introductions need a null check.
    for (Relay& relay : m_relays) {
        relay.data->close();
        relay.data->release();
    }
    m_relays.clear();
    for (auto& [group, members] : m_members)
        for (Member& member : members)
            if (member.introductions) {
                member.introductions->close();
                member.introductions->release();
            }
    m_members.clear();
    for (auto& [flow, returned] : m_returns) {
        returned->close();
        returned->release();
    }
    m_returns.clear();
}

// Value i runs from ends[i - 1], or from 0 for the first, to ends[i]: 02 00 01 'a' 05 gives 4 and
// 5. An empty body is true with no ends, so callers must check the count before they read a value.
// On false, ends keeps the values found before the bad one.
bool P2PPeerCommands::splitValues(const uint8_t* bytes, size_t length, std::vector<size_t>* ends)
{
    size_t at = 0;
    while (at < length) {
        at = skipValue(bytes, length, at, 0);
        if (!at)
            return false;
        ends->push_back(at);
    }
    return true;
}

bool P2PPeerCommands::answer(
    P2PRecvFlow* flow, uint8_t type, const std::vector<uint8_t>& body, uint64_t streamId)
{
    // One return flow serves all answers to a client's flow, opened at the first of them. streamId
    // therefore counts only on that first call, which is enough because a flow's metadata names
    // one stream.
    P2PSendFlow*& returned = m_returns[flow];
    if (!returned) {
        P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(1, streamId);
        returned = m_instance->openFlowOnSession(flow, metadata, kReturnQueue, kReturnPriority, nullptr);
        metadata->release();
        if (returned && !returned->associateAsReturnFlow(flow)) {
            returned->close();
            returned->release();
            returned = nullptr;
        }
        if (!returned) {
            // The lookup above made an entry holding null. It is removed so that a later answer
            // tries again and the other users of m_returns find no null flow; the reference is
            // dead after this.
            m_returns.erase(flow);
            return false;
        }
    }
    // The type, then a timestamp of zero.
    std::vector<uint8_t> message = { type, 0, 0, 0, 0 };
    message.insert(message.end(), body.begin(), body.end());
    return returned->write(message.data(), uint32_t(message.size())) == 1;
}

void P2PPeerCommands::onFlowOpened(P2PRecvFlow* flow)
{
    const P2PFlowDescriptor* metadata = flow->metadata();
    if (metadata && metadata->kind() == P2PFlowDescriptor::kGroupControl && m_log)
        fprintf(m_log, "control flow GC opened\n");
}

bool P2PPeerCommands::introduce(P2PSendFlow* to, const std::vector<uint8_t>& peerId)
{
    // to may be null, when a member's own introductions flow couldn't be opened; the introduction
    // is then skipped.
    std::vector<uint8_t> message = { 0x0B };
    message.insert(message.end(), peerId.begin(), peerId.end());
    return to && to->write(message.data(), uint32_t(message.size())) == 1;
}

void P2PPeerCommands::onHelloForOther(const uint8_t* discriminator, uint32_t discriminatorLength,
    const uint8_t* tag, uint32_t tagLength, const sockaddr* from)
{
    // Sessions are known by the encoded peer id alone, whatever else the
    // hello's discriminator names.
    P2PEndpointDiscriminator wanted;
    // Holds only the peer id out of wanted, so that its encoding matches the key of the session
    // even if the hello named more than the id.
    P2PEndpointDiscriminator bare;
    P2PBuffer identity;
    P2PAddress initiator;
    if (!from || !tag || !wanted.parse(discriminator, discriminatorLength) || !wanted.peerId()
        || !bare.setPeerId(wanted.peerId()->data(), wanted.peerId()->length()) || !bare.encode(&identity)
        || !initiator.setFromSocketAddress(from))
        return;
    // Open sessions are filed under their far end's discriminator.
    P2PSession* target = m_instance->sessionByDiscriminator(&identity);
    // A session that isn't open is treated like no session: the hello is logged as unknown and not
    // forwarded.
    if (target && !target->isOpen())
        target = nullptr;
    if (!target) {
        if (m_log)
            fprintf(m_log, "hello for unknown peer\n");
        return;
    }
    // Used twice: for the initiator's address in the forwarded hello, then for the target's in the
    // redirect.
    uint8_t wire[19];
    P2PBuffer forwarded;
    // The chunk holds the discriminator with its length, the initiator's address, then the tag.
    // The tag needs no length, being the rest of the chunk; in the redirect it comes first and so
    // has one.
    if (!p2pVarintAppend(discriminatorLength, &forwarded)
        || !forwarded.append(discriminator, discriminatorLength)
        || !forwarded.append(wire, initiator.writeWireForm(wire)) || !forwarded.append(tag, tagLength))
        return;
    target->queueChunk(P2PChunk::kForwardedHello, forwarded.data(), forwarded.length());
    P2PBuffer redirect;
    if (p2pVarintAppend(tagLength, &redirect) && redirect.append(tag, tagLength)
        && redirect.append(wire, target->address().writeWireForm(wire)))
        m_instance->startup()->queueChunk(
            P2PChunk::kRedirect, redirect.data(), redirect.length(), nullptr, 0, -1, initiator, true);
    if (m_log)
        fprintf(m_log, "introduced hello\n");
}

void P2PPeerCommands::groupControl(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length)
{
    // 0x01, then the option: its length 33, type 0x15 and the identifier.
    constexpr uint32_t kNaming = 3 + 32;
    // The option's length 33 counts its type byte and the 32 identifier bytes, so the identifier
    // fills bytes 3 to 34 and 35 bytes are needed. The length test comes first because it guards
    // the reads after it.
    if (length < kNaming || bytes[0] != 0x01 || bytes[1] != 33 || bytes[2] != 0x15)
        return;
    const std::vector<uint8_t> group(bytes + 3, bytes + kNaming);
    std::vector<Member>& members = m_members[group];
    // A flow that names the same group again is ignored, so it isn't counted or introduced twice.
    // Only this group is searched; one flow may be a member of several.
    for (const Member& member : members)
        if (member.control == flow)
            return;
    // The member's peer id: its session's certificate.
    std::vector<uint8_t> peerId;
    P2PEndpointDiscriminator far;
    const auto* certificate = static_cast<const P2PCertificate*>(flow->farIdentity());
    const char* hex = certificate && far.setFromCertificate(certificate) ? far.peerIdHex() : nullptr;
    // Two hex digits make one byte: "3f" becomes 0x3F. Without a certificate hex is null, peerId
    // stays empty and the flow doesn't become a member.
    for (size_t i = 0; hex && hex[i] && hex[i + 1]; i += 2)
        peerId.push_back(uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    if (peerId.empty())
        return;
    P2PFlowDescriptor descriptor;
    descriptor.setKind(P2PFlowDescriptor::kGroupControl);
    P2PSendFlow* introductions
        = m_instance->openFlowOnSession(flow, &descriptor, kReturnQueue, kReturnPriority, nullptr);
    if (introductions && !introductions->associateAsReturnFlow(flow)) {
        introductions->close();
        introductions->release();
        introductions = nullptr;
    }
    if (introductions)
        introductions->setKind(P2PFlowDescriptor::kGroupControl);
    // Runs before the new member is stored, so that it isn't introduced to itself. With A and B
    // present, C is sent the ids of A and B, and each of them is sent C's.
    for (const Member& member : members) {
        introduce(introductions, member.peerId);
        introduce(member.introductions, peerId);
    }
    // The member is kept even when introductions is null: it can't be told of others, but later
    // members still learn its id.
    members.push_back({ flow, introductions, peerId });
    if (m_log)
        fprintf(m_log, "group member %zu\n", members.size());
    if (m_relayCount)
        openRelay(flow);
}

void P2PPeerCommands::setRelay(const std::string& name, uint32_t count)
{
    // Relays are opened as members join, so this must be set before they do. A count of 0 opens
    // none.
    m_relayName = name;
    m_relayCount = count;
}

void P2PPeerCommands::openRelay(P2PRecvFlow* control)
{
    P2PFlowDescriptor descriptor;
    descriptor.setKind(P2PFlowDescriptor::kStreamData);
    P2PSendFlow* data = m_instance->openFlowOnSession(control, &descriptor, 0, kReturnPriority, nullptr);
    if (data && !data->associateAsReturnFlow(control)) {
        data->close();
        data->release();
        data = nullptr;
    }
    // The descriptor: the stream's announcement (0x21, option 0 its
    // identifier, made of its name, option 1 its name; the rest default).
    // Written here byte by byte: the peer's host is linked without the
    // overlay into the session layer's tests.
    const std::string id = "relay:" + m_relayName;
    P2PBuffer described;
    const uint8_t announcement = 0x21;
    // The announcement has to be the first message on the flow, so a relay whose announcement
    // can't be built or written is dropped whole. data is tested first, as it may be null here.
    if (!data || !described.append(&announcement, 1)
        || !p2pOptionAppend(0, id.data(), uint32_t(id.size()), &described)
        || !p2pOptionAppend(1, m_relayName.data(), uint32_t(m_relayName.size()), &described)
        || data->write(described.data(), described.length()) != 1) {
        if (data) {
            data->close();
            data->release();
        }
        return;
    }
    data->setKind(P2PFlowDescriptor::kStreamData);
    // The first tick is due 1000 ms from now; relayStep sends it when poll finds it due.
    m_relays.push_back({ data, 0, m_instance->now() + 1000 });
    if (m_log)
        fprintf(m_log, "relay %s opened\n", m_relayName.c_str());
}

void P2PPeerCommands::relayStep(Relay& relay)
{
    // Compares the signed difference with 0: with next at 1000 and now at 990 it is -10, so
    // nothing is sent yet.
    if (!relay.data || relay.sent >= m_relayCount || int64_t(m_instance->now()) - int64_t(relay.next) < 0)
        return;
    // Set before the write, so a failed write is tried again after 50 ms and not at every poll.
    // sent only grows after a success, so the retry carries the same number.
    relay.next = m_instance->now() + 50;
    // A data message "tick" with the count as its text, framed as the
    // group's stream messages are: type, four timestamp bytes, body.
    const std::string value = std::to_string(relay.sent + 1);
    // The count is at most ten digits, so the low byte of its 16-bit length is enough. A first
    // tick ends in 02 00 01 '1'.
    std::vector<uint8_t> message
        = { 0x12, 0, 0, 0, 0, 0x02, 0x00, 0x04, 't', 'i', 'c', 'k', 0x02, 0x00, uint8_t(value.size()) };
    message.insert(message.end(), value.begin(), value.end());
    // 0x20, then the fragment: flags (first of its message, nothing
    // more), its index, the data.
    P2PBuffer fragment;
    const uint8_t head[2] = { 0x20, 0x20 };
    if (!fragment.append(head, 2) || !p2pVarintAppend(relay.sent + 1, &fragment)
        || !fragment.append(message.data(), uint32_t(message.size()))
        || relay.data->write(fragment.data(), fragment.length()) != 1)
        return;
    ++relay.sent;
    if (relay.sent == 10) {
        const uint8_t statistics = 0x25;
        relay.data->write(&statistics, 1);
    }
    // Printed once per relay, since the check at the top returns from then on.
    if (relay.sent == m_relayCount && m_log)
        fprintf(m_log, "relay %s sent %u\n", m_relayName.c_str(), relay.sent);
}

void P2PPeerCommands::onMessage(P2PRecvFlow* flow, const uint8_t* bytes, uint32_t length)
{
    // The flow's metadata, not the message, decides who handles it. Flows without metadata or of
    // other kinds are ignored.
    const P2PFlowDescriptor* metadata = flow->metadata();
    if (metadata && metadata->kind() == P2PFlowDescriptor::kGroupControl) {
        groupControl(flow, bytes, length);
        return;
    }
    if (metadata && metadata->kind() == P2PFlowDescriptor::kStreamControl) {
        if (length && m_log)
            fprintf(m_log, "relay control %02x %u\n", bytes[0], length);
        return;
    }
    if (!metadata || metadata->kind() != P2PFlowDescriptor::kConnection || length < kFlowHeader)
        return;
    uint64_t streamId = 0;
    // A stream id of 0, or none, marks the client's control flow, whose commands are handled
    // below.
    if (metadata->identifier(&streamId) && streamId != 0) {
        streamMessage(flow, streamId, bytes, length);
        return;
    }
    const uint8_t type = bytes[0];
    if (type != 20 && type != 17)
        return;
    const uint8_t* body = bytes + kFlowHeader;
    size_t size = length - kFlowHeader;
    if (type == 17) {
        if (!size || body[0] != 0) {
            if (m_log)
                fprintf(m_log, "bad command\n");
            return;
        }
        ++body, --size;
    }
    std::vector<size_t> ends;
    // A command needs at least its name, transaction number and command object, and the name must
    // be a text. The count is checked before body[0] is read, because an empty body also splits
    // without error.
    if (!splitValues(body, size, &ends) || ends.size() < 3 || body[0] != 2) {
        if (m_log)
            fprintf(m_log, "bad command\n");
        return;
    }
    const std::string name = stringAt(body, 0, ends[0]);
    const double transaction = numberAt(body, ends[0], ends[1]);
    std::vector<uint8_t> reply;
    if (name == "connect") {
        std::string app;
        // Stays 0 when the client names no encoding. The success answer then still has an
        // "objectEncoding" of 0, since putObject leaves out only negative ones.
        double encoding = 0;
        connectMembers(body, ends[1], ends[2], &app, &encoding);
        if (m_log)
            fprintf(m_log, "connect %s\n", app.c_str());
        // The client's own id, so that a subscriber can ask for it.
        P2PEndpointDiscriminator client;
        if (m_log && client.setFromSessionPeer(flow->session()) && client.peerIdHex())
            fprintf(m_log, "client %s\n", client.peerIdHex());
        if (app == "refused") {
            putText(reply, "_error");
            putNumber(reply, transaction);
            // The null here and in the other answers takes the place of the command object, so
            // that the arguments start at the fourth value.
            reply.push_back(5);
            putObject(reply,
                { { "level", "error" }, { "code", "NetConnection.Connect.Rejected" },
                    { "description", "The application refused the connection." } });
            // The client's control flow is refused after the answer is
            // through: refused at once, the answer's flow would find no
            // flow of the client's to belong to.
            if (answer(flow, 20, reply))
                m_refusing.push_back(flow);
            else
                flow->close();
            return;
        }
        // connect is answered at once; unlike the other calls it doesn't wait for the peer
        // information.
        putText(reply, "_result");
        putNumber(reply, transaction);
        reply.push_back(3);
        putString(reply, "capabilities");
        putNumber(reply, 31);
        reply.insert(reply.end(), { 0, 0, 9 });
        putObject(reply,
            { { "level", "status" }, { "code", "NetConnection.Connect.Success" },
                { "description", "Connection succeeded." } },
            encoding);
        answer(flow, 20, reply);
        return;
    }
    if (name == "setPeerInfo") {
        if (m_log) {
            fprintf(m_log, "peer info");
            // Value 3 is the first argument, after the name, transaction number and command
            // object. An argument that isn't a text logs as empty.
            for (size_t i = 3; i < ends.size(); ++i)
                fprintf(m_log, " %s", stringAt(body, ends[i - 1], ends[i]).c_str());
            fprintf(m_log, "\n");
        }
        // From here on calls are answered directly. The held answers go out first, in the order of
        // their calls.
        m_introduced[flow] = true;
        for (const std::vector<uint8_t>& held : m_held[flow])
            answer(flow, 20, held);
        m_held.erase(flow);
        return;
    }
    if (m_log)
        fprintf(m_log, "call %s\n", name.c_str());
    // Transaction 0 asks for no result. A transaction value that isn't a number also reads as 0
    // and ends here.
    if (transaction == 0)
        return;
    // The echoed arguments are copied as encoded bytes from ends[2] on, so their types and nesting
    // come back unchanged.
    putText(reply, "_result");
    putNumber(reply, transaction);
    reply.push_back(5);
    // A new stream's id, counted per client; any other call's arguments
    // come back.
    if (name == "createStream")
        putNumber(reply, ++m_streamsMade[flow]);
    else
        reply.insert(reply.end(), body + ends[2], body + size);
    // A flow not seen before gets a false entry here, and its answer is held. The reply is already
    // complete, so a held "createStream" has taken its stream id at the time of the call.
    if (m_introduced[flow])
        answer(flow, 20, reply);
    else
        m_held[flow].push_back(reply);
}

void P2PPeerCommands::streamMessage(
    P2PRecvFlow* flow, uint64_t streamId, const uint8_t* bytes, uint32_t length)
{
    // Relies on onMessage for a length of at least kFlowHeader and a stream id other than 0.
    const uint8_t type = bytes[0];
    const uint8_t* body = bytes + kFlowHeader;
    size_t size = length - kFlowHeader;
    const bool command = type == 20 || type == 17;
    const bool data = type == 18 || type == 15;
    // The newer forms start with a 0 byte before the legacy values.
    if ((type == 17 || type == 15) && size && body[0] == 0)
        ++body, --size;
    // The client's StreamSync: its id and the count of the stream's flows.
    if (type == 4 && size >= 10 && read16(body) == 0x22) {
        if (m_log)
            fprintf(m_log, "stream %llu sync %u %u\n", static_cast<unsigned long long>(streamId),
                unsigned(read32(body + 2)), unsigned(read32(body + 6)));
        return;
    }
    std::vector<size_t> ends;
    // Anything that isn't a well-formed command or data message with a text name is logged by type
    // and size and gets no answer. ends is checked before body[0] for the sake of empty bodies.
    if ((!command && !data) || !splitValues(body, size, &ends) || ends.empty() || body[0] != 2) {
        if (m_log)
            fprintf(m_log, "stream %llu type %u %zu bytes\n", static_cast<unsigned long long>(streamId),
                unsigned(type), size);
        return;
    }
    // A command's transaction number and command object are left out.
    const size_t first = command ? 3 : 1;
    std::string line = std::string(command ? "command" : "data") + " " + stringAt(body, 0, ends[0]);
    for (size_t i = first; i < ends.size(); ++i)
        line += " " + valueText(body, ends[i - 1], ends[i]);
    if (m_log)
        fprintf(m_log, "stream %llu %s\n", static_cast<unsigned long long>(streamId), line.c_str());
    std::vector<uint8_t> reply;
    if (command && stringAt(body, 0, ends[0]) == "publish") {
        // The status is itself a call, of "onStatus", with transaction 0 because no result is
        // wanted.
        putText(reply, "onStatus");
        putNumber(reply, 0);
        reply.push_back(5);
        putObject(reply,
            { { "level", "status" }, { "code", "NetStream.Publish.Start" },
                { "description", "Publishing." } });
        answer(flow, 20, reply, streamId);
        return;
    }
    if (command && stringAt(body, 0, ends[0]) == "play") {
        putText(reply, "onStatus");
        putNumber(reply, 0);
        reply.push_back(5);
        putObject(reply,
            { { "level", "status" }, { "code", "NetStream.Play.Start" }, { "description", "Playing." } });
        answer(flow, 20, reply, streamId);
        // What this peer publishes under any name: data messages "ping"
        // with 1 to kPings, in order.
        for (int n = 1; n <= kPings; ++n) {
            // Type 18 makes each a data message. They share the return flow with the status above,
            // which was written before them.
            std::vector<uint8_t> ping;
            putText(ping, "ping");
            putNumber(ping, n);
            answer(flow, 18, ping, streamId);
        }
        return;
    }
    // A subscriber only logs what it is sent.
    if (!data || m_subscriber)
        return;
    // Each data message is answered on the stream by a call of its client's
    // "pong" with the message's values.
    putText(reply, "pong");
    putNumber(reply, 0);
    reply.push_back(5);
    // The values after the name are copied as encoded: "ping" with 1 is answered by "pong", 0,
    // null, 1. A message of only a name adds nothing.
    reply.insert(reply.end(), body + ends[0], body + size);
    answer(flow, 20, reply, streamId);
}

// Needs no instance and sends nothing. The 0 and the null fill the transaction number and command
// object, so the name is the first argument, which streamMessage logs on the far side.
std::vector<uint8_t> P2PPeerCommands::playMessage(const std::string& name)
{
    std::vector<uint8_t> message = { 20, 0, 0, 0, 0 };
    putText(message, "play");
    putNumber(message, 0);
    message.push_back(5);
    putText(message, name);
    return message;
}

// Nothing here runs on its own timer, so the owner must call this regularly; relay ticks can't
// come more often than the calls.
void P2PPeerCommands::poll()
{
    for (Relay& relay : m_relays)
        relayStep(relay);
    for (auto at = m_refusing.begin(); at != m_refusing.end();) {
        auto returned = m_returns.find(*at);
        // Queued fragments mean that the refusal hasn't got through yet, so the flow stays for a
        // later poll. If the return flow is gone there is nothing to wait for and the client's
        // flow is closed.
        if (returned != m_returns.end() && returned->second->queuedFragments() > 0) {
            ++at;
            continue;
        }
        (*at)->close();
        at = m_refusing.erase(at);
    }
}

// The maps are keyed by the flow's address, so entries left behind could be taken for those of a
// later flow at the same address. Flows without entries pass through unharmed.
void P2PPeerCommands::onFlowEnded(P2PRecvFlow* flow)
{
    for (auto& [group, members] : m_members)
        for (auto at = members.begin(); at != members.end(); ++at)
            if (at->control == flow) {
                if (at->introductions) {
                    at->introductions->close();
                    at->introductions->release();
                }
                // Erasing invalidates the iterator, hence the break. A flow is in a group at most
                // once, but the outer loop goes on as it may be in other groups.
                members.erase(at);
                break;
            }
    m_refusing.erase(std::remove(m_refusing.begin(), m_refusing.end(), flow), m_refusing.end());
    m_introduced.erase(flow);
    m_held.erase(flow);
    m_streamsMade.erase(flow);
    // Absent when the flow was never answered or its return flow couldn't be opened.
    auto found = m_returns.find(flow);
    if (found == m_returns.end())
        return;
    found->second->close();
    found->second->release();
    m_returns.erase(found);
}

} // namespace p2p
