// player/core/vm/PlayerToplevelObjectEncoding.cpp: the object encodings of
// streams in the player. Encoding 3 runs the player's codec (its hooks for
// movie clips, XML documents and the content of version 9 or lower);
// encoding 0 runs the codec of script values (arrays in the named form).
//
// Encoding 0 is read from a byte array only: the codec reads a byte range,
// which the array's bytes from its position are. They are copied first, since
// a class constructor the reader runs may change the array; the position
// then moves past the bytes the value took. A value that runs past the end
// is EOFError 2030, the position unchanged. Other streams keep the VM's
// answer, ArgumentError 1508.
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
    if (!stream)
        return Toplevel::readObjectValue(input, objectEncoding);
    ByteArray& store = stream->store();
    const uint32_t position = store.getPosition();
    const uint8_t* from = store.readableBuffer();
    const std::vector<uint8_t> bytes(
        from ? from + position : nullptr, from ? from + position + store.available() : nullptr);
    BigEndianWriter in(bytes.data(), int32_t(bytes.size()));
    Zmf0ScriptReader reader(this, in);
    const Atom value = reader.readValue();
    if (in.error())
        throwEOFError(errors::kError2030);
    store.setPosition(position + uint32_t(in.position()));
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
