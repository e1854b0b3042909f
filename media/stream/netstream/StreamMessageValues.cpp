// media/stream/netstream/StreamMessageValues.cpp
#include "media/stream/netstream/StreamMessageValues.h"

#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/ZmfReaderHandle.h"
#include "player/core/CorePlayer.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/SystemAlloc.h"

#include <memory>

StreamMessageValues::StreamMessageValues(NetStream& stream, const uint8_t* payload, uint32_t length)
{
    CorePlayer* player = stream.player();
    // The reader takes a signed length, so one above INT32_MAX would turn negative in the cast
    // below; returning here leaves count at 0.
    if (!player || length > uint32_t(INT32_MAX))
        return;
    NetStreamOwner* owner = stream.ownerObject();
    // The reader lives where the collector scans: its table holds the
    // objects it makes until they are read whole.
    tvmplus::ZmfReaderHandle reader(
        owner ? owner->scriptContext() : nullptr, payload, int32_t(length), player, false);
    while (count < kMax && reader->buffer().remaining() > 0) {
        ScriptAtom value = ScriptAtom::undefined();
        // A value that fails is dropped before count moves: when the third one breaks off, count
        // stays 2 and at(2) gives undefined.
        if (!reader->readValue(value, false) || reader->buffer().error())
            break;
        values[count].word = ScriptAtom::undefined().word;
        values[count].assign(value);
        ++count;
    }
}

StreamMessageValues::~StreamMessageValues()
{
    // The constructor assigns only the slots below count, so only those are released.
    for (int32_t i = 0; i < count; ++i)
        values[i].release();
}

std::string StreamMessageValues::textAt(CorePlayer* player, int32_t i) const
{
    const ScriptAtom value = at(i);
    if (!player || !value.isText())
        return "";
    char* text = player->valueToNewCString(value);
    std::string out = text ? text : "";
    // The C string is this method's to free, and only once out holds its own copy of the
    // characters.
    VHgc::systemFree(text);
    return out;
}
