// runtime/builtins/bytes/DataIOBase.h
//
// DataIOBase: what DataInput and DataOutput share, as their one virtual
// base (a stream that is both has one): the object encoding (0 selects the
// legacy encoding, 3 the current one) and the byte order of multi-byte
// values, and the toplevel that errors are raised in.
#pragma once

#include <cstdint>

namespace tvmplus {

class Toplevel;

class DataIOBase {
public:
    enum Endian : int32_t { kBigEndian = 0, kLittleEndian = 1 };
    static constexpr uint32_t kDefaultObjectEncoding = 3;

    virtual Toplevel* toplevel() const = 0;

    uint32_t objectEncoding() const { return m_objectEncoding; }
    void setObjectEncoding(uint32_t encoding) { m_objectEncoding = encoding; }
    int32_t endian() const { return m_endian; }
    void setEndian(int32_t endian) { m_endian = endian; }
    bool isLittleEndian() const { return m_endian == kLittleEndian; }

protected:
    DataIOBase() = default;
    ~DataIOBase() = default;

private:
    uint32_t m_objectEncoding = kDefaultObjectEncoding;
    int32_t m_endian = kBigEndian;
};

} // namespace tvmplus
