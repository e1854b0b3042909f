// platform/ios/player/IOSPlatformFactory.cpp
#include "platform/ios/player/IOSPlatformFactory.h"

#include "platform/ios/player/CTStagePlatforms.h"
#include "platform/ios/player/HeadlessWindow.h"
#include "player/input/CursorComponent.h"

namespace {

// A worker shows no pointer: no cursor is supported, none is chosen.
class InertCursorManager final : public tvmplus::CursorComponent {
public:
    // The two support queries answer false, which is the whole statement that a worker has no
    // pointer.
    bool supportsCursor(CorePlayer*) override { return false; }
    // Both registration calls drop their arguments, so a registered name is not remembered and
    // supportsCursor goes on answering false for it.
    void registerCursor(tvmplus::String*, tvmplus::ScriptObject*) override { }
    void unregisterCursor(tvmplus::String*) override { }
    void setCursor(CorePlayer*, tvmplus::String*) override { }
    bool supportsNativeCursor() override { return false; }
};

} // namespace

std::unique_ptr<PlayerWindow> IOSPlatformFactory::newWindow(
    CorePlayer*, const WindowInitOptionsData& options, int64_t value)
{
    // The player is not passed on: the window is built from the option record and the value alone.
    return std::make_unique<HeadlessWindow>(options, value);
}

std::unique_ptr<tvmplus::StagePlatformServices> IOSPlatformFactory::newStagePlatform(DisplayList*)
{
    return std::make_unique<StaticStagePlatform>();
}

tvmplus::CursorComponent* IOSPlatformFactory::newCursorManager()
{
    // Unlike the two makers above, this returns a raw pointer, and the factory keeps no copy of
    // it.
    return new InertCursorManager();
}
