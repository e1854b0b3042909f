// platform/ios/player/CTStagePlatforms.cpp
#include "platform/ios/player/CTStagePlatforms.h"

#include "platform/ios/player/CTPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ctstageplatforms {

// "You cannot enter full screen mode when the settings dialog is visible."
constexpr int32_t kSettingsDialogVisible = 2151;
// "Full screen mode is not allowed."
constexpr int32_t kFullScreenRefused = 2152;
// "Cannot perform operation on closed window."
constexpr int32_t kClosedWindow = 3200;

// The living main platforms, oldest first.
std::vector<const MainStagePlatform*>& living()
{
    // Holds bare pointers that it does not own: the constructor adds an entry and the destructor
    // takes it out.
    static std::vector<const MainStagePlatform*> list;
    return list;
}

std::string& deviceOrientation()
{
    static std::string orientation = "default";
    return orientation;
}

} // namespace ctstageplatforms

void MainStagePlatform::setDeviceOrientation(const char* orientation)
{
    // Null puts the default back. The name is stored unchecked, so supportedOrientations does not
    // limit it.
    ctstageplatforms::deviceOrientation() = orientation ? orientation : "default";
}

const char* MainStagePlatform::orientation() const
{
    // Points into the shared string, which the next setDeviceOrientation may reallocate or
    // overwrite; a caller that keeps the text has to copy it.
    return ctstageplatforms::deviceOrientation().c_str();
}

const char* const* MainStagePlatform::supportedOrientations() const
{
    // The closing null ends the list for a caller that walks it without a count.
    static const char* const kOrientations[]
        = { "default", "rotatedLeft", "rotatedRight", "upsideDown", nullptr };
    return kOrientations;
}

MainStagePlatform::MainStagePlatform(DisplayList* list)
    : m_list(list)
{
    // Appending keeps the oldest platform first, the order the lookups below rely on.
    ctstageplatforms::living().push_back(this);
}

MainStagePlatform::~MainStagePlatform()
{
    auto& list = ctstageplatforms::living();
    // Removes this entry and keeps the order of the rest. An entry left behind would have the
    // lookups read a destroyed object.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const char* MainStagePlatform::currentOrientation()
{
    for (const MainStagePlatform* platform : ctstageplatforms::living()) {
        DisplayList* list = platform->m_list;
        CorePlayer* player = list ? list->player() : nullptr;
        // Whether a list is the main one is asked anew at each lookup, so a platform whose list
        // has no player, or is not its player's main list, is passed over.
        if (player && player->mainDisplayList() == list)
            return platform->orientation();
    }
    return nullptr;
}

std::string MainStagePlatform::currentAspectRatio()
{
    for (const MainStagePlatform* platform : ctstageplatforms::living()) {
        DisplayList* list = platform->m_list;
        CorePlayer* player = list ? list->player() : nullptr;
        // The same test as in currentOrientation, so that both answers come from one stage; a
        // change to either loop belongs in both.
        if (player && player->mainDisplayList() == list)
            return platform->m_requestedAspectRatio;
    }
    return std::string();
}

int32_t MainStagePlatform::setDisplayState(int32_t state)
{
    // Leaving full screen always succeeds: the window never entered it.
    if (state == 0)
        return 0;
    // The host is asked first; then the window cannot leave its frame.
    auto* host = m_list ? dynamic_cast<CTPlayer*>(m_list->player()) : nullptr;
    // With no list, no player or a player of another type, the general refusal 2152 is given.
    if (host && host->isFullScreenForbidden())
        return ctstageplatforms::kSettingsDialogVisible;
    return ctstageplatforms::kFullScreenRefused;
}

int32_t StaticStagePlatform::setDisplayState(int32_t)
{
    return ctstageplatforms::kClosedWindow;
}

std::unique_ptr<tvmplus::StagePlatformServices> makeStagePlatform(DisplayList* list)
{
    CorePlayer* player = list ? list->player() : nullptr;
    // A null list gets a main platform too, though one the lookups pass over. A list without a
    // player gets the static platform.
    if (!list || (player && player->mainDisplayList() == list))
        return std::make_unique<MainStagePlatform>(list);
    return std::make_unique<StaticStagePlatform>();
}
