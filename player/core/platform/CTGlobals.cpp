// The platform globals' lifetime: preparation, the first initialisation
// (which reads the configuration files), teardown and the player factory.
#include "player/core/platform/CTGlobals.h"

#include "media/sound/SilentSoundMix.h"
#include "net/access/ASyncManager.h"
#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/ios/ConvertToUtf8.h"
#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/LegacyText.h"
#include "player/core/BackgroundThreadManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/HashTable.h"
#include "player/core/PlayerEntry.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/platform/ConfigFile.h"
#include "player/core/platform/LogFiles.h"
#include "player/core/platform/PlayerFileRoutines.h"
#include "player/core/platform/PlayerRegistry.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/OOMListener.h"
#include "runtime/gc/platform/WallClock.h"
#include "runtime/vm/core/TvmCore.h"

namespace {

// Builds and tears down the state that players share, by counting: the first init() builds it and
// reads the configuration files, and the last release() takes it down. The order is prepare(),
// init(), release(), shutdown(), since prepare() makes the main lock and an owned heap, and
// shutdown() drops them. createPlayer() holds an initialisation of its own while a player is
// constructed. The glyph renderer and the sensor hub are made on first request through hooks,
// which have to be installed before that. The main lock guards the count and the making and
// destroying of the glyph renderer.
constexpr const char* kDefaultSettingsHost = "settings.vexa.test";

} // namespace

// Tells the globals of the heap's abort, and gives memory back at the soft
// limit.
class CTGlobals::OutOfMemoryListener : public VHgc::OOMListener {
public:
    OutOfMemoryListener(CTGlobals* globals, VHgc::GCHeap* heap)
        : m_globals(globals)
        , m_heap(heap)
    {
        if (m_heap)
            m_heap->addOOMListener(this);
    }
    ~OutOfMemoryListener() override
    {
        // The heap may have gone first (a host that destroys it early).
        if (m_heap && VHgc::GCHeap::instance() == m_heap)
            m_heap->removeOOMListener(this);
    }
    void memoryStatusChange(VHgc::MemoryStatus, VHgc::MemoryStatus newStatus) override
    {
        // The listener lives from buildAll() to releaseAll(), so a change of the heap's status
        // outside that time does not reach the globals this way.
        if (newStatus == VHgc::MemoryStatus::SoftLimit)
            m_globals->releaseMemoryIfCritical();
        else if (newStatus == VHgc::MemoryStatus::Abort)
            m_globals->markOutOfMemory();
    }

private:
    CTGlobals* m_globals;
    VHgc::GCHeap* m_heap;
};

CTGlobals::CTGlobals()
    : m_asyncManager(std::make_unique<ASyncManager>())
{
    setSettingsHost(kDefaultSettingsHost);
}

CTGlobals::~CTGlobals()
{
    if (m_initCount > 0) {
        // Outstanding initialisations are folded into one, so that the single release() below
        // reaches zero and runs releaseAll().
        m_initCount = 1;
        release();
    }
    // A hub asked for outside init()..release().
    releaseDeviceServices();
}

void CTGlobals::setSettingsHost(const char* host)
{
    // The root and the address are derived from the host, so all three change here together. The
    // constructor, buildAll() and the SettingsHost key all come through this method.
    m_settingsHost = host;
    m_settingsRoot = "https://" + m_settingsHost;
    m_settingsUrl = m_settingsRoot + "/vexaplayer/";
}

void CTGlobals::createHeapIfOwned()
{
    if (!m_ownsHeap || VHgc::GCHeap::instance())
        return;
    m_collectorSettings.initialSize = 512;
    // The size is changed in a copy, so the stored heap settings keep their own value.
    VHgc::GCHeapSettings settings = m_heapSettings;
    settings.initialSize = 512;
    VHgc::GCHeap::create(settings);
}

void CTGlobals::prepare()
{
    m_startTime = tvmplus::currentTimeMillisDouble();
    initElapsedClock();
    // The player's escaping of text in the device's code page, and URLs of
    // old movies read back from it.
    setToPlatformEncodingCopy([](const char* utf8) { return toPlatformEncodingCopy(utf8, false); });
    setFromPlatformEncodingCopy(
        [](const char* bytes) { return convertToUtf8(bytes, kTextSystemCodePage, false); });
    createHeapIfOwned();
    if (!m_mainLock)
        enterPlayer(nullptr, [&] { m_mainLock = std::make_unique<PlatformCriticalSection>(); });
    // A second attempt, outside enterPlayer(), for the case that the first one ended without
    // making the lock.
    if (!m_mainLock)
        m_mainLock = std::make_unique<PlatformCriticalSection>();
    m_outOfMemorySeen = false;
    m_heapSoftLimit = 0;
    m_heapHardLimit = 0;
}

