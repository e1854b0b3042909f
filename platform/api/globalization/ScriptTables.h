// platform/api/globalization/ScriptTables.h
//
// The engine's script tables: the script a language implies in a region
// (keys "mn_CN"), the region a language implies in a script (keys
// "zh_Hant"), and the writing direction of a script.
#pragma once

namespace globalization {

enum WritingDirection : int {
    kLeftToRight = 1,
    kRightToLeft = 2,
    kVertical = 4,
};

// Null when the table has no row of that key.
const char* scriptByLanguageRegion(const char* key);
const char* regionByLanguageScript(const char* key);
// Left to right for any script the table does not list.
WritingDirection directionOfScript(const char* script);

} // namespace globalization
