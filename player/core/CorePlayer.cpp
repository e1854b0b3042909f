// player/core/CorePlayer.cpp: the player object, its fields and roots.
#include "player/core/CorePlayer.h"
#include "net/access/security/PolicyFileManager.h"
#include "net/access/url/FileReferenceManager.h"
#include "player/core/platform/PlatformObjectFactory.h"

#include "legacy/objects/ActionContext.h"
#include "legacy/objects/ActionList.h"
#include "legacy/objects/AuxiliaryData.h"
#include "legacy/objects/HeapScriptNameHashTable.h"
#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/RegisteredClassTable.h"
#include "legacy/objects/TessicStack.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundXform.h"
#include "net/access/NetworkASync.h"
#include "net/access/URLStream.h"
#include "net/access/URLStreamQueue.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityContextTable.h"
#include "net/access/url/Zarn_PlayerURLAdapter.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/ExternalInterfaceData.h"
#include "player/core/GameInput.h"
#include "player/core/GradRampHashTable.h"
#include "player/core/IntervalMgr.h"
#include "player/core/MediaObjectRegistry.h"
#include "player/core/PendingCall.h"
#include "player/core/PlayerFonts.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/PlayerPacing.h"
#include "player/core/PlayerSystemDisplay.h"
#include "player/core/ShaderJobService.h"
#include "player/core/SoundCompletion.h"
#include "player/core/SoundMixPlayer.h"
#include "player/core/StringHashTable.h"
#include "player/core/TelemetrySink.h"
#include "player/core/VMBinding.h"
#include "player/core/base/ArrayList.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/PlayerClassRegistry.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/core/legacy/PlayerLegacyTimers.h"
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/core/legacy/PlayerObjectReaders.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/net/NetMonitor.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/PlayerPreloads.h"
#include "player/core/net/PlayerSecurityHost.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ChunkAllocator.h"
#include "player/core/platform/PlayerCapabilities.h"
#include "player/core/platform/PlayerMemoryObserver.h"
#include "player/core/platform/PlayerRasterCaches.h"
#include "player/core/platform/PlayerRegistry.h"
#include "player/core/platform/PlayerSettings.h"
#include "player/core/platform/SignedLibraryCache.h"
#include "player/core/platform/ThreadList.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/PlayerRebuilds.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/SObject.h"
#include "player/display/ScriptThreadList.h"
#include "player/input/MouseState.h"
#include "player/input/PlayerDrag.h"
#include "player/input/TouchInput.h"
#include "player/input/VexaKey.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCCallback.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/platform/MonotonicClock.h"
#include "tools/debug/DoActionsManager.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerTelemetryPart.h"
#include "tools/telemetry/PlayerTelemetry.h"
#include "tools/telemetry/Telemetry.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>

using VHgc::GC;

namespace {

// Players by collector: a legacy object finds its player through the
// collector that owns it. Lookups are frequent and take no lock; players are
// registered and unregistered under the lock, the collector last on
// registration and first on unregistration, so a reader that finds a
// collector finds its player with it.
struct PlayerRegistration {
    std::atomic<const GC*> gc { nullptr };
    std::atomic<CorePlayer*> player { nullptr };
};
std::mutex g_registryLock;
PlayerRegistration g_registry[64];

void registerPlayer(const GC* gc, CorePlayer* player)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    for (PlayerRegistration& entry : g_registry) {
        // A null collector marks a free slot. Relaxed loads are enough here because writers are
        // serialised by the lock.
        if (!entry.gc.load(std::memory_order_relaxed)) {
            entry.player.store(player, std::memory_order_relaxed);
            // This release store pairs with the acquire load in ofGC(), which makes the player
            // stored just before it visible to a reader that matches the collector.
            entry.gc.store(gc, std::memory_order_release);
            return;
        }
    }
    abort(); // more players than any process runs
}

void unregisterPlayer(const CorePlayer* player)
{
    std::lock_guard<std::mutex> lock(g_registryLock);
    for (PlayerRegistration& entry : g_registry) {
        if (entry.player.load(std::memory_order_relaxed) == player) {
            // Once the collector is cleared, ofGC() stops matching this slot, and only then is the
            // player erased. The loop does not stop at the first match, so no slot keeps the
            // player.
            entry.gc.store(nullptr, std::memory_order_release);
            entry.player.store(nullptr, std::memory_order_relaxed);
        }
    }
}

