// The keys of "vhs.cfg", the administrator's policy.
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ConfigFile.h"
#include "player/core/platform/ConfigKeyTable.h"
#include "player/core/platform/LogFiles.h"

#include <algorithm>
#include <cstring>

namespace {

using Config = PlayerConfiguration;

// The maker's settings servers lie under these domains.
constexpr const char* kSettingsHostSuffixes[] = { "vexa-host.test", "vexa.test" };

// A host made of ASCII letters, digits, '-' and '.', at least 9 long, that
// is one of the maker's domains or lies under one (a '.' just before the
// suffix, so 'xvexa.test' is not the maker's).
bool isSettingsHost(const VexaString& host)
{
    const char* text = host.c_str();
    size_t length = size_t(host.length());
    // The shorter suffix, 'vexa.test', has 9 characters, so nothing shorter can match. The text of
    // an empty host is not looked at either.
    if (length < 9)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        // A ':', '/' or '@' fails here, which keeps ports, paths and user names out of the address
        // that setSettingsHost() puts together. Capitals pass, but the suffix comparison below is
        // exact, so 'a.VEXA.test' is still refused.
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.';
        if (!allowed)
            return false;
    }
    for (const char* suffix : kSettingsHostSuffixes) {
        size_t n = std::strlen(suffix);
        // The length is tested first because text + length - n would point before the text for a
        // short host: 'vexa-host.test' has 14 characters and the host may have only 9.
        if (length < n || std::memcmp(text + length - n, suffix, n) != 0)
            continue;
        // The exact match is tested first, since no character stands before the suffix then. For
        // 'a.vexa.test' the length is 11 and n is 9, so text[1] is looked at, the '.'. For
        // 'xvexa.test' it is text[0], the 'x'.
        if (length == n || text[length - n - 1] == '.')
            return true;
    }
    return false;
}

// 1, 2 or the third: the setting's chosen bytes for true, false.
uint8_t triState(const ConfigValue& value, uint8_t whenTrue, uint8_t whenFalse)
{
    // The callers pass 3 and 2 or 1 and 2, so an entry in the file never stores 0 through this
    // function.
    return value.asBool() ? whenTrue : whenFalse;
}

uint32_t cappedJitter(const ConfigValue& value)
{
    // Compared unsigned: a negative value is large and capped too.
    return std::min(uint32_t(value.asInt()), uint32_t(1000));
}

