// net/mediaserver/NetConnectionRecord.h
//
// NetConnectionRecord: a NetConnection's media-server session as its
// remote shared objects see it, in its least form: the application's URI,
// the object encoding, whether it is connected, the records it serves, and
// a wire that carries its messages. What arrives on the wire comes back
// through deliver, which hands shared-object messages to the player's
// SharedObjectList. Statuses that no object took go to the connection's
// own report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "player/sharedobjects/MediaServerConnection.h"

namespace tvmplus {

class SharedObjectList;

class NetConnectionRecord final : public MediaServerConnection {
public:
    using Wire = std::function<void(int32_t messageType, const uint8_t* bytes, size_t length)>;
    using StatusReport = std::function<void(const std::string& code, const std::string& level)>;

    NetConnectionRecord(SharedObjectList& list, std::string uri, int32_t objectEncoding, Wire wire,
        StatusReport report = nullptr);
    ~NetConnectionRecord() override;
    NetConnectionRecord(const NetConnectionRecord&) = delete;
    NetConnectionRecord& operator=(const NetConnectionRecord&) = delete;

    std::string uri() const override { return m_uri; }
    int32_t objectEncoding() const override { return m_objectEncoding; }
    bool isConnected() const override { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }
    void sendSharedObjectMessage(int32_t messageType, const uint8_t* bytes, size_t length) override;
    void registerRecord(SharedObject* record) override;
    void unregisterRecord(SharedObject* record) override;
    void reportStatus(const std::string& code, const std::string& level) override;

    // A message from the server.
    void deliver(int32_t messageType, const uint8_t* bytes, size_t length);

private:
    SharedObjectList& m_list;
    std::string m_uri;
    int32_t m_objectEncoding;
    bool m_connected = true;
    Wire m_wire;
    StatusReport m_report;
    std::vector<SharedObject*> m_records;
};

} // namespace tvmplus