void CTGlobals::init()
{
    if (!m_mainLock)
        m_mainLock = std::make_unique<PlatformCriticalSection>();
    CriticalSectionLocker hold(m_mainLock.get());
    if (m_initCount == 0)
        buildAll();
    ++m_initCount;
}

void CTGlobals::release()
{
    if (!m_mainLock)
        return;
    // releaseAll() runs with this lock held, and releaseSaffron() takes it again on the same
    // thread, so the lock has to allow re-entry.
    CriticalSectionLocker hold(m_mainLock.get());
    if (m_initCount == 0)
        return;
    if (--m_initCount == 0)
        releaseAll();
}

void CTGlobals::buildAll()
{
    // Settings first: every one has its default before any file is read.
    PlayerConfiguration defaults;
    // The whole configuration is replaced, so no switch from an earlier initialisation survives
    // into this one.
    m_config = defaults;
    m_collectorSettings = CollectorInitialSettings();
    m_vmSettings = tvmplus::TvmCoreInitialSettings();
    m_brokerMode = 0;
    m_capabilityValue = 40;
    setSettingsHost(kDefaultSettingsHost);
    // A choice already marked as decided is kept across initialisations. Only an open one falls
    // back to enforcing.
    if (!m_localSecurity.decided)
        m_localSecurity.enforce = true;
    m_trustListsLoaded = false;
    m_trustDialogs = false;

    m_registry = std::make_unique<PlayerRegistry>();
    m_outOfMemoryListener = std::make_unique<OutOfMemoryListener>(this, VHgc::GCHeap::instance());
    m_backgroundThreads = std::make_unique<BackgroundThreadManager>(this);
    m_settingsLock = std::make_unique<PlatformCriticalSection>();
    // Comes after the defaults, which would otherwise wipe out what the files set. The global file
    // manager is made afterwards, which is why the reading uses a file manager of its own.
    loadPlatformConfiguration();
    m_globalFileManager = std::make_unique<CTFileManager>(m_brokerMode);
    setLogFileManager(m_globalFileManager.get());
}

void CTGlobals::loadPlatformConfiguration()
{
    CTFileManager files(m_brokerMode);
    VexaFileString directory;
    files.getBundleDirectory(directory);
    // The user's file counts only for a debugging player or in forced trace mode. The
    // administrator's and then the OEM file are read after it, on top of what it set.
    if (m_debuggingPlayer || m_forcedTraceMode)
        readUserConfig(*this, files, directory);
    readAdminConfig(*this, files, directory);
    readOemConfig(*this, files, directory);
    m_localSecurityBasePath = directory;
}

namespace {
CTGlobals::GlyphRendererHooks g_glyphRendererHooks;
// Entries unused this long are evicted by the frame step.
constexpr int64_t kGlyphCacheAgeMs = 30000;
} // namespace

void CTGlobals::setGlyphRendererHooks(const GlyphRendererHooks& hooks)
{
    g_glyphRendererHooks = hooks;
}

const CTGlobals::GlyphRendererHooks& CTGlobals::glyphRendererHooks()
{
    return g_glyphRendererHooks;
}

Saffron* CTGlobals::getSaffron(int32_t rootVersion)
{
    // The usual case needs no lock. The pointer is tested again under the lock, because another
    // thread may have made the renderer in between. The root version matters only to the call that
    // creates it.
    if (Saffron* existing = m_saffron.load())
        return existing;
    if (!g_glyphRendererHooks.create || !m_mainLock)
        return nullptr;
    CriticalSectionLocker hold(m_mainLock.get());
    if (!m_saffron.load())
        m_saffron.store(g_glyphRendererHooks.create(rootVersion));
    return m_saffron.load();
}

void CTGlobals::ageGlyphRenderer(int32_t frameTime)
{
    Saffron* saffron = m_saffron.load();
    if (!saffron || !g_glyphRendererHooks.purgeCaches || !m_mainLock)
        return;
    // Worked out in 64 bits and held at 0, because an early frame would give a negative time that
    // turns huge as unsigned. Frame time 45000 gives 15000, and 10000 gives 0.
    const int64_t limit = int64_t(frameTime) - kGlyphCacheAgeMs;
    CriticalSectionLocker hold(m_mainLock.get());
    g_glyphRendererHooks.purgeCaches(saffron, uint32_t(frameTime), limit < 0 ? 0 : uint32_t(limit));
}

