// player/input/VexaKey.cpp
#include "player/input/VexaKey.h"

#include <cstring>

namespace {

// Internal special-key codes with a fixed script key code; F1 to F15 and
// the device keys are ranges (specialKeyCode).
constexpr struct {
    // Compared only when the key is special, since the numbers overlap characters: 58 is kMenu
    // here but a colon as a character.
    int32_t internal;
    int32_t script;
} kSpecialKeyCodes[] = {
    { VexaKey::kLeft, 37 },
    { VexaKey::kRight, 39 },
    { VexaKey::kHome, 36 },
    { VexaKey::kEnd, 35 },
    { VexaKey::kInsert, 45 },
    { VexaKey::kDelete, 46 },
    { VexaKey::kClear, 12 },
    { VexaKey::kBackspace, 8 },
    { VexaKey::kEnter, 13 },
    { VexaKey::kUp, 38 },
    { VexaKey::kDown, 40 },
    { VexaKey::kPageUp, 33 },
    { VexaKey::kPageDown, 34 },
    { VexaKey::kTab, 9 },
    { VexaKey::kEscape, 27 },
    { VexaKey::kPause, 19 },
    { VexaKey::kCapsLock, 20 },
    { VexaKey::kNumLock, 144 },
    { VexaKey::kScrollLock, 145 },
    { VexaKey::kSpace, 32 },
    { VexaKey::kLeftSystem, 91 },
    { VexaKey::kRightSystem, 92 },
    { VexaKey::kMenu, 93 },
    { VexaKey::kShift, 16 },
    { VexaKey::kControl, 17 },
    { VexaKey::kCommand, 15 },
    { VexaKey::kAlt, 18 },
};

// The US layout's punctuation: each character with its key's code.
constexpr struct {
    // Characters typed with the same key share its code: both ; and : give 186. The symbols above
    // the digits take the digit's code, so ) gives 48, like 0.
    const char* characters;
    int32_t script;
} kPunctuation[] = {
    { ")", 48 },
    { "!", 49 },
    { "@", 50 },
    { "#", 51 },
    { "$", 52 },
    { "%", 53 },
    { "^", 54 },
    { "&", 55 },
    { "*", 56 },
    { "(", 57 },
    { ";:", 186 },
    { "=+", 187 },
    { ",<", 188 },
    { "-_", 189 },
    { ".>", 190 },
    { "/?", 191 },
    { "`~", 192 },
    { "[{", 219 },
    { "\\|", 220 },
    { "]}", 221 },
    { "'\"", 222 },
};

// Codes in neither the table nor a range, such as kCut to kSelectAll, give -1.
int32_t specialKeyCode(int32_t code)
{
    for (const auto& entry : kSpecialKeyCodes)
        if (entry.internal == code)
            return entry.script;
    // kF1 (41) gives 112 and kF15 (55) gives 126.
    if (code >= VexaKey::kF1 && code <= VexaKey::kF15)
        return code + 71;
    // The 32 device keys, 59 to 90, become 0x1000000 to 0x100001F.
    if (code >= VexaKey::kFirstDeviceKey && code <= VexaKey::kLastDeviceKey)
        return 0x1000000 + (code - VexaKey::kFirstDeviceKey);
    return -1;
}

int32_t usLayoutKeyCode(int32_t code)
{
    // Both cases of a letter give the capital's code: a and A are 65.
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 65;
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return code;
    // The caller passes only 33 to 126. A code of 0 would match the first entry, because strchr
    // also finds a string's terminator.
    for (const auto& entry : kPunctuation)
        if (std::strchr(entry.characters, code))
            return entry.script;
    return code;
}

int32_t characterKeyCode(int32_t code, bool numpad)
{
    // Numpad 5 (53) gives 101 and numpad + (43) gives 107; other numpad characters give 0, which
    // keyCode() caches like a real answer.
    if (numpad) {
        if (code >= '0' && code <= '9')
            return code + 48;
        if (code == '*' || code == '+' || code == ',' || code == '-' || code == '.' || code == '/')
            return code + 64;
        return 0;
    }
    // Space, control characters and codes above 126 pass through unchanged.
    if (code >= 33 && code <= 126)
        return usLayoutKeyCode(code);
    return code;
}

} // namespace

// A packed value of 0x100000105 gives extra 5, isDown true and keyLocation 1; a nonzero value in
// bits 8-15 counts as down.
VexaKey::VexaKey(int32_t keyCodeValue, bool special, bool shiftHeld, bool m2, bool m3, bool isShortcut,
    bool fromNumpad, uint64_t packed)
    : code(keyCodeValue)
    , isSpecial(special)
    , shift(shiftHeld)
    , modifier2(m2)
    , modifier3(m3)
    , shortcut(isShortcut)
    , numpad(fromNumpad)
    , extra(uint8_t(packed & 0xFF))
    , isDown(((packed >> 8) & 0xFF) != 0)
    , keyLocation(int32_t(uint32_t(packed >> 32)))
{
}

int32_t VexaKey::keyCode()
{
    // Once an answer is cached, later changes to code, isSpecial or numpad no longer affect it.
    if (cachedKeyCode != -1)
        return cachedKeyCode;
    const int32_t mapped = isSpecial ? specialKeyCode(code) : characterKeyCode(code, numpad);
    // An unmapped special key is asked again next time (it is not cached).
    if (mapped != -1)
        cachedKeyCode = mapped;
    return mapped;
}

uint32_t VexaKey::charCode() const
{
    // Characters keep their case: a gives 97 here, while keyCode() gives 65.
    if (!isSpecial)
        return uint32_t(code);
    switch (code) {
    case kDelete:
        return 127;
    case kBackspace:
        return 8;
    case kEnter:
        return 13;
    case kSpace:
        return 32;
    case kTab:
        return 9;
    case kEscape:
        return 27;
    default:
        return 0;
    }
}
