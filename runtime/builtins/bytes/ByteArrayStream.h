// runtime/builtins/bytes/ByteArrayStream.h
//
// ByteArrayStream: a byte store as a DataInput and DataOutput. Reads and
// writes go to the store at its position; the stream holds the byte order
// and object encoding. The script byte array embeds one over its store;
// native code makes one over any store it reads or writes with the typed
// operations.
#pragma once

#include "runtime/builtins/bytes/DataInput.h"
#include "runtime/builtins/bytes/DataOutput.h"
#include "runtime/vm/core/ByteArray.h"

namespace tvmplus {

class ByteArrayStream final : public DataInput, public DataOutput {
public:
    explicit ByteArrayStream(ByteArray& store)
        : m_store(store)
    {
        setDirectSource(&store);
        setDirectTarget(&store);
    }
    ~ByteArrayStream() = default;
    ByteArrayStream(const ByteArrayStream&) = delete;
    ByteArrayStream& operator=(const ByteArrayStream&) = delete;

    ByteArray& store() const { return m_store; }

    Toplevel* toplevel() const override { return m_store.toplevel(); }
    uint32_t available() override { return m_store.available(); }
    void read(void* dst, uint32_t count) override { m_store.read(dst, count); }
    void write(const void* src, uint32_t count) override { m_store.write(src, count); }

private:
    ByteArray& m_store;
};

} // namespace tvmplus
