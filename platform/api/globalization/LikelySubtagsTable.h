// platform/api/globalization/LikelySubtagsTable.h
//
// LikelySubtagsTable: the script and region a language most likely has when
// its identifier names neither, the engine's own table (not the platform's).
#pragma once

namespace globalization {

struct LikelySubtags {
    const char* language;
    const char* script;
    const char* region; // "" when the language has no likely region
};

class LikelySubtagsTable {
public:
    static constexpr int kRowCount = 240;
    // The row of the language, or null.
    static const LikelySubtags* find(const char* language);
    static const LikelySubtags* rows();
};

} // namespace globalization
