// platform/ios/PlatformCapabilities.h
//
// PlatformCapabilities: what the device tells content about itself, for the
// player's capability values and its server string. The host layer stands in
// for the device: the process's DeviceDescription is what the shell reports
// (by default the tablet the player stands in for), and the texts made of it,
// with their order, are the device's. A provider is made for the root
// movie's QMV version, which chooses the manufacturer text.
//
// The language code is derived once per device description (the shell sets
// the description once, at start), never per question.
#pragma once

#include <cstdint>
#include <string>

class VexaString;

struct DeviceDescription {
    std::string systemName = "iOS";
    std::string systemVersion = "9.3";
    std::string model = "iPad4,1";
    // The key window's bounds in points, and the screen's scale.
    int32_t windowWidth = 1024;
    int32_t windowHeight = 768;
    int32_t screenScale = 2;
    // The user's preferred language tags, most preferred first, each ended
    // by ';' but the last. The process's device takes the user's
    // (preferredLanguages(), LocaleTag.h).
    std::string preferredLanguages = "en";
    bool printing = false;
    // One of the touch-screen type names: "finger", "stylus", "none".
    std::string touchscreenType = "finger";
};

class PlatformCapabilities {
public:
    explicit PlatformCapabilities(int qmvVersion);

    // The process's device; the shell sets it before players start.
    static DeviceDescription device();
    static void setDevice(const DeviceDescription& device);

    // "Korvath iOS" from version 9 on, "Varnholt iOS" before.
    const char* manufacturer() const;
    // In device pixels: the window's bounds times the screen's scale.
    int32_t screenWidth() const;
    int32_t screenHeight() const;
    static const char* screenColor() { return "color"; }
    static int32_t pixelAspectRatio() { return 1; }
    // System name ("iOS" reported as "iPhone OS"), version and model,
    // joined by single spaces; empty parts are left out.
    std::string osText() const;
    static const char* cpuArchitecture() { return "ARM"; }
    static int32_t cpuAddressSize() { return 64; }
    const std::string& languageCode() const { return m_languageCode; }
    static bool hasIME() { return false; }
    static bool supports32BitProcesses() { return true; }
    static bool supports64BitProcesses() { return false; }
    // The screen's density from the model, idiom, scale and system version.
    int32_t screenDPI() const { return screenDPIOf(m_device); }
    static int32_t screenDPIOf(const DeviceDescription& device);
    // A tablet (idiom 1) when the model is an "iPad", else a phone (0).
    static bool isPad(const DeviceDescription& device) { return device.model.rfind("iPad", 0) == 0; }
    const std::string& preferredLanguages() const { return m_device.preferredLanguages; }
    bool hasPrinting() const { return m_device.printing; }
    const std::string& touchscreenType() const { return m_device.touchscreenType; }

    // The capabilities query string, "&M=...&LS=<preferred languages>", as
    // it stands (nothing escaped), in place of out's text.
    void writeCapabilitiesQueryString(VexaString& out) const;
    // The platform part of the server string: the query string appended to
    // out with every space written as "%20" (nothing else is escaped).
    void appendServerStringPart(VexaString& out) const;

    // The language code of a preferred-languages text: its first tag, cut
    // at ';', read as a LocaleTag and formatted as language and script;
    // "zh-Hant" as "zh-TW" and "zh-Hans" as "zh-CN", else that text when
    // it is one of the codes the player knows, else "xu".
    static std::string languageCodeOf(const std::string& preferredLanguages);

private:
    int m_version;
    DeviceDescription m_device;
    std::string m_languageCode;
};
