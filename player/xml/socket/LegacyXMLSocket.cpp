// player/xml/socket/LegacyXMLSocket.cpp
#include "player/xml/socket/LegacyXMLSocket.h"

#include <cstring>

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/ConvertToUtf8.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/SystemAlloc.h"

namespace {

// Prototype links followed to find "onData"; a longer chain is a loop.
constexpr int kMaxProtoDepth = 256;

// A converted text of text, or empty when memory cannot be had for it.
std::string converted(const void* text, int encoding)
{
    char* utf8 = convertToUtf8(text, encoding, false);
    std::string out = utf8 ? utf8 : "";
    VHgc::systemFree(utf8);
    return out;
}

} // namespace

LegacyXMLSocket::LegacyXMLSocket(CorePlayer* player, LegacyScriptObject* object, int32_t mode,
    const uint8_t* address, size_t addressLength)
    : PlatformSocket(player)
    , m_player(player)
    , m_object(object)
    , m_mode(mode)
    , m_address(address, address + (address ? addressLength : 0))
{
    if (object) {
        object->setNativeData(this);
        object->setNativeReleaseFunction(&LegacyXMLSocket::release);
    }
}

LegacyXMLSocket::~LegacyXMLSocket()
{
    detach();
}

void LegacyXMLSocket::release(LegacyScriptObject*, void* nativeData)
{
    auto* record = static_cast<LegacyXMLSocket*>(nativeData);
    if (!record)
        return;
    // The object is being finalised: its record of native data goes with
    // it, so only the link from here is cut.
    record->close();
    record->m_object = nullptr;
    record->m_completed.clear();
}

void LegacyXMLSocket::detach()
{
    if (LegacyScriptObject* object = m_object) {
        m_object = nullptr;
        if (object->nativeData() == this) {
            object->setNativeReleaseFunction(nullptr);
            object->setNativeData(nullptr);
        }
    }
    m_completed.clear();
    close();
}

void LegacyXMLSocket::deliverMessage(const char* text)
{
    LegacyScriptObject* object = m_object;
    if (!object || m_player->isResetting())
        return;
    LegacyMemberRecord* member = object->findMemberByName("onData");
    LegacyScriptObject* holder = object;
    for (int depth = 0; !member && depth < kMaxProtoDepth; ++depth) {
        holder = holder->getProtoObject();
        if (!holder)
            break;
        member = holder->findMemberByName("onData");
    }
    if (!member || !member->value.isObject())
        return;
    TessicStack& stack = m_player->stack(CorePlayer::kArgumentStack);
    stack.push(ScriptAtom::string(StringRep16::fromCString(m_player, text, m_player->currentQMVVersion())));
    if (m_player->callFunction(object, nullptr, member->value.objectValue(), 1, false))
        m_player->doActions(1);
    stack.pop();
}

void LegacyXMLSocket::poll()
{
    PlatformSocket::poll();
    deliverCompleted();
}

void LegacyXMLSocket::onData(bool readFailed, const uint8_t* bytes, int32_t count)
{
    // 1. A player that ran out of memory stops here.
    if (CorePlayer::mustAbortForOutOfMemory(m_player)) {
        CorePlayer::abortAfterOutOfMemory(m_player);
        return;
    }
    // 2. Nothing for a detached record, a reset, a failed read or no bytes.
    if (!m_object || m_player->isResetting() || readFailed || count < 1)
        return;
    // 3. The bytes are kept whether or not the player can be entered now.
    if (!appendBytes(bytes, count)) {
        detach();
        return;
    }
    deliverCompleted();
}

bool LegacyXMLSocket::appendBytes(const uint8_t* bytes, int32_t count)
{
    const auto* text = reinterpret_cast<const char*>(bytes);
    int32_t runStart = 0;
    for (int32_t i = 0; i <= count; ++i) {
        if (i < count && bytes[i] != 0)
            continue;
        const int32_t run = i - runStart;
        if (int64_t(m_message.length()) + run > kMaxMessage)
            return false;
        m_message.appendN(text + runStart, run);
        if (i < count) {
            m_completed.emplace_back(m_message.c_str() ? m_message.c_str() : "", size_t(m_message.length()));
            m_message.clear();
        }
        runStart = i + 1;
    }
    return true;
}

void LegacyXMLSocket::deliverCompleted()
{
    // A delivery already running (an "onData" that polled the socket) takes
    // these messages after its own, in order.
    if (m_delivering || m_completed.empty() || !m_object)
        return;
    struct Delivering {
        explicit Delivering(bool& flag)
            : flag(flag)
        {
            flag = true;
        }
        ~Delivering() { flag = false; }
        bool& flag;
    } delivering(m_delivering);
    // When the player cannot be entered, the messages wait for the next
    // receive or network step.
    enterPlayer(m_player, [&] {
        while (!m_completed.empty() && m_object && !m_player->isResetting()) {
            const std::string text = decode(m_completed.front());
            m_completed.pop_front();
            deliverMessage(text.c_str());
        }
    });
}

std::string LegacyXMLSocket::decode(const std::string& message) const
{
    if (m_player->currentQMVVersion() < 6)
        return message;
    const auto* bytes = reinterpret_cast<const uint8_t*>(message.data());
    const size_t length = message.size();
    if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        // The units after the mark, an odd last byte dropped, ended by a
        // zero unit; no unit of the message is zero (a zero byte ends it).
        std::string units(bytes + 2, bytes + 2 + ((length - 2) & ~size_t(1)));
        units.append(2, '\0');
        return converted(units.data(), bytes[0] == 0xFE ? kTextUtf16BigEndian : kTextUtf16LittleEndian);
    }
    if (m_player->useCodePage())
        return converted(message.c_str(), kTextSystemCodePage);
    return message;
}
