// platform/ios/player/CTPlayerHost.cpp: the host commands of the device
// ("VSCommand:" texts from the player and from script's vscommand).
#include "platform/ios/player/CTPlayer.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

#include <cctype>
#include <strings.h>

#include <cstring>

namespace {

constexpr char kPrefix[] = "VSCommand:";

// The device's boolean texts: "true" or "yes" in any letter case.
bool isTrueText(const char* text)
{
    return text && (strcasecmp(text, "true") == 0 || strcasecmp(text, "yes") == 0);
}

} // namespace

int CTPlayer::hostCommand(const char* command, const char* argument, bool /*flag*/)
{
    return handleVSCommand(command, argument) ? 1 : 0;
}

bool CTPlayer::handleVSCommand(const char* command, const char* argument)
{
    const char* at = command ? command : "";
    while (std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    if (strncasecmp(at, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    const char* name = at + sizeof kPrefix - 1;
    auto is = [name](const char* known) { return strcasecmp(name, known) == 0; };
    // The player quits by itself, and the device runs no program.
    if (is("quit") || is("exec"))
        return false;
    DisplayList* list = mainDisplayList();
    if (is("allowscale") && list) {
        // Show all, or no scale; either way the alignment goes.
        list->viewFlags = isTrueText(argument) ? 0 : DisplayList::kNoScale;
        View::resize(*list, View::kScheduleRedraw);
        return true;
    }
    if (is("showmenu") && list) {
        list->showDefaultContextMenu = isTrueText(argument);
        return true;
    }
    // "fullscreen" and "trapAllKeys" change nothing on the device; any
    // other command is taken as well.
    return true;
}
