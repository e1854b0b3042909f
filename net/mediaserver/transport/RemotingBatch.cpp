// net/mediaserver/transport/RemotingBatch.cpp
#include "net/mediaserver/transport/RemotingBatch.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RCScriptAtom.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/URLRequest.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/SystemAlloc.h"

#include <cctype>
#include <cstring>
#include <memory>

// Named, so that the unity build keeps these helpers apart from others'.
namespace remotingbatch {

using tvmplus::BigEndianWriter;

// Handler kinds of a reply message's method.
enum HandlerKind { kOther = 0, kResult = 1, kError = 2, kStatus = 3 };
// Elements of an array argument a method takes at most.
constexpr uint32_t kMaxArrayArguments = 64;

void putU16(std::vector<uint8_t>& out, size_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void putU32(std::vector<uint8_t>& out, size_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void putText(std::vector<uint8_t>& out, const std::string& text)
{
    putU16(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

ScriptAtom memberOf(LegacyScriptObject* object, const char* name)
{
    LegacyMemberRecord* member = object ? object->findMemberByName(name) : nullptr;
    return member ? member->value.resolved() : ScriptAtom::undefined();
}

bool isErrorLevel(CorePlayer* player, ScriptAtom value)
{
    if (!value.isObject())
        return false;
    const ScriptAtom level = remotingbatch::memberOf(value.objectValue(), "level");
    if (!level.isText())
        return false;
    char* text = player->valueToNewCString(level);
    const bool error = text && std::strcmp(text, "error") == 0;
    VHgc::systemFree(text);
    return error;
}

} // namespace remotingbatch

using namespace remotingbatch;

RemotingBatch::RemotingBatch(std::string url, CorePlayer* player, NetConnection* session)
    : m_url(std::move(url))
    , m_player(player)
    , m_session(session)
    , m_version(uint16_t(session ? session->objectEncoding() : 0))
{
}

RemotingBatch::~RemotingBatch()
{
    for (LegacyScriptObject* loader : m_loaders) {
        loader->setNativeReleaseFunction(nullptr);
        loader->setNativeData(nullptr);
    }
}

LegacyScriptObject* RemotingBatch::connection() const
{
    return m_session ? m_session->scriptObject() : nullptr;
}

void RemotingBatch::addCall(const char* target, const char* response, const uint8_t* body, uint32_t length)
{
    if (!target || m_closed)
        return;
    std::vector<uint8_t> message;
    putText(message, target);
    putText(message, response ? response : "");
    putU32(message, length);
    message.insert(message.end(), body, body + length);
    m_messages.push_back(std::move(message));
    ++m_messageCount;
}

void RemotingBatch::setHeader(const char* name, bool mustUnderstand, const uint8_t* value, uint32_t length)
{
    if (!name || !*name || m_closed)
        return;
    std::vector<uint8_t> encoded;
    if (value) {
        encoded.push_back(mustUnderstand ? 1 : 0);
        putU32(encoded, length);
        encoded.insert(encoded.end(), value, value + length);
    }
    for (auto it = m_headers.begin(); it != m_headers.end(); ++it) {
        if (!VexaString::stringsEqualNoCase(it->name.c_str(), name))
            continue;
        if (value)
            *it = Header { name, std::move(encoded) };
        else
            m_headers.erase(it);
        return;
    }
    if (value)
        m_headers.push_back(Header { name, std::move(encoded) });
}

std::vector<uint8_t> RemotingBatch::takePacket()
{
    std::vector<uint8_t> packet;
    if (m_messages.empty())
        return packet;
    putU16(packet, m_version);
    putU16(packet, m_headers.size());
    for (const Header& header : m_headers) {
        putText(packet, header.name);
        packet.insert(packet.end(), header.encoded.begin(), header.encoded.end());
    }
    putU16(packet, m_messageCount);
    for (const std::vector<uint8_t>& message : m_messages)
        packet.insert(packet.end(), message.begin(), message.end());
    m_messages.clear();
    m_messageCount = 0;
    ++m_inFlight;
    return packet;
}

LegacyScriptObject* RemotingBatch::newLoader()
{
    LegacyScriptObject* loader = m_player->newLegacyObject(0);
    loader->setKind(kKindRemotingLoader);
    loader->setNativeData(static_cast<RemotingReplyReceiver*>(this));
    loader->setNativeReleaseFunction(&RemotingBatch::releaseLoader);
    m_loaders.push_back(loader);
    return loader;
}

void RemotingBatch::releaseLoader(LegacyScriptObject* loader, void* data)
{
    auto* batch = static_cast<RemotingBatch*>(static_cast<RemotingReplyReceiver*>(data));
    if (!batch)
        return;
    // The session reaps a batch without loaders at its next send step,
    // not here: a loader may go while the session walks its batches.
    std::erase(batch->m_loaders, loader);
}

bool RemotingBatch::flush()
{
    if (m_messages.empty() || !m_player)
        return false;
    LegacyScriptObject* owner = connection();
    auto* request = new URLRequest(m_player);
    request->setUrl(m_url.c_str());
    request->flags = kRequestKind;
    request->method = 2;
    // The call is the connection's content's load, whatever content runs
    // when the batch goes out: the sandbox checks the loader's context.
    SecurityContext* context = owner ? owner->getSecurityContextPtr() : nullptr;
    LegacyScriptObject* loader = newLoader();
    if (context) {
        loader->setSecurityContext(context);
        loader->setOverrideSecurityContext(nullptr);
    }
    request->setTargetObject(loader);
    request->setSecurityContext(context);
    const std::vector<uint8_t> packet = takePacket();
    request->setBody(packet.data(), packet.size());
    return m_player->queueURLRequest(request);
}

void RemotingBatch::copyHeadersFrom(const RemotingBatch& other)
{
    m_headers = other.m_headers;
}

void RemotingBatch::appendReply(const uint8_t* bytes, size_t length)
{
    m_reply.insert(m_reply.end(), bytes, bytes + length);
}

void RemotingBatch::finishReply()
{
    std::vector<uint8_t> reply;
    reply.swap(m_reply);
    if (reply.size() < kMinimumReply)
        return;
    --m_inFlight;
    if (!m_player || m_player->isShuttingDown())
        return;
    processReply(reply.data(), reply.size());
}

void RemotingBatch::processReply(const uint8_t* bytes, size_t length)
{
    const uint32_t version = uint32_t(bytes[0]) << 8 | bytes[1];
    if (version > uint32_t(m_session ? m_session->objectEncoding() : 0)) {
        status("error", "NetConnection.Call.BadVersion", "", "");
        return;
    }
    LegacyScriptObject* object = connection();
    SecurityContextScope scope(m_player, object ? object->getSecurityContextPtr() : nullptr);
    const tvmplus::ZmfReaderHandle reader = m_session
        ? m_session->newCommandReader(bytes, int32_t(length))
        : tvmplus::ZmfReaderHandle(nullptr, bytes, int32_t(length), m_player, false);
    BigEndianWriter& in = reader->buffer();
    in.setPosition(2);
    const uint32_t headers = in.readU16();
    for (uint32_t i = 0; i < headers && in.remaining() > 0; ++i) {
        const std::string name = in.readString(BigEndianWriter::kShortString);
        const bool mustUnderstand = in.readU8() != 0;
        in.readU32();
        ScriptAtom value = ScriptAtom::undefined();
        reader->readValue(value, false);
        // A header that cannot be read to its end ends the reply here.
        if (in.error())
            return;
        RCScriptAtom held;
        held.word = ScriptAtom::undefined().word;
        held.assign(value);
        const bool handled = dispatch(name.c_str(), held, false, mustUnderstand);
        held.release();
        if (mustUnderstand && !handled) {
            status("error", "Client.Header.MustUnderstand", name.c_str(), "");
            return;
        }
    }
    if (in.remaining() < 2)
        return;
    const uint32_t messages = in.readU16();
    m_answered.assign(messages, -1);
    for (uint32_t i = 0; i < messages && in.remaining() > 0; ++i) {
        const std::string target = in.readString(BigEndianWriter::kShortString);
        in.readString(BigEndianWriter::kShortString);
        in.readU32();
        ScriptAtom value = ScriptAtom::undefined();
        if (!in.error())
            reader->readValue(value, false);
        if (in.error()) {
            status("error", "Client.Data.UnderFlow", "", "");
            break;
        }
        RCScriptAtom held;
        held.word = ScriptAtom::undefined().word;
        held.assign(value);
        dispatch(target.c_str(), held, true, false);
        held.release();
    }
    // The answered responders leave the session's table.
    if (m_session)
        for (int32_t number : m_answered)
            if (number > 0) {
                const ScriptAtom responder = m_session->pendingResponder(uint32_t(number), true);
                if (responder.isObject())
                    responder.objectValue()->decrementRef();
            }
    m_answered.clear();
}

void RemotingBatch::close()
{
    if (m_closed)
        return;
    flush();
    status("status", "", "", "");
    m_closed = true;
}

void RemotingBatch::callRefused(const char* /*url*/, const char* /*requesterUrl*/)
{
    status("error", "NetConnection.Call.Prohibited", "", "");
}

void RemotingBatch::status(const char* level, const char* code, const char* description, const char* details)
{
    if (!m_player)
        return;
    LegacyScriptObject* object = connection();
    SecurityContextScope scope(m_player, object ? object->getSecurityContextPtr() : nullptr);
    RCScriptAtom info;
    info.word = ScriptAtom::undefined().word;
    info.setNewObject(m_player);
    LegacyScriptObject* record = info.objectValue();
    record->setStringByName("level", level);
    record->setStringByName("code", code);
    record->setStringByName("description", description);
    record->setStringByName("details", details);
    dispatch("onStatus", info, true, false);
    info.release();
}

bool RemotingBatch::dispatch(const char* target, ScriptAtom value, bool isMessage, bool mustUnderstand)
{
    LegacyScriptObject* object = connection();
    if (!m_player || !object || !target)
        return false;
    const char* slash = std::strrchr(target, '/');
    std::string path;
    const char* method = target;
    bool hasPath = false;
    if (slash) {
        hasPath = true;
        path = slash == target ? std::string("/") : std::string(target, size_t(slash - target));
        method = slash + 1;
    }
    int kind = kOther;
    if (std::strcmp(method, "onResult") == 0)
        kind = kResult;
    else if (std::strcmp(method, "onError") == 0)
        kind = kError;
    else if (std::strcmp(method, "onStatus") == 0)
        kind = remotingbatch::isErrorLevel(m_player, value) ? kError : kStatus;
    LegacyScriptObject* receiver = object;
    RCScriptAtom responder;
    responder.word = ScriptAtom::undefined().word;
    if (hasPath) {
        receiver = m_player->resolveTargetPath(object, path.c_str(), 0);
        if (!receiver) {
            // The digits after the path's last '/': a responder's number.
            const size_t start = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
            uint64_t number = 0;
            for (size_t i = start; i < path.size() && std::isdigit(static_cast<unsigned char>(path[i])); ++i)
                number = number * 10 + uint64_t(path[i] - '0');
            if (number != 0 && number <= UINT32_MAX && m_session) {
                responder.assign(m_session->pendingResponder(uint32_t(number), false));
                if (responder.isObject()) {
                    receiver = responder.objectValue();
                    m_answered.push_back(int32_t(number));
                }
            }
        }
    }
    bool called = false;
    if (receiver) {
        std::vector<ScriptAtom> arguments;
        if (kind != kOther || !isMessage) {
            arguments.push_back(value);
        } else if (value.isObject() && value.objectValue()->kind() == kKindArray) {
            const ScriptAtom lengthValue = remotingbatch::memberOf(value.objectValue(), "length");
            const double count = lengthValue.isNumeric() ? lengthValue.numberValue() : 0;
            for (uint32_t i = 0; i < kMaxArrayArguments && double(i) < count; ++i)
                arguments.push_back(remotingbatch::memberOf(value.objectValue(), std::to_string(i).c_str()));
        }
        called = m_session
            && m_session->callFunction(receiver, method, arguments.data(), int32_t(arguments.size()));
    }
    if (!called && kind == kError && m_session) {
        called = m_session->callFunction(object, "onStatus", &value, 1);
        if (!called)
            if (LegacyScriptObject* system = m_player->resolveTargetPath(object, "_global.System", 0))
                m_session->callFunction(system, "onStatus", &value, 1);
    }
    responder.release();
    (void)mustUnderstand;
    return called;
}