int32_t secondsToMilliseconds(int32_t seconds)
{
    // The product is formed in 64 bits because 32 would overflow from 2147484 seconds on. 3000000
    // seconds give 3000000000, which is held at INT32_MAX, 2147483647. A negative number of
    // seconds stays negative.
    int64_t ms = int64_t(seconds) * 1000;
    return int32_t(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
}

// Each entry has a key followed by three slots, of which it fills one. The first slot takes a
// member of PlayerConfiguration for a plain switch, the second a member for a plain number. The
// last takes a function, for settings that need a check or a conversion, add to a list, or live
// outside PlayerConfiguration. buildAll() puts the defaults in place before it reads the files, so
// a function that refuses its value leaves the default or what an earlier entry set.
const ConfigKey kAdminKeys[] = {
    { "SettingsHost", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            VexaString host = v.asString();
            // A refused host is dropped without a message and the settings address stays as it
            // was. An accepted one replaces the host, root and address together.
            if (isSettingsHost(host))
                g.setSettingsHost(host.c_str());
        } },
    { "AVHardwareDisable", &Config::avHardwareDisable },
    { "LocalFileReadDisable", &Config::localFileReadDisable },
    { "AVHardwareEnabledDomain", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.config().avHardwareEnabledDomains.pushFront(v.asString().c_str());
        } },
    { "RTMFPP2PDisable", &Config::rtmfpP2PDisable },
    { "RTMFPTURNProxy", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().rtmfpTurnProxy = v.asString(); } },
    { "RTMFPGroupsDisable", &Config::rtmfpGroupsDisable },
    { "HLSSecurityRestrictionDisable", &Config::hlsSecurityRestrictionDisable },
    { "MuteAccelerometer", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().muteAccelerometer = v.asBool() ? 1 : 0; } },
    { "DisableSockets", &Config::disableSockets },
    { "EnableSocketsTo", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.config().enableSocketsTo.pushFront(v.asString().c_str());
        } },
    { "FileUploadDisable", &Config::fileUploadDisable },
    { "FileDownloadDisable", &Config::fileDownloadDisable },
    { "FileUploadEnabledDomain", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.config().fileUploadEnabledDomains.pushFront(v.asString().c_str());
        } },
    { "FileDownloadEnabledDomain", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.config().fileDownloadEnabledDomains.pushFront(v.asString().c_str());
        } },
    { "AutoUpdateDisable", &Config::autoUpdateDisable },
    { "AutoUpdateEnableForPreRelease", &Config::autoUpdateEnableForPreRelease },
    { "AutoUpdateEnableForInternalSAU", &Config::autoUpdateEnableForInternalSAU },
    { "SilentAutoUpdateServerDomain", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue&) { g.config().silentAutoUpdateServerDomain = true; } },
    { "AutoUpdateInterval", nullptr, &Config::autoUpdateInterval },
    { "AutoUpdateVersionUrl", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().autoUpdateVersionUrl = v.asString(); } },
    { "ProductDisabled", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            VexaString name = v.asString();
            name.toLowerCaseInPlace();
            VexaString& list = g.config().productDisabled;
            // Repeated keys build one list in lower case: 'Foo' and then 'Bar' give 'foo,bar'. The
            // comma is added only when something is there already, so the list doesn't start with
            // one.
            if (list.length() > 0)
                list.appendChar(',');
            list.append(name.c_str());
        } },
    { "ProductDownloadBaseUrl", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            VexaString entry = v.asString();
            VexaString& list = g.config().productDownloadBaseUrl;
            // Entries are joined without a separator, so the bracketed label is what sets one
            // apart from the one before. 'abc' is stored as '[default]abc', while '[x]abc' is
            // stored as it stands.
            if (!VexaString::findChar(entry.c_str(), '['))
                list.append("[default]");
            list.append(entry.c_str());
        } },
    { "LocalStorageLimit", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            int32_t level = v.asInt();
            // A level outside 0 to 5 is ignored, not brought into range, so 6 leaves the former
            // level in force.
            if (level >= 0 && level <= 5)
                g.config().localStorageLimit = level;
        } },
    { "LegacyDomainMatching", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            int32_t mode = v.asInt();
            if (mode == 0 || mode == 1)
                g.config().legacyDomainMatching = mode == 1 ? 3 : 2;
        } },
    { "FullScreenDisable", &Config::fullScreenDisable },
    { "FullScreenInteractiveDisable", &Config::fullScreenInteractiveDisable },
    { "OverrideUserInvokedActions", &Config::overrideUserInvokedActions },
    { "LocalFileLegacyAction", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().localFileLegacyAction = triState(v, 3, 2); } },
    { "AllowUserLocalTrust", &Config::allowUserLocalTrust },
    { "Convert8kAnd16kAudio", &Config::convert8kAnd16kAudio },
    { "FullFramerateWhenInvisible", &Config::fullFramerateWhenInvisible },
    { "CacheSizeBindings", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.vmSettings().cacheSizes.bindings = uint16_t(v.asInt());
        } },
    { "CacheSizeMethods", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.vmSettings().cacheSizes.methods = uint16_t(v.asInt()); } },
    { "CacheSizeMetadata", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.vmSettings().cacheSizes.metadata = uint16_t(v.asInt());
        } },
    { "EnableIncrementalValidation", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.collectorSettings().incrementalValidation = v.asBool();
        } },
    { "DisableIncrementalGC", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.collectorSettings().incremental = !v.asBool(); } },
    { "DisableDRC", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.collectorSettings().deferredReferenceCounting = !v.asBool();
        } },
    { "ThirdPartyStorage", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().thirdPartyStorage = triState(v, 1, 2); } },
    { "ScriptStuckTimeout", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.config().scriptStuckTimeout = secondsToMilliseconds(v.asInt());
        } },
    { "DisableDeviceFontEnumeration", &Config::disableDeviceFontEnumeration },
    { "TX3JIT", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            int32_t value = v.asInt();
            // 2 gives run mode 1, 0 gives run mode 2, and every other number, 1 and negatives
            // included, gives 0.
            g.vmSettings().runMode = value == 2 ? 1 : value == 0 ? 2 : 0;
        } },
    { "GCOption", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            bool malformed = false;
            g.heapSettings().parseOption(v.asString().c_str(), malformed, nullptr);
        } },
    { "TX3Verbose", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.vmSettings().verbose = v.asVerbose(); } },
    { "TimerJitterMicroseconds", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().timerJitter = cappedJitter(v); } },
    { "EventJitterMicroseconds", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().eventJitter = cappedJitter(v); } },
    { "InsecureJitterDisabledDomain", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.config().insecureJitterDisabledDomains.pushFront(v.asString().c_str());
        } },
    { "DisableTVM1Loading", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) { g.config().disableTVM1Loading = triState(v, 1, 2); } },
    { "AssetCacheSize", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.config().assetCacheSize = v.asInt();
            // Set whatever the size is, so that a configured 0 can be told from no entry at all.
            g.config().assetCacheSizeConfigured = true;
        } },
    { "OverrideGPUValidation", &Config::overrideGPUValidation },
    { "DisableHardwareAcceleration", &Config::disableHardwareAcceleration },
    { "EnableFileLogging", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            // Bit 0x100 can't be switched on by this key: 0x1FF is stored as 0xFF. The mask goes
            // to the log code in the same step, and releaseAll() sets it back to 0 there.
            g.config().fileLoggingMask = uint32_t(v.asInt()) & ~uint32_t(0x100);
            setLogCategoryMask(g.config().fileLoggingMask);
        } },
    { "LimitFramerate", &Config::limitFramerate },
    { "PreloadRobotQmv", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            g.config().preloadMovies.pushFront(v.asString().c_str());
        } },
    { "NetworkRequestTimeout", nullptr, nullptr,
        [](CTGlobals& g, const ConfigValue& v) {
            int32_t seconds = v.asInt();
            // The limits are tested in seconds, before the multiplication, so a huge value can't
            // overflow. 12 gives 12000, 0 and negative numbers give 1000, and 31 gives 30000.
            g.config().networkRequestTimeout = seconds < 1 ? 1000 : seconds > 30 ? 30000 : seconds * 1000;
        } },
    { "DisableHWVideoPlanes", &Config::disableHWVideoPlanes },
    { "enableSSLv3", &Config::enableSSLv3 },
};

} // namespace

void applyAdminConfigKey(CTGlobals& globals, const char* key, const char* text, size_t length)
{
    applyConfigKey(kAdminKeys, globals, key, text + length);
}
