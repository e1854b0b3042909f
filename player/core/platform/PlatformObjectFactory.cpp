// player/core/platform/PlatformObjectFactory.cpp
#include "player/core/platform/PlatformObjectFactory.h"

#include "player/core/CorePlayer.h"
#include "player/core/platform/PlayerWindow.h"
#include "player/display/StagePlatformServices.h"
#include "player/input/CursorComponent.h"

namespace {

// A function-local static is built on first use, so registration works even from another file's
// static initialiser. Both makers start out null.
PlatformObjectFactory::ProductMakers& makers()
{
    static PlatformObjectFactory::ProductMakers registered;
    return registered;
}

} // namespace

void PlatformObjectFactory::setProductMakers(const ProductMakers& made)
{
    // Replaces the whole record: a caller that fills in only the clipboard maker also clears a
    // datagram socket maker registered earlier.
    makers() = made;
}

const PlatformObjectFactory::ProductMakers& PlatformObjectFactory::productMakers()
{
    return makers();
}

std::unique_ptr<PlayerWindow> PlatformObjectFactory::newWindow(
    CorePlayer*, const WindowInitOptionsData&, int64_t)
{
    return nullptr;
}

std::unique_ptr<tvmplus::StagePlatformServices> PlatformObjectFactory::newStagePlatform(DisplayList* list)
{
    tvmplus::StagePlatformServicesFactory factory = tvmplus::registeredStagePlatformServices();
    // The list is passed on unchecked, so a registered factory has to accept null.
    return factory ? factory(list) : nullptr;
}

tvmplus::Clipboard* PlatformObjectFactory::newClipboard(
    tvmplus::ClipboardObject* owner, bool privatePasteboard)
{
    return makers().clipboard ? makers().clipboard(owner, privatePasteboard) : nullptr;
}

tvmplus::DragManager* PlatformObjectFactory::newDragManager(CorePlayer* player)
{
    const CorePlayer::DragManagerFactory& factory = CorePlayer::dragManagerFactory();
    return factory.create ? factory.create(player) : nullptr;
}

void PlatformObjectFactory::releaseDragManager(tvmplus::DragManager* manager)
{
    const CorePlayer::DragManagerFactory& factory = CorePlayer::dragManagerFactory();
    // The release goes to the factory registered now, not to the one that made the manager, so the
    // registration must not change while a manager is alive. A null manager is ignored.
    if (manager && factory.release)
        factory.release(manager);
}

tvmplus::DatagramSocketImpl* PlatformObjectFactory::newDatagramSocket(tvmplus::DatagramSocketObject* owner)
{
    return makers().datagramSocket ? makers().datagramSocket(owner) : nullptr;
}

tvmplus::CursorComponent* PlatformObjectFactory::newCursorManager()
{
    // Needs no registered maker, unlike the clipboard, socket and drag manager above.
    return new tvmplus::CursorComponent();
}
