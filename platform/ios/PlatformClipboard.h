// platform/ios/PlatformClipboard.h
//
// PlatformClipboard: the device's general pasteboard, as far as the player
// writes it: one UTF-8 text, replaced by each write. The host layer keeps it
// for the process; the windowed shell hands it on to the desktop's.
#pragma once

#include <string>
#include <vector>

class PlatformClipboard {
public:
    static void setText(const char* utf8);
    static std::string text();
    // The formats it offers: "zarn:text" while it holds a string.
    static std::vector<std::string> formats();
};