// The position in this table is the handler index that findEventHandlerName() returns, so entries
// must not be moved: onLoad is 0, onPress 10, onConstruct 18 and onLoadInit 25. Slot 17 is skipped
// by the lookup but keeps the later entries in place.
const char* const kEventHandlerNames[26] = { "onLoad", "onEnterFrame", "onUnload", "onMouseMove",
    "onMouseDown", "onMouseUp", "onKeyDown", "onKeyUp", "onData", "onInitialize", "onPress", "onRelease",
    "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut", "", "onConstruct", "onChanged",
    "onScroller", "onLoadStart", "onLoadComplete", "onLoadError", "onLoadProgress", "onLoadInit" };

// The names the legacy conversions use, interned when the player is made
// and held as long as it lives.
const char* const kConversionNames[]
    = { "null", "undefined", "boolean", "string", "object", "movieclip", "function", "number", "false",
          "true", "callee", "caller", "prototype", "this", "super", "Object", "constructor", "__proto__",
          "arguments", "__constructor__", "Function", "__resolve", "length", "scroll", "$version", "_global",
          "_parent", "hitArea", "_root", "maxscroll", "_listeners", "deleteStream", "closeStream" };
// initNames() copies this table entry by entry into m_conversionNames, so users of that array
// depend on the order here as well as on the count.
static_assert(std::size(kConversionNames) == 33);

// The accessors of "arguments" answer undefined: no legacy body runs that
// could read the arguments object.
void argumentsAccessor(LegacyNativeCall&)
{
}

} // namespace

// Scans the fixed table without the lock and returns null when no slot holds the collector. The
// player can be read relaxed because the acquire load of its collector already orders it.
CorePlayer* CorePlayer::ofGC(const GC* gc)
{
    for (const PlayerRegistration& entry : g_registry)
        if (entry.gc.load(std::memory_order_acquire) == gc)
            return entry.player.load(std::memory_order_relaxed);
    return nullptr;
}

VHgc::TelemetrySession* CorePlayer::telemetryOf(const CorePlayer* player)
{
    return player && player->m_gc ? player->m_gc->telemetry() : nullptr;
}

// Compares the pointer and never follows it, so the argument may name a player that has already
// been destroyed.
bool CorePlayer::isLivePlayer(const CorePlayer* player)
{
    for (const PlayerRegistration& entry : g_registry)
        if (entry.player.load(std::memory_order_acquire) == player)
            return true;
    return false;
}

