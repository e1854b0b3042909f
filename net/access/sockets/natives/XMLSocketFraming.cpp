// net/access/sockets/natives/XMLSocketFraming.cpp
#include "net/access/sockets/natives/XMLSocketFraming.h"

#include "runtime/builtins/bytes/ByteArrayStream.h"

#include <algorithm>
#include <vector>

namespace tvmplus {

void scanAndSendMessages(ByteArray& receiveBuffer, uint32_t& bytesInPacket, DataInput& socket,
    const std::function<void(String* message)>& dispatch)
{
    ByteArrayStream stream(receiveBuffer);
    const uint32_t start = receiveBuffer.getPosition();
    if (socket.available() != 0)
        socket.readBytes(receiveBuffer, start, 0);
    receiveBuffer.setPosition(start);
    const uint32_t count = receiveBuffer.available();

    uint32_t messageStart = 0;
    // Held bytes and new ones are the whole buffer; the bound keeps a
    // count that disagrees with the buffer from reading past its end.
    const uint32_t end = std::min<uint64_t>(uint64_t(bytesInPacket) + count, receiveBuffer.getLength());
    for (uint32_t i = bytesInPacket; i < end; ++i) {
        ++bytesInPacket;
        // Read again each time: a dispatch may have run script code, but the
        // buffer is this socket's own and keeps its bytes.
        if (receiveBuffer.readableBuffer()[i] != 0)
            continue;
        receiveBuffer.setPosition(messageStart);
        String* text = stream.readUTFBytes(bytesInPacket);
        messageStart += bytesInPacket;
        bytesInPacket = 0;
        dispatch(text);
    }

    // Keep only the unfinished message, at the front.
    if (bytesInPacket != 0) {
        const uint8_t* held = receiveBuffer.readableBuffer() + messageStart;
        const std::vector<uint8_t> rest(held, held + bytesInPacket);
        receiveBuffer.setPosition(0);
        receiveBuffer.write(rest.data(), uint32_t(rest.size()));
    }
    receiveBuffer.setLength(bytesInPacket);
    receiveBuffer.setPosition(bytesInPacket);
}

} // namespace tvmplus
