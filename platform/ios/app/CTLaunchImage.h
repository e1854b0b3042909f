// platform/ios/app/CTLaunchImage.h
//
// Which bundle picture the shell shows while the runtime starts. It depends
// on the device family, the screen's longer side in points, its scale, the
// orientations of the status bar and the device and the descriptor's
// orientation settings; the bundle's Info.plist may name the picture's base
// ("UILaunchImageFile", or "UILaunchImageFile~<family>" first). A picture
// is a PNG of the bundle looked up by file name (none when the bundle lacks
// it), possibly shown turned.
//
// Orientation values: 1 portrait, 2 upside down, 3 and 4 the landscapes, 0
// unknown (and 5, 6 face up and down for the device).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CTAppDescriptor;

// A picture: the bundle file and the turn it is shown with (the image
// orientation: 0 up, 1 down, 2 left, 3 right).
struct LaunchImage {
    std::string name;
    int32_t rotation = 0;
    bool operator==(const LaunchImage&) const = default;
};

// What the selection asks of the device.
struct LaunchImageDevice {
    // "iPad", "iPhone", "iPod Touch" or another model name.
    std::string model = "iPad";
    int32_t screenWidth = 1024; // points
    int32_t screenHeight = 768;
    // 0 when the screen does not tell its native scale.
    double nativeScale = 2;
    int32_t systemMajorVersion = 9;
    int32_t statusBarOrientation = 1;
    int32_t deviceOrientation = 1;
};

class CTLaunchImage {
public:
    // exists answers whether the bundle has a file of that name.
    CTLaunchImage(CTAppDescriptor& descriptor, LaunchImageDevice device,
        std::function<bool(const std::string&)> exists);

    LaunchImageDevice& device() { return m_device; }

    std::string deviceModelSuffix() const;
    std::string launchImageFileBase() const;
    std::optional<LaunchImage> defaultImage();
    // didFallback: 0 the suffix's own picture, 1 the fallback suffix's, 2
    // the default picture.
    std::optional<LaunchImage> defaultImageForOrientationSuffix(const std::string& suffix,
        const std::optional<std::string>& fallback, bool doFallback, int32_t& didFallback);
    std::optional<LaunchImage> currentLaunchImage();
    std::optional<LaunchImage> launchImageForIpadPro12inch() const;
    std::optional<LaunchImage> launchImageForDescriptorOrientation();
    std::optional<LaunchImage> defaultImageForDeviceOrientation(int32_t orientation);

private:
    int32_t longerSide() const;
    std::optional<LaunchImage> imageNamed(const std::string& name) const;
    // The base for the phones whose picture may be a landscape one.
    std::string landscapeOrBase(const std::string& base) const;
    std::optional<std::string> infoText(const std::string& key) const;

    CTAppDescriptor& m_descriptor;
    LaunchImageDevice m_device;
    std::function<bool(const std::string&)> m_exists;
};

// A picture shown turned to rotation; none stays none.
std::optional<LaunchImage> imageRotatedToOrientation(std::optional<LaunchImage> image, int32_t rotation);
