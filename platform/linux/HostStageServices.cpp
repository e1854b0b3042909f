// platform/linux/HostStageServices.cpp
#include "platform/linux/HostStageServices.h"

#include "platform/ios/sensors/StageOrientation.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// "Full screen mode is not allowed."
constexpr int32_t kFullScreenRefused = 2152;

// The living services, oldest first.
std::vector<const HostStageServices*>& living()
{
    static std::vector<const HostStageServices*> list;
    return list;
}

} // namespace

namespace hoststageservices {

std::string& deviceOrientation()
{
    static std::string orientation = "default";
    return orientation;
}

} // namespace hoststageservices

void HostStageServices::setDeviceOrientation(const char* orientation)
{
    hoststageservices::deviceOrientation() = orientation ? orientation : "default";
}

const char* HostStageServices::orientation() const
{
    return hoststageservices::deviceOrientation().c_str();
}

HostStageServices::HostStageServices(DisplayList* list)
    : m_list(list)
{
    living().push_back(this);
}

HostStageServices::~HostStageServices()
{
    auto& list = living();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

std::unique_ptr<tvmplus::StagePlatformServices> HostStageServices::create(DisplayList* list)
{
    return std::make_unique<HostStageServices>(list);
}

void HostStageServices::install()
{
    tvmplus::registerStagePlatformServices(&HostStageServices::create);
    stageorientation::setReader(&HostStageServices::currentOrientation);
}

const char* HostStageServices::currentOrientation()
{
    for (const HostStageServices* services : living()) {
        DisplayList* list = services->m_list;
        CorePlayer* player = list ? list->player() : nullptr;
        if (player && player->mainDisplayList() == list)
            return services->orientation();
    }
    return nullptr;
}

int32_t HostStageServices::setDisplayState(int32_t state)
{
    // Leaving full screen always succeeds: the window never entered it.
    return state == 0 ? 0 : kFullScreenRefused;
}
