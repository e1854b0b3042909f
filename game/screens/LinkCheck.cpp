// game/screens/LinkCheck.cpp
#include "game/screens/LinkCheck.h"

#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <cctype>
#include <string_view>

namespace tvmplus::game {

bool isWebAddress(String* url)
{
    if (!url)
        return false;
    const StringUtf8Copy copy(url);
    std::string_view text(copy.c_str(), size_t(copy.length()));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    const auto startsWith = [&](std::string_view scheme) {
        if (text.size() <= scheme.size())
            return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i])
                return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

} // namespace tvmplus::game
