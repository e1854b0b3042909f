// platform/ios/player/WindowInitOptionsData.cpp
#include "platform/ios/player/WindowInitOptionsData.h"

#include <cstring>

namespace {

// Names in value order: a value's name is its index.
constexpr const char* kTypes[] = { "normal", "lightweight", "utility", "modal" };
constexpr const char* kChromes[] = { "standard", "alternate", "utility", "none" };
constexpr const char* kRenderModes[] = { "auto", "cpu", "gpu", "direct" };

// The result is never null: RenderMode leaves the switch by its break and shares the last return
// with any value outside the enumeration.
const char* const* namesOf(WindowOption option)
{
    switch (option) {
    case WindowOption::Type:
        return kTypes;
    case WindowOption::SystemChrome:
        return kChromes;
    case WindowOption::RenderMode:
        break;
    }
    return kRenderModes;
}

// One bound serves all three tables, so each must hold exactly four names; a shorter one would be
// read past its end.
constexpr int32_t kNameCount = 4;

} // namespace

const char* windowOptionName(WindowOption option, int32_t value)
{
    if (value >= 0 && value < kNameCount)
        return namesOf(option)[value];
    // For example, value 7 reads "standard" as a system chrome but null as a type.
    return option == WindowOption::SystemChrome ? kChromes[0] : nullptr;
}

bool windowOptionValue(WindowOption option, const char* name, int32_t& value)
{
    if (!name)
        return false;
    const char* const* names = namesOf(option);
    for (int32_t i = 0; i < kNameCount; ++i)
        if (std::strcmp(names[i], name) == 0) {
            // The caller's value is written only on a match: "none" gives 3 for a system chrome,
            // and for a type it returns false with value untouched.
            value = i;
            return true;
        }
    return false;
}
