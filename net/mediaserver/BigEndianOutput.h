// net/mediaserver/BigEndianOutput.h
//
// BigEndianOutput: a DataOutput that appends to a BigEndianWriter, so the
// encoding-3 writer writes into the legacy codec's one buffer. A write the
// buffer cannot take leaves the buffer's flag set (its caller's failure
// test), as every write to the buffer does.
#pragma once

#include "runtime/builtins/bytes/DataOutput.h"

namespace tvmplus {

class BigEndianWriter;

class BigEndianOutput final : public DataOutput {
public:
    BigEndianOutput(Toplevel* toplevel, BigEndianWriter& out)
        : m_toplevel(toplevel)
        , m_out(out)
    {
    }
    Toplevel* toplevel() const override { return m_toplevel; }
    void write(const void* src, uint32_t count) override;

private:
    Toplevel* m_toplevel;
    BigEndianWriter& m_out;
};

} // namespace tvmplus
