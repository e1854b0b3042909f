// platform/ios/PlatformCapabilities.cpp
#include "platform/ios/PlatformCapabilities.h"

#include "platform/ios/LocaleTag.h"
#include "player/core/base/VexaString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// The codes a first language keeps; any other is "xu".
constexpr const char* kKnownLanguages[] = { "en", "ja", "fr", "de", "ko", "es", "it", "pt", "ru", "sv", "pl",
    "hu", "cs", "tr", "fi", "da", "no", "nl" };

// The user's preferred languages come from the user defaults the shell
// was started with, read when the device is first asked for.
DeviceDescription userDevice()
{
    // Only the languages come from the user; the other fields keep the defaults of
    // DeviceDescription.
    DeviceDescription device;
    device.preferredLanguages = preferredLanguages().c_str();
    return device;
}

// Members are initialised in the order they are declared, and languageCode is computed from
// device, so device must stay above it.
struct ProcessDevice {
    std::mutex lock;
    DeviceDescription device = userDevice();
    std::string languageCode = PlatformCapabilities::languageCodeOf(device.preferredLanguages);
};

ProcessDevice& processDevice()
{
    // Built on the first call, from whichever function makes it. The user's languages are read at
    // that moment only, so a later resetPreferredLanguages() does not change this device.
    static ProcessDevice state;
    return state;
}

int32_t scaled(int32_t points, int32_t scale)
{
    // The product is taken in 64 bits, where two 32-bit factors cannot overflow, and then held to
    // the 32-bit range: 1024 points at scale 2 give 2048, while 1500000000 at scale 2 gives
    // 2147483647.
    const int64_t pixels = int64_t(points) * int64_t(scale);
    return int32_t(std::clamp<int64_t>(
        pixels, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// Copies the device and its code together under the lock, so this provider keeps answering from
// that moment's description even if setDevice() runs later.
PlatformCapabilities::PlatformCapabilities(int qmvVersion)
    : m_version(qmvVersion)
{
    ProcessDevice& state = processDevice();
    std::lock_guard<std::mutex> guard(state.lock);
    m_device = state.device;
    m_languageCode = state.languageCode;
}

DeviceDescription PlatformCapabilities::device()
{
    ProcessDevice& state = processDevice();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.device;
}

void PlatformCapabilities::setDevice(const DeviceDescription& device)
{
    ProcessDevice& state = processDevice();
    // Derived before the lock is taken, so parsing does not hold up other threads; the description
    // and its code are then replaced as a pair.
    std::string code = languageCodeOf(device.preferredLanguages);
    std::lock_guard<std::mutex> guard(state.lock);
    state.device = device;
    state.languageCode = std::move(code);
}

const char* PlatformCapabilities::manufacturer() const
{
    return m_version >= 9 ? "Korvath iOS" : "Varnholt iOS";
}

int32_t PlatformCapabilities::screenWidth() const
{
    return scaled(m_device.windowWidth, m_device.screenScale);
}

int32_t PlatformCapabilities::screenHeight() const
{
    return scaled(m_device.windowHeight, m_device.screenScale);
}

// The default device gives "iPhone OS 9.3 iPad4,1".
std::string PlatformCapabilities::osText() const
{
    const std::string name = m_device.systemName == "iOS" ? "iPhone OS" : m_device.systemName;
    std::string text;
    for (const std::string* part : { &name, &m_device.systemVersion, &m_device.model }) {
        if (part->empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += *part;
    }
    return text;
}

void PlatformCapabilities::writeCapabilitiesQueryString(VexaString& out) const
{
    // Kept in a local because the format call below takes a pointer into it.
    const std::string os = osText();
    out.format("&M=%s&R=%dx%d&COL=%s&AR=%d&OS=%s&ARCH=%s&L=%s&IME=%s&PR32=%s&PR64=%s&CAS=%d", manufacturer(),
        screenWidth(), screenHeight(), screenColor(), pixelAspectRatio(), os.c_str(), cpuArchitecture(),
        m_languageCode.c_str(), hasIME() ? "true" : "false", supports32BitProcesses() ? "true" : "false",
        supports64BitProcesses() ? "true" : "false", cpuAddressSize());
    out.appendFormat("&LS=%s", m_device.preferredLanguages.c_str());
}

void PlatformCapabilities::appendServerStringPart(VexaString& out) const
{
    // The query string replaces the text of the string it is given, so it is built apart to keep
    // what out already holds.
    VexaString part;
    writeCapabilitiesQueryString(part);
    for (int32_t i = 0; i < part.length(); ++i) {
        const char c = part.c_str()[i];
        if (c == ' ')
            out.append("%20");
        else
            out.appendChar(c);
    }
}

int32_t PlatformCapabilities::screenDPIOf(const DeviceDescription& device)
{
    // 1. A phone's density at scale 2 and 1, or a tablet's.
    const bool pad = isPad(device);
    const int32_t retina = pad ? 264 : 326;
    const int32_t plain = pad ? 132 : 163;
    // 2., 3. The Retina minis are as dense as a phone. The device's main
    // screen and the shell's scale are one value here.
    const double version = std::strtod(device.systemVersion.c_str(), nullptr);
    int32_t dpi = plain;
    if (version >= 4 && device.screenScale == 2) {
        static constexpr const char* kDenseTablets[]
            = { "iPad4,4", "iPad4,5", "iPad4,6", "iPad4,7", "iPad4,8", "iPad4,9", "iPad5,1", "iPad5,2" };
        dpi = retina;
        for (const char* model : kDenseTablets)
            if (device.model == model)
                dpi = 326;
    }
    // 4., 5. Devices whose density the table above does not give.
    if (device.model == "iPhone10,3" || device.model == "iPhone10,6")
        return 458;
    if (device.screenScale == 3 && version >= 8)
        return 401;
    return dpi;
}

std::string PlatformCapabilities::languageCodeOf(const std::string& preferredLanguages)
{
    // 1. The first entry as a tag, its language and script.
    const std::string first = preferredLanguages.substr(0, preferredLanguages.find(';'));
    LocaleTag tag;
    // The result can be ignored: a failed parse leaves the tag empty, its text matches no code
    // below, and the answer is "xu".
    tag.parse(first.c_str());
    // The region survives only through the script it decides: "en-GB" gives "en", while "zh-HK"
    // gives "zh-Hant" and so "zh-TW".
    const VexaString code = tag.formatLanguageScript('-');
    // 2. Chinese by its script.
    if (code.equals("zh-Hant"))
        return "zh-TW";
    if (code.equals("zh-Hans"))
        return "zh-CN";
    // 3. The codes the player knows.
    for (const char* known : kKnownLanguages)
        if (code.equals(known))
            return known;
    return "xu";
}
