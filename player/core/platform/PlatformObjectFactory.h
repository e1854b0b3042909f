// player/core/platform/PlatformObjectFactory.h
//
// PlatformObjectFactory: what a player asks its platform to make for it: a
// window from an option record, the platform object of a Stage, the
// platform clipboards, the drag manager, the datagram sockets' peers and
// the Mouse class's cursor manager. A player keeps one
// (CorePlayer::setComponentFactory, which destroys the one before); a
// toplevel may carry its own, which then serves what that toplevel asks
// for (PlayerToplevel::platformFactory).
//
// The base bodies make this device's products. Those whose classes sit
// above the player come from the makers their layers register at start-up
// (setProductMakers, CorePlayer::setDragManagerFactory,
// registerStagePlatformServices); with none registered, none is made. A
// platform's own factory overrides what differs for its players.
#pragma once

#include <cstdint>
#include <memory>

class CorePlayer;
class DisplayList;
class PlayerWindow;
struct WindowInitOptionsData;

namespace tvmplus {
class Clipboard;
class ClipboardObject;
class CursorComponent;
class DatagramSocketImpl;
class DatagramSocketObject;
class DragManager;
class StagePlatformServices;
} // namespace tvmplus

class PlatformObjectFactory {
public:
    PlatformObjectFactory() = default;
    virtual ~PlatformObjectFactory() = default;
    PlatformObjectFactory(const PlatformObjectFactory&) = delete;
    PlatformObjectFactory& operator=(const PlatformObjectFactory&) = delete;

    // A window of player made from options; value is the window's own
    // word. The base makes none: the device's one window is the
    // application's.
    virtual std::unique_ptr<PlayerWindow> newWindow(
        CorePlayer* player, const WindowInitOptionsData& options, int64_t value);
    // The platform object of the Stage of list (null: the class's own
    // question, asked of no stage).
    virtual std::unique_ptr<tvmplus::StagePlatformServices> newStagePlatform(DisplayList* list);
    // A platform clipboard for owner (released by the owner).
    virtual tvmplus::Clipboard* newClipboard(tvmplus::ClipboardObject* owner, bool privatePasteboard);
    // The player's drag manager, and its release.
    virtual tvmplus::DragManager* newDragManager(CorePlayer* player);
    virtual void releaseDragManager(tvmplus::DragManager* manager);
    // The peer of a DatagramSocket (owned by owner).
    virtual tvmplus::DatagramSocketImpl* newDatagramSocket(tvmplus::DatagramSocketObject* owner);
    // The cursor manager of a Mouse class object (owned by it).
    virtual tvmplus::CursorComponent* newCursorManager();

    // The makers of the products whose classes sit above the player.
    struct ProductMakers {
        tvmplus::Clipboard* (*clipboard)(tvmplus::ClipboardObject* owner, bool privatePasteboard) = nullptr;
        tvmplus::DatagramSocketImpl* (*datagramSocket)(tvmplus::DatagramSocketObject* owner) = nullptr;
    };
    // At start-up, before the first player asks.
    static void setProductMakers(const ProductMakers& makers);
    static const ProductMakers& productMakers();
};
