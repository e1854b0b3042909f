// runtime/vm/exec/BlockReader.cpp
#include "runtime/vm/exec/BlockReader.h"

namespace tvmplus {

// Takes multi-byte encodings and a cursor at the end; values from 2^30 fail.
uint32_t BlockReader::readU30Slow()
{
    uint32_t value;
    if (!decodeVar32(m_position, m_end, value) || value >= kU30Limit)
        fail();
    return value;
}

} // namespace tvmplus