void CTGlobals::releaseGlyphCaches()
{
    Saffron* saffron = m_saffron.load();
    if (!saffron || !g_glyphRendererHooks.purgeCaches || !m_mainLock)
        return;
    CriticalSectionLocker hold(m_mainLock.get());
    g_glyphRendererHooks.purgeCaches(saffron, 0, UINT32_MAX);
}

void CTGlobals::releaseSaffron()
{
    if (!m_mainLock)
        return;
    CriticalSectionLocker hold(m_mainLock.get());
    // The pointer is taken out before the renderer is destroyed, so that getSaffron() can't hand
    // out one that is going away.
    Saffron* saffron = m_saffron.exchange(nullptr);
    if (saffron && g_glyphRendererHooks.destroy)
        g_glyphRendererHooks.destroy(saffron);
}

namespace {
CTGlobals::DeviceServicesHooks g_deviceServicesHooks;
void (*g_deviceFontTeardown)() = nullptr;
} // namespace

void CTGlobals::setDeviceFontTeardown(void (*teardown)())
{
    g_deviceFontTeardown = teardown;
}

void CTGlobals::setDeviceServicesHooks(const DeviceServicesHooks& hooks)
{
    g_deviceServicesHooks = hooks;
}

const CTGlobals::DeviceServicesHooks& CTGlobals::deviceServicesHooks()
{
    return g_deviceServicesHooks;
}

DeviceServices* CTGlobals::deviceServices()
{
    if (!m_deviceServices && g_deviceServicesHooks.create)
        m_deviceServices = g_deviceServicesHooks.create(this);
    return m_deviceServices;
}

void CTGlobals::releaseDeviceServices()
{
    DeviceServices* hub = m_deviceServices;
    // Cleared before the hook runs, so a second call, such as the destructor's after releaseAll(),
    // finds nothing left to destroy.
    m_deviceServices = nullptr;
    if (hub && g_deviceServicesHooks.destroy)
        g_deviceServicesHooks.destroy(hub);
}

void CTGlobals::releaseAll()
{
    // The sensor hub's sources are stopped and deleted with it.
    releaseDeviceServices();
    // Glyph renderer first: its caches hold nothing of the rest.
    releaseSaffron();
    // Then the device fonts, which no player's fields hold any more.
    if (g_deviceFontTeardown)
        g_deviceFontTeardown();
    // The offered locales, which the locale-aware objects of every player
    // shared and none holds any more.
    globalization::releaseAvailableLocales();
    // The extension storage first: the extension host's slots point at it.
    if (m_extensionLockSlot)
        *m_extensionLockSlot = nullptr;
    if (m_extensionTableSlot)
        *m_extensionTableSlot = nullptr;
    m_extensionLockSlot = nullptr;
    m_extensionTableSlot = nullptr;
    m_extensionTable.reset();
    m_extensionLock.reset();
    m_extensionIndex = nullptr;
    // The log code is given this pointer by buildAll(), so it has to let go of it before the
    // manager is deleted.
    setLogFileManager(nullptr);
    m_globalFileManager.reset();
    m_outOfMemoryListener.reset();
    m_registry.reset();
    m_backgroundThreads.reset();
    // The texts and lists the configuration made; the switches stay readable
    // until the next initialisation (the leak report asks one at shutdown).
    PlayerConfiguration& c = m_config;
    for (ConfigDomainList* list : { &c.preloadMovies, &c.avHardwareEnabledDomains, &c.enableSocketsTo,
             &c.fileUploadEnabledDomains, &c.fileDownloadEnabledDomains, &c.insecureJitterDisabledDomains })
        list->clear();
    for (VexaString* text : { &c.rtmfpTurnProxy, &c.autoUpdateVersionUrl, &c.productDisabled,
             &c.productDownloadBaseUrl, &c.fullScreenExitMessage })
        text->clear();
    c.traceFileName.clear();
    m_systemTrustedPaths.clear();
    m_userTrustedPaths.clear();
    m_localSecurityBasePath.clear();
    setLogCategoryMask(0);
}

