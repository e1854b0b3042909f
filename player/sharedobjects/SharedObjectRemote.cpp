// player/sharedobjects/SharedObjectRemote.cpp: remote shared
// objects' exchange with their media server.
#include <cmath>
#include <limits>
#include <utility>

#include "player/core/CorePlayer.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/MediaServerConnection.h"
#include "player/sharedobjects/SharedObjectFile.h"
#include "player/sharedobjects/SharedObjectMessage.h"
#include "player/sharedobjects/SharedObjectRecord.h"

namespace tvmplus {

namespace {

using namespace SharedObjectMessage;

// "rtmp://host/application/instance/..." and "rtmp://host/application"
// name one application when the connection's URI is a prefix of the
// object's at a component boundary (letter case ignored).
bool sameApplication(const std::string& connectionUri, const std::string& objectUri)
{
    std::string application = connectionUri;
    while (!application.empty() && application.back() == '/')
        application.pop_back();
    if (objectUri.size() < application.size())
        return false;
    if (!SharedObjectFile::sameNameIgnoringCase(objectUri.substr(0, application.size()), application))
        return false;
    return objectUri.size() == application.size() || objectUri[application.size()] == '/';
}

} // namespace

// Every send asks this virtual for its type, so an override changes the header written and the
// type given to the connection together.
int32_t SharedObject::messageType() const
{
    return kZmf0MessageType;
}

bool SharedObject::connect(MediaServerConnection& connection, const std::string& params)
{
    // Tested before anything changes: a mismatch leaves a connection the record already has in
    // place.
    if (!sameApplication(connection.uri(), m_remoteUri)) {
        connection.reportStatus("SharedObject.UriMismatch", "error");
        return false;
    }
    // Connecting again first unregisters from the old connection and turns members still
    // unconfirmed there back into changes to send.
    if (m_connection)
        disconnect();
    m_connection = &connection;
    connection.registerRecord(this);
    m_awaitingFirstSync = true;
    // Needs m_connection set, since sendEvents does nothing without one. It also sets m_useSent,
    // which holds back sendChanges until an answer arrives.
    sendEvents(kUse, params.empty() ? m_name : m_name + "?" + params);
    return true;
}

void SharedObject::disconnect()
{
    if (!m_connection)
        return;
    MediaServerConnection* connection = m_connection;
    // Cleared before the connection is told, so a nested disconnect would return at the first
    // test.
    m_connection = nullptr;
    m_useSent = false;
    connection->unregisterRecord(this);
    resendAll();
    // The last send cleared this flag; without setting it again, the members resendAll just marked
    // would wait for some new change.
    m_changesToSend = true;
}

void SharedObject::sendEvents(uint8_t event, const std::string& name)
{
    if (!m_connection)
        return;
    BigEndianWriter out;
    const int32_t type = messageType();
    writeHeader(out, type, Header { name, m_version, m_flags, m_extraWord });
    // The event has no body: it is ended as soon as it is begun.
    endEvent(out, beginEvent(out, event));
    if (!out.error())
        m_connection->sendSharedObjectMessage(type, out.data(), size_t(out.size()));
    if (event == kUse)
        m_useSent = true;
}

void SharedObject::sendChanges(bool force)
{
    // m_useSent marks a request still unanswered, whether a use event or a batch of changes. One
    // is outstanding at a time, and even a forced send waits for it.
    if (!m_changesToSend || !m_connection || m_useSent)
        return;
    if (!force) {
        if (std::isinf(m_updateInterval))
            return;
        const double now = m_list && m_list->player() ? double(m_list->player()->clock()) : 0;
        // With an interval of 40 and a last send at 1000, a call at 1039 returns and one at 1040
        // goes on.
        if (m_lastSendTime + m_updateInterval > now)
            return;
        // Only unforced sends move this time; a forced one leaves the running interval as it was.
        m_lastSendTime = now;
    }
    BigEndianWriter out;
    const int32_t type = messageType();
    writeHeader(out, type, Header { m_name, m_version, m_flags, m_extraWord });
    const bool any = writeChanges(out);
    // Cleared even when no member was written, so later passes stop at the first test until
    // something changes again.
    m_changesToSend = false;
    if (!any || out.error())
        return;
    m_connection->sendSharedObjectMessage(type, out.data(), size_t(out.size()));
    m_useSent = true;
}

void SharedObject::setFps(double fps)
{
    if (fps < 0) {
        CorePlayer* player = m_list ? m_list->player() : nullptr;
        m_updateInterval = player ? player->frameInterval() : 0;
    } else if (fps > 0) {
        // 25 updates per second give 40 ms.
        m_updateInterval = 1000 / fps;
    } else {
        // NaN fails both comparisons and so ends here with 0.
        m_updateInterval = std::numeric_limits<double>::infinity();
    }
    sendChanges(true);
}

void SharedObject::sendHandlerCall(const uint8_t* arguments, size_t length)
{
    // The length is bounded before it is narrowed to int32_t below.
    if (!m_connection || m_closeDeferred || length > size_t(BigEndianWriter::kMaxCapacity))
        return;
    BigEndianWriter out;
    const int32_t type = messageType();
    writeHeader(out, type, Header { m_name, m_version, m_flags, m_extraWord });
    const int64_t start = beginEvent(out, kSendMessage);
    out.writeBytes(arguments, int32_t(length));
    endEvent(out, start);
    // Handler calls neither wait for m_useSent nor set it, so they go out while changes still
    // await their answer.
    if (!out.error())
        m_connection->sendSharedObjectMessage(type, out.data(), size_t(out.size()));
}

void SharedObject::processMessage(BigEndianWriter& in, int32_t type)
{
    // beginSync and endSync bracket the whole message: the events in between add to one change
    // list, delivered once at the end.
    beginSync();
    bool notify = false;
    uint8_t event = 0;
    int64_t start = 0;
    int64_t end = 0;
    while (nextEvent(in, event, start, end)) {
        // Events ahead of the first use success are dropped, not kept for later. Those that follow
        // it in the same message are handled.
        if (m_awaitingFirstSync && event != kUseSuccess)
            continue;
        // Each event reads its own body only.
        BigEndianWriter body(in.data() + start, int32_t(end - start));
        switch (event) {
        case kUseSuccess:
            m_awaitingFirstSync = false;
            m_useSent = false;
            notify = true;
            break;
        case kChange:
            // True means the member had been sent from here, so the event answers that request; a
            // change to any other member leaves the request outstanding.
            if (changeMember(body, type))
                m_useSent = false;
            m_dirty = true;
            break;
        case kSuccess:
            // One success event can confirm several members; a name that cannot be read ends the
            // loop unconfirmed.
            while (body.remaining() >= 2 && !body.error()) {
                const std::string name = body.readString(BigEndianWriter::kShortString);
                if (!body.error())
                    successMember(name);
            }
            m_useSent = false;
            m_dirty = true;
            break;
        case kStatus: {
            const std::string code = body.readString(BigEndianWriter::kShortString);
            const std::string level = body.readString(BigEndianWriter::kShortString);
            // Cleared before onStatus runs, so a send made from there is not held back.
            m_useSent = false;
            onStatus(code, level);
            break;
        }
        case kClear:
            clearMembers();
            m_useSent = false;
            // Subscribers hear of a clear even if it leaves the change list empty.
            notify = true;
            m_dirty = true;
            break;
        case kRemove:
            if (removeMember(body.readString(BigEndianWriter::kShortString)))
                m_useSent = false;
            m_dirty = true;
            break;
        case kSendMessage: {
            // A close the handler asks for waits for the next service pass.
            const bool outer = std::exchange(m_inHandler, true);
            callHandler(body);
            // Restores the earlier value rather than false, so a nested message does not end the
            // outer handler's protection from an immediate close.
            m_inHandler = outer;
            break;
        }
        default:
            break;
        }
    }
    endSync(notify);
}

void SharedObject::onStatus(const std::string& code, const std::string& level)
{
    if (m_connection && level == "error")
        m_connection->reportStatus(code, level);
}

void SharedObjectList::dispatchMessage(
    MediaServerConnection& connection, int32_t type, const uint8_t* bytes, size_t length)
{
    if (length > size_t(BigEndianWriter::kMaxCapacity))
        return;
    if (SharedObjectMessage::hasZmf3Prefix(type) && connection.objectEncoding() < 3)
        return;
    BigEndianWriter in(bytes, int32_t(length));
    Header header;
    if (!readHeader(in, type, header))
        return;
    // Only these two bits must agree: flags 3 and 2 both give 2 and match, while 10 and 2 differ
    // in the secure bit.
    constexpr uint32_t kIdentity = SharedObject::kServerPersistent | SharedObject::kSecure;
    for (SharedObject* record : m_records) {
        if (record->connection() != &connection || !record->isRemote()
            || (record->flags() & kIdentity) != (header.flags & kIdentity)
            || !SharedObjectFile::sameNameIgnoringCase(record->name(), header.name))
            continue;
        // Set before the events run, so anything sent while they are handled carries the new
        // version.
        record->m_version = header.version;
        record->m_extraWord = header.extraWord;
        record->processMessage(in, type);
        // Leaves the loop at once: handlers run by processMessage may add or remove records, which
        // would invalidate the iteration.
        return;
    }
}

void SharedObjectList::disconnectAll(MediaServerConnection& connection)
{
    // A record's disconnect leaves the list as it is.
    for (SharedObject* record : m_records)
        if (record->connection() == &connection)
            record->disconnect();
}

} // namespace tvmplus
