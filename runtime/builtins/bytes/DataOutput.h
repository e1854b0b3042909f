// runtime/builtins/bytes/DataOutput.h
//
// DataOutput: the writing half of every script IDataOutput. A stream
// supplies write; this class supplies the typed writers in the stream's
// byte order, the text writers with their limits, writeBytes from a byte
// store and the hand-over of writeObject to the toplevel's object writer.
// It is also the output the toplevel's character-set encoder writes to.
// A stream whose write is exactly one byte store's names that store
// (directTarget): the writers then append to it in place (put) instead of
// through the virtual write.
#pragma once

#include <cstdint>

#include "runtime/builtins/bytes/DataIOBase.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

class String;

class DataOutput : public virtual DataIOBase, public ObjectValueOutput {
public:
    virtual void write(const void* src, uint32_t count) = 0;
    // What write does, in place when the stream has a direct store.
    void put(const void* src, uint32_t count)
    {
        if (m_directTarget) [[likely]]
            m_directTarget->write(src, count);
        else
            write(src, count);
    }
    void putByte(uint8_t byte)
    {
        if (m_directTarget) [[likely]]
            m_directTarget->writeOneByte(byte);
        else
            write(&byte, 1);
    }
    // put of one encoded value (a few bytes, 1 to 16): its room in the
    // direct store is claimed and checked once for the whole value, and the
    // bytes are copied without a general copy.
    void putValue(const uint8_t* bytes, uint32_t count)
    {
        if (m_directTarget) [[likely]] {
            if (uint8_t* at = m_directTarget->claimInPlace(count)) [[likely]] {
                for (uint32_t i = 0; i < count; ++i)
                    at[i] = bytes[i];
                return;
            }
        }
        put(bytes, count);
    }

    void writeBoolean(bool value);
    // The low 8, 16 or 32 bits.
    void writeByte(int32_t value);
    void writeShort(int32_t value);
    void writeInt(int32_t value);
    // Narrowed to single precision.
    void writeFloat(double value);
    void writeDouble(double value);
    // A 16-bit length, then the UTF-8 bytes; RangeError 2006, nothing
    // written, above 65,535 bytes.
    void writeUTF(String* value);
    // The UTF-8 bytes, no length, no terminator.
    void writeUTFBytes(String* value);
    // The text in the named character set, encoded by the toplevel.
    void writeMultiByte(String* value, String* charSet);
    // count bytes of source from offset (offset clamped to its length;
    // count 0: the rest); RangeError 2006 when count reaches past the end.
    void writeBytes(const ByteArray& source, uint32_t offset, uint32_t count);
    // One value in the stream's object encoding (the toplevel's writer).
    void writeObject(Atom value);

    // The current encoding's writer over this stream.
    void writeEncoding3Value(Atom value) override;

    // The store this stream writes in place, or null.
    ByteArray* directTarget() const { return m_directTarget; }

protected:
    ~DataOutput() = default;
    // Set once by a stream whose write is exactly the store's.
    void setDirectTarget(ByteArray* store) { m_directTarget = store; }

private:
    ByteArray* m_directTarget = nullptr;
};

} // namespace tvmplus
