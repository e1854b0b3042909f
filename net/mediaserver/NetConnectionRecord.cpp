// net/mediaserver/NetConnectionRecord.cpp
#include "net/mediaserver/NetConnectionRecord.h"

#include <algorithm>

#include "player/sharedobjects/SharedObjectRecord.h"

namespace tvmplus {

// Sits between the shared-object records and the wire: outgoing messages pass through the wire
// callback, incoming ones go to the list, and m_records holds plain pointers to the records in
// use.
NetConnectionRecord::NetConnectionRecord(
    SharedObjectList& list, std::string uri, int32_t objectEncoding, Wire wire, StatusReport report)
    : m_list(list)
    , m_uri(std::move(uri))
    , m_objectEncoding(objectEncoding)
    , m_wire(std::move(wire))
    , m_report(std::move(report))
{
}

NetConnectionRecord::~NetConnectionRecord()
{
    // Each record forgets this connection (and leaves the list itself).
    while (!m_records.empty())
        m_records.back()->disconnect();
}

void NetConnectionRecord::sendSharedObjectMessage(int32_t messageType, const uint8_t* bytes, size_t length)
{
    // While disconnected, or without a wire, the message is dropped silently.
    if (m_connected && m_wire)
        m_wire(messageType, bytes, length);
}

void NetConnectionRecord::registerRecord(SharedObject* record)
{
    // A record registered twice is kept once.
    if (std::find(m_records.begin(), m_records.end(), record) == m_records.end())
        m_records.push_back(record);
}

void NetConnectionRecord::unregisterRecord(SharedObject* record)
{
    m_records.erase(std::remove(m_records.begin(), m_records.end(), record), m_records.end());
}

void NetConnectionRecord::reportStatus(const std::string& code, const std::string& level)
{
    if (m_report)
        m_report(code, level);
}

void NetConnectionRecord::deliver(int32_t messageType, const uint8_t* bytes, size_t length)
{
    // Passing itself tells the list which connection the message came from.
    m_list.dispatchMessage(*this, messageType, bytes, length);
}

} // namespace tvmplus
