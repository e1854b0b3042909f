// tools/movie/TagStream.cpp
#include "tools/movie/TagStream.h"

#include <string>

namespace qmvwriter {

// Puts tags into the byte stream: a header first, then the finished body unchanged. The code and
// length checks throw before the first byte is written. Both append paths share this header writer
// and count ShowFrame tags alike.
void writeTagHeader(BitWriter& out, uint16_t code, uint64_t length, HeaderRule rule)
{
    if (code > 0x3FF)
        throw EncodeError("the tag code " + std::to_string(code) + " does not fit in 10 bits");
    if (length > uint64_t(INT32_MAX))
        throw EncodeError("a tag body of " + std::to_string(length) + " bytes passes the 32-bit length");
    if (rule == HeaderRule::Short && length < kLongFormLength) {
        out.u16(uint32_t(code) << 6 | uint32_t(length));
        return;
    }
    out.u16(uint32_t(code) << 6 | kLongFormLength);
    out.u32(length);
}

void TagStream::append(TagCode code, std::span<const uint8_t> body)
{
    // The TagCode names and the table's rows expand from one list, so each named code finds its
    // rule.
    const auto info = tagInfo(uint16_t(code));
    writeTagHeader(m_out, uint16_t(code), body.size(), info->rule);
    m_out.bytes(body);
    if (code == TagCode::ShowFrame)
        ++m_frames;
}

void TagStream::appendRaw(uint16_t code, std::span<const uint8_t> body, HeaderRule rule)
{
    writeTagHeader(m_out, code, body.size(), rule);
    m_out.bytes(body);
    if (code == uint16_t(TagCode::ShowFrame))
        ++m_frames;
}

} // namespace qmvwriter
