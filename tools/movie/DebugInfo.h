// tools/movie/DebugInfo.h
//
// DebugInfoBlock: the debug information of a movie built for debugging, the
// block a debugger's player fetches beside the movie ("NAME.qmd" for
// "NAME.qmv"). Little-endian: "VMD", a version byte, then records, each a
// u32 tag and its fields; texts end in a 0 byte.
//   0 module:     u32 identifier, u32 flags, name, source text
//   1 line:       u32 module identifier, u32 line, u32 code offset
//   2 breakpoint: u32 module identifier | line << 16
//   3 identifier: 16 bytes
// Records come out in the order they were added, so the player meets a
// module before the lines that name it when the caller adds them so.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qmvwriter {

class DebugInfoBlock {
public:
    // The first version players read; older blocks are refused.
    static constexpr uint8_t kVersion = 6;

    DebugInfoBlock();
    // A text holding a 0 byte cannot be written (the reader would end it
    // there and take the rest as records): EncodeError.
    void addModule(uint32_t identifier, uint32_t flags, const std::string& name, const std::string& source);
    // Lines and modules of a breakpoint are 16-bit: a wider one throws.
    void addLine(uint32_t module, uint32_t line, uint32_t offset);
    void addBreakpoint(uint32_t module, uint32_t line);
    void setIdentifier(const std::array<uint8_t, 16>& id);

    bool hasRecords() const { return m_bytes.size() > 4; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    void word(uint32_t value);
    void text(const std::string& value);
    std::vector<uint8_t> m_bytes;
};

// The debug information's file for a movie file: a final ".qmv" becomes
// ".qmd", any other name gets ".qmd" appended.
std::string debugInfoPathFor(const std::string& moviePath);

} // namespace qmvwriter
