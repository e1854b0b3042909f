// platform/ios/UITextTable.cpp
#include "platform/ios/UITextTable.h"

#include <cstring>

namespace {

// Looks up a caption by exact, case-sensitive key in a fixed table; the returned text is a literal
// that callers must not free, and a null key gives null.
struct UIText {
    const char* key;
    const char* caption;
};

constexpr UIText kTexts[] = {
    { "EDIT__CUT", "Cut" },
    { "EDIT__COPY", "Copy" },
    { "EDIT__PASTE", "Paste" },
    { "EDIT__DELETE", "Delete" },
    { "EDIT__SELECT_ALL", "Select All" },
};

} // namespace

const char* uiText(const char* key)
{
    if (!key)
        return nullptr;
    for (const UIText& text : kTexts)
        if (std::strcmp(text.key, key) == 0)
            return text.caption;
    return nullptr;
}