// Builds everything that needs only a collector. Members are initialised in the order the class
// declares them, not in the order of this list, so m_currentKey has to be declared before
// m_currentKeyRoot, which takes its address.
CorePlayer::CorePlayer(GC* gc)
    : m_frameWorkThreads(std::make_unique<ScriptThreadList>())
    , m_placedThreads(std::make_unique<ScriptThreadList>())
    , m_currentKey(std::make_unique<VexaKey>())
    , m_currentKeyRoot(std::make_unique<VHgc::GCRoot>(gc, m_currentKey.get(), sizeof(VexaKey)))
    , m_buttonSoundTransform(std::make_unique<SoundXform>())
    , m_soundMixerTransform(std::make_unique<SoundXform>())
    , m_rootURL(std::make_unique<UrlResolution>())
    , m_streamQueue(std::make_unique<URLStreamQueue>())
    , m_gc(gc)
    , m_bitmapCache(std::make_unique<BitmapCache>())
    , m_displayLists(std::make_unique<DisplayListManager>())
    , m_debugger(std::make_unique<PlayerDebugger>())
{
    // The parts first, so that every later step may reach them: their
    // constructors only keep the player.
    m_threadRegistry = std::make_unique<PlayerThreadRegistry>();
    m_fonts = std::make_unique<PlayerFonts>(*this);
    m_networkServices = std::make_unique<PlayerNetworkServices>();
    m_classRegistries = std::make_unique<PlayerClassRegistry>(*this);
    m_preloads = std::make_unique<PlayerPreloads>(*this);
    m_rebuilds = std::make_unique<PlayerRebuilds>(*this);
    m_capabilities = std::make_unique<PlayerCapabilities>(*this);
    m_objectReaders = std::make_unique<PlayerObjectReaders>(*this);
    m_legacyTimers = std::make_unique<PlayerLegacyTimers>(*this);
    m_drag = std::make_unique<PlayerDrag>(*this);
    m_coordinates = std::make_unique<PlayerCoordinates>(*this);
    m_telemetryPart = std::make_unique<PlayerTelemetryPart>(*this);
    m_movieFactories = std::make_unique<PlayerMovieFactories>(*this);
    m_policyFilesPart = std::make_unique<PlayerPolicyFiles>(*this);
    m_rasterCaches = std::make_unique<PlayerRasterCaches>();
    m_pacing = std::make_unique<PlayerPacing>(*this);
    m_systemDisplay = std::make_unique<PlayerSystemDisplay>(*this);
    m_componentFactory = std::make_unique<PlatformObjectFactory>();
    m_debugger->attachPlayer(this);
    m_doActions = std::make_unique<DoActionsManager>(this);
    m_memoryObserver = std::make_unique<PlayerMemoryObserver>(this);
    m_soundLock = std::make_unique<PlatformCriticalSection>();
    installSoundMixHooks();
    m_soundSync = std::make_unique<SoundSyncState>();
    m_stateLock = std::make_unique<PlatformCriticalSection>();
    m_messageQueueLock = std::make_unique<PlatformCriticalSection>();
    m_safeThreads = std::make_unique<ThreadList>();
    // Everything the player holds is reached from these roots; counted
    // objects it holds also keep a counted reference, since a reap of the
    // zero-count table pins only what stacks hold.
    m_fieldsRoot = std::make_unique<VHgc::GCRoot>(gc, this, sizeof(CorePlayer));
    // From here ofGC() can find this player although strings, names and display lists are still
    // unmade, so code reached through the collector during the steps below may see empty fields.
    registerPlayer(gc, this);
    for (auto& stack : m_stacks)
        stack = std::make_unique<TessicStack>(gc);
    installStackPinner();
    const char16_t nothing = 0;
    // The empty string is made directly, before rehashStrings() and the first internString() call,
    // so it is marked interned by hand. It is its own lower form, which lets namesEqual() compare
    // it like any other name.
    m_emptyString = StringRep16::fromChars(gc, &nothing, 0, false);
    m_emptyString->m_interned = true;
    m_emptyString->m_lowerForm = m_emptyString;
    rehashStrings(256);
    // Interning needs the string table, so this has to follow rehashStrings().
    initNames();
    // The stored word is the address with bit 0 set: an object at 0x1000 is kept as 0x1001. The
    // bit must be cleared before the word is used as a pointer.
    m_defaultAuxiliary = reinterpret_cast<uintptr_t>(AuxiliaryData::create(gc)) | 1;
    for (ActionList*& list : m_actionLists)
        list = ActionList::create(gc);
    m_settings = std::make_unique<PlayerSettings>(this);
    // The media code's weak registry, read from the player.
    m_mediaObjects = std::make_unique<MediaObjectRegistry>(gc, this);
    // The entries live in a buffer of their own, outside the memory m_fieldsRoot covers, so they
    // get a separate root. That root is given the buffer's present address and byte size: anything
    // that resizes or reallocates m_intStrings must also replace the root.
    m_intStrings.assign(64, ScriptAtom::undefined());
    m_intStringsRoot
        = std::make_unique<VHgc::GCRoot>(gc, m_intStrings.data(), m_intStrings.size() * sizeof(ScriptAtom));
    m_pointer = std::make_unique<SPOINT>();
    m_mouse = std::make_unique<MouseState>(gc);
    m_touch = std::make_unique<TouchState>(gc);
    // The main display list: its top node, with level 0's root below it.
    // Neither node shows a character, so a path walk stops at both.
    m_displayTop = SObject::create(gc, nullptr);
    m_displayTop->setFlag(SObject::kVisible, true);
    // The root movie has to exist before its node can be hung under the display top, and the top
    // must be ready before the display list that is built on it.
    m_rootMovie = std::make_unique<ScriptPlayer>(this);
    SObject* levelRoot = SObject::create(gc, nullptr);
    levelRoot->setFlag(SObject::kVisible, true);
    m_displayTop->appendChild(m_rootMovie->setRootNode(levelRoot));
    // The first list has to be added before the next lines, because mainDisplayList() asks the
    // manager for it.
    m_displayLists->addDisplayList(std::make_unique<DisplayList>(this, m_displayTop));
    mainDisplayList()->createRootPlayer();
    m_rootMovie->setDisplayList(mainDisplayList());
    setupDebuggerAgent();
    m_intervals = std::make_unique<IntervalMgr>(this);
    m_netMonitor = std::make_unique<NetMonitor>(gc);
    setVersionString(m_rootMovie.get());
}

