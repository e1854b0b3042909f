// player/core/vm/PlayerToplevelObjectEncoding.cpp: the object encodings of
// streams in the player. Encoding 3 runs the player's codec (its hooks for
// movie clips, XML documents and the content of version 9 or lower);
// encoding 0 runs the codec of script values (arrays in the named form).
//
// Encoding 0 is read in place: a byte array's bytes from its position, or
// what a stream that keeps its bytes in one piece (a URL stream) has
// available. A class constructor the reader runs may grow the array or read
// the stream, so the reader holds no pointer into them: it asks for the
// bytes again at every read (a grown array is read in its new buffer, a cut
// one ends the value). Then the bytes the value took are consumed. A value
// that runs past the end is EOFError 2030, nothing consumed. Other streams
// keep the VM's answer, ArgumentError 1508.
#include <algorithm>
#include <cstdint>

#include "gen/errors/ErrorIds.h"
#include "net/mediaserver/PlayerZmf3Codec.h"
#include "net/mediaserver/Zmf0ScriptReader.h"
#include "net/mediaserver/Zmf0ScriptWriter.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "runtime/builtins/bytes/ByteArrayStream.h"

namespace tvmplus {

namespace {

// A byte array's whole buffer, as it is at each read.
class StoreBytes final : public BigEndianSource {
public:
    explicit StoreBytes(ByteArray& store)
        : m_store(store)
    {
    }
    const uint8_t* bytes(int32_t& length) override
    {
        length = int32_t(std::min<uint32_t>(m_store.getLength(), BigEndianWriter::kMaxCapacity));
        return m_store.readableBuffer();
    }

private:
    ByteArray& m_store;
};

// What a stream that keeps its bytes in one piece has available now.
class StreamBytes final : public BigEndianSource {
public:
    explicit StreamBytes(DataInput& stream)
        : m_stream(stream)
    {
    }
    const uint8_t* bytes(int32_t& length) override
    {
        const uint8_t* at = m_stream.availableBytes();
        length = at ? int32_t(std::min<uint32_t>(m_stream.available(), BigEndianWriter::kMaxCapacity)) : 0;
        return at;
    }

private:
    DataInput& m_stream;
};

} // namespace

Atom PlayerToplevel::readObjectValue(ObjectValueInput& input, uint32_t objectEncoding)
{
    if (objectEncoding >= 3) {
        auto* source = dynamic_cast<DataInput*>(&input);
        if (!source)
            return Toplevel::readObjectValue(input, objectEncoding);
        PlayerZmf3Reader reader(this, *source, playerCore()->player()->currentQMVVersion());
        return reader.readAtom();
    }
    auto* stream = dynamic_cast<ByteArrayStream*>(&input);
    auto* source = stream ? nullptr : dynamic_cast<DataInput*>(&input);
    if (!stream && !(source && source->availableBytes()))
        return Toplevel::readObjectValue(input, objectEncoding);
    if (stream) {
        ByteArray& store = stream->store();
        StoreBytes bytes(store);
        BigEndianWriter in(bytes, store.getPosition());
        Zmf0ScriptReader reader(this, in);
        const Atom value = reader.readValue();
        if (in.error())
            throwEOFError(errors::kError2030);
        store.setPosition(uint32_t(in.position()));
        return value;
    }
    StreamBytes bytes(*source);
    BigEndianWriter in(bytes, 0);
    Zmf0ScriptReader reader(this, in);
    const Atom value = reader.readValue();
    if (in.error() || in.position() > source->available())
        throwEOFError(errors::kError2030);
    for (uint32_t left = uint32_t(in.position()); left;) {
        uint8_t skipped[256];
        const uint32_t count = std::min<uint32_t>(left, sizeof skipped);
        source->read(skipped, count);
        left -= count;
    }
    return value;
}

void PlayerToplevel::writeObjectValue(ObjectValueOutput& output, uint32_t objectEncoding, Atom value)
{
    auto* target = dynamic_cast<DataOutput*>(&output);
    if (!target) {
        Toplevel::writeObjectValue(output, objectEncoding, value);
        return;
    }
    if (objectEncoding >= 3) {
        PlayerZmf3Writer writer(this, *target, playerCore()->player()->currentQMVVersion());
        writer.writeAtom(value);
        return;
    }
    // Written whole before the stream sees a byte, so an error leaves it as
    // it was.
    BigEndianWriter out;
    Zmf0ScriptWriter writer(this, out, false);
    writer.writeValue(value);
    if (out.error())
        throwMemoryError(errors::kError1000);
    target->write(out.data(), uint32_t(out.size()));
}

} // namespace tvmplus
