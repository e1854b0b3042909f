// platform/ios/text/DeviceFontNames.cpp
#include "platform/ios/text/DeviceFontNames.h"

namespace {

struct GenericName {
    const char* name;
    const char* family;
};

// In the order they are compared; the Shift-JIS rows serve content of
// version 5 and below, whose names are in the legacy double-byte code page.
const GenericName kGenericNames[] = {
    { "_sans", "Helvetica" }, { "_serif", "Times New Roman" }, { "_typewriter", "Courier New" },
    { "\x5F\x83\x53\x83\x56\x83\x62\x83\x4E", "Hiragino Kaku Gothic ProN" }, // _ゴシック
    { "\x5F\x93\x99\x95\x9D", "Hiragino Kaku Gothic ProN" }, // _等幅
    { "\x5F\x96\xBE\x92\xA9", "Heiti J" }, // _明朝
    { "_\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "Hiragino Kaku Gothic ProN" }, // _ゴシック
    { "_\xE7\xAD\x89\xE5\xB9\x85", "Hiragino Kaku Gothic ProN" }, // _等幅
    { "\xE6\x98\x8E\xE6\x9C\x9D", "Heiti J" }, // 明朝, without the underscore
};

// Equal but for the case of ASCII letters; other bytes compare as they are.
bool equalsIgnoringAsciiCase(const char* a, const char* b)
{
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (; *a && *b; ++a, ++b)
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

} // namespace

const char* mapGenericDeviceFont(const char* name)
{
    if (!name)
        return name;
    for (const GenericName& row : kGenericNames)
        if (equalsIgnoringAsciiCase(name, row.name))
            return row.family;
    return name;
}

const char* mapGenericDeviceFontForEngine(const char* name)
{
    if (name && equalsIgnoringAsciiCase(name, "_sans"))
        return "Arial";
    return mapGenericDeviceFont(name);
}