// The delegated constructor has finished when this body starts, so the object already counts as
// constructed: an exception thrown here runs the destructor. A player made by the other
// constructor has no globals, which the destructor allows for.
CorePlayer::CorePlayer(CTGlobals* globals, GC* gc)
    : CorePlayer(gc)
{
    m_globals = globals;
    // Balanced by release() in the destructor, as the registration with the registry below is by
    // unregisterPlayer().
    globals->init();
    m_tvm1LoadingConfig = globals->config().disableTVM1Loading;
    m_fileManager = std::make_unique<CTFileManager>(globals->brokerMode());
    m_applicationFileManager = std::make_unique<CTFileManager>(globals->brokerMode());
    m_signedLibraryCache = std::make_unique<SignedLibraryCache>(this, "AssetCache");
    globals->registry()->registerPlayer(this);
    globals->registry()->reportPlayerActivity();
    m_timersOn60HzGrid = globals->config().limitFramerate;
    m_telemetryPart->setupTelemetry();
}

DisplayList* CorePlayer::mainDisplayList() const
{
    return m_displayLists->mainDisplayList();
}

uint32_t CorePlayer::getInputMode()
{
    return m_touch->inputMode;
}

// Takes ownership; the previous input object is destroyed, and null leaves the player without one.
void CorePlayer::setGameInput(std::unique_ptr<GameInput> gameInput)
{
    m_gameInput = std::move(gameInput);
}

// Tears the player down by hand because the parts use one another, so the reverse declaration
// order of the members would not be enough. The player stays findable through ofGC() until near
// the end, so objects that go in the earlier steps can still reach it.
CorePlayer::~CorePlayer()
{
    if (m_networkPost)
        m_networkPost->detach();
    // The network watch ends before anything it posts to goes.
    m_networkDetector.reset();
    // The records hold weak handles through the collector: they go first.
    m_networkServices->socketRecords().reset();
    m_networkServices->localConnections().reset();
    // Its engines tell their objects it is gone, so their finalizers skip it.
    m_fileReferences.reset();
    m_playDepth = 0;
    m_memoryObserver.reset();
    // A player that was already cleaned up skips this. After cleanup ensureVMBinding() makes no
    // new binding, so the rest of the teardown cannot bring one back.
    if (!m_cleanedUp)
        cleanup();
    // Threads leave the registry as they go, so they go before it.
    m_movieFactories->m_loadingMovies.clear();
    m_movieFactories->m_soundLoads.clear();
    m_movieFactories->m_closedSoundLoads.clear();
    m_movieFactories->m_pendingLevels.clear();
    m_preloads->m_preloadedMovies.clear();
    // From here on frameInterval(), frameRate() and movieFileName() answer their fallback values,
    // which is why each of them tests m_rootMovie.
    m_rootMovie.reset();
    // A timeline's teardown may start a collection whose sweep ends more
    // of them: the list is emptied before any goes.
    m_placedTimelines.clear();
    reapRetiredTimelines();
    discardMessages();
    // The mixer lets go of this player's channels; what they completed is
    // discarded with the rest.
    processSoundMix().stopPlayer(this);
    discardSoundCompletions();
    m_signedLibraryCache.reset();
    m_settings.reset();
    m_rasterCaches->freeRasterAllocators();
    // The player leaves the registry while its globals are still held, and only then gives them
    // up.
    if (m_globals) {
        m_globals->registry()->unregisterPlayer(this);
        m_globals->release();
    }
    // The list stores untyped pointers, so each record is cast back to its type for delete to run
    // the right destructor.
    if (m_pendingCalls)
        for (int32_t i = 0; i < m_pendingCalls->count(); ++i)
            delete static_cast<PendingCall*>(m_pendingCalls->get(i));
    // Gives back the counted references. For the accessors this matches the retainObject() calls
    // in argumentsGetter().
    releaseObject(m_globalObject);
    releaseObject(m_scopePlaceholder);
    releaseObject(m_argumentsAccessors[0]);
    releaseObject(m_argumentsAccessors[1]);
    m_globalObject = nullptr;
    m_argumentsAccessors[0] = m_argumentsAccessors[1] = nullptr;
    unregisterPlayer(this);
    m_stringTableSweeper.reset();
    m_stackPinner.reset();
    // The slot array is raw memory freed with std::free, not delete. The sweeper is reset first,
    // and the pointer is nulled since the members' own destructors run after this body.
    std::free(m_stringSlots);
    m_stringSlots = nullptr;
}

