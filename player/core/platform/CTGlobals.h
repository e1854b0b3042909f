// player/core/platform/CTGlobals.h
//
// CTGlobals: the one record of the process that every player shares: the
// configuration read from "vh.cfg", "vhs.cfg" and "oem.cfg", the initial
// settings of the collector and the VM, the locks over shared player state,
// the registry of live players, the out-of-memory listener, the local-trust
// lists and the background job threads.
//
// Lifetime: prepare() once (the shell), then init() with every player's
// construction and every factory call, release() with every destruction;
// the first init() builds everything and reads the configuration files, the
// release() that brings the count back to 0 tears it all down. shutdown()
// at process exit writes the leak report.
//
// Settings are fixed between initialisation and teardown and are read
// without locks; managers of other subsystems (sound mixer, camera,
// clipboard, extension storage, shader cache) stay null until those
// subsystems exist.
#pragma once

#include "platform/ios/CTFileManager.h"
#include "platform/ios/VexaFileString.h"
#include "player/core/base/TRandomFast.h"
#include "player/core/platform/ConfigDomainList.h"
#include "player/core/platform/PlayerConfiguration.h"
#include "runtime/gc/GCHeapSettings.h"
#include "runtime/gc/GCInitialSettings.h"
#include "runtime/gc/platform/SpinLock.h"
#include "runtime/vm/core/TvmCore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace VHgc {
class GC;
class OOMListener;
} // namespace VHgc

class ASyncManager;
class SoundMix;
class BackgroundThreadManager;
class HashTable;
class CorePlayer;
class DeviceServices;
class PlatformCriticalSection;
class PlayerRegistry;
class Saffron;

// What the configuration tells the collector it builds.
struct CollectorInitialSettings {
    uint32_t initialSize = 256;
    bool incremental = true; // "DisableIncrementalGC" negated
    bool incrementalValidation = false; // "EnableIncrementalValidation"
    bool gcStats = false; // "GCStats"
    bool deferredReferenceCounting = true; // "DisableDRC" negated
};

class CTGlobals {
public:
    CTGlobals();
    ~CTGlobals();
    CTGlobals(const CTGlobals&) = delete;
    CTGlobals& operator=(const CTGlobals&) = delete;

    // --- Lifetime -------------------------------------------------------------------
    void prepare();
    void init();
    void release();
    void shutdown();
    int initCount() const { return m_initCount; }
    // Whether these globals create and destroy the process heap (the shell's
    // choice, before prepare()).
    bool ownsHeap() const { return m_ownsHeap; }
    void setOwnsHeap(bool owns) { m_ownsHeap = owns; }
    // Creates the heap when these globals own it and none exists.
    void createHeapIfOwned();

    // --- What an embedding platform decides (never set by this system) ----------------
    bool isDebuggingPlayer() const { return m_debuggingPlayer; }
    // Reports of uncaught errors are not shown to the user: the setting
    // "SuppressDebuggerExceptionDialogs" is on, or the script code of the
    // calling thread runs in a player that is not its own root (a
    // worker's).
    bool suppressExceptionDialogs() const;
    void setDebuggingPlayer(bool flag) { m_debuggingPlayer = flag; }
    // The render settings views read when they make a display context: GPU
    // contexts are never tried while disabled; "auto" tries the GPU first
    // in a window too when preferred.
    bool gpuDisabled() const { return m_gpuDisabled; }
    void setGPUDisabled(bool flag) { m_gpuDisabled = flag; }
    bool autoPrefersGPU() const { return m_autoPrefersGPU; }
    void setAutoPrefersGPU(bool flag) { m_autoPrefersGPU = flag; }
    // Stage video always in software: views offer no hardware planes or
    // decoders, and software frames carry a marker.
    bool softwareStageVideo() const { return m_softwareStageVideo; }
    void setSoftwareStageVideo(bool flag) { m_softwareStageVideo = flag; }
    // The multitouch query of the input-mode operations (no platform sets
    // it, so the players' own operations answer) and the input-mode mask
    // the players write: bit 0 touchPoint, bit 1 gesture.
    bool touchStateFlag = false;
    uint32_t inputModeMask = 0;
    // Non-zero: the host forces trace output (appended, never turned off by
    // the configuration), into hostTracePath when that is set.
    int forcedTraceMode() const { return m_forcedTraceMode; }
    void setForcedTraceMode(int mode) { m_forcedTraceMode = mode; }
    const VexaFileString& hostTracePath() const { return m_hostTracePath; }
    void setHostTracePath(const char* path) { m_hostTracePath.set(path); }

