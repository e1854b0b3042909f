// player/input/VexaKey.h
//
// VexaKey: the player's key record, what the platform hands the view's key
// entry points. code is a character, or one of the internal special-key
// codes below when isSpecial. keyCode() maps it to the script's key code
// (the US-layout code of a character) once and caches the answer.
#pragma once

#include <cstdint>

class SecurityContext;

struct VexaKey {
    // Internal special-key codes.
    enum Special : int32_t {
        kLeft = 1,
        kRight = 2,
        kHome = 3,
        kEnd = 4,
        kInsert = 5,
        kDelete = 6,
        kClear = 7,
        kBackspace = 8,
        kCut = 9,
        kCopy = 10,
        kPaste = 11,
        kSelectAll = 12,
        kEnter = 13,
        kUp = 14,
        kDown = 15,
        kPageUp = 16,
        kPageDown = 17,
        kTab = 18,
        kEscape = 19,
        kPause = 22,
        kCapsLock = 23,
        kNumLock = 24,
        kScrollLock = 25,
        kSpace = 32,
        kF1 = 41,
        kF15 = 55,
        kLeftSystem = 56,
        kRightSystem = 57,
        kMenu = 58,
        kFirstDeviceKey = 59,
        kLastDeviceKey = 90,
        kShift = 101,
        kControl = 102,
        kCommand = 103,
        kAlt = 104,
    };

    VexaKey() = default;
    // packed: extra in bits 0-7, isDown in bits 8-15, keyLocation in bits
    // 32-63.
    VexaKey(int32_t code, bool isSpecial, bool shift, bool modifier2, bool modifier3, bool shortcut,
        bool numpad, uint64_t packed);
    static VexaKey character(int32_t code)
    {
        return VexaKey(code, false, false, false, false, false, false, 0);
    }
    static VexaKey special(int32_t code, bool shift = false)
    {
        return VexaKey(code, true, shift, false, false, false, false, 0);
    }

    // The script key code; -1 (all bits as uint) when the code has none.
    int32_t keyCode();
    // The character code keyboard events carry.
    uint32_t charCode() const;

    int32_t code = 0;
    int32_t cachedKeyCode = -1;
    bool isSpecial = false;
    bool shift = false;
    bool modifier2 = false;
    bool modifier3 = false;
    bool shortcut = false;
    bool numpad = false;
    uint8_t extra = 0;
    bool isDown = false;
    int32_t keyLocation = 0;
    SecurityContext* securityContext = nullptr;
};
