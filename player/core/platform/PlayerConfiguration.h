// player/core/platform/PlayerConfiguration.h
//
// PlayerConfiguration: every setting of the configuration files "vh.cfg"
// (developer switches), "vhs.cfg" (administrator policy) and "oem.cfg"
// (device tuning), with its default. The platform globals hold one; it is
// reset to these defaults before the files are read and stays fixed until
// the globals are torn down.
//
// Tri-state bytes hold 0 (not set) or one of two chosen values, as their
// comments say; times are stored in milliseconds, jitters in microseconds.
#pragma once

#include "platform/ios/VexaFileString.h"
#include "player/core/base/VexaString.h"
#include "player/core/platform/ConfigDomainList.h"

#include <cstdint>

class SecurityContext;

struct PlayerConfiguration {
    // Whether a switch of "vhs.cfg" applies to a caller: never to one whose
    // effective domain record is application content, trusted or the
    // runtime's own; to everybody else (a null caller included) when the
    // switch is on.
    static bool isExempt(const SecurityContext* caller);
    bool isAVHardwareDisabledFor(const SecurityContext* caller) const;
    bool isLocalFileReadDisabledFor(const SecurityContext* caller) const;
    bool isFileUploadDisabledFor(const SecurityContext* caller) const;
    bool isFileDownloadDisabledFor(const SecurityContext* caller) const;
    bool isFullScreenDisabledFor(const SecurityContext* caller) const;
    bool isFullScreenInteractiveDisabledFor(const SecurityContext* caller) const;
    bool isDeviceFontEnumerationDisabledFor(const SecurityContext* caller) const;

    // --- "vh.cfg" ---------------------------------------------------------------
    bool policyFileLog = false;
    bool policyFileLogAppend = false;
    bool errorReportingEnable = false;
    bool securityDialogReportingEnable = false;
    bool traceOutputFileEnable = false;
    VexaFileString traceFileName; // empty: "vexalog.txt"
    bool traceOutputBuffered = false;
    int32_t maxWarnings = 100;
    bool sampling = true;
    bool autoStartSampling = false;
    bool enableLeakFile = false;
    bool disableMulticoreRenderer = false;
    ConfigDomainList preloadMovies; // "PreloadQmv" and "PreloadRobotQmv"
    bool suppressDebuggerExceptionDialogs = false;
    bool showFontFallback = false;
    int32_t fontFallbackColor = 0xFF0000;

    // --- "vhs.cfg" --------------------------------------------------------------
    bool avHardwareDisable = false;
    bool localFileReadDisable = false;
    ConfigDomainList avHardwareEnabledDomains;
    bool rtmfpP2PDisable = false;
    VexaString rtmfpTurnProxy;
    bool rtmfpGroupsDisable = false;
    bool hlsSecurityRestrictionDisable = false;
    uint8_t muteAccelerometer = 255; // 255 until the key is seen
    bool disableSockets = false;
    ConfigDomainList enableSocketsTo;
    bool fileUploadDisable = false;
    bool fileDownloadDisable = false;
    ConfigDomainList fileUploadEnabledDomains;
    ConfigDomainList fileDownloadEnabledDomains;
    bool autoUpdateDisable = false;
    bool autoUpdateEnableForPreRelease = false;
    bool autoUpdateEnableForInternalSAU = false;
    bool silentAutoUpdateServerDomain = false;
    int32_t autoUpdateInterval = -1;
    VexaString autoUpdateVersionUrl;
    VexaString productDisabled; // lower-cased names joined by ','
    VexaString productDownloadBaseUrl; // "[name]address" entries, one after another
    int32_t localStorageLimit = 0; // 0..5
    int32_t legacyDomainMatching = 0; // 0 not set, 2 off, 3 on
    bool fullScreenDisable = false;
    bool fullScreenInteractiveDisable = false;
    bool overrideUserInvokedActions = false;
    uint8_t localFileLegacyAction = 0; // 0 not set, 2 false, 3 true
    bool allowUserLocalTrust = true;
    bool convert8kAnd16kAudio = false;
    bool fullFramerateWhenInvisible = false;
    uint8_t thirdPartyStorage = 0; // 0 not set, 1 true, 2 false
    int32_t scriptStuckTimeout = 0; // milliseconds
    bool disableDeviceFontEnumeration = false;
    uint32_t timerJitter = 0; // at most 1000
    uint32_t eventJitter = 0; // at most 1000
    ConfigDomainList insecureJitterDisabledDomains;
    uint8_t disableTVM1Loading = 0; // 0 not set, 1 true, 2 false
    int32_t assetCacheSize = 0; // megabytes, when configured
    bool assetCacheSizeConfigured = false;
    bool overrideGPUValidation = false;
    bool disableHardwareAcceleration = false;
    uint32_t fileLoggingMask = 0; // bit i enables category log i; never 0x100
    bool limitFramerate = true;
    int32_t networkRequestTimeout = 0; // milliseconds, 1000..30000 once set
    bool disableHWVideoPlanes = false;
    // Stored for content that asks; connections keep their TLS 1.2 floor.
    bool enableSSLv3 = false;

    // --- "oem.cfg" --------------------------------------------------------------
    int32_t screenDPI = 72;
    bool adaptRateEnable = false;
    int32_t adaptRateMinRender = 500;
    int32_t adaptRateTrigger = 200;
    int32_t adaptRateMax = 100;
    int32_t gpuMinSizePixels = 0;
    VexaString fullScreenExitMessage;
};
