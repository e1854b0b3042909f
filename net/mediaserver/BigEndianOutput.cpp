// net/mediaserver/BigEndianOutput.cpp
#include "net/mediaserver/BigEndianOutput.h"

#include "player/sharedobjects/BigEndianWriter.h"

namespace tvmplus {

// Passes the bytes straight to the shared buffer and reports nothing back itself.
void BigEndianOutput::write(const void* src, uint32_t count)
{
    m_out.writeBytes(src, count);
}

} // namespace tvmplus
