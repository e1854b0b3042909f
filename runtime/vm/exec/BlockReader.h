// runtime/vm/exec/BlockReader.h
//
// BlockReader: the read cursor of the block parser. Every read is checked
// against the block's end and refused with VerifyError 1107 ("... corrupt,
// attempt to read out of bounds") when it would run past it; nothing is
// ever read outside [start, end).
//
// Invariant: start <= position <= end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/TqbEncoding.h"

namespace tvmplus {

class Toplevel;
class TvmCore;

class BlockReader {
public:
    BlockReader(const uint8_t* start, const uint8_t* end, TvmCore* core, Toplevel* toplevel)
        : m_start(start)
        , m_end(end)
        , m_position(start)
        , m_core(core)
        , m_toplevel(toplevel)
    {
    }

    const uint8_t* start() const { return m_start; }
    const uint8_t* end() const { return m_end; }
    const uint8_t* position() const { return m_position; }
    uint32_t offset() const { return uint32_t(m_position - m_start); }
    uint64_t remaining() const { return uint64_t(m_end - m_position); }
    Toplevel* toplevel() const { return m_toplevel; }

    uint8_t readByte()
    {
        if (m_position >= m_end) [[unlikely]]
            fail();
        return *m_position++;
    }

    // A u30: below 2^30, else 1107.
    uint32_t readU30()
    {
        if (m_position < m_end && *m_position < 0x80) [[likely]]
            return *m_position++;
        return readU30Slow();
    }
    // The unsigned and signed 32-bit forms (constant tables only).
    uint32_t readU32()
    {
        uint32_t value;
        if (!decodeVar32(m_position, m_end, value)) [[unlikely]]
            fail();
        return value;
    }
    int32_t readS32() { return int32_t(readU32()); }
    double readD64()
    {
        if (remaining() < 8) [[unlikely]]
            fail();
        const double d = decodeD64(m_position);
        m_position += 8;
        return d;
    }

    // A table's entry count: every entry takes at least one byte, so a
    // count above the bytes left is refused before anything is sized by it.
    uint32_t readCount()
    {
        const uint32_t count = readU30();
        if (count > remaining()) [[unlikely]]
            fail();
        return count;
    }

    // Skips n bytes, which must lie inside the block.
    void skip(uint64_t n)
    {
        if (n > remaining()) [[unlikely]]
            fail();
        m_position += n;
    }

    // Returns to a position read before (start <= position <= end).
    void seek(const uint8_t* position)
    {
        if (position < m_start || position > m_end) [[unlikely]]
            fail();
        m_position = position;
    }

    [[noreturn]] void fail() const { raiseCorruptBlock(m_core, m_toplevel); }

private:
    uint32_t readU30Slow();

    const uint8_t* m_start;
    const uint8_t* m_end;
    const uint8_t* m_position;
    TvmCore* m_core;
    Toplevel* m_toplevel;
};

} // namespace tvmplus