    // --- Settings -----------------------------------------------------------------
    PlayerConfiguration& config() { return m_config; }
    const PlayerConfiguration& config() const { return m_config; }
    CollectorInitialSettings& collectorSettings() { return m_collectorSettings; }
    VHgc::GCHeapSettings& heapSettings() { return m_heapSettings; }
    tvmplus::TvmCoreInitialSettings& vmSettings() { return m_vmSettings; }
    // "UseBrokerProcess"; every file manager the globals make gets it.
    int brokerMode() const { return m_brokerMode; }
    void setBrokerMode(int mode) { m_brokerMode = mode; }
    // Copies of the heap limits the configuration set, in 4096-byte pages
    // (0: none set).
    uint64_t heapSoftLimit() const { return m_heapSoftLimit; }
    uint64_t heapHardLimit() const { return m_heapHardLimit; }
    void setHeapSoftLimit(uint64_t pages) { m_heapSoftLimit = pages; }
    void setHeapHardLimit(uint64_t pages) { m_heapHardLimit = pages; }
    const std::string& settingsUrl() const { return m_settingsUrl; }
    const std::string& settingsRoot() const { return m_settingsRoot; }
    // The settings server's host: the runtime maker's web host.
    const std::string& settingsHost() const { return m_settingsHost; }
    // Makes host the settings server: "https://<host>/vexaplayer/" and
    // "https://<host>".
    void setSettingsHost(const char* host);
    uint32_t capabilityValue() const { return m_capabilityValue; }
    TRandomFast& random() { return m_random; }
    double startTime() const { return m_startTime; }

    // --- Local security -------------------------------------------------------------
    struct LocalSecurityEnforcement {
        bool enforce = false;
        bool initialised = false;
        bool decided = false;
    };
    LocalSecurityEnforcement* getLocalSecurityEnforcement() { return &m_localSecurity; }
    void setLocalSecurityBasePath(const VexaFileString& path) { m_localSecurityBasePath = path; }
    const VexaFileString& localSecurityBasePath() const { return m_localSecurityBasePath; }
    ConfigDomainList& systemTrustedPaths() { return m_systemTrustedPaths; }
    ConfigDomainList& userTrustedPaths() { return m_userTrustedPaths; }
    // 3 when path (made canonical) lies inside a system trusted path, or
    // inside a user trusted path while "AllowUserLocalTrust" is on; else 0.
    int isLocalPathTrusted(CTFileManager& files, const char* path);
    bool trustDialogsEnabled();
    void setTrustDialogs(bool flag) { m_trustDialogs = flag; }
    bool trustListsLoaded() const { return m_trustListsLoaded; }

    // --- Per-host settings ------------------------------------------------------------
    // Whether host equals (ASCII case ignored) an entry of
    // "FileUploadEnabledDomain" / "FileDownloadEnabledDomain".
    bool isUploadDomainEnabled(const char* host) const;
    bool isDownloadDomainEnabled(const char* host) const;
    // The configured jitter in microseconds for a request to host; 0 when
    // host matches an "InsecureJitterDisabledDomain" pattern. The caller
    // takes the host from the request's address.
    uint32_t eventJitter(const char* host) const;
    uint32_t timerJitter(const char* host) const;