void CorePlayer::setSignedLibraryCache(std::unique_ptr<SignedLibraryCache> cache)
{
    m_signedLibraryCache = std::move(cache);
}

// Interns the names once so that later comparisons can be on the atom alone instead of on
// characters. Some texts, such as "prototype" and "length", are kept in both m_names and
// m_conversionNames, and both copies are then the same interned string.
void CorePlayer::initNames()
{
    m_names.proto = internString("__proto__");
    m_names.constructor = internString("constructor");
    m_names.arguments = internString("arguments");
    m_names.constructorInternal = internString("__constructor__");
    m_names.function = internString("Function");
    m_names.resolve = internString("__resolve");
    m_names.length = internString("length");
    m_names.version = internString("$version");
    m_names.global = internString("_global");
    m_names.prototype = internString("prototype");
    m_names.empty = emptyName();
    // The loop runs to the size of the member array, which must therefore not exceed the 26
    // entries of kEventHandlerNames.
    for (size_t i = 0; i < m_eventHandlerNames.size(); ++i)
        m_eventHandlerNames[i] = internString(kEventHandlerNames[i]);
    static_assert(std::tuple_size_v<decltype(m_conversionNames)> == std::size(kConversionNames));
    for (size_t i = 0; i < m_conversionNames.size(); ++i)
        m_conversionNames[i] = internString(kConversionNames[i]);
}

// Returns the position in kEventHandlerNames, for example 13 for "onRollOver", or -1 for any other
// name. The match is on atom equality, without the case-insensitive step of namesEqual(), so the
// caller has to pass an interned name.
int CorePlayer::findEventHandlerName(ScriptAtom name) const
{
    const ScriptAtom value = name.resolved();
    // Slot 17 holds a name no handler uses.
    for (size_t i = 0; i < m_eventHandlerNames.size(); ++i)
        if (i != 17 && m_eventHandlerNames[i] == value)
            return int(i);
    return -1;
}

int CorePlayer::clipHandlerIndex(ScriptAtom name) const
{
    // A failed lookup gives -1, and both arms of the conditional then yield -1, so the index needs
    // no test of its own first.
    const int index = findEventHandlerName(name);
    return isClipEventHandlerIndex(index) ? index : -1;
}

// Compares in two steps: equal atoms match at once, whatever their type, and only names go on to
// the case-insensitive comparison. Both sides are resolved first so that the values themselves are
// compared.
bool CorePlayer::namesEqual(ScriptAtom a, ScriptAtom b, bool caseSensitive) const
{
    a = a.resolved();
    b = b.resolved();
    if (a == b)
        return true;
    if (caseSensitive || !a.isName() || !b.isName())
        return false;
    // Lower forms are compared by pointer, so two spellings match when they share one lower-form
    // string, as "onLoad" and "ONLOAD" would through "onload". The first test keeps two names that
    // both lack a lower form from counting as equal.
    return a.stringValue()->lowerForm() && a.stringValue()->lowerForm() == b.stringValue()->lowerForm();
}

// Made on first use and then kept for the player's life. The pointer is a field of the player, so
// m_fieldsRoot keeps the table reachable.
HeapScriptNameHashTable* CorePlayer::pathTable()
{
    if (!m_pathTable)
        m_pathTable = HeapScriptNameHashTable::create(m_gc, 16);
    return m_pathTable;
}

// The first call makes both accessors, the getter in slot 0 and the setter in slot 1; later calls
// find the slots filled and only return the getter.
ScriptAtom CorePlayer::argumentsGetter()
{
    for (LegacyScriptObject*& accessor : m_argumentsAccessors) {
        if (accessor)
            continue;
        accessor = newLegacyObject(0);
        accessor->setNativeFunction(argumentsAccessor);
        // The fields root alone does not hold a counted object against a reap of the zero-count
        // table, so a reference is taken as well. The destructor releases it.
        retainObject(accessor);
    }
    return ScriptAtom::object(m_argumentsAccessors[0]);
}

