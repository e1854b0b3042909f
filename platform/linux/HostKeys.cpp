// platform/linux/HostKeys.cpp
#include "platform/linux/HostKeys.h"

#include "platform/linux/HostSession.h"

#include <SDL.h>

#include <algorithm>

#include <cstring>

namespace {

// SDL key codes of the special keys, and the names scripts give them.
constexpr struct {
    SDL_Keycode sdl;
    const char* name;
    int32_t internal;
} kSpecialKeys[] = {
    { SDLK_LEFT, "left", VexaKey::kLeft },
    { SDLK_RIGHT, "right", VexaKey::kRight },
    { SDLK_HOME, "home", VexaKey::kHome },
    { SDLK_END, "end", VexaKey::kEnd },
    { SDLK_INSERT, "insert", VexaKey::kInsert },
    { SDLK_DELETE, "delete", VexaKey::kDelete },
    { SDLK_CLEAR, "clear", VexaKey::kClear },
    { SDLK_BACKSPACE, "backspace", VexaKey::kBackspace },
    { SDLK_RETURN, "enter", VexaKey::kEnter },
    { SDLK_KP_ENTER, "keypad-enter", VexaKey::kEnter },
    // The device keyboard's name of the same key.
    { SDLK_RETURN, "Return", VexaKey::kEnter },
    { SDLK_UP, "up", VexaKey::kUp },
    { SDLK_DOWN, "down", VexaKey::kDown },
    { SDLK_PAGEUP, "pageup", VexaKey::kPageUp },
    { SDLK_PAGEDOWN, "pagedown", VexaKey::kPageDown },
    { SDLK_TAB, "tab", VexaKey::kTab },
    { SDLK_ESCAPE, "escape", VexaKey::kEscape },
    // The edit commands' keys.
    { SDLK_CUT, "cut", VexaKey::kCut },
    { SDLK_COPY, "copy", VexaKey::kCopy },
    { SDLK_PASTE, "paste", VexaKey::kPaste },
    { SDLK_PAUSE, "pause", VexaKey::kPause },
    { SDLK_CAPSLOCK, "capslock", VexaKey::kCapsLock },
    { SDLK_NUMLOCKCLEAR, "numlock", VexaKey::kNumLock },
    { SDLK_SCROLLLOCK, "scrolllock", VexaKey::kScrollLock },
    { SDLK_SPACE, "space", VexaKey::kSpace },
    { SDLK_F1, "f1", VexaKey::kF1 },
    { SDLK_F2, "f2", VexaKey::kF1 + 1 },
    { SDLK_F3, "f3", VexaKey::kF1 + 2 },
    { SDLK_F4, "f4", VexaKey::kF1 + 3 },
    { SDLK_F5, "f5", VexaKey::kF1 + 4 },
    { SDLK_F6, "f6", VexaKey::kF1 + 5 },
    { SDLK_F7, "f7", VexaKey::kF1 + 6 },
    { SDLK_F8, "f8", VexaKey::kF1 + 7 },
    { SDLK_F9, "f9", VexaKey::kF1 + 8 },
    { SDLK_F10, "f10", VexaKey::kF1 + 9 },
    { SDLK_F11, "f11", VexaKey::kF1 + 10 },
    { SDLK_F12, "f12", VexaKey::kF1 + 11 },
    { SDLK_F13, "f13", VexaKey::kF1 + 12 },
    { SDLK_F14, "f14", VexaKey::kF1 + 13 },
    { SDLK_F15, "f15", VexaKey::kF15 },
    { SDLK_LGUI, "left-system", VexaKey::kLeftSystem },
    { SDLK_RGUI, "right-system", VexaKey::kRightSystem },
    { SDLK_MENU, "menu", VexaKey::kMenu },
    { SDLK_LSHIFT, "shift", VexaKey::kShift },
    { SDLK_RSHIFT, "right-shift", VexaKey::kShift },
    { SDLK_LCTRL, "control", VexaKey::kControl },
    { SDLK_RCTRL, "right-control", VexaKey::kControl },
    { SDLK_LALT, "alt", VexaKey::kAlt },
    { SDLK_RALT, "right-alt", VexaKey::kAlt },
};

// Keys whose down also sends a press: the text and focus keys.
bool sendsPress(int32_t internal)
{
    switch (internal) {
    case VexaKey::kEnter:
    case VexaKey::kTab:
    case VexaKey::kBackspace:
    case VexaKey::kDelete:
    case VexaKey::kLeft:
    case VexaKey::kRight:
    case VexaKey::kUp:
    case VexaKey::kDown:
    case VexaKey::kHome:
    case VexaKey::kEnd:
    case VexaKey::kPageUp:
    case VexaKey::kPageDown:
    case VexaKey::kEscape:
    case VexaKey::kCut:
    case VexaKey::kCopy:
    case VexaKey::kPaste:
        return true;
    default:
        return false;
    }
}

bool keyOfEvent(const SDL_KeyboardEvent& event, VexaKey* out, bool* press)
{
    const SDL_Keycode sym = event.keysym.sym;
    const bool shift = (event.keysym.mod & KMOD_SHIFT) != 0;
    const bool shortcut = (event.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
    for (const auto& entry : kSpecialKeys)
        if (entry.sdl == sym) {
            *out = VexaKey(entry.internal, true, shift, false, false, shortcut, sym == SDLK_KP_ENTER, 0);
            *press = sendsPress(entry.internal);
            return true;
        }
    // The keypad's characters.
    static constexpr struct {
        SDL_Keycode sdl;
        int32_t character;
    } kKeypad[] = { { SDLK_KP_0, '0' }, { SDLK_KP_1, '1' }, { SDLK_KP_2, '2' }, { SDLK_KP_3, '3' },
        { SDLK_KP_4, '4' }, { SDLK_KP_5, '5' }, { SDLK_KP_6, '6' }, { SDLK_KP_7, '7' }, { SDLK_KP_8, '8' },
        { SDLK_KP_9, '9' }, { SDLK_KP_MULTIPLY, '*' }, { SDLK_KP_PLUS, '+' }, { SDLK_KP_COMMA, ',' },
        { SDLK_KP_MINUS, '-' }, { SDLK_KP_PERIOD, '.' }, { SDLK_KP_DIVIDE, '/' } };
    for (const auto& entry : kKeypad)
        if (entry.sdl == sym) {
            *out = VexaKey(entry.character, false, shift, false, false, shortcut, true, 0);
            *press = false;
            return true;
        }
    // A key that types: its character comes with the text event, or, for
    // a shortcut, with the key itself.
    if (sym > 32 && sym < 127) {
        *out = VexaKey(sym, false, shift, false, false, shortcut, false, 0);
        *press = shortcut;
        return true;
    }
    return false;
}

} // namespace

bool keyByName(const std::string& name, VexaKey* out)
{
    std::string rest = name;
    bool shift = false;
    if (rest.size() > 6 && rest.compare(0, 6, "shift+") == 0) {
        shift = true;
        rest = rest.substr(6);
    }
    if (rest.size() == 1 && rest[0] > 32 && rest[0] < 127) {
        *out = VexaKey(rest[0], false, shift, false, false, false, false, 0);
        return true;
    }
    for (const auto& entry : kSpecialKeys)
        if (rest == entry.name) {
            *out = VexaKey(entry.internal, true, shift, false, false, false, entry.sdl == SDLK_KP_ENTER, 0);
            return true;
        }
    return false;
}

std::vector<uint16_t> utf16Units(const std::string& utf8)
{
    std::vector<uint16_t> units;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    for (size_t at = 0; at < size;) {
        const unsigned char lead = bytes[at];
        const int length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6       ? 2
            : (lead >> 4) == 0xE       ? 3
            : (lead >> 3) == 0x1E      ? 4
                                       : 0;
        uint32_t code = length == 1 ? lead
            : length == 2           ? lead & 0x1F
            : length == 3           ? lead & 0x0F
                                    : lead & 0x07;
        bool valid = length > 0 && at + size_t(length) <= size;
        for (int i = 1; valid && i < length; ++i) {
            const unsigned char next = bytes[at + size_t(i)];
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr uint32_t kLeast[] = { 0, 0, 0x80, 0x800, 0x10000 };
        valid = valid && code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            units.push_back(0xFFFD);
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(uint16_t(0xD800 + (code >> 10)));
            units.push_back(uint16_t(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(uint16_t(code));
        }
        at += size_t(length);
    }
    return units;
}

bool feedKeyEvent(HostSession& session, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        VexaKey key;
        bool press = false;
        if (!keyOfEvent(event.key, &key, &press))
            return true;
        if (event.type == SDL_KEYUP) {
            session.keyUp(key);
        } else {
            session.keyDown(key);
            if (press)
                session.keyPress(key);
        }
        return true;
    }
    case SDL_TEXTINPUT:
        session.typeText(event.text.text);
        return true;
    case SDL_TEXTEDITING:
        // An input method's composition: its caret is start, its selection
        // length units on.
        session.composeText(
            event.edit.text, event.edit.start, event.edit.start + std::max(event.edit.length, 0));
        return true;
    default:
        return false;
    }
}
