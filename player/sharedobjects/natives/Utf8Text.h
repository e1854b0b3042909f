// player/sharedobjects/natives/Utf8Text.h: a script string's
// UTF-8 bytes as the store's names and keys use them ("" for null).
#pragma once

#include <string>

#include "runtime/vm/core/StringCopies.h"

namespace tvmplus {

inline std::string utf8Text(String* text)
{
    if (!text)
        return std::string();
    StringUtf8Copy copy(text);
    return std::string(copy.c_str(), size_t(copy.length()));
}

} // namespace tvmplus
