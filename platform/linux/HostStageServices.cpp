// platform/linux/HostStageServices.cpp
#include "platform/linux/HostStageServices.h"

namespace {

// "Full screen mode is not allowed."
constexpr int32_t kFullScreenRefused = 2152;

} // namespace

std::unique_ptr<tvmplus::StagePlatformServices> HostStageServices::create(DisplayList*)
{
    return std::make_unique<HostStageServices>();
}

void HostStageServices::install()
{
    tvmplus::registerStagePlatformServices(&HostStageServices::create);
}

int32_t HostStageServices::setDisplayState(int32_t state)
{
    // Leaving full screen always succeeds: the window never entered it.
    return state == 0 ? 0 : kFullScreenRefused;
}
