// platform/ios/PlatformClipboard.cpp
#include "platform/ios/PlatformClipboard.h"

#include <mutex>

namespace {

// Holds one process-wide text behind a mutex; reads return a copy, and the offered formats follow
// from whether that text is empty.
struct Pasteboard {
    std::mutex lock;
    std::string text;
};

Pasteboard& pasteboard()
{
    static Pasteboard board;
    return board;
}

} // namespace

void PlatformClipboard::setText(const char* utf8)
{
    Pasteboard& board = pasteboard();
    std::lock_guard<std::mutex> guard(board.lock);
    // Null clears the board, after which formats() returns an empty list.
    board.text = utf8 ? utf8 : "";
}

std::string PlatformClipboard::text()
{
    Pasteboard& board = pasteboard();
    std::lock_guard<std::mutex> guard(board.lock);
    return board.text;
}

std::vector<std::string> PlatformClipboard::formats()
{
    if (text().empty())
        return {};
    return { "zarn:text" };
}
