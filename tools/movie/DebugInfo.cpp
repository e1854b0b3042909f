// tools/movie/DebugInfo.cpp
#include "tools/movie/DebugInfo.h"

#include "tools/movie/BitWriter.h"

namespace qmvwriter {

namespace {
// Builds the debug block in one growing byte vector: the constructor lays down the four header
// bytes, and each add or set call appends one record through word() and, for strings, text().
// Range and content checks run before the first byte of a record, so a refused call leaves the
// block as it was.
enum RecordTag : uint32_t { kModule = 0, kLine = 1, kBreakpoint = 2, kIdentifier = 3 };
} // namespace

DebugInfoBlock::DebugInfoBlock()
    : m_bytes { 'V', 'M', 'D', kVersion }
{
}

void DebugInfoBlock::word(uint32_t value)
{
    // Shifting puts the low byte first whatever the host's byte order: 0x00010002 becomes 02 00 01
    // 00.
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(uint8_t(value >> (8 * i)));
}

void DebugInfoBlock::text(const std::string& value)
{
    m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    m_bytes.push_back(0);
}

void DebugInfoBlock::addModule(
    uint32_t identifier, uint32_t flags, const std::string& name, const std::string& source)
{
    if (name.find('\0') != std::string::npos || source.find('\0') != std::string::npos)
        throw EncodeError("a module's name and source text hold no 0 byte");
    word(kModule);
    word(identifier);
    word(flags);
    text(name);
    text(source);
}

void DebugInfoBlock::addLine(uint32_t module, uint32_t line, uint32_t offset)
{
    if (line > 0xFFFF)
        throw EncodeError("a line number is at most 65535");
    word(kLine);
    word(module);
    word(line);
    word(offset);
}

void DebugInfoBlock::addBreakpoint(uint32_t module, uint32_t line)
{
    if (module > 0xFFFF || line > 0xFFFF)
        throw EncodeError("a breakpoint's module and line are at most 65535");
    word(kBreakpoint);
    word(module | line << 16);
}

void DebugInfoBlock::setIdentifier(const std::array<uint8_t, 16>& id)
{
    word(kIdentifier);
    m_bytes.insert(m_bytes.end(), id.begin(), id.end());
}

std::string debugInfoPathFor(const std::string& moviePath)
{
    constexpr std::string_view kMovie = ".qmv";
    // The strict size test sends a bare ".qmv" to the append below, giving ".qmv.qmd".
    if (moviePath.size() > kMovie.size() && moviePath.ends_with(kMovie)) {
        std::string path = moviePath;
        path.back() = 'd';
        return path;
    }
    return moviePath + ".qmd";
}

} // namespace qmvwriter
