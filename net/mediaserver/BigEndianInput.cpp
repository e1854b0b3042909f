// net/mediaserver/BigEndianInput.cpp
#include "net/mediaserver/BigEndianInput.h"

#include <cstring>

#include "gen/errors/ErrorIds.h"
#include "player/sharedobjects/BigEndianWriter.h"

namespace tvmplus {

// Checks each read against what remains in the shared buffer before any byte is copied or the
// position moves.
uint32_t BigEndianInput::available()
{
    // The reading form holds at most 2^31 - 1 bytes.
    return m_in.error() ? 0 : uint32_t(m_in.remaining());
}

void BigEndianInput::read(void* dst, uint32_t count)
{
    // After an error available() is 0, so a read of even one byte throws.
    if (count > available())
        m_toplevel->throwEOFError(errors::kError2030);
    if (count == 0)
        return;
    std::memcpy(dst, m_in.data() + m_in.position(), count);
    m_in.setPosition(m_in.position() + count);
}

} // namespace tvmplus
