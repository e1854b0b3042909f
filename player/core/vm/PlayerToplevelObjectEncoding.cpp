// player/core/vm/PlayerToplevelObjectEncoding.cpp: the object encodings of
// streams in the player. Encoding 3 runs the player's codec (its hooks for
// movie clips, XML documents and the content of version 9 or lower);
// encoding 0 runs the codec of script values (arrays in the named form).
//
// Encoding 0 is read from a byte range: a byte array's bytes from its
// position, or what a stream that keeps its bytes in one piece (a URL
// stream) has available. They are copied first, since a class constructor
// the reader runs may change the array or read the stream; then the bytes
// the value took are consumed. A value that runs past the end is EOFError
// 2030, nothing consumed. Other streams keep the VM's answer, ArgumentError
// 1508.
#include <vector>

#include "gen/errors/ErrorIds.h"
#include "net/mediaserver/PlayerZmf3Codec.h"
#include "net/mediaserver/Zmf0ScriptReader.h"
#include "net/mediaserver/Zmf0ScriptWriter.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayStream.h"
#include "runtime/builtins/sharedobjects/BigEndianWriter.h"

namespace tvmplus {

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
    const uint8_t* from = stream ? stream->store().readableBuffer()
        : source                 ? source->availableBytes()
                                 : nullptr;
    if (!stream && !from)
        return Toplevel::readObjectValue(input, objectEncoding);
    const uint32_t position = stream ? stream->store().getPosition() : 0;
    const uint32_t count = stream ? stream->store().available() : source->available();
    std::vector<uint8_t> bytes(from ? from + position : nullptr, from ? from + position + count : nullptr);
    BigEndianWriter in(bytes.data(), int32_t(bytes.size()));
    Zmf0ScriptReader reader(this, in);
    const Atom value = reader.readValue();
    if (in.error())
        throwEOFError(errors::kError2030);
    if (stream)
        stream->store().setPosition(position + uint32_t(in.position()));
    else
        source->read(bytes.data(), uint32_t(in.position()));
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
