// tools/movie/description/Description.h
//
// The movie description: a line-based text that the movie tool turns into a
// movie file (the format is in tools/movie/README.md). Compiling a
// description either gives the whole movie or throws DescriptionError naming
// the first faulty line; nothing is written on the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qmvwriter {

class DescriptionError : public std::runtime_error {
public:
    DescriptionError(int line, const std::string& message)
        : std::runtime_error(message)
        , m_line(line)
    {
    }
    int line() const { return m_line; }

private:
    int m_line;
};

struct DescriptionOptions {
    // Library name -> the stub file the library generator wrote for it.
    std::map<std::string, std::filesystem::path> stubs;
    // Block name -> a bytecode block file written by the assembler, whose
    // bodies stay bytecode (a codeblock line carries it whole).
    std::map<std::string, std::filesystem::path> codes;
};

// With debugInfo given, it receives the movie's debug-information block
// (tools/movie/DebugInfo.h) when the description has debugmodule lines,
// else it is emptied.
std::vector<uint8_t> compileDescription(
    std::string_view text, const DescriptionOptions& options, std::vector<uint8_t>* debugInfo = nullptr);

} // namespace qmvwriter
