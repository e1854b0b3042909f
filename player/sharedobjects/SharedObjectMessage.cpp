// player/sharedobjects/SharedObjectMessage.cpp
#include "player/sharedobjects/SharedObjectMessage.h"

#include "player/sharedobjects/BigEndianWriter.h"

namespace tvmplus::SharedObjectMessage {

// Writes and reads the header and events of a message through one BigEndianWriter, whose position
// carries the progress. A sender calls writeHeader, then beginEvent, the body and endEvent for
// each event; a receiver calls readHeader, then nextEvent until it answers false. Both header
// functions take the fields in the same order, so they must change together.
void writeHeader(BigEndianWriter& out, int32_t messageType, const Header& header)
{
    if (hasZmf3Prefix(messageType))
        out.writeU8(0);
    out.writeString(header.name, BigEndianWriter::kShortString);
    out.writeU32(header.version);
    out.writeU32(header.flags);
    out.writeU32(header.extraWord);
}

int64_t beginEvent(BigEndianWriter& out, uint8_t type)
{
    out.writeU8(type);
    const int64_t start = out.position();
    out.writeU32(0);
    return start;
}

void endEvent(BigEndianWriter& out, int64_t start)
{
    const int64_t end = out.position();
    out.setPosition(start);
    // The length leaves out its own 4 bytes: with start 1 and a 3-byte body, end is 8 and 8 - 1 -
    // 4 gives 3.
    out.writeU32(uint32_t(end - start - 4));
    out.setPosition(end);
}

bool readHeader(BigEndianWriter& in, int32_t messageType, Header& header)
{
    if (hasZmf3Prefix(messageType) && in.readU8() != 0)
        return false;
    header.name = in.readString(BigEndianWriter::kShortString);
    header.version = in.readU32();
    header.flags = in.readU32();
    header.extraWord = in.readU32();
    return !in.error();
}

bool nextEvent(BigEndianWriter& in, uint8_t& type, int64_t& start, int64_t& end)
{
    // An event takes at least 5 bytes, its type and its u32 length.
    if (in.error() || in.remaining() < 5)
        return false;
    type = uint8_t(in.readU8());
    const uint32_t length = in.readU32();
    if (int64_t(length) > in.remaining())
        return false;
    start = in.position();
    end = start + int64_t(length);
    // The position is already past the body, so a caller reads it by going back to start, and must
    // return to end before the next call.
    in.setPosition(end);
    return true;
}

} // namespace tvmplus::SharedObjectMessage
