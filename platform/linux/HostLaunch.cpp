// platform/linux/HostLaunch.cpp
#include "platform/linux/HostLaunch.h"

#include "media/library/PickedImage.h"
#include "platform/api/extensions/natives/ExtensionLoader.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/CTUtilities.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/app/CTExtensionDiscovery.h"
#include "player/core/PlayerEntry.h"
#include "render/bitmap/codecs/PngDecoder.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace hostlaunch {

namespace {

void printLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The device as the launch picture's choice sees it: the family its model
// names, the key window in points, the screen's scale and the system's
// major version, held the way the window is wider or higher.
LaunchImageDevice launchDevice()
{
    const DeviceDescription device = PlatformCapabilities::device();
    LaunchImageDevice out;
    out.model = device.model.rfind("iPad", 0) == 0 ? "iPad"
        : device.model.rfind("iPhone", 0) == 0     ? "iPhone"
        : device.model.rfind("iPod", 0) == 0       ? "iPod Touch"
                                                   : device.model;
    out.screenWidth = device.windowWidth;
    out.screenHeight = device.windowHeight;
    out.nativeScale = device.screenScale;
    out.systemMajorVersion = std::atoi(device.systemVersion.c_str());
    out.statusBarOrientation = device.windowWidth > device.windowHeight ? 3 : 1;
    out.deviceOrientation = out.statusBarOrientation;
    return out;
}

} // namespace

LaunchScreen::LaunchScreen(const CTAppDescriptor& descriptor, const std::string& bundle)
    : m_bundle(bundle)
    , m_descriptor(descriptor)
    , m_selection(m_descriptor, launchDevice(),
          [bundle](const std::string& name) {
              std::error_code failure;
              return std::filesystem::is_regular_file(bundle + "/" + name, failure);
          })
    , m_controller(m_selection, *this)
{
}

void LaunchScreen::setStatusBarOrientation(int32_t orientation)
{
    m_selection.device().statusBarOrientation = orientation;
}

void LaunchScreen::decode(CorePlayer* player)
{
    const std::optional<LaunchImage>& shown = m_controller.defaultImageView();
    if (!shown || shown->name == m_decodedName)
        return;
    m_decodedName = shown->name;
    m_decoded.reset();
    m_turned.reset();
    m_picture = {};
    std::ifstream file(m_bundle + "/" + shown->name, std::ios::binary);
    const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(file),
        std::istreambuf_iterator<char>() };
    SBitmapCore core;
    PngDecoder decoder(bytes.data(), uint32_t(bytes.size()), &core, player);
    if (bytes.empty() || !decoder.readHeader() || !decoder.decodeAll() || !core.hasBits())
        return;
    auto decoded = std::make_shared<medialibrary::PickedImage>();
    decoded->width = core.getWidth();
    decoded->height = core.getHeight();
    decoded->pixels.resize(size_t(decoded->width) * size_t(decoded->height));
    core.lockBits(false);
    const uint8_t* rows = core.getPixelBuffer();
    for (int32_t y = 0; y < decoded->height; ++y)
        std::memcpy(&decoded->pixels[size_t(y) * size_t(decoded->width)],
            rows + size_t(y) * size_t(core.rowBytes()), size_t(decoded->width) * sizeof(uint32_t));
    core.unlockBits();
    m_decoded = std::move(decoded);
}

int32_t LaunchScreen::fileScale(const std::string& name)
{
    // "name@2x.png", "name@3x~ipad.png": the scale the file was drawn at.
    const size_t at = name.rfind('@');
    if (at == std::string::npos || at + 2 >= name.size() || name[at + 2] != 'x')
        return 1;
    const char digit = name[at + 1];
    return digit >= '1' && digit <= '9' ? digit - '0' : 1;
}

const ScreenCompositor::Picture* LaunchScreen::picture() const
{
    const std::optional<LaunchImage>& shown = m_controller.defaultImageView();
    if (!shown || shown->name != m_decodedName || !m_decoded)
        return nullptr;
    // The picture is turned as the shell turns an image, at the screen's
    // scale (a file drawn at that scale already has its pixels), once for
    // each turn it is shown with.
    if (!m_turned || m_turnedRotation != shown->rotation) {
        const int32_t screen = std::max(1, int32_t(std::lround(CTUtilities::scale())));
        m_turned = medialibrary::rotatedToOrientation(
            m_decoded, shown->rotation, std::max(1, screen / fileScale(shown->name)));
        m_turnedRotation = shown->rotation;
        m_picture = m_turned && m_turned->hasPixels()
            ? ScreenCompositor::Picture { m_turned->pixels.data(), m_turned->width, m_turned->height }
            : ScreenCompositor::Picture {};
    }
    return m_picture.pixels ? &m_picture : nullptr;
}

LoadExtension registerBundleExtensions(CorePlayer* player)
{
    return
        [player](const ExtensionInfo& info, const std::string& directory, const std::string& directoryUrl) {
            const extensions::ExtensionPackage package { info.extensionId, directory, directoryUrl,
                info.platformName, info.isAppDeployed, info.nativeLibName, info.initializerName,
                info.finalizerName };
            bool registered = false;
            enterPlayer(player, [&] { registered = extensions::loadExtension(player, package) != nullptr; });
            printLine(registered
                    ? "parlour: extension " + info.extensionId + " " + info.platformName + " " + directory
                    : "parlour: extension " + info.extensionId + " not registered: no library movie");
        };
}

} // namespace hostlaunch
