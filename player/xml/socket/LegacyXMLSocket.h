// player/xml/socket/LegacyXMLSocket.h
//
// LegacyXMLSocket: the connection record behind a legacy XMLSocket object.
// The peer sends text messages, each ended by a zero byte; the record cuts
// the received bytes into messages, decides each message's encoding and
// calls the object's "onData" with the text.
//
// Encoding of a message (at delivery): content below version 6 gets the raw
// bytes; otherwise a message beginning with FE FF or FF FE is UTF-16 (big-
// or little-endian) after those two bytes, an odd last byte dropped; else,
// with the player's useCodePage setting, text of the system code page;
// else UTF-8.
//
// Invariants:
//  1. Received bytes are never dropped while the record is attached and the
//     player is not resetting its content: bytes after the last zero byte
//     wait in m_message, and completed messages wait in m_completed until
//     the player can be entered (at this receive, the next one or the next
//     network step). A delivery running inside the player's entry takes the
//     messages completed meanwhile too, in order.
//  2. m_message never holds a zero byte and never grows past kMaxMessage
//     (checked in 64 bits before each growth); a peer that sends more
//     without ending its message loses the connection.
//  3. From detach on, nothing is delivered and the socket is closed.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/access/sockets/PlatformSocket.h"
#include "player/core/base/VexaString.h"

class CorePlayer;
class LegacyScriptObject;

class LegacyXMLSocket : public PlatformSocket {
public:
    // The longest unfinished message kept (the player string's growth stays
    // below its 2^31 limit).
    static constexpr int64_t kMaxMessage = int64_t(1) << 30;

    // Attaches itself to object (when given) as its native data, with
    // release as its release function. address (addressLength bytes, may
    // be none) is copied for the socket layer.
    LegacyXMLSocket(CorePlayer* player, LegacyScriptObject* object, int32_t mode, const uint8_t* address,
        size_t addressLength);
    ~LegacyXMLSocket() override;

    // The legacy object's release function: closes the record and forgets
    // the dying object (whose data goes with it).
    static void release(LegacyScriptObject* object, void* nativeData);
    // Clears the object's native data, forgets it and closes the socket.
    void detach();

    // "onData" of the object with text (UTF-8 from version 6 on), made
    // with the current QMV version.
    void deliverMessage(const char* text);

    LegacyScriptObject* object() const { return m_object; }
    int32_t mode() const { return m_mode; }
    const std::vector<uint8_t>& address() const { return m_address; }

    // The network step: reads, then delivers what an earlier receive could
    // not.
    void poll() override;

protected:
    void onData(bool readFailed, const uint8_t* bytes, int32_t count) override;

private:
    // Appends bytes, cutting messages at zero bytes; false when the
    // unfinished message would grow past kMaxMessage.
    bool appendBytes(const uint8_t* bytes, int32_t count);
    // Delivers completed messages inside a player entry, unless one runs.
    void deliverCompleted();
    // The text of a completed message as delivered (see the header).
    std::string decode(const std::string& message) const;

    CorePlayer* m_player;
    LegacyScriptObject* m_object;
    int32_t m_mode;
    std::vector<uint8_t> m_address;
    VexaString m_message;
    std::deque<std::string> m_completed;
    bool m_delivering = false;
};
