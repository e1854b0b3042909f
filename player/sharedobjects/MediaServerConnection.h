// player/sharedobjects/MediaServerConnection.h
//
// MediaServerConnection: what a remote shared object needs of the
// connection to its media server. The connection knows the records it
// serves, sends their messages, hands the messages it receives to the
// player's SharedObjectList (dispatchMessage) and reports the statuses no
// object took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tvmplus {

class SharedObject;

class MediaServerConnection {
public:
    virtual ~MediaServerConnection() = default;
    // The application's URI ("rtmp://host/application").
    virtual std::string uri() const = 0;
    virtual int32_t objectEncoding() const = 0;
    virtual bool isConnected() const = 0;
    virtual void sendSharedObjectMessage(int32_t messageType, const uint8_t* bytes, size_t length) = 0;
    virtual void registerRecord(SharedObject* record) = 0;
    virtual void unregisterRecord(SharedObject* record) = 0;
    virtual void reportStatus(const std::string& code, const std::string& level) = 0;
};

} // namespace tvmplus