    // --- Native-extension storage ---------------------------------------------------
    // The first call makes a recursive lock and a table of 127 buckets; each
    // call stores them in the caller's slots, which teardown clears when it
    // deletes both.
    void registerExtensionStorage(PlatformCriticalSection** lockSlot, HashTable** tableSlot);
    // Remembered only when no index table is set.
    void setExtensionIndex(HashTable* table);
    HashTable* extensionIndex() const { return m_extensionIndex; }

    // --- Test automation ----------------------------------------------------------------
    // The test-automation configuration text (UTF-8) script reads through
    // Configuration; empty when none was given.
    const std::string& testAutomationConfiguration() const { return m_testAutomationConfiguration; }
    void setTestAutomationConfiguration(std::string text) { m_testAutomationConfiguration = std::move(text); }

    // --- Out of memory ----------------------------------------------------------------
    bool outOfMemorySeen() const { return m_outOfMemorySeen; }
    void markOutOfMemory() { m_outOfMemorySeen = true; }
    void clearOutOfMemory() { m_outOfMemorySeen = false; }
    // Gives free heap pages back when the heap is at its soft limit.
    void releaseMemoryIfCritical();

    // --- Owned services -----------------------------------------------------------------
    // A collector made from the collector settings (non-incremental when
    // "DisableIncrementalGC" is on); the caller owns it and keeps it beyond
    // the players made on it.
    std::unique_ptr<VHgc::GC> makeCollector();
    // Guards the reservation of job threads.
    tvmplus::SpinLock& spinLock() { return m_spinLock; }
    PlatformCriticalSection* mainLock() { return m_mainLock.get(); }
    PlatformCriticalSection* settingsLock() { return m_settingsLock.get(); }

    // --- Glyph renderer -----------------------------------------------------------------
    // The process's one glyph renderer lives here; classic text, above this
    // target, makes, ages and frees it through the entries it registers.
    struct GlyphRendererHooks {
        Saffron* (*create)(int32_t rootVersion) = nullptr;
        void (*destroy)(Saffron* saffron) = nullptr;
        // Stamps the frame time (ms) and evicts what was last used at or
        // before stampLimit.
        void (*purgeCaches)(Saffron* saffron, uint32_t frameTime, uint32_t stampLimit) = nullptr;
    };
    static void setGlyphRendererHooks(const GlyphRendererHooks& hooks);
    static const GlyphRendererHooks& glyphRendererHooks();
    // Made on first use under the main lock; null without hooks.
    Saffron* getSaffron(int32_t rootVersion);
    Saffron* saffron() const { return m_saffron.load(); }
    // The frame step: entries unused for more than 30 seconds go.
    void ageGlyphRenderer(int32_t frameTime);
    // Every cached glyph goes (memory pressure).
    void releaseGlyphCaches();
    void releaseSaffron();
    void releaseDeviceServices();
    // --- Device fonts -----------------------------------------------------------------------
    // The text layout context and the device fonts opened through it are
    // the process's; the platform's text layer registers what releases
    // them, which teardown calls after the glyph renderer.
    static void setDeviceFontTeardown(void (*teardown)());
    // --- Sensor hub -----------------------------------------------------------------------
    // The runtime's sensor hub lives here; player/sensors (or the platform's
    // hub above it) makes and deletes it through the hooks it registers.
    struct DeviceServicesHooks {
        DeviceServices* (*create)(CTGlobals* globals) = nullptr;
        void (*destroy)(DeviceServices* hub) = nullptr;
    };
    static void setDeviceServicesHooks(const DeviceServicesHooks& hooks);
    static const DeviceServicesHooks& deviceServicesHooks();
    // Made on first use; null without hooks. Deleted by teardown.
    DeviceServices* deviceServices();
    PlayerRegistry* registry() { return m_registry.get(); }
    BackgroundThreadManager* backgroundThreads() { return m_backgroundThreads.get(); }
    // Gives the job threads the "DisableMulticoreRenderer" setting.
    void applyMulticoreSwitch();
    // The file manager of the log writer; null outside init()..release().
    CTFileManager* globalFileManager() { return m_globalFileManager.get(); }
    // The registry of the players' asynchronous objects.
    ASyncManager* asyncManager() { return m_asyncManager.get(); }
    // The process's event-sound mixer (media/sound).
    SoundMix& getSoundMix();
    // The platform's player factory: createPlayer builds its players
    // through it; without one it builds base players.
    using PlayerFactory = CorePlayer* (*)(CTGlobals* globals, VHgc::GC* gc, void* startArgument);
    void setPlayerFactory(PlayerFactory factory) { m_playerFactory = factory; }
    PlayerFactory playerFactory() const { return m_playerFactory; }
    // Whether trace output goes to standard error.
    bool traceOutputEnabled() const { return m_traceOutputEnabled; }
    void setTraceOutputEnabled(bool flag) { m_traceOutputEnabled = flag; }

private:
    class OutOfMemoryListener;

