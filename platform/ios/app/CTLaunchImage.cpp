// platform/ios/app/CTLaunchImage.cpp
#include "platform/ios/app/CTLaunchImage.h"

#include "platform/ios/CTAppDescriptor.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace ctlaunchimage {

// Picks the launch picture by building bundle file names from the device and the Info.plist and
// asking the exists callback for each. In currentLaunchImage a model other than an iPad goes
// straight to defaultImage; an iPad tries the large screen's or the descriptor's picture, then the
// device orientation if the descriptor auto-orients, then plain Landscape or Portrait. The
// descriptor's landscapeImageAbsent flag is shared state: defaultImage sets it after a miss, and
// later names and turns depend on it, so the order of calls matters.
bool isLandscape(int32_t orientation)
{
    return orientation == 3 || orientation == 4;
}

bool isLandscapeSuffix(const std::string& suffix)
{
    return suffix == "LandscapeLeft" || suffix == "LandscapeRight" || suffix == "Landscape";
}

} // namespace ctlaunchimage

std::optional<LaunchImage> imageRotatedToOrientation(std::optional<LaunchImage> image, int32_t rotation)
{
    if (image)
        image->rotation = rotation;
    return image;
}

CTLaunchImage::CTLaunchImage(
    CTAppDescriptor& descriptor, LaunchImageDevice device, std::function<bool(const std::string&)> exists)
    : m_descriptor(descriptor)
    , m_device(std::move(device))
    , m_exists(std::move(exists))
{
}

int32_t CTLaunchImage::longerSide() const
{
    // The larger side is the same whichever way the screen is reported: 320x568 and 568x320 both
    // give 568.
    return std::max(m_device.screenWidth, m_device.screenHeight);
}

std::optional<LaunchImage> CTLaunchImage::imageNamed(const std::string& name) const
{
    if (!m_exists(name))
        return std::nullopt;
    return LaunchImage { name, 0 };
}

std::optional<std::string> CTLaunchImage::infoText(const std::string& key) const
{
    const CTAppDescriptor::Value* value = m_descriptor.value(key);
    if (!value)
        return std::nullopt;
    // An entry with empty text still counts as present, so value_or does not replace it with a
    // default.
    return value->text;
}

