// net/mediaserver/BigEndianOutput.cpp
#include "net/mediaserver/BigEndianOutput.h"

#include "runtime/builtins/sharedobjects/BigEndianWriter.h"

namespace tvmplus {

void BigEndianOutput::write(const void* src, uint32_t count)
{
    m_out.writeBytes(src, count);
}

} // namespace tvmplus
