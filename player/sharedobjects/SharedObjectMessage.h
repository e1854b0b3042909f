// player/sharedobjects/SharedObjectMessage.h
//
// The shared-object messages of a media-server connection: a header (one
// 0 byte first for message type 16, then the u16-length object name, the
// u32 version, flags and extra word) and events, each a type byte, a u32
// body length and the body. Reading never passes an event's own body: an
// event whose length runs past the message ends the events.
#pragma once

#include <cstdint>
#include <string>

namespace tvmplus {

class BigEndianWriter;

namespace SharedObjectMessage {

enum EventType : uint8_t {
    kUse = 1,
    kRelease = 2,
    kRequestChange = 3,
    kChange = 4,
    kSuccess = 5,
    kSendMessage = 6,
    kStatus = 7,
    kClear = 8,
    kRemove = 9,
    kRequestRemove = 10,
    kUseSuccess = 11,
};

// Encoding-3 objects' messages and the others'.
constexpr int32_t kZmf3MessageType = 16;
constexpr int32_t kZmf0MessageType = 19;
// Types whose body begins with the 0 byte.
inline bool hasZmf3Prefix(int32_t messageType)
{
    return messageType == 15 || messageType == 16;
}

struct Header {
    std::string name;
    uint32_t version = 0;
    uint32_t flags = 0;
    uint32_t extraWord = 0;
};

void writeHeader(BigEndianWriter& out, int32_t messageType, const Header& header);
// The type byte and a length that endEvent patches; answers the start.
int64_t beginEvent(BigEndianWriter& out, uint8_t type);
void endEvent(BigEndianWriter& out, int64_t start);

// False when the prefix or the header is missing.
bool readHeader(BigEndianWriter& in, int32_t messageType, Header& header);
// The next event's type and body [start, end); false at the end of the
// events or at one that does not fit.
bool nextEvent(BigEndianWriter& in, uint8_t& type, int64_t& start, int64_t& end);

} // namespace SharedObjectMessage

} // namespace tvmplus