std::string CTLaunchImage::deviceModelSuffix() const
{
    const std::string& model = m_device.model;
    if (model == "iPad")
        return "ipad";
    if (model == "iPhone")
        return "iphone";
    if (model == "iPod Touch")
        return "ipod";
    std::string lower = model;
    // The cast keeps tolower defined for bytes above 127 where char is signed.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// With a landscape status bar this replaces even a base named in the Info.plist, until the
// descriptor's flag marks the landscape picture absent.
std::string CTLaunchImage::landscapeOrBase(const std::string& base) const
{
    const bool landscape = ctlaunchimage::isLandscape(m_device.statusBarOrientation);
    return landscape && !m_descriptor.landscapeImageAbsent() ? "Default-Landscape" : base;
}

std::string CTLaunchImage::launchImageFileBase() const
{
    const std::string suffix = deviceModelSuffix();
    // The family's own entry wins outright and is returned as it stands, with no size part added.
    if (auto own = infoText("UILaunchImageFile~" + suffix))
        return *own;
    const std::string base = infoText("UILaunchImageFile").value_or("Default");
    const int32_t side = longerSide();
    const bool phone = suffix == "iphone";
    if ((phone || suffix == "ipod") && side == 568)
        return base + "-568h";
    // With no Info.plist names, an iPhone of 375x667 gives Default-375w-667h in portrait, and
    // Default-Landscape-375w-667h when the status bar is 3 and the flag is clear.
    if (phone && side == 667)
        return landscapeOrBase(base) + "-375w-667h";
    if (phone && side == 736)
        return landscapeOrBase(base) + "-414w-736h";
    if (phone && side == 812)
        return landscapeOrBase(base) + "-812h";
    if (phone && side == 896)
        return landscapeOrBase(base) + "-414w-896h";
    return base;
}

std::optional<LaunchImage> CTLaunchImage::defaultImage()
{
    const int32_t side = longerSide();
    const bool tallPhone = side == 736 || side == 812 || side == 896;
    // An unknown scale of 0 fails this test and takes the lower path, where no @3x name is tried.
    if (m_device.nativeScale > 2.1) {
        if (!tallPhone)
            return imageNamed(launchImageFileBase() + ".png");
        if (m_exists("Default-Portrait.png"))
            return imageNamed("Default-Portrait.png");
        if (m_exists("Default-Portrait@2x.png"))
            return imageNamed("Default-Portrait@2x.png");
        if (auto image = imageNamed(launchImageFileBase() + "@3x.png"))
            return image;
        // No landscape picture: the portrait-named base from now on.
        m_descriptor.setLandscapeImageAbsent(true);
        return imageNamed(launchImageFileBase() + "@3x.png");
    }
    // At this scale side 896 has names of its own, which bypass launchImageFileBase and so any
    // Info.plist name.
    if (side == 896)
        return imageNamed(
            (ctlaunchimage::isLandscape(m_device.statusBarOrientation) && !m_descriptor.landscapeImageAbsent()
                    ? "Default-Landscape"
                    : "Default")
            + std::string("-896h@2x.png"));
    return imageNamed(launchImageFileBase() + ".png");
}

std::optional<LaunchImage> CTLaunchImage::defaultImageForOrientationSuffix(const std::string& suffix,
    const std::optional<std::string>& fallback, bool doFallback, int32_t& didFallback)
{
    didFallback = 0;
    const std::string base = launchImageFileBase();
    const bool landscape = ctlaunchimage::isLandscapeSuffix(suffix);
    // This size and the next have fixed names and return before any fallback, so a missing file
    // gives none with didFallback still 0.
    if (longerSide() == 1112)
        return imageNamed(landscape ? "Default-Landscape-1112h@2x.png" : "Default-Portrait-1112h@2x.png");
    if (longerSide() == 1366)
        return imageNamed(landscape ? "IpadPro12inchLandscape.png" : "IpadPro12inchPortrait.png");
    std::optional<LaunchImage> candidate = imageNamed(base + "-" + suffix + ".png");
    if (candidate || !doFallback)
        return candidate;
    if (!fallback) {
        // The value tells which path was taken, not that a picture was found: it is 2 even when
        // defaultImage gives none.
        didFallback = 2;
        return defaultImage();
    }
    didFallback = 1;
    return imageNamed(base + "-" + *fallback + ".png");
}

std::optional<LaunchImage> CTLaunchImage::launchImageForIpadPro12inch() const
{
    switch (m_device.deviceOrientation) {
    case 0:
    case 1:
        return imageNamed("IpadPro12inchPortrait.png");
    case 3:
    case 4:
        return imageNamed("IpadPro12inchLandscape.png");
    // Upside down, face up and face down give none, and currentLaunchImage goes on to its later
    // choices.
    default:
        return std::nullopt;
    }
}

std::optional<LaunchImage> CTLaunchImage::launchImageForDescriptorOrientation()
{
    std::optional<std::string> suffix = infoText("UIInterfaceOrientation");
    if (!suffix)
        return std::nullopt;
    const std::string prefix = "UIInterfaceOrientation";
    // UIInterfaceOrientationLandscapeLeft becomes LandscapeLeft, so the base Default leads to
    // Default-LandscapeLeft.png.
    for (size_t at; (at = suffix->find(prefix)) != std::string::npos;)
        suffix->erase(at, prefix.size());
    int32_t didFallback = 0;
    return imageRotatedToOrientation(
        defaultImageForOrientationSuffix(*suffix, std::nullopt, false, didFallback),
        m_descriptor.wantsLandscape() ? 3 : 0);
}

std::optional<LaunchImage> CTLaunchImage::defaultImageForDeviceOrientation(int32_t orientation)
{
    const bool before8 = m_device.systemMajorVersion < 8;
    if (deviceModelSuffix() == "ipad") {
        const bool landscape = ctlaunchimage::isLandscape(orientation);
        int32_t didFallback = 0;
        // A landscape request names Landscape as its own fallback, so only the portrait one can
        // reach defaultImage.
        std::optional<LaunchImage> image
            = defaultImageForOrientationSuffix(landscape ? "Landscape" : "Portrait",
                landscape ? std::optional<std::string>("Landscape") : std::nullopt, true, didFallback);
        int32_t rotation = landscape ? 2 : 0;
        if (m_device.deviceOrientation != 1 && didFallback == 2)
            rotation = orientation >= 2 && orientation <= 4 ? orientation - 1 : 0;
        return before8 ? imageRotatedToOrientation(image, rotation) : image;
    }
    std::optional<LaunchImage> image = defaultImage();
    if (before8)
        return image;
    const int32_t side = longerSide();
    if (side == 667 || side == 736 || side == 812) {
        if (orientation == 2)
            return imageRotatedToOrientation(image, 1);
        // defaultImage must have run before this test, since it may set the flag; the
        // portrait-named picture is then turned left to suit the landscape.
        if (ctlaunchimage::isLandscape(orientation) && m_descriptor.landscapeImageAbsent())
            return imageRotatedToOrientation(image, 2);
        return image;
    }
    return imageRotatedToOrientation(image, m_descriptor.wantsLandscape() ? 2 : 0);
}

std::optional<LaunchImage> CTLaunchImage::currentLaunchImage()
{
    if (deviceModelSuffix() != "ipad")
        return defaultImage();
    std::optional<LaunchImage> image
        = longerSide() == 1366 ? launchImageForIpadPro12inch() : launchImageForDescriptorOrientation();
    if (image)
        return image;
    if (m_descriptor.autoOrients())
        if ((image = defaultImageForDeviceOrientation(m_device.deviceOrientation)))
            return image;
    const bool landscape = m_descriptor.wantsLandscape();
    int32_t didFallback = 0;
    // The last choice is turned only when the descriptor wants landscape while the device is
    // upright.
    return imageRotatedToOrientation(defaultImageForOrientationSuffix(landscape ? "Landscape" : "Portrait",
                                         std::nullopt, true, didFallback),
        landscape && m_device.deviceOrientation == 1 ? 3 : 0);
}
