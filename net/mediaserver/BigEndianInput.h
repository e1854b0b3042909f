// net/mediaserver/BigEndianInput.h
//
// BigEndianInput: a DataInput over a BigEndianWriter in its reading form,
// so the encoding-3 reader consumes the legacy codec's one input position.
// A read past the bytes is EOFError 2030, as for every stream; the
// position does not move then.
#pragma once

#include "runtime/builtins/bytes/DataInput.h"

namespace tvmplus {

class BigEndianWriter;

class BigEndianInput final : public DataInput {
public:
    BigEndianInput(Toplevel* toplevel, BigEndianWriter& in)
        : m_toplevel(toplevel)
        , m_in(in)
    {
    }
    Toplevel* toplevel() const override { return m_toplevel; }
    uint32_t available() override;
    void read(void* dst, uint32_t count) override;

private:
    Toplevel* m_toplevel;
    BigEndianWriter& m_in;
};

} // namespace tvmplus