    void buildAll();
    void releaseAll();
    void loadPlatformConfiguration();

    // The shell's choices.
    bool m_ownsHeap = false;
    bool m_debuggingPlayer = false;
    bool m_gpuDisabled = false;
    bool m_autoPrefersGPU = false;
    bool m_softwareStageVideo = false;
    int m_forcedTraceMode = 0;
    VexaFileString m_hostTracePath;

    int m_initCount = 0;
    tvmplus::SpinLock m_spinLock;
    std::unique_ptr<PlatformCriticalSection> m_mainLock;
    std::unique_ptr<PlatformCriticalSection> m_settingsLock;
    std::atomic<Saffron*> m_saffron { nullptr };
    DeviceServices* m_deviceServices = nullptr;
    std::unique_ptr<PlayerRegistry> m_registry;
    std::unique_ptr<OutOfMemoryListener> m_outOfMemoryListener;
    std::unique_ptr<BackgroundThreadManager> m_backgroundThreads;
    std::unique_ptr<CTFileManager> m_globalFileManager;
    std::unique_ptr<PlatformCriticalSection> m_extensionLock;
    std::unique_ptr<HashTable> m_extensionTable;
    PlatformCriticalSection** m_extensionLockSlot = nullptr;
    HashTable** m_extensionTableSlot = nullptr;
    HashTable* m_extensionIndex = nullptr;

    PlayerConfiguration m_config;
    CollectorInitialSettings m_collectorSettings;
    VHgc::GCHeapSettings m_heapSettings;
    tvmplus::TvmCoreInitialSettings m_vmSettings;
    int m_brokerMode = 0;
    uint64_t m_heapSoftLimit = 0;
    uint64_t m_heapHardLimit = 0;
    std::string m_settingsUrl;
    std::string m_settingsRoot;
    std::string m_settingsHost;
    uint32_t m_capabilityValue = 40;
    TRandomFast m_random;
    double m_startTime = 0;

    LocalSecurityEnforcement m_localSecurity;
    VexaFileString m_localSecurityBasePath;
    ConfigDomainList m_systemTrustedPaths;
    ConfigDomainList m_userTrustedPaths;
    bool m_trustListsLoaded = false;
    bool m_trustDialogs = false;

    std::unique_ptr<ASyncManager> m_asyncManager;
    PlayerFactory m_playerFactory = nullptr;

    std::string m_testAutomationConfiguration;
    bool m_outOfMemorySeen = false;
    bool m_traceOutputEnabled = true;
};

// The player factory: creates the heap when the globals own it and none
// exists, then inside a heap entry initialises the globals, clears the
// out-of-memory flag and constructs the player on gc (entered). Null when gc
// is null, or when the heap refuses entry or aborts meanwhile.
CorePlayer* createPlayer(CTGlobals* globals, VHgc::GC* gc, void* startArgument);