void CTGlobals::shutdown()
{
    // From here on release() returns at once, so the last release() has to come before shutdown().
    m_mainLock.reset();
    if (!VHgc::GCHeap::instance())
        return;
    std::unique_ptr<LeakFile> leakFile;
    // This switch is still readable because releaseAll() leaves the switches alone. The file is
    // opened before the heap is destroyed, and the report is written afterwards, when the number
    // from destroy() is known.
    if (m_config.enableLeakFile) {
        CTFileManager files(m_brokerMode);
        VexaFileString path;
        if (getLogDirectory(files, path)) {
            path.appendComponent("leaks.txt");
            if (std::FILE* file = std::fopen(path.getUtf8(), "w+"))
                leakFile = std::make_unique<LeakFile>(file);
        }
    }
    if (!m_ownsHeap)
        return;
    size_t leaked = VHgc::GCHeap::destroy();
    if (leakFile)
        writeLeakReport(leakFile->file(), leaked);
}

void CTGlobals::registerExtensionStorage(PlatformCriticalSection** lockSlot, HashTable** tableSlot)
{
    if (!m_extensionLock) {
        m_extensionLock = std::make_unique<PlatformCriticalSection>();
        m_extensionTable = std::make_unique<HashTable>(127);
    }
    *lockSlot = m_extensionLock.get();
    *tableSlot = m_extensionTable.get();
    // The slots are remembered so that releaseAll() can set them to null before it deletes the
    // storage. They have to stay valid until then.
    m_extensionLockSlot = lockSlot;
    m_extensionTableSlot = tableSlot;
}

void CTGlobals::setExtensionIndex(HashTable* table)
{
    // The first table given wins until releaseAll() forgets it. It is not deleted there, so it
    // stays the caller's.
    if (!m_extensionIndex)
        m_extensionIndex = table;
}

void CTGlobals::applyMulticoreSwitch()
{
    if (m_backgroundThreads)
        m_backgroundThreads->setSingleCore(m_config.disableMulticoreRenderer);
}

void CTGlobals::releaseMemoryIfCritical()
{
    VHgc::GCHeap* heap = VHgc::GCHeap::instance();
    // The status is asked again because this method can also be called when the heap has not
    // reported the soft limit.
    if (heap && heap->status() == VHgc::MemoryStatus::SoftLimit)
        heap->decommit();
}

std::unique_ptr<VHgc::GC> CTGlobals::makeCollector()
{
    VHgc::GCHeap* heap = VHgc::GCHeap::instance();
    if (!heap)
        return nullptr;
    // Filled from the settings that the configuration files may have changed, so a collector made
    // before init() doesn't see those changes.
    VHgc::GCInitialSettings settings;
    settings.initialSize = m_collectorSettings.initialSize;
    settings.deferredReferenceCounting = m_collectorSettings.deferredReferenceCounting;
    settings.mode
        = m_collectorSettings.incremental ? VHgc::GCMode::Incremental : VHgc::GCMode::NonIncremental;
    return std::make_unique<VHgc::GC>(heap, settings);
}

CorePlayer* createPlayer(CTGlobals* globals, VHgc::GC* gc, void* startArgument)
{
    if (!globals || !gc)
        return nullptr;
    globals->createHeapIfOwned();
    CorePlayer* player = nullptr;
    bool done = enterPlayer(nullptr, [&] {
        // Keeps the shared state built while the player is constructed. Without it, a first player
        // would start before the configuration files had been read.
        globals->init();
        globals->clearOutOfMemory();
        {
            // The inner block ends the collector's scope before release() is called.
            VHgc::GCEnterScope enter(gc);
            CTGlobals::PlayerFactory factory = globals->playerFactory();
            player = factory ? factory(globals, gc, startArgument) : new CorePlayer(globals, gc);
        }
        // The player holds its own initialisation.
        globals->release();
    });
    // If enterPlayer() reports failure the result is null, even when the pointer had already been
    // set.
    return done ? player : nullptr;
}

bool CTGlobals::suppressExceptionDialogs() const
{
    if (m_config.suppressDebuggerExceptionDialogs)
        return true;
    const tvmplus::TvmCore* core = tvmplus::TvmCore::currentCore();
    CorePlayer* player = core ? CorePlayer::ofGC(core->gc()) : nullptr;
    // True only for a player whose primordial player is another one. With no current core or no
    // player the answer is false.
    return player && player->primordialPlayer() != player;
}

SoundMix& CTGlobals::getSoundMix()
{
    return processSoundMix();
}
