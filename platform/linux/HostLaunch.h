// platform/linux/HostLaunch.h
//
// The host's side of the application's launch: the native extensions the
// descriptor lists, located in the bundle (the movie's folder), each chosen
// one loaded and registered, and reported on standard output ("parlour:
// extension ID PLATFORM DIRECTORY", or "parlour: extension ID not
// registered: no library movie" when its library cannot be read); and the
// launch events, reported as they are dispatched (the
// session keeps a plain launch quiet), one
// line each ("status CODE LEVEL", "invoke REASON [ARGUMENTS]" with the
// arguments as script literals and "-" for the default reason).
#pragma once

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/app/CTDefaultImageViewController.h"
#include "platform/ios/app/CTExtensionDiscovery.h"
#include "platform/ios/app/CTLaunchEvents.h"
#include "platform/ios/app/CTLaunchImage.h"
#include "platform/linux/ScreenCompositor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CorePlayer;
namespace medialibrary {
struct PickedImage;
} // namespace medialibrary

namespace hostlaunch {

// The extension host's load of each of the bundle's extensions into
// player: its library movie loaded, the extension registered (its natives
// are linked in), and the outcome named on the program's output.
LoadExtension registerBundleExtensions(CorePlayer* player);

// The launch picture: chosen for the process's device and the descriptor
// among the bundle's PNGs, shown by its controller from the launch until
// the stage has loaded, decoded through the image codecs and turned as the
// shell turns an image.
class LaunchScreen : public LaunchOrientationSink {
public:
    // Keeps a copy of descriptor: the active one may go before the picture.
    LaunchScreen(const CTAppDescriptor& descriptor, const std::string& bundle);

    CTDefaultImageViewController& controller() { return m_controller; }
    // Decodes the picture the controller shows (player: the codecs' rules);
    // a file that is no PNG shows nothing.
    void decode(CorePlayer* player);
    // The picture while it shows, already turned by the turn it is shown
    // with (so it is drawn upright); null otherwise.
    const ScreenCompositor::Picture* picture() const;
    // The turn the screen still gives the picture: none, it comes turned.
    int32_t orientation() const { return 0; }
    // The scale a bundle picture was drawn at, from its "@Nx" name (1 without).
    static int32_t fileScale(const std::string& name);
    // The orientation the launch settled on (1 until a usable report).
    int32_t launchOrientation() const { return m_launchOrientation; }

    void setStatusBarOrientation(int32_t orientation) override;
    void storeLaunchOrientation(int32_t orientation) override { m_launchOrientation = orientation; }

private:
    std::string m_bundle;
    CTAppDescriptor m_descriptor;
    CTLaunchImage m_selection;
    CTDefaultImageViewController m_controller;
    // The decoded picture and the file it is of; the picture turned, and
    // the turn it was turned by.
    std::string m_decodedName;
    std::shared_ptr<medialibrary::PickedImage> m_decoded;
    mutable std::shared_ptr<medialibrary::PickedImage> m_turned;
    mutable int32_t m_turnedRotation = 0;
    mutable ScreenCompositor::Picture m_picture;
    int32_t m_launchOrientation = 1;
};

} // namespace hostlaunch
