// tools/movie/TagStream.h
//
// TagStream: a sequence of tags, each a header and its body, as a movie's
// timeline or a sprite's own timeline holds them. The header form follows the
// tag table (TagTable.h); the stream counts its ShowFrame tags so that the
// movie header and DefineSprite can state their frame counts.
#pragma once

#include "tools/movie/BitWriter.h"
#include "tools/movie/TagTable.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qmvwriter {

// Appends one tag header for a body of the given length: code << 6 | length
// in 16 bits, or code << 6 | 63 and then the 32-bit length. The length must
// stay a positive signed 32-bit number, as the reader takes it.
void writeTagHeader(BitWriter& out, uint16_t code, uint64_t length, HeaderRule rule);

class TagStream {
public:
    void append(TagCode code, std::span<const uint8_t> body);
    void append(TagCode code, const BitWriter& body) { append(code, std::span(body.data())); }
    // A tag of any code with the given header form, outside the table: for
    // tests and fuzzing that need codes or bodies the writer never makes.
    void appendRaw(uint16_t code, std::span<const uint8_t> body, HeaderRule rule = HeaderRule::Short);
    void showFrame() { append(TagCode::ShowFrame, std::span<const uint8_t>()); }
    // Appends the End tag; nothing may follow.
    void end() { append(TagCode::End, std::span<const uint8_t>()); }

    const std::vector<uint8_t>& bytes() const { return m_out.data(); }
    // ShowFrame tags appended so far.
    uint32_t frameCount() const { return m_frames; }

private:
    BitWriter m_out;
    uint32_t m_frames = 0;
};

} // namespace qmvwriter