ScriptAtom CorePlayer::argumentsSetter()
{
    // Called for its side effect: it fills slot 1 even when the setter is asked for before the
    // getter.
    argumentsGetter();
    return ScriptAtom::object(m_argumentsAccessors[1]);
}

void CorePlayer::setCurrentActionContext(ActionContext* context)
{
    m_currentContextRecord = context;
    // Counts every call, including one that sets the same context again or null, so a changed
    // count does not prove that the context differs.
    ++m_contextSwitches;
}

int32_t CorePlayer::clock()
{
    // Milliseconds of the monotonic clock, kept in 31 bits as the platform
    // player's elapsed-time clock is.
    const uint64_t ticks = tvmplus::monotonicTicks();
    const uint64_t perSecond = tvmplus::monotonicTicksPerSecond();
    // Divides by whole ticks per millisecond: at 24,000,000 ticks a second the divisor is 24,000,
    // so 48,000,000 ticks give 2000 ms. A clock slower than 1000 ticks a second would make the
    // divisor zero, so 1 is used instead, and an unknown rate of zero gives 0.
    const uint64_t ms = perSecond ? ticks / (perSecond / 1000 ? perSecond / 1000 : 1) : 0;
    // The mask keeps the result from going negative, but the clock returns to 0 after 2147483647
    // ms, about 24.8 days. Callers that subtract two readings have to expect a later one to be
    // smaller.
    return int32_t(ms & 0x7fffffffu);
}

// The player owns the binding; setting another, or null, destroys the one it had.
void CorePlayer::setVMBinding(std::unique_ptr<VMBinding> binding)
{
    m_vmBinding = std::move(binding);
}

namespace {
// One maker serves all players of the process. It is atomic because it may be set on one thread
// while another makes a binding.
std::atomic<CorePlayer::VMBindingMaker> g_vmBindingMaker { nullptr };
} // namespace

void CorePlayer::setVMBindingMaker(VMBindingMaker maker)
{
    g_vmBindingMaker.store(maker);
}

CorePlayer::VMBindingMaker CorePlayer::vmBindingMaker()
{
    return g_vmBindingMaker.load();
}

// Makes the binding on first need. The maker returns nothing that is used here: it has to install
// its binding itself through setVMBinding(). The result is null when no maker is set, when the
// player was cleaned up, or when the maker installed nothing, so callers must test it.
CorePlayer::VMBinding* CorePlayer::ensureVMBinding()
{
    if (!m_vmBinding && !m_cleanedUp)
        if (VMBindingMaker maker = g_vmBindingMaker.load())
            maker(this);
    return m_vmBinding.get();
}

// Without a root movie the interval is 1000 ms, so a caller that schedules by it still gets a
// usable, nonzero delay; frameRate() answers 0 in the same state.
double CorePlayer::frameInterval() const
{
    return m_rootMovie ? m_rootMovie->frameInterval() : 1000.0;
}

double CorePlayer::frameRate() const
{
    return m_rootMovie ? m_rootMovie->frameRate() : 0;
}

// Takes what follows the last slash: "movies/intro.swf" gives "intro.swf". A URL without a slash
// gives "Unknown" even if it is a plain file name, and one that ends in a slash gives an empty
// string.
std::string CorePlayer::movieFileName() const
{
    if (!m_rootMovie)
        return "Unknown";
    const std::string& url = m_rootMovie->url();
    const size_t slash = url.rfind('/');
    if (slash == std::string::npos)
        return "Unknown";
    return url.substr(slash + 1);
}

// Deletes the queued messages unsent. The lock is held for the whole walk, so no message can be
// added halfway by code that takes the same lock, and a message's destructor must not wait for a
// thread that needs it.
void CorePlayer::discardMessages()
{
    CriticalSectionLocker hold(m_messageQueueLock.get());
    while (NetworkASync* message = m_messageQueue.head) {
        // The head moves on before the delete, because next is read from the message itself.
        m_messageQueue.head = message->next;
        delete message;
    }
    // The tail still points at the last deleted message, so it is cleared before the lock is let
    // go.
    m_messageQueue.tail = nullptr;
}

// Each popped record belongs to the caller, so it is deleted here without being delivered. The
// loop ends when popSoundCompletion() returns null, so the mixer must have stopped adding records
// for this player first.
void CorePlayer::discardSoundCompletions()
{
    while (SoundCompletion* record = popSoundCompletion())
        delete record;
}
