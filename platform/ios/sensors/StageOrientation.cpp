// platform/ios/sensors/StageOrientation.cpp
#include "platform/ios/sensors/StageOrientation.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace stageorientation {

namespace {

// Turns the stage's orientation name into a small code and tells observers when the view rotates.
// The host supplies the orientations through two plain function pointers, called afresh on each
// query, so no orientation is stored here. A rotation notice carries no value: observers have to
// ask currentCode again.
struct Named {
    const char* name;
    uint32_t code;
};
constexpr Named kCodes[] = {
    { "default", 1 },
    { "upsideDown", 2 },
    { "rotatedRight", 3 },
    { "rotatedLeft", 4 },
};

Reader g_reader = nullptr;
DeviceReader g_deviceReader = nullptr;

std::vector<std::pair<const void*, std::function<void()>>>& observers()
{
    static std::vector<std::pair<const void*, std::function<void()>>> list;
    return list;
}

} // namespace

// The match is exact and case-sensitive; a null name gives 0.
uint32_t codeOf(const char* orientationName)
{
    for (const Named& entry : kCodes)
        if (orientationName && std::strcmp(orientationName, entry.name) == 0)
            return entry.code;
    return 0;
}

void setReader(Reader reader)
{
    g_reader = reader;
}

// A missing name and an unknown one differ: no reader or a null name gives 1, while a name such as
// "sideways" gives 0.
uint32_t currentCode()
{
    const char* name = g_reader ? g_reader() : nullptr;
    return name ? codeOf(name) : 1;
}

void addObserver(const void* owner, std::function<void()> onRotate)
{
    observers().emplace_back(owner, std::move(onRotate));
}

// Drops every entry of the owner, however often it was added. erase returns the entry after the
// removed one, so none is skipped.
void removeObserver(const void* owner)
{
    auto& list = observers();
    for (auto it = list.begin(); it != list.end();)
        it = it->first == owner ? list.erase(it) : it + 1;
}

void postViewDidRotate()
{
    // A copy: an observer may remove itself.
    const auto listed = observers();
    for (const auto& observer : listed)
        observer.second();
}

void setDeviceReader(DeviceReader reader)
{
    g_deviceReader = reader;
}

int64_t deviceOrientation()
{
    return g_deviceReader ? g_deviceReader() : 0;
}

} // namespace stageorientation
