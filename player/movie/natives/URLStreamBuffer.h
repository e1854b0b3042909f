// player/movie/natives/URLStreamBuffer.h
//
// URLStreamBuffer: the readable byte store of one URLStream load. The
// stream appends what arrives; script reads it through the typed readers
// of DataInput in the URLStream's byte order and object encoding. While
// held (a security check of the load is pending) arrived bytes are kept but
// not offered: available() reads 0, so any read of a byte raises the
// end-of-file error.
//
// Invariant: the bytes kept never exceed what 32 bits count (a load reads
// its byte counts as uint); an append that would pass that is refused.
#pragma once

#include "runtime/builtins/bytes/DataInput.h"

#include <cstdint>
#include <vector>

namespace tvmplus {

class URLStreamBuffer final : public DataInput {
public:
    explicit URLStreamBuffer(Toplevel* toplevel)
        : m_toplevel(toplevel)
    {
    }

    Toplevel* toplevel() const override { return m_toplevel; }
    uint32_t available() override { return m_held ? 0 : storedCount(); }
    void read(void* dst, uint32_t count) override;
    const uint8_t* availableBytes() override { return m_held ? nullptr : m_bytes.data() + m_read; }

    // False when the bytes could not be kept (nothing is kept then).
    bool append(const uint8_t* bytes, uint32_t count);
    // The length the response announced; only recorded (nothing is
    // allocated for a length that comes from outside).
    void setExpectedLength(int64_t length) { m_expectedLength = length; }
    int64_t expectedLength() const { return m_expectedLength; }
    // The bytes kept and not yet read, held or not.
    uint32_t storedCount() const { return uint32_t(m_bytes.size() - m_read); }
    bool held() const { return m_held; }
    void setHeld(bool held) { m_held = held; }
    // Reads out and drops every byte kept.
    void discard();

private:
    Toplevel* m_toplevel;
    std::vector<uint8_t> m_bytes;
    size_t m_read = 0;
    int64_t m_expectedLength = -1;
    bool m_held = false;
};

} // namespace tvmplus
