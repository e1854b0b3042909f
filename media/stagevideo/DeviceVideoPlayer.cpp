// media/stagevideo/DeviceVideoPlayer.cpp
#include "media/stagevideo/DeviceVideoPlayer.h"

namespace {
// Keeps the one factory setter and maker share; until a factory is stored, makeDeviceVideoPlayer
// returns null for every URL.
DeviceVideoPlayerFactory g_factory = nullptr;
} // namespace

void setDeviceVideoPlayerFactory(DeviceVideoPlayerFactory factory)
{
    g_factory = factory;
}

std::unique_ptr<DeviceVideoPlayer> makeDeviceVideoPlayer(const std::string& url)
{
    return g_factory ? g_factory(url) : nullptr;
}
