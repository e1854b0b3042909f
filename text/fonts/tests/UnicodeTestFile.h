// text/fonts/tests/UnicodeTestFile.h
//
// Readers of the conformance files the character database ships
// (unicode-data, /usr/share/unicode), for the boundary and bidi tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fontengine::test {

inline const char* unicodeDataDir()
{
    return "/usr/share/unicode";
}

// One line of a break test: the code points, whether a boundary falls
// before each of them and at the end (size + 1 entries), and the comment.
struct BreakTestLine {
    int32_t lineNumber = 0;
    std::vector<int32_t> codes;
    std::vector<bool> boundaries;
    std::string comment;
};

inline std::vector<BreakTestLine> readBreakTest(const std::string& path)
{
    std::vector<BreakTestLine> lines;
    std::ifstream in(path);
    std::string text;
    int32_t number = 0;
    while (std::getline(in, text)) {
        ++number;
        const size_t hash = text.find('#');
        const std::string body = text.substr(0, hash);
        BreakTestLine line;
        line.lineNumber = number;
        if (hash != std::string::npos)
            line.comment = text.substr(hash);
        std::istringstream tokens(body);
        std::string token;
        while (tokens >> token) {
            if (token == "\xC3\xB7") // ÷
                line.boundaries.push_back(true);
            else if (token == "\xC3\x97") // ×
                line.boundaries.push_back(false);
            else
                line.codes.push_back(int32_t(std::stoul(token, nullptr, 16)));
        }
        if (!line.codes.empty() && line.boundaries.size() == line.codes.size() + 1)
            lines.push_back(std::move(line));
    }
    return lines;
}

inline std::vector<std::string> splitFields(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

inline std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

} // namespace fontengine::test
