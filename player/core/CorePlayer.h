// player/core/CorePlayer.h
//
// CorePlayer: the player object. This is its least form, which holds what
// the legacy object model reads and writes: the interned legacy strings and
// well-known names, the four action lists and the four legacy value stacks,
// the current action context, the current security contexts, the flags the
// object model sets, and the conversions and calls of legacy values.
//
// Clips are timeline threads with display nodes (player/movie,
// player/display); the clip virtuals below read them. Text fields bound to
// variables and what the network layer knows of security contexts are
// reached through virtual operations whose own forms answer "none".
//
// Each operation is defined in the file of its topic: CorePlayer.cpp (the
// object and its fields), CorePlayerVersion.cpp, CorePlayerAccess.cpp,
// CorePlayerObjects.cpp, CorePlayerNumbers.cpp, and in legacy/ the string
// table, conversions, target paths, properties, variables, calls and
// display properties (CorePlayer<Topic>.cpp); the conversions of legacy
// arguments in legacy/objects/LegacyValueConversions.cpp; the run point of
// queued actions in tools/debug/CorePlayerDoActions.cpp.
//
// A subsystem with state and operations of its own is a part of its own
// type (the fonts, the telemetry, the pacing, the thread registry, ...),
// declared in its own header beside its implementation and reached through
// one accessor (fonts(), telemetry(), ...): only the files that use a part
// include its header. The constructor makes every part first; each is held
// where its members stood, so that it goes at the same point of the
// teardown.
//
// The player and everything it holds are used on the player's thread only.
#pragma once

// Only what the declaration needs: the display, input, network, sound,
// bitmap-cache and debugger state the player holds lives in owned members
// behind the forward declarations below, so that a change in one of those
// folders does not recompile every user of the player. A file that uses one
// of them includes its header.
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/ScriptAtom.h"
#include "net/access/MovieRequests.h"
#include "net/access/NetworkDetector.h"
#include "net/access/URLStreamConsumer.h"
#include "player/core/PlacedTimelines.h"
#include "player/core/PlayerSharedObjectList.h"
#include "player/display/DisplayGeometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VHgc {
class GC;
class GCCallback;
class GCRoot;
class GCWeakRef;
class RCObject;
class TelemetrySession;
} // namespace VHgc

namespace tvmplus {
class ArrayObject;
class DragManager;
class ScriptObject;
class TvmCore;
} // namespace tvmplus

namespace fontengine {
struct FontInstance;
} // namespace fontengine

namespace telemetry {
class MemoryTelemetrySampler;
class TelemetrySampler;
} // namespace telemetry

class ActionContext;
class ArrayList;
class BoundVariableLink;
class StringHashTable;
class ASyncObject;
class CTAppDescriptor;
class CTFileManager;
class FileReferenceManager;
class PlatformWebView;
class CoreWebViewClient;
class CTGlobals;
class ExternalInterfaceData;
class Saffron;
class IntervalMgr;
class NetMonitor;
class MediaObjectRegistry;
class NetStreamHooks;
class StreamVisitor;
class StreamWalkKeepAlive;
class NetConnectionIO;
class ASyncManager;
class NetworkASync;
struct URLProviderEnvironment;
class URLMessageSink;
class PlatformCriticalSection;
class PlatformObjectFactory;
struct WindowInitOptionsData;
class PlayerMemoryObserver;
class ScriptPlayer;
class ScriptThread;
struct PlaceInfo;
struct CharacterDefinition;
class ThreadHandleRef;
class DebugSymbolsLoader;
class PolicyFileLoader;
class ProgressiveVideoLoader;
class ResponseSink;
class SoundCompletion;
struct SoundSyncState;
class TSafeThread;
class PolicyFileHost;
class PolicyFileManager;
class UrlStreamSecurity;
class ResolvedURLStream;
class ThreadList;
class ActionList;
class AuxiliaryData;
class HeapScriptNameHashTable;
class LegacyScriptObject;
class LegacyScriptFunction;
struct LegacyMemberRecord;
struct LegacyNativeCall;
class PlayerSettings;
class DisplayList;
class PixelSurface;
class View;
class DisplayScriptHooks;
class InputScriptHooks;
class RegisteredClassTable;
class SignedLibraryCache;
class SecurityContext;
class SecurityContextTable;
class PlayerSecurityHost;
class StringRep16;
class SObject;
class VexaString;
class LoadListener;
class URLRequest;
class VariableReceiver;
struct MATRIX;
struct SPOINT;
struct SRECT;
class BitmapCache;
class BitmapCacheItem;
class DisplayListManager;
class GameInput;
struct MouseState;
class DoActionsManager;
class PlayerCapabilities;
class PlayerClassRegistry;
class PlayerCoordinates;
class PlayerDebugger;
class PlayerDrag;
class PlayerFonts;
class PlayerLegacyTimers;
class PlayerMovieFactories;
class PlayerNetworkServices;
class PlayerObjectReaders;
class PlayerPacing;
class PlayerPolicyFiles;
class PlayerPreloads;
class PlayerRasterCaches;
class PlayerRebuilds;
class PlayerSystemDisplay;
class PlayerTelemetryPart;
class PlayerThreadRegistry;
class ScriptThreadList;
class ShaderJobService;
class TessicStack;
struct TouchState;
class URLStream;
class URLStreamQueue;
class UrlResolution;
class VMBinding;
class CaptureInstanceList;
struct DebuggerSettings;
class GPUListener;
class LocalConnectionHost;
class MediaComponentManager;
class MediaSessionList;
class PendingCall;
class PlayerEventListener;
class SocketRecordList;
struct SystemDisplay;
class TelemetrySink;
struct GestureEventData;
struct SoundXform;
struct TouchEventData;
struct VexaKey;

class CorePlayer : public URLStreamHooks, public NetworkChangeListener {
public:
    // The player of gc; its constructor needs the collector entered.
    explicit CorePlayer(VHgc::GC* gc);
    // A player of the process's platform globals: it holds an initialisation
    // of them from construction to destruction and is in their registry.
    CorePlayer(CTGlobals* globals, VHgc::GC* gc);
    virtual ~CorePlayer();
    CorePlayer(const CorePlayer&) = delete;
    CorePlayer& operator=(const CorePlayer&) = delete;

    // The player whose collector is gc, or null.
    static CorePlayer* ofGC(const VHgc::GC* gc);
    // Whether player still exists; reads nothing of it.
    static bool isLivePlayer(const CorePlayer* player);
    VHgc::GC* gc() const { return m_gc; }
    // The telemetry session the player's collector reports to; null without
    // a player, a collector or a session.
    static VHgc::TelemetrySession* telemetryOf(const CorePlayer* player);
    // Null for a player made without the platform globals.
    CTGlobals* globals() const { return m_globals; }
    // The process's one glyph renderer, made on first use with the root
    // movie's version (null without globals or before classic text is
    // installed).
    Saffron* getSaffron();
    // The user's settings by domain (player/core/platform/PlayerSettings.h).
    PlayerSettings& settings() { return *m_settings; }
    // The disk cache of signed libraries ("AssetCache"); null for a player
    // made without the platform globals.
    SignedLibraryCache* signedLibraryCache() const { return m_signedLibraryCache.get(); }
    // Replaces the cache (a test gives one in a directory of its own).
    void setSignedLibraryCache(std::unique_ptr<SignedLibraryCache> cache);
    // The player's fonts by id (player/core/PlayerFonts.h).
    PlayerFonts& fonts() { return *m_fonts; }
    // The platform's font object for id; null (the default) when it has
    // none.
    virtual fontengine::FontInstance* platformFontForId(int32_t /*id*/) { return nullptr; }

    // --- Entry and the out-of-memory abort (PlayerEntry.h) ------------------------
    // The state goes one way: running, abort requested (by the graphics
    // device, or the heap aborting), aborted (the player no longer exists).
    // True when an entry must destroy the player instead of entering: the
    // heap has aborted and the thread is not inside an entry, or the abort
    // was requested; never once the abort path has run.
    static bool mustAbortForOutOfMemory(CorePlayer* player);
    // Sets outOfMemoryAbortDone and destroys the player inside an entry of
    // its own; runs at most once per player.
    static void abortAfterOutOfMemory(CorePlayer* player);
    // What the abort path does last on its thread: forget the thread's
    // safepoint record, which lived in frames the abort left. The workers'
    // machinery sits above the player, so the VM binding registers it
    // (null: nothing).
    using ThreadRecordClear = void (*)();
    static void setSafepointRecordClear(ThreadRecordClear clear);
    void requestOutOfMemoryAbort() { m_outOfMemoryAbortRequested = true; }
    bool outOfMemoryAbortRequested() const { return m_outOfMemoryAbortRequested; }
    bool outOfMemoryAbortDone() const { return m_outOfMemoryAbortDone; }
    // The GPU ran out of memory (a GL error drain, no drawable, no storage).
    // Callers test and set the flag first, so the report runs at most once
    // per player; it becomes the player's out-of-memory abort.
    bool gpuOutOfMemoryFlag() const { return m_gpuOutOfMemory; }
    void setGPUOutOfMemoryFlag() { m_gpuOutOfMemory = true; }
    void reportGPUOutOfMemory();
    using GPUListener = ::GPUListener; // player/core/GPUListener.h
    void addGPUListener(GPUListener* listener);
    void removeGPUListener(GPUListener* listener);
    void notifyGPUReleased();
    void notifyGPURebuilt();
    // Deletes the player with everything it owns.
    virtual void destroy() { delete this; }

    // --- Versions -------------------------------------------------------------------
    // The QMV version in force for running code: the current action
    // context's when it has one, else the root movie's; 0 once shut down.
    int currentQMVVersion() const;
    int rootMovieVersion() const { return m_rootMovieVersion; }
    // The root movie's header gave its version: a root URL read as text of
    // the other side of version 6 is converted once (UTF-8 from version 6,
    // else the system code page).
    void noteRootMovieVersion(int version);
    void setRootMovieVersion(int version) { m_rootMovieVersion = version; }
    // Names are compared case-sensitively from root movie version 7 on.
    bool isCaseSensitive() const { return m_rootMovieVersion >= 7; }
    void shutDown() { m_shutDown = true; }
    // The application became active or inactive (inside an entry of its
    // own): script listeners hear "activate" or "deactivate"; going
    // inactive, each display list keeps its tab focus to restore and
    // loses the focus.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // A window (the display list it shows) became active or resigned, in
    // an entry of its own: it becomes the player's active window and is
    // told, and listeners hear "activate" or "deactivate" as for the
    // application. Going inactive, content of version 11 and later loses
    // the window's focus (kept to restore), and the window stops being the
    // active one.
    void setWindowActive(DisplayList* window, bool active);
    DisplayList* activeWindow() const { return m_activeWindow; }
    // Whether mode is the display mode the application declares; every
    // mode is while it declares none.
    bool displayModeMatches(const std::string& mode) const;
    std::string declaredDisplayMode() const;
    // The application's exit: the player's isolate is asked to end.
    bool requestExit();
    // Level movie's "$version" variable: the player's version text, set as
    // the player's own (no content's security context). The player sets it
    // on level 0 when it is made and again after each reset.
    void setVersionString(ScriptThread* movie);
    // The useCodePage setting: 8-bit text of version 6 and later is in the
    // system code page rather than UTF-8.
    bool useCodePage() const { return m_useCodePage; }
    void setUseCodePage(bool flag) { m_useCodePage = flag; }

    // --- Security -------------------------------------------------------------------
    // The pair of contexts kept current while code runs: the code's own and
    // the target's (which objects made meanwhile carry as their override).
    // The arguments accessors, shared by all code, follow both, so that the
    // running code may always use them.
    SecurityContext* currentSecurityContext() const { return m_currentContext; }
    SecurityContext* currentTargetSecurityContext() const { return m_overrideContext; }
    void setCurrentSecurityContext(SecurityContext* context);
    void setCurrentTargetSecurityContext(SecurityContext* context);
    // Same context or same domain; otherwise the cross-domain rule.
    bool canAccessObject(LegacyScriptObject* object, bool flag);
    bool canAccessObjectCrossDomain(LegacyScriptObject* object, int mode);

    // --- Objects --------------------------------------------------------------------
    LegacyScriptObject* newLegacyObject(uint32_t capacity);
    // A legacy Array: kind 7, "length" 0 (not enumerated, not deletable),
    // the prototype of the global "Array" when there is one.
    LegacyScriptObject* newArray(uint32_t lengthHint);
    ScriptAtom newNumberAtom(double value);
    // The legacy global object (built on first use with create).
    LegacyScriptObject* getGlobalObject(bool create);
    // The shared default auxiliary record, its pointer tagged with bit 0.
    uintptr_t defaultAuxiliaryData() const { return m_defaultAuxiliary; }
    bool suppressesMemberIndexes() const { return m_suppressMemberIndexes; }
    void setSuppressMemberIndexes(bool flag) { m_suppressMemberIndexes = flag; }

    // --- Strings and names ----------------------------------------------------------
    StringRep16* emptyString16() const { return m_emptyString; }
    ScriptAtom emptyName() const { return ScriptAtom::name(m_emptyString); }
    // The name value of a text (root movie's version for C texts).
    ScriptAtom internString(const char* text);
    ScriptAtom internStringForVersion(const char* text, int version);
    ScriptAtom internString16(const char16_t* units, int32_t count);
    ScriptAtom internStringRep(StringRep16* string);
    // "instance" and number (above 0), the made-up name of an instance.
    ScriptAtom internInstanceName(int32_t number);
    ScriptAtom indexName(int32_t index);
    // 0..25 in the table of event-handler names, -1 when none.
    int findEventHandlerName(ScriptAtom name) const;
    // The index of a name that a clip event calls (isClipEventHandlerIndex),
    // -1 for any other name, the load notifications' names included.
    int clipHandlerIndex(ScriptAtom name) const;
    static bool isClipEventHandlerIndex(int index) { return (index >= 0 && index <= 16) || index == 18; }
    // The clip property name of index 0..21, else null.
    static const char* propertyNameByIndex(int32_t index);
    // The level of a "_vexa" or "_level" name (prefix case-blind unless the
    // root movie is case-sensitive), -1 when it is none. Lenient: the decimal
    // value after the prefix; strict: an optional '-', digits with at most
    // one '.', then the end or a final '/'.
    int32_t parseLevelName16(ScriptAtom value, bool lenient) const;
    int32_t parseLevelName(const char* text, bool lenient) const;
    // The canonical form of a variable path read from movie's clip: the
    // level ("_global" for the global level), each clip name after '/', the
    // variable after ':' ('a.b.c' at level 0 is '_level0/a/b:c').
    std::string canonicalVariablePath(ScriptThread* movie, const char* path);
    // The variable-binding registry maps a canonical path (an owned key) to
    // the first text field bound to it; fields chain through nextBound. A
    // new binding heads its chain; removing the only field removes the path.
    static void bindVariable(StringHashTable& registry, const char* path, BoundVariableLink* field);
    static void unbindVariable(StringHashTable& registry, const char* path, BoundVariableLink* field);
    // The player's table of bound text fields and the paths script changed
    // since they were last brought up to date (legacy/CorePlayerBoundFields.cpp).
    StringHashTable& editTextTable();
    // Once a frame: every pending change reaches its fields.
    void updateTextFieldVariables();
    // Brings every field bound to path up to date with its variable.
    void updateTextFieldsForVariable(const std::string& path);
    // A pending change of path reaches its fields now; nothing otherwise.
    void flushVariableBinding(const std::string& path);
    // Empties the table and the pending changes; the fields forget their paths.
    void releaseBoundTextFields();
    // While a seek runs its tags, the display list remembers its focused
    // text field; the record is emptied when the run ends
    // (player/display/DisplayListTextFields.cpp).
    void snapshotFocusedText(DisplayList* list);
    void forgetFocusedText(DisplayList* list);
    bool namesEqual(ScriptAtom a, ScriptAtom b, bool caseSensitive) const;
    uint32_t internedStringCount() const { return m_stringCount; }
    uint32_t deletedStringSlots() const { return m_deletedStrings; }
    uint32_t stringSlotCount() const { return m_stringSlotCount; }

    struct Names {
        ScriptAtom proto, constructor, arguments, constructorInternal, function, resolve, length, version,
            global, prototype, empty;
    };
    const Names& names() const { return m_names; }
    // The accessors of the "arguments" property of activation objects.
    ScriptAtom argumentsGetter();
    ScriptAtom argumentsSetter();

    // --- Conversions ----------------------------------------------------------------
    // A new text of the value (VHgc::systemFree): numbers with at most 15
    // significant digits, undefined as "undefined" from version 7 on and
    // empty before.
    char* valueToNewCString(ScriptAtom value);
    double valueToNumber(ScriptAtom value, bool flag);
    int32_t valueToInteger(ScriptAtom value);
    // Booleans as they are; numbers other than 0 and NaN; texts by their
    // length from version 7 on, by their number before; objects true.
    bool valueToBoolean(ScriptAtom value);
    StringRep16* valueToString16(ScriptAtom value);
    double toNumber(ScriptAtom value, bool flag);
    double toFiniteNumber(ScriptAtom value);
    int32_t toRoundedInteger(ScriptAtom value);
    void coerceObjectToNumberInPlace(ScriptAtom& value);
    void coerceObjectToStringInPlace(ScriptAtom& value);
    // An object value becomes its name value (its text, interned).
    void coerceObjectToNameInPlace(ScriptAtom& value);
    // The interned name of a value's text; undefined for undefined and null.
    ScriptAtom valueToName(ScriptAtom value);
    // A primitive other than undefined and null becomes its wrapper object.
    void thisToObject(ScriptAtom& value);
    // Objects unchanged, primitives wrapped; undefined when none can be made.
    ScriptAtom valueToObject(ScriptAtom value);

    // --- Calls, queues and stacks (legacy/CorePlayerCalls.cpp) ----------------------
    // Calls a legacy function with argumentCount arguments from the top of
    // the first legacy stack (the first argument on top). The function is
    // function when given; else the member nameOrValue names on receiver,
    // or the variable it names in target's scope; else nameOrValue itself.
    // A native call, a recorded call and a failed call leave one result on
    // the stack; a script call makes its activation and frame current and
    // queues its body, and the action run (doActions) supplies its result;
    // a script constructor leaves the new object at once. Answers whether a
    // body was queued. callFlags bit 0 allows resolve handlers; kind 1 is a
    // callback entry, kind 2 a broadcast (which waits the call jitter).
    bool callFunction(LegacyScriptObject* receiver, ScriptThread* target, ScriptAtom nameOrValue,
        int32_t argumentCount, bool construct, LegacyScriptObject* function, uint32_t callFlags, int kind);
    bool callFunction(LegacyScriptObject* receiver, ScriptThread* target, LegacyScriptObject* function,
        int32_t argumentCount, bool construct)
    {
        return callFunction(
            receiver, target, ScriptAtom::undefined(), argumentCount, construct, function, 0, 0);
    }
    // callFunction, then doActions when a body was queued.
    bool callFunctionAndRun(LegacyScriptObject* receiver, ScriptThread* target, ScriptAtom nameOrValue,
        int32_t argumentCount, bool construct, LegacyScriptObject* function, uint32_t callFlags, int kind);
    bool callFunctionByName(LegacyScriptObject* receiver, ScriptThread* target, const char* name,
        int32_t argumentCount, bool construct, uint32_t callFlags, int kind);
    // The recursion limit of action-frame nesting and native call depth:
    // 256 for a primordial player, 175 for a worker's, or a movie's own.
    uint16_t recursionLimit() const { return m_recursionLimit; }
    void setRecursionLimit(uint16_t limit) { m_recursionLimit = limit; }
    uint16_t nativeCallDepth() const { return m_nativeCallDepth; }
    uint16_t actionFrameNesting() const { return m_actionFrameNesting; }
    // When script last started to run for an event (player clock, ms):
    // each listener call of newer content sets it, outside legacy actions.
    uint32_t scriptRunStartTime() const { return m_scriptRunStartTime; }
    void setScriptRunStartTime(uint32_t ms) { m_scriptRunStartTime = ms; }

    using PendingCall = ::PendingCall; // player/core/PendingCall.h
    static constexpr int32_t kMaxPendingCalls = 2048;
    // Takes ownership; false (entry deleted) when the list is full.
    bool recordCall(std::unique_ptr<PendingCall> call);
    void cancelCallsOfTarget(const void* target);
    void runPendingCalls();
    int32_t pendingCallCount() const;
    // Calls "broadcastMessage" of the object objectName names ("a.b.c" by
    // members) in each security domain's legacy global object; true when
    // any listener answered true.
    bool broadcastToGlobal(const char* objectName, const char* methodName, const ScriptAtom* arguments,
        int32_t count, bool securityCheck, bool onlyForView, const void* view);
    // The legacy global objects of the player's security domains with their
    // contexts, in table order; the base knows the current context's.
    virtual void legacyGlobalObjects(std::vector<std::pair<SecurityContext*, LegacyScriptObject*>>& out);
    int32_t lastBroadcastTime() const { return m_lastBroadcastTime; }
    // Ends the pending script calls' frames, supplying their results, and
    // empties the four action lists: on the actions thread while a debugger
    // session is attached (nothing while the player is halted, the lists
    // are kept), else on the calling thread.
    void doActions(int argument);
    DoActionsManager& doActionsManager() { return *m_doActions; }
    // A debugger halt is wanted at the first opportunity.
    void setFirstHaltPending() { m_firstHaltPending = true; }
    bool firstHaltPending() const { return m_firstHaltPending; }
    // Holds the player for the debugger until the host lets it go; false
    // when the halted work must not go on.
    bool debuggerHalt();
    // Lets a halted player go; answer value is argument xor 1.
    void debuggerResume(int argument);
    // The platform's two debugger operations: a host the user types (empty
    // when cancelled or left empty; a host given is stored as
    // "debuggerMachine"), and listening for a debugger host (the accepted
    // descriptor, or -1).
    virtual std::string askDebuggerHost() { return std::string(); }
    // The root movie's start-up variables (URL-encoded; empty when none),
    // the code-page option their parse takes, and their clearing once the
    // root took them. The base player has none.
    virtual std::string startupVariables() const { return std::string(); }
    virtual int32_t startupVariablesOption() const { return 0; }
    virtual void clearStartupVariables() { }
    virtual int listenForDebugger(const std::string& /*host*/, int32_t /*port*/) { return -1; }
    // The stage drawn again whole (a host prompt covered it): the next
    // frame repaints all of the main display list.
    virtual void redrawStage(SObject* stage);
    void clearActionLists();
    // Tells the fields whose legacy notifications the four lists hold that
    // those were consumed.
    void consumeFieldNotifications();
    ActionList* actionList(int index) const { return m_actionLists[size_t(index)]; }
    enum : int { kInitQueue = 0, kConstructQueue = 1, kNormalQueue = 2, kLateQueue = 3 };
    TessicStack& stack(int index) { return *m_stacks[size_t(index)]; }
    // Sets or clears the pin bit of the counted objects on the four stacks
    // (CorePlayerStackPins.cpp): the collector's callback does so when
    // marking starts and ends.
    void pinLegacyStacks(bool pinned);
    enum : int { kArgumentStack = 0, kContextStack = 1, kRegisterStack = 2, kSpareStack = 3 };
    ActionContext* currentActionContext() const { return m_currentContextRecord; }
    void setCurrentActionContext(ActionContext* context);
    // Makes the current frame's parent current, dropping the frame's entries
    // on the context and register stacks; nothing without a current frame
    // (player/display/CorePlayerActionFrames.cpp).
    void popActionFrame();
    uint16_t contextSwitchCount() const { return m_contextSwitches; }

    // --- Timers of the older generation (legacy/PlayerLegacyTimers.h) ----------------
    PlayerLegacyTimers& legacyTimers() { return *m_legacyTimers; }

    // --- Flags ----------------------------------------------------------------------
    // Raised while the player reads state that a frame must not change
    // meanwhile; frames are not run while it is up.
    bool frameBlocked() const { return m_frameBlocked; }
    void setFrameBlocked(bool flag) { m_frameBlocked = flag; }
    // The stop-actions flag: runaway legacy code (a prototype chain past 256
    // steps, the recursion limit) sets it, every later call returns at once,
    // and the frame driver clears it as the next frame starts.
    bool depthExceeded() const { return m_depthExceeded; }
    void setDepthExceeded() { m_depthExceeded = true; }
    void clearDepthExceeded() { m_depthExceeded = false; }
    bool clipEventsChanged() const { return m_clipEventsChanged; }
    void setClipEventsChanged(bool flag) { m_clipEventsChanged = flag; }
    // Bits set while the player's frames must not be drawn; any set stops a
    // view's frame before its "render" event.
    uint32_t renderSuppression() const { return m_renderSuppression; }
    void setRenderSuppression(uint32_t bits) { m_renderSuppression = bits; }
    bool suppressesNotifications() const { return m_suppressNotifications; }
    void setSuppressNotifications(bool flag) { m_suppressNotifications = flag; }
    bool abortFlag() const { return m_abort; }
    void setAbortFlag(bool flag) { m_abort = flag; }
    // Loading legacy movies through a Loader: the configuration's
    // "DisableTVM1Loading" (0 unset, 1 true, 2 false; taken from the
    // globals when the player is made) and Security.disableTVM1Loading as
    // script set it.
    uint8_t tvm1LoadingConfig() const { return m_tvm1LoadingConfig; }
    void setTVM1LoadingConfig(uint8_t value) { m_tvm1LoadingConfig = value; }
    bool disableTVM1Loading() const { return m_disableTVM1Loading; }
    void setDisableTVM1Loading(bool flag) { m_disableTVM1Loading = flag; }
    HeapScriptNameHashTable* pathTable();
    PlayerDebugger& debugger() { return *m_debugger; }
    // The debugger sessions of the process share one agent: the primordial
    // player makes it and every other player borrows the primordial
    // player's; this player's session then joins it
    // (tools/debug/CorePlayerDebuggerAgent.cpp).
    void setupDebuggerAgent();

    // --- Clips, paths and bound text fields (other subsystems) ----------------------
    // The clip's own forms read the clip's thread, its movie and its node.
    virtual LegacyScriptObject* clipScriptObject(ScriptThread* thread);
    virtual void setClipScriptObject(ScriptThread* thread, LegacyScriptObject* object);
    // The security context stored on the root object of the clip's movie.
    virtual SecurityContext* clipRootSecurityContext(ScriptThread* thread);
    // QMV version of the clip's movie; 0 without one.
    virtual int clipMovieVersion(ScriptThread* thread);
    // The clip field that holds 15999 for the global level.
    virtual int32_t clipLevel(ScriptThread* thread);
    // Display character type of the clip (97, 98 and 6 are clip-like).
    virtual int clipCharacterType(ScriptThread* thread);
    // The clip's target path with the separator, empty when it has none.
    virtual std::string getTargetPath(ScriptThread* thread, char separator);
    // The object at a target path from the root timeline, or null;
    // hasRootTimeline tells whether there is one.
    virtual bool hasRootTimeline() { return true; }
    virtual LegacyScriptObject* resolveTargetPath(const std::string& path);
    // The full path text of a member of a clip.
    virtual std::string memberPathText(ScriptThread* thread, ScriptAtom name);
    // Text fields bound to variables (EditTextTable).
    virtual bool editTextTableEmpty();
    // Marks the text fields bound to path for update; false when none is.
    virtual bool markBoundTextFields(const std::string& path);
    virtual void clearBoundTextFields(const std::string& path);
    // The change recording of shared-object data (SharedObject::markChanged).
    virtual void recordSharedObjectChange(LegacyScriptObject*, ScriptAtom /*name*/, bool /*deleting*/) { }
    // The class function registered for a legacy class alias (the class
    // registry of Object.registerClass), or null.
    virtual LegacyScriptObject* findRegisteredClass(const char* alias);

    // --- The legacy global object and registered classes -----------------------------
    // (legacy/CorePlayerGlobalObject.cpp, legacy/CorePlayerClassRegistry.cpp,
    // legacy/objects/NativeDispatcherTable.cpp)
    // Builds the global object of the current security context in the set-up
    // movie (level 15999): the native factories, Object and Function, NaN,
    // Infinity, Date, System with its capabilities, NetConnection, NetStream and
    // SharedObject; every member ends hidden and the object sealed. Answers
    // whether it was made.
    bool setUpGlobalObject();
    bool settingUpGlobalObject() const { return m_settingUpGlobal; }
    void initLegacySystemObjects(ScriptPlayer* movie, LegacyScriptObject* global);
    // A member name of object holding a new native function object.
    void defineNativeFunction(
        LegacyScriptObject* object, const char* name, LegacyNativeDispatcher dispatcher, uintptr_t data);
    // A constructor running initialiser with data, and its prototype, linked
    // both ways ("prototype", "constructor") and to the global Object and
    // Function classes.
    void newNativeClass(LegacyNativeDispatcher initialiser, uintptr_t data, LegacyScriptObject** constructor,
        LegacyScriptObject** prototype);
    // Links object to the global class of that name: "constructor" is the
    // class and "__proto__" its prototype (also hidden by 128 when asked).
    void setProtoFromGlobalClass(LegacyScriptObject* object, ScriptAtom className, bool hidden);
    void setProtoFromGlobalClassName(LegacyScriptObject* object, const char* className, bool hidden);
    // A new native function object of a class number's dispatcher with
    // methodId in out; out is untouched for a number without a dispatcher.
    void makeNativeFunction(uint32_t classNumber, uint32_t methodId, bool constructor, ScriptAtom* out);
    // The row of nativeDispatcherTable serving a class number, -1 for none;
    // the table is scanned once per number and the answer remembered.
    int32_t nativeClassRow(uint32_t classNumber);
    // What nativeClassRow remembered for a number; false before its scan.
    bool rememberedNativeClassRow(uint32_t classNumber, int32_t* row) const;
    // The class name the debugger shows: by kind; for a plain object
    // "Function" when callable, else the dotted path under the global
    // object of its "__constructor__", or "Object".
    ScriptAtom legacyClassName(LegacyScriptObject* object);
    // The registered classes by security domain
    // (player/core/legacy/PlayerClassRegistry.h).
    PlayerClassRegistry& classRegistries() { return *m_classRegistries; }
    // A preload movie's context shares the registry of the root it stood
    // in for while it loaded (nothing outside preloadMovies).
    void sharePreloadClassRegistry(SecurityContext* context);
    // Runs the constructor a newly placed node's object gets: the class
    // registered for its symbol, or the global Button, TextField or Video;
    // a clip without a registered class only takes MovieClip's prototype.
    void constructPlacedObject(SObject* node);
    // The arguments array of the call frame: its arguments, with "callee"
    // and "caller" (the calling frame's function or null).
    void makeArgumentsObject(
        ActionContext* frame, const ScriptAtom* arguments, int32_t count, ScriptAtom* out);
    // Collector memory for count legacy values, each undefined; a count
    // above 536870911 is the allocation-limit abort (never a wrapped size).
    ScriptAtom* newAtomArray(uint32_t count);
    // Reserves count undefined entries on stack; answers the old top.
    static uint32_t pushUndefined(TessicStack& stack, uint32_t count);
    ScriptPlayer* findLevelMovie(int32_t level) const { return levelMovie(level); }

    // --- Legacy value conversions (legacy/CorePlayerConversions.cpp) ---------------------
    // Hints of toPrimitive.
    enum : int { kHintDefault = 0, kHintNumber = 1, kHintString = 2 };
    // Non-objects are copied; an object's "valueOf" or "toString" result.
    // Answers whether the output is not an object.
    bool toPrimitive(ScriptAtom value, ScriptAtom* out, int hint);
    // Objects and clip references copied (true); numbers, strings and
    // booleans wrapped by their global constructor; anything else false.
    bool toObject(ScriptAtom value, ScriptAtom* out);
    bool toObjectAtom(ScriptAtom value, ScriptAtom* out);
    // The full number conversion (hexadecimal and octal texts from version
    // 6; undefined 0 below a case-sensitive root movie unless asked).
    double convertToNumber(ScriptAtom value, bool defaultUndefined);
    // Refuses objects other than Number objects with a notice; 0 then.
    double toNumberStrict(ScriptAtom value);
    void valueToVexaString(ScriptAtom value, VexaString& out);
    StringRep16* valueToString16Strict(ScriptAtom value);
    // A name value for any value; the strict form refuses objects as
    // valueToStringStrict does.
    ScriptAtom valueToStringAtom(ScriptAtom value);
    ScriptAtom valueToStringAtomStrict(ScriptAtom value);
    ScriptAtom intToStringAtom(int32_t n);
    ScriptAtom doubleToStringAtom(double x);
    // An integer value when x is a whole number of 29 bits, else a boxed one.
    ScriptAtom numberAtom(double x) { return newNumberAtom(x); }
    bool legacyEquals(ScriptAtom a, ScriptAtom b);
    static bool sameKindClass(ScriptAtom a, ScriptAtom b);
    // A new text; an object other than a String wrapper gives the notice
    // and the empty text.
    char* valueToStringStrict(ScriptAtom value);
    LegacyScriptObject* toLegacyObject(ScriptAtom value);
    // Numbers, strings and booleans give the notice and null.
    LegacyScriptObject* valueToObjectStrict(ScriptAtom value);
    ScriptAtom toStringAtom(ScriptAtom value);
    // Replaces a value that is not an object, undefined or null by its
    // legacy object.
    void toLegacyObjectInPlace(ScriptAtom& value);
    // A level number or level name becomes a reference to that level's
    // clip (null when none is found); a clip reference stays.
    void levelReference(ScriptThread* movie, ScriptAtom& value);
    // Keeps a copy of text until the player is destroyed; answers the copy.
    const char* keepString(const char* text);
    // Diagnostic notices of the legacy conversions and paths; the base
    // writes them to the trace output when the player has its globals.
    virtual void traceNotice(const char* text);
    // One line of the script console (traces, error reports), given without
    // its line feed: the base writes it with one to the trace output, and
    // hands it to a recording telemetry session (".trace") and a connected
    // debugger.
    virtual void emitTraceLine(const char* text);

    // --- Target paths and levels (legacy/CorePlayerTargetPaths.cpp) -----------------------
    enum : uint32_t { kPathColonIsCharacter = 1, kPathNoPropertyLookup = 2 };
    // The object a target path names from start (a clip's object or a
    // plain object), or null.
    LegacyScriptObject* resolveTargetPath(
        LegacyScriptObject* start, const char* path, uint32_t flags, SecurityContext* context = nullptr);
    LegacyScriptObject* findTarget(SObject* base, const char* path, SecurityContext* context = nullptr);
    LegacyScriptObject* findAccessibleTarget(
        ScriptThread* movie, const char* path, bool flag, SecurityContext* context = nullptr);
    // Flags bit 0: stop at lock-root clips and leave the cache alone.
    bool buildTargetPath(VexaString& out, LegacyScriptObject* clip, char separator, uint32_t flags);
    bool buildTargetPath(VexaString& out, ScriptThread* thread, char separator, uint32_t flags);
    static void appendLevelName(VexaString& out, int32_t level);
    // The code root of the running code's security context, or with the
    // fallback the level-0 root; getCodeRoot also gives the top for upward
    // walks.
    SObject* getCodeRootNode(bool fallback, SecurityContext* context = nullptr);
    SObject* getCodeRoot(SObject** top, SecurityContext* context = nullptr);
    // The root node a security context names; the network layer's contexts
    // name theirs, the base knows none.
    virtual SObject* securityContextRoot(SecurityContext*) { return nullptr; }
    // Whether the context may reach level numbers above 2130706428, and
    // whether it may reach levels at all.
    virtual bool grantsProtectedLevels(SecurityContext*) { return false; }
    virtual bool deniesLevelAccess(SecurityContext*) { return false; }
    ScriptAtom getParentProperty(LegacyScriptObject* clip);
    ScriptAtom getRootProperty(LegacyScriptObject* clip, SObject* top);
    // -1 when the name is not a level name (the reader goes on), 0 for a
    // level out of reach or missing, 1 with the level's object in out.
    int getLevelProperty(ScriptAtom name, ScriptAtom* out);
    // The clip's object, made on first need (null for a node without a
    // thread).
    LegacyScriptObject* clipObject(SObject* node);
    LegacyScriptObject* clipObject(ScriptThread* thread);
    // Code of version 8, or below a version-8 movie in the level-0 chain.
    bool isVersion8Context();
    // The oldest-rules flag of the running code.
    bool oldestRules() const;
    // The running code's version; newest rules without an action context.
    int runningVersion() const;
    // Names "instance1", "instance2", ... player-wide.
    void nameNewInstance(SObject* node);

    // --- Properties and variables (legacy/CorePlayerProperties.cpp, CorePlayerVariables.cpp)
    // Flags of the readers: bit 0 allows the resolve handler, bit 1 asks for
    // the holder (the object the name was found on).
    enum : uint32_t { kGetAllowResolve = 1, kGetWantHolder = 2 };
    // The reader for movies before version 7 (names by the case rule) and
    // the exact one for version 7 on.
    bool getProperty(LegacyScriptObject* object, ScriptAtom name, ScriptAtom* out, uint32_t flags,
        LegacyScriptObject** holder);
    bool getPropertyExact(LegacyScriptObject* object, ScriptAtom name, ScriptAtom* out, uint32_t flags,
        LegacyScriptObject** holder);
    // The reader the current movie's case flag selects, by C-string name.
    bool getPropertyByName(LegacyScriptObject* object, const char* name, ScriptAtom* out, uint32_t flags = 0,
        LegacyScriptObject** holder = nullptr);
    // 0..21 for a built-in clip property name (any ASCII case), else -1.
    int propertyIndexOf(ScriptAtom name) const;
    bool getPropertyByIndex(LegacyScriptObject* clip, int index, ScriptAtom* out);
    void setPropertyByIndex(LegacyScriptObject* clip, int index, ScriptAtom value);
    void setNumericProperty(SObject* node, int index, double value);
    void setNumericPropertyIfNumber(LegacyScriptObject* object, int index, double value);
    // False (nothing changed) for a name not in the quality table.
    bool setQualityByName(const char* name);
    // "LOW", "MEDIUM", "HIGH" (or "BEST"), "8X8", "16X16"; null otherwise.
    const char* qualityName() const;
    bool bestQuality() const { return m_bestQuality; }
    bool linearQuality() const { return m_linearQuality; }
    bool autoQuality() const { return m_autoQuality; }
    int32_t soundBufferTime() const { return m_soundBufferTime; }
    void setSoundBufferTime(int32_t seconds) { m_soundBufferTime = seconds; }
    // While set, member reads return stored values without calling getters.
    void setSuppressGetters(bool flag) { m_suppressGetters = flag; }

    bool getVariable(LegacyScriptObject* base, ScriptAtom name, ScriptAtom* out, LegacyScriptObject** holder,
        uint32_t flags);
    void setVariable(LegacyScriptObject* base, ScriptAtom name, ScriptAtom value);
    // New texts (VHgc::systemFree) of a variable's value, null when missing.
    char* getVariableText(LegacyScriptObject* base, ScriptAtom name);
    char* getVariableTextStrict(LegacyScriptObject* base, ScriptAtom name);
    static constexpr int kMaxScopeEntries = 16;
    // The scope chain for variables, at most 16 entries; answers the count.
    int buildScopeChain(LegacyScriptObject* base, LegacyScriptObject** out);
    // The placeholder a scope entry that no longer resolves becomes.
    LegacyScriptObject* scopePlaceholder();
    // The offset of the separator between target and variable, -1 when none.
    int32_t splitVariablePath(const char* text) const;
    // The movie a "target:frame" reference names (frame from 0), or null.
    ScriptThread* parseFrameTarget(const char* text, ScriptThread* baseMovie, int32_t* frame);
    // The frame of a label in a movie, -1 when it has none (the timeline's).
    virtual int32_t frameOfLabel(ScriptThread*, const char* /*label*/) { return -1; }
    void refreshBoundVariable(LegacyScriptObject* object, LegacyMemberRecord* member, ScriptAtom name);
    // The text of the field bound to a variable path, null when none; the
    // text-field engine supplies it.
    virtual const char* boundFieldText(const std::string& path);
    // The node of the first field bound to a variable path, null when none.
    SObject* boundFieldNode(const std::string& path);

    // --- Coordinates and legacy display properties (legacy/CorePlayerCoordinates.cpp) ------
    // Points and rectangles between node and stage space
    // (player/core/legacy/PlayerCoordinates.h).
    PlayerCoordinates& coordinates() { return *m_coordinates; }
    double getLegacyDisplayProperty(SObject* node, int index);
    // The pointer position on the stage, in twips.
    SPOINT& pointerPosition() { return *m_pointer; }
    // Interns an existing 16-bit string object, storing it when new.
    ScriptAtom internStringObject16(StringRep16* string);
    // name = value as texts of the movie's version, through setVariable.
    void setVariableFromStrings(ScriptThread* movie, const char* name, const char* value);
    // The current action context's value: mode 0 reads it (a text naming a
    // clip becomes a clip reference), mode 1 stores value; both answer it.
    ScriptAtom actionContextValueAccessor(int mode, ScriptAtom value);

    // --- Geometry, array and filter-list readers (legacy/PlayerObjectReaders.h) -----------
    PlayerObjectReaders& objectReaders() { return *m_objectReaders; }

    // --- Levels and the display list ------------------------------------------------------
    // The top node of the main display list; level roots sit below it at a
    // depth equal to their level.
    SObject* displayTop() const { return m_displayTop; }
    ScriptPlayer* levelMovie(int32_t level) const;
    // The level's movie, created empty when missing; null for a protected
    // number unless forced. Without keep (a load into the level), an
    // existing level is cleared for the new content (level 0 only when it
    // has content, and then by resetting the player unless a reset runs).
    ScriptPlayer* getOrCreateLevel(int32_t level, bool force, bool keep = true);
    // Level 0 resets the player; another level leaves the chain.
    void unloadLevel(int32_t level);
    // removeMovieClip: a level's root unloads its level; any other clip
    // leaves its parent.
    void removeClip(LegacyScriptObject* clip);
    static constexpr int32_t kProtectedLevels = 2130706428;

    // --- What the platform player answers ---------------------------------------------
    // The platform player (CTPlayer) overrides these; the base answers as a
    // player without a device would.
    // The player's clock in milliseconds (the frame driver's only time source).
    virtual int32_t clock();
    // The clock is a virtual one that frames advance (a headless run): the
    // script's timer reads it, so that timing follows the frames.
    virtual bool hasVirtualClock() const { return false; }
    // Whether a tick may run frames while the application is inactive, and
    // whether it may run in the background.
    virtual bool keepsRunningWhileInactive() { return true; }
    virtual bool allowsBackgroundExecution() { return true; }
    // The system idle mode content set (0 normal, 1 keep awake), and the
    // platform's taking it up: a device keeps its screen on in mode 1.
    uint32_t systemIdleMode() const { return m_systemIdleMode; }
    void setSystemIdleMode(uint32_t mode) { m_systemIdleMode = mode; }
    virtual void applySystemIdleMode() { }
    // The application's launch is complete (its root content runs): the
    // platform tells script how the application was opened.
    virtual void dispatchLaunchInvoke() { }
    // The network-change monitor, started for the application's first
    // listener of network changes: the platform's detector, made and
    // started once. False when the platform has none or it cannot watch.
    bool startNetworkMonitor();
    // The platform's detector for this player; null when it has none.
    virtual NetworkDetector* createNetworkDetector() { return nullptr; }
    // The file references' manager, made on first use by the platform's
    // factory operation; polled by the network step once per frame.
    FileReferenceManager* getFileReferenceManager();
    FileReferenceManager* fileReferenceManagerIfAny() const { return m_fileReferences.get(); }
    virtual std::unique_ptr<FileReferenceManager> createFileReferenceManager();
    // Whether File's browse methods show the platform's dialogs; the device
    // has none, so they answer "ioError" 3230 there.
    virtual bool supportsBrowse() { return false; }
    // The device's web view for a StageWebView, reporting to client; null
    // when the device has none (the web view then fails every call).
    virtual PlatformWebView* createPlatformWebView(CoreWebViewClient*, bool, bool) { return nullptr; }
    // Player's thread: the device's network changed.
    void networkChanged() override;
    // The shortest poll interval a sensor object may request, in ms.
    virtual uint32_t minimumSensorInterval() { return 0; }
    // The application descriptor, null when there is none.
    virtual const CTAppDescriptor* applicationDescriptor() { return nullptr; }
    // The platform frame timer; start answers whether a timer runs.
    virtual bool startPlatformTimer(int32_t /*intervalMs*/, int32_t /*toleranceMs*/) { return true; }
    virtual void stopPlatformTimer() { }
    // The debugger hooks of the pump: is the main view active, deliver a
    // deferred host command (2 asks the security-context table to record it).
    virtual bool isMainViewActive() { return false; }
    virtual int hostCommand(const char* /*command*/, const char* /*argument*/, bool /*flag*/) { return 1; }
    // A host command of the player's content: to the platform at once,
    // or, while a debugger session holds the player, kept (one at a time)
    // until the next tick of a debugging player after the release.
    // Answers 1 when it was kept.
    int sendHostCommand(const char* command, const char* argument, bool flag);
    bool hasDeferredHostCommand() const { return m_deferredHostCommand.pending; }
    // Called once per frame run, after the enter-frame dispatch.
    virtual void perFrameHook() { }
    virtual bool filterDepthAndStencil(bool value) { return value; }
    // What a renderer texture does when the GL context reports an event:
    // kGPUContextKept keeps its GL object and marks the content for
    // re-upload; any other answer releases the object. The base player
    // keeps nothing.
    static constexpr int32_t kGPUContextKept = 2;
    virtual int32_t gpuContextState() { return 0; }
    // Whether the main display list's view has a display surface in state
    // 1, which cannot draw now (its window is hidden): a tick then runs
    // frames only when the platform keeps running while inactive. A tick
    // without a view or a surface may always run frames.
    virtual bool mainSurfaceBlocked();
    // Writes the run summary for the run events the platform reports: the
    // base for kind 1 only.
    virtual void reportRunStatistics(int kind);
    // Asks the platform to schedule another pass over the message queue.
    virtual void requestASyncService() { }
    // The platform's localized text of id; empty in the base player.
    virtual const char* localizedText(int /*id*/) { return ""; }
    // Shows the report of an uncaught script error (UTF-8, ending in a line
    // feed) to the user of a debugged player; the platform's own form (an
    // alert or a log line). The base shows nothing.
    virtual void showUncaughtErrorText(const char* /*text*/) { }
    // The host's question whether local content may reach what it was
    // refused (target: a host, a local path or "<unknown>"). Answers 2 when
    // the user chose to open the settings page for it; anything else is a
    // refusal. The base asks nobody and refuses.
    virtual int32_t promptLocalAccess(
        const char* /*localPath*/, const char* /*target*/, bool /*targetIsLocal*/)
    {
        return 0;
    }

    // --- The VM binding ----------------------------------------------------------------
    using VMBinding = ::VMBinding; // player/core/VMBinding.h
    VMBinding* vmBinding() const { return m_vmBinding.get(); }
    // The platform's game-input object, whose pass is the GameInput frame
    // step; null until the platform gives one.
    GameInput* gameInput() const { return m_gameInput.get(); }
    void setGameInput(std::unique_ptr<GameInput> gameInput);
    // The shell's notice for bytecode that is not compiled into the program;
    // null (the default) shows nothing.
    using UncompiledCodeNotice = void (*)();
    UncompiledCodeNotice uncompiledCodeNotice() const { return m_uncompiledCodeNotice; }
    void setUncompiledCodeNotice(UncompiledCodeNotice notice) { m_uncompiledCodeNotice = notice; }
    // Whether movie's bytecode blocks that have no compiled form run in the
    // VM's interpreter: only in a player under the remote debugger, and
    // only for a movie read from a file of the application's own folder
    // (never one made from bytes or fetched from elsewhere), so that a
    // debugged script's lines can halt while downloaded code never runs.
    bool runsMovieBytecode(const ScriptPlayer* movie) const;
    // The player owns its binding and deletes it in cleanup.
    void setVMBinding(std::unique_ptr<VMBinding> binding);
    // The binding, made when content first needs script support (a TX3
    // movie's first bytecode or scene tag) and the player has none: the
    // registered maker stores it in the player. Null without a maker (a
    // program without script support), or once cleanup has begun, since a
    // binding made then would outlive the teardown step that ends it.
    VMBinding* ensureVMBinding();
    using VMBindingMaker = void (*)(CorePlayer* player);
    // Process-wide; registered at start-up by the layer that links the
    // VM core and what serves it (null: none).
    static void setVMBindingMaker(VMBindingMaker maker);
    static VMBindingMaker vmBindingMaker();

    // --- The root movie ------------------------------------------------------------------
    ScriptPlayer* rootMovie() const { return m_rootMovie.get(); }
    // Asset imports under way (started and not yet resolved).
    int32_t nestedImportCount() const { return m_nestedImports; }
    void setNestedImportCount(int32_t count) { m_nestedImports = count; }
    // The root movie's frame interval in ms and rate in frames per second.
    double frameInterval() const;
    double frameRate() const;
    // The text after the last '/' of the root movie's URL, "Unknown" without one.
    std::string movieFileName() const;

    // --- Render settings (CorePlayerRenderMode.cpp) ------------------------------------
    enum : int32_t { kRenderAuto = 0, kRenderCpu = 1, kRenderGpu = 2, kRenderDirect = 3 };
    int32_t getRenderMode();
    void readRenderModeFromDescriptor();
    void setRenderMode(int32_t mode);
    bool depthAndStencil() const { return m_depthAndStencil; }
    bool depthAndStencilSet() const { return m_depthAndStencilSet; }
    bool renderModeRead() const { return m_renderModeRead; }
    // With GPU compositing off, display lists draw in software whatever
    // their display context offers.
    bool gpuCompositingDisabled() const { return m_gpuCompositingDisabled; }
    void setGPUCompositingDisabled(bool off) { m_gpuCompositingDisabled = off; }
    // Raised when a node first asks for a cached surface: from then on the
    // calc pass handles surfaces.
    bool cachedSurfaces() const { return m_cachedSurfaces; }
    void raiseCachedSurfaces() { m_cachedSurfaces = true; }
    // Raised when a node first becomes three-dimensional (its surface is a
    // cached one too).
    bool has3DContent() const { return m_has3DContent; }
    void note3DContent()
    {
        m_has3DContent = true;
        m_cachedSurfaces = true;
    }
    // How many BitmapData draws of display objects are rendering right now.
    int32_t drawIntoBitmapNesting = 0;
    CorePlayer* primordialPlayer() const { return m_primordialPlayer; }
    // A worker's player is given the main one; null makes this player its
    // own. The debugger agent follows (setupDebuggerAgent).
    void setPrimordialPlayer(CorePlayer* player);

    // --- Life (CorePlayerCleanup.cpp) ---------------------------------------------------
    // The teardown, its steps 1 to kCleanupSteps in order (cleanupStep).
    // Runs at most once; the destructor runs it when it has not run.
    virtual void cleanup();
    static constexpr int kCleanupSteps = 13;
    bool cleanedUp() const { return m_cleanedUp; }
    bool isShuttingDown() const { return m_shutDown; }
    bool isClosing() const { return m_closing; }
    void setClosing(bool flag) { m_closing = flag; }
    // Timers faster than the frame rate fire on 60 Hz ticks (the
    // "LimitFramerate" setting, copied at construction).
    bool timersOn60HzGrid() const { return m_timersOn60HzGrid; }
    void setTimersOn60HzGrid(bool flag) { m_timersOn60HzGrid = flag; }
    // Content asked for a drawing once the event it handles is done
    // (updateAfterEvent); cleared when an older-generation timer's call ends.
    bool renderAfterEvent() const { return m_renderAfterEvent; }
    void setRenderAfterEvent(bool flag) { m_renderAfterEvent = flag; }
    IntervalMgr* intervals() const { return m_intervals.get(); }
    // The registry of the player's NetMonitor objects; null once the
    // player has shut down.
    NetMonitor* netMonitor() const { return m_netMonitor.get(); }
    // The weak registry of the media objects (player/core/MediaObjectRegistry.h),
    // made with the player and deleted last inside the collector at
    // cleanup; null after.
    MediaObjectRegistry* mediaObjects() const { return m_mediaObjects.get(); }

    // --- The player's streams (PlayerStreams.cpp) ---------------------------------------
    // Every stream of every network connection (player/core/PlayerStreams.h);
    // true when an action ended the walk.
    bool forEachStream(StreamVisitor& visitor);
    // What the walk under way keeps alive; null outside a walk.
    StreamWalkKeepAlive* streamWalkKeepAlive() const { return m_streamWalk; }
    // The player-wide operations on the streams. mode 1 resumes each
    // stream's playback, 0 pauses it; the level movies' videos are told
    // the same.
    void pauseOrResumeAllStreams(int32_t mode);
    void collectAllStreams(tvmplus::ArrayObject* array);
    void releaseDecodersOfAllStreams();
    void resumePlaybackOfAllStreams();
    void suspendOutputOfAllStreams();
    void restoreOutputOfAllStreams();
    void resetAllStreams();
    // Every stream but one pauses with the opposite of mode.
    void pauseAllStreamsButOne(NetStreamHooks* stream, int32_t mode);
    // A URL stream waits in the player's first-in first-out list until its
    // owner takes it back; while the player shuts down its transport ends
    // at once instead. The list holds no stream of its own: its owner
    // empties it (takeDeferredStream, oldest first) and a stream that
    // goes first leaves it (forgetDeferredStream).
    void deferStream(URLStream* stream);
    URLStream* takeDeferredStream();
    void forgetDeferredStream(URLStream* stream);
    size_t deferredStreamCount() const { return m_deferredStreams.size(); }
    int32_t apiLevel() const { return m_apiLevel; }
    // The shell lowers the level when it reads the descriptor; never raised.
    void lowerApiLevel(int32_t level)
    {
        if (level < m_apiLevel)
            m_apiLevel = level;
    }
    // The host-name suffix, starting with '.', of the root movies that may
    // read the stage's display-context description; empty: none may.
    const std::string& privilegedDomainSuffix() const { return m_privilegedDomainSuffix; }
    void setPrivilegedDomainSuffix(std::string suffix) { m_privilegedDomainSuffix = std::move(suffix); }

    // The player's file manager and the application's (both made with the
    // globals' broker mode).
    CTFileManager* getFileManager() const { return m_fileManager.get(); }
    // The one the file and database APIs work through on the player's
    // thread (their workers make their own).
    CTFileManager* getFileSystem() const { return m_fileManager.get(); }
    CTFileManager* applicationFileManager() const { return m_applicationFileManager.get(); }

    // --- Telemetry (tools/debug/PlayerTelemetryPart.h) ---------------------------------
    // The stream, the metrics and the tag sink; the address is read at
    // construction from the telemetry configuration.
    PlayerTelemetryPart& telemetry() { return *m_telemetryPart; }
    using TelemetrySink = ::TelemetrySink; // player/core/TelemetrySink.h
    // Which kind of movie the debugger serves: 2 until the first
    // EnableDebugger2 tag decides, then 1 for TX3 content and 0 for legacy.
    int32_t debuggerMode() const { return m_debuggerMode; }
    void setDebuggerMode(int32_t mode) { m_debuggerMode = mode; }

    // --- Quit and reset (legacy/CorePlayerQuit.cpp) -----------------------------------
    // The quit check after frames, timers and input: once the abort flag is
    // set (outside a timer dispatch), sends "VSCommand:quit" to the platform
    // once, resets the player and answers true. While the VM binding reports
    // an uncaught error it only answers the flag.
    bool quitIfAborted();
    // Clears every level and what the content set up; each step is skipped
    // when its object is absent. With quit, the legacy global object goes
    // too, so the next use builds a fresh one.
    void resetPlayer(bool quit);
    // Stops the movie clock (resume work, frame timer, run summary, sounds)
    // when it runs, and always clears the run statistics.
    void stopMovieClock();
    // The shared-object records of the player (player/core/PlayerSharedObjectList.h).
    using SharedObjectList = PlayerSharedObjectList;
    void setSharedObjectList(SharedObjectList* list) { m_sharedObjects = list; }
    SharedObjectList* sharedObjectList() const { return m_sharedObjects; }
    // The shared-object subsystem's own list, which the player deletes when
    // it goes.
    void adoptSharedObjectList(std::unique_ptr<SharedObjectList> list)
    {
        m_ownedSharedObjects = std::move(list);
        m_sharedObjects = m_ownedSharedObjects.get();
    }

    // --- Views (player/display/CorePlayerViews.cpp) -----------------------------------------------
    // The player's display lists, the main one first.
    DisplayList* mainDisplayList() const;
    // Walk them with a DisplayListIterator: adding or removing a list ends
    // the walks in progress.
    DisplayListManager& displayListManager() { return *m_displayLists; }
    // A further display list (a window) over its own top node.
    DisplayList* addDisplayList(SObject* top);
    // Unlinks and destroys a further list; the main one lives as long as
    // the player.
    void removeDisplayList(DisplayList* list);
    // An unloaded movie's timers end, and its broadcast listeners leave
    // every display list and the player's own lists
    // (player/display/CorePlayerUnload.cpp).
    void forgetUnloadedContent(ScriptPlayer* movie);
    // The stage-size override (twips), each extent at most 2880; when it
    // changes while the main view fills the screen, the view is resized and
    // redrawn.
    void setStageSizeOverride(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
    bool hasStageSizeOverride() const { return m_stageSizeOverride.xmin != SRECT::kEmpty; }
    const SRECT& stageSizeOverride() const { return m_stageSizeOverride; }

    // --- Debugger settings and halts (legacy/CorePlayerDebuggerSettings.cpp) ------------
    using DebuggerSettings = ::DebuggerSettings; // player/core/DebuggerSettings.h
    void readDebuggerSettings(DebuggerSettings& out);
    void writeDebuggerSettings(const DebuggerSettings& settings);
    // Halts pause the VM binding's script timeout once; the release that
    // follows resumes it once.
    void setDebuggerHalted(bool halted);
    bool debuggerHalted() const { return m_debuggerHalted; }
    // Tells the debugger's thread; a debugger without one (this player's)
    // lets the halted player go.
    void notifyDebugger();
    // Whether a reset of the player's content is in progress.
    bool isResetting() const { return m_resetting; }
    bool servicingTimers() const { return m_servicingTimers; }
    void setServicingTimers(bool flag) { m_servicingTimers = flag; }

    // --- Timeline threads (player/display/CorePlayerThreads.cpp) ----------------------
    // The registry of the player's timeline threads, its walks and the
    // stream-sound threads (player/display/PlayerThreadRegistry.h).
    PlayerThreadRegistry& threadRegistry() { return *m_threadRegistry; }
    // Fires a global mouse or key clip event on every registered clip, the
    // last registered first. With the restricted-broadcast setting on, the
    // five input events reach only clips whose object's security context is
    // trusted. With runNow and a clip that answered, the queued actions run,
    // the player takes one update and the pending update-after-event
    // request is dropped. Whether some clip answered.
    bool broadcastClipEvent(uint32_t event, bool runNow);
    bool restrictedBroadcast() const { return m_restrictedBroadcast; }
    void setRestrictedBroadcast(bool flag) { m_restrictedBroadcast = flag; }
    // In each of the four action queues, every entry of the thread loses its
    // thread and code: it keeps its place but never runs.
    void clearThreadFromQueues(ScriptThread* thread);
    // A removed clip: its entries in the normal and late queues are cleared
    // the same way, except those that run its load and unload actions.
    void dropRemovedClipActions(ScriptThread* thread);
    // A dying thread: out of the queues, the registry and the two thread
    // lists.
    void forgetThread(ScriptThread* thread);
    // The threads with per-frame work and the threads placed by timelines.
    ScriptThreadList& frameWorkThreads() { return *m_frameWorkThreads; }
    ScriptThreadList& placedThreads() { return *m_placedThreads; }
    // The construction-time initialisation of a newly placed node and its
    // subtree (player/display/CorePlayerPlacedNodes.cpp).
    void initPlacedNode(SObject* node);
    // Whether sprites and buttons made by script construct their legacy
    // objects at once when placed.
    bool immediateConstruction = false;

    // --- Placement (player/display/CorePlayerPlacement.cpp, PlayerRebuilds.h) ---------
    // Creates the node of a character instance under parent (null: a root);
    // null when refused (script reordered the children, or a version-6+
    // instance holds the depth).
    SObject* placeObject(SObject* parent, const PlaceInfo& info);
    // The move form: changes the flagged fields of the child at info.depth;
    // null when there is none or script took it over.
    SObject* moveObject(SObject* parent, const PlaceInfo& info);
    // A placed node's own timeline: the node initialised (outside a
    // rebuild), then its first frame shown unless the thread skips it.
    void startOwnTimeline(SObject* node, ScriptThread* thread);
    // Removes the child at exactly depth, or the child whose timeline is
    // thread; the node when it is gone, else null.
    SObject* removeObjectAtDepth(SObject* parent, int32_t depth, ScriptThread* thread);
    // True when child is gone; false when it was only detached, or, for a
    // legacy clip whose unload handlers must run first, parked at depth
    // -depth - 1 until finishPendingUnloads.
    bool removeChildNode(SObject* child);
    // The second phase of those removals, once the queued actions ran.
    void finishPendingUnloads();
    bool unloadsPending() const { return m_unloadsPending; }
    // Shows state (1 up, 2 over, 3 down, 4 out-down) of a button node:
    // its state bits, and for button characters the records of that state
    // (player/display/buttons/ButtonStates.cpp). Force re-shows the state
    // the node is already in.
    void setButtonState(SObject* node, int state, bool force);
    // The replays of backward seeks (player/display/PlayerRebuilds.h).
    PlayerRebuilds& rebuilds() { return *m_rebuilds; }
    // The timelines of placed sprites belong to the player until their
    // instance is removed or the player goes.
    ScriptThread* adoptThread(std::unique_ptr<ScriptThread> thread);
    // Ends the timeline of a removed instance at once; the object itself
    // goes at the next frame's timeline step, so a caller up the stack that
    // still stands on it never reads freed memory.
    void destroyPlacedThread(ScriptThread* thread);
    // Ends the timeline of a node the collector has found dead (called from
    // the node's destructor, at the sweep): one the player placed leaves
    // its lists and goes at the next reap; any other is left alone.
    void endCollectedTimeline(ScriptThread* thread);
    void reapRetiredTimelines();
    size_t placedTimelineCount() const { return m_placedTimelines.size(); }
    // The player-wide counter of TX3 root names ("root1", "root2", ...).
    int32_t nextRootNumber() { return ++m_rootCounter; }
    // Seeks the level-0 movie to frame; outside script calls the queued
    // actions run and the main view is redrawn.
    void gotoRootFrame(int32_t frame);
    // Queues the DoAction blocks of movie's frame (0-based) and runs them;
    // bad tag data sets the abort flag.
    void runFrameActions(ScriptPlayer* movie, int32_t frame);

    // --- Mouse input (player/input/CorePlayerMouse.cpp, PlayerDrag.h) ---------------
    // What the view's pointer paths keep between calls.
    MouseState& mouse() { return *m_mouse; }
    // What the script side answers of interactive objects and mouse events;
    // installed by the mouse event delivery.
    void setInputScriptHooks(InputScriptHooks* hooks) { m_inputHooks = hooks; }
    InputScriptHooks* inputScriptHooks() const { return m_inputHooks; }
    // The mouse events of kind at view pixel (x, y) of list: 1 move, 2 the
    // frame's re-check of a still pointer, 3 down, 4 up, 10 double click,
    // 11 a move reported as deltas. clickCount -1 asks the player to time
    // clicks itself. Answers whether a listener received an event; for kind
    // 3 *prevented (may be null) is whether "mouseDown" had its default
    // prevented.
    enum MouseKind : int {
        kMouseMove = 1,
        kMouseRecheck = 2,
        kMouseDown = 3,
        kMouseUp = 4,
        kMouseDoubleClick = 10,
        kMouseMoveRelative = 11
    };
    bool mouseEvent(DisplayList* list, int kind, int32_t x, int32_t y, int32_t clickCount, bool* prevented);
    // Dragging a node with the pointer or a touch point
    // (player/input/PlayerDrag.h).
    PlayerDrag& drag() { return *m_drag; }

    // --- Touch, gesture and key input (player/input/CorePlayerTouch.cpp,
    // CorePlayerInputModes.cpp) -----------------------------------------------------------
    TouchState& touch() { return *m_touch; }
    // The touch events of record at its view pixel on list; whether a
    // listener received one, *prevented (may be null) whether the last
    // event built had its default prevented.
    bool touchEvent(DisplayList* list, const TouchEventData& record, bool* prevented);
    bool gestureEvent(DisplayList* list, const GestureEventData& record, bool* prevented);
    // The platform's multitouch query: the globals' touch-state flag.
    bool multitouchQuery() const;
    // The multitouch input modes: bit 0 touchPoint, bit 1 gesture.
    virtual uint32_t supportedInputModes();
    virtual uint32_t getInputMode();
    // False when the mode was refused (and nothing changed).
    virtual bool setInputMode(uint32_t mode);
    // The supported gesture names; false for none (null to script).
    virtual bool getSupportedGestures(std::vector<std::string>* out);
    // Null or empty clears the list and the gesture mode bit.
    virtual void setSupportedGestures(const std::vector<std::string>* names);
    virtual int32_t getMaxTouchPoints();
    virtual void buildSupportedGestures();
    // The device's keyboard and cursor: bit 0 of the keyboard flags an
    // alphanumeric keyboard, bit 1 a keypad.
    virtual bool hasMouseCursor() { return true; }
    virtual bool isKeyDown(int32_t /*keyCode*/) { return false; }
    virtual bool isKeyToggled(int32_t /*keyCode*/) { return false; }
    virtual uint32_t physicalKeyboardFlags() { return 1; }
    virtual bool hasVirtualKeyboard() { return false; }
    // The platform's cursor shows or hides.
    virtual void setCursorVisible(bool /*visible*/) { }
    // The cursor kind the main view decided (View::computeCursor: 0 hidden,
    // 1 arrow, 2 button, 3 hand, 4 I-beam), for the platform to show.
    virtual void setCursorKind(int32_t /*kind*/) { }
    // Whether the platform lets content lock the mouse, and the notice that
    // the lock began or ended.
    virtual bool mouseLockAllowed() { return true; }
    virtual void mouseLockChanged(bool /*locked*/) { }
    // Whether key, pressed while the view shows full screen, takes the
    // view out of it (View::onKeyPress): Escape does.
    virtual bool keyLeavesFullScreen(const VexaKey& key);
    // Content asks the platform to give list's window a stage of width by
    // height stage pixels (axis 0: the width was set, 1: the height). A
    // platform whose window keeps its size does nothing.
    virtual void setStageSize(DisplayList* /*list*/, int32_t /*width*/, int32_t /*height*/, int /*axis*/) { }
    // The platform moves the stage so that visible, a part of an object
    // whose bounds on the stage are bounds, shows above the soft keyboard
    // (View::scrollFocusIntoView and the soft-keyboard step of a tap).
    virtual void softKeyboardPan(const SRECT& /*bounds*/, const SRECT& /*visible*/) { }
    // Set when, while the button is down, the focus moves from an object
    // that needs the soft keyboard to one that does not; the release hides
    // the keyboard and clears it (player/input/ViewSoftKeyboard.cpp).
    bool softKeyboardHideDeferred = false;
    // Stage video: whether this player offers it, and the notice that a
    // view rebuilt its list of stage videos (player/input/CorePlayerStageVideo.cpp).
    virtual bool supportsStageVideo() { return true; }
    virtual void stageVideosRebuilt() { }
    // The depth of the next stage-video placeholder at a display list's
    // root: below the levels and every timeline depth (unloads park down to
    // -16001), above the script depth, each placeholder its own.
    int32_t nextStageVideoDepth();
    // The video character every placeholder shows: id -9, kind 10, 320 x
    // 240 pixels, marked for stage video; it lives as long as the player.
    CharacterDefinition* stageVideoCharacter();
    // Hides or shows the cursor; the previous visibility.
    bool showMouse(bool show);
    // Whether the frame's buttons step counts the pointer as over the
    // stage (player/core/CorePlayerFrameDriver.cpp).
    bool pointerPresent();
    // While set, a hide request is only remembered (a full-screen rule).
    bool deferCursorHide = false;
    bool cursorHidePending() const { return m_cursorHidePending; }
    // The key the view's key paths handle now.
    VexaKey& currentKey() { return *m_currentKey; }
    // While set, text typed into a field overwrites (a field's insert key
    // toggles it).
    bool textOverwriteMode() const { return m_textOverwriteMode; }
    void setTextOverwriteMode(bool on) { m_textOverwriteMode = on; }

    // --- Children (player/display/CorePlayerChildren.cpp) ---------------------------
    // What the script side of the display list does (events, errors, the
    // construction list); installed by the event dispatch.
    void setDisplayScriptHooks(DisplayScriptHooks* hooks) { m_displayHooks = hooks; }
    DisplayScriptHooks* displayScriptHooks() const { return m_displayHooks; }
    enum class ChildStatus { Done, Cyclic, Missing, Reentrant };
    // Inserts child at index among parent's children (depth -61440), moving
    // it from another parent; with notify "removed", "removedFromStage",
    // "added" and "addedToStage" as they apply, none when the parent stays.
    // Inserting a node into its own subtree throws ArgumentError 2150.
    ChildStatus insertChild(SObject* child, SObject* parent, uint32_t index, bool notify);
    // Removes child from its parent (depth -61440, detached); a removal of
    // the same node started by a listener throws Error 2094.
    ChildStatus removeChild(SObject* child, bool notify);
    // The propagation path of the tracked pointer node when a removal took
    // it out of the tree, nearest first.
    std::vector<SObject*> pointerPath() const;
    SObject* trackedPointerNode = nullptr;

    // --- Frame driver (CorePlayerFrameDriver.cpp) ---------------------------------------
    // One tick of the frame timer: pacedByClock makes frames wait for the
    // frame grid; without it every tick whose gate opens runs a frame.
    void doPlay(bool pacedByClock);
    bool enterFrameGate();
    // The network step; answers whether a frame is due.
    bool pumpNetwork(bool pacedByClock);
    bool doFrame();
    // Advances the frame grid by framesDue intervals of at least 16.67 ms,
    // re-aligning it with the clock when it drifted more than two intervals.
    void nextFrameTime();
    void processMessageQueue(int32_t budgetMs);
    void processMessageQueueOutsidePlay(int32_t budgetMs);
    // Some transfer of the player's is under way, or its news waits in the
    // message queue.
    bool hasNetworkWork();
    // The registry of the player's asynchronous objects: the globals', or
    // the process's own for a player without globals.
    ASyncManager* networkObjects();
    // The URL loads each movie's code opened and that are still under way;
    // a load holds the record weakly, so either may go first.
    const std::shared_ptr<MovieRequests>& movieRequests() const { return m_movieRequests; }
    // A movie that is reset or unloaded with stop ends the loads it opened.
    void closeMovieRequests(const void* movie) { m_movieRequests->closeMovieRequests(movie); }
    // What the network step serves each frame, each kept by its subsystem
    // (player/core/PlayerNetworkServices.h).
    PlayerNetworkServices& networkServices() { return *m_networkServices; }
    using SocketRecordList = ::SocketRecordList;
    using MediaSessionList = ::MediaSessionList;
    using MediaComponentManager = ::MediaComponentManager;
    using CaptureInstanceList = ::CaptureInstanceList;
    using LocalConnectionHost = ::LocalConnectionHost;
    void dispatchSoundCompletions();
    void startMovieClock();
    bool isReadyToStart();
    // The root movie can start playing (the movie loader's mark).
    void setMovieReady(bool ready) { m_movieReady = ready; }
    bool movieReady() const { return m_movieReady; }
    bool movieClockStarted() const { return m_movieClockStarted; }
    int32_t tickStartTime() const { return m_tickStartTime; }
    int32_t framesDue() const { return m_framesDue; }
    double frameClock() const { return m_frameClock; }
    double frameDueTime() const { return m_nextFrameTime; }
    int32_t lastFrameTime() const { return m_lastFrameTime; }
    int32_t frameCount() const { return m_frameCount; }
    int32_t skipCount() const { return m_skipCount; }
    int32_t playDepth() const { return m_playDepth; }
    bool displayUpdatesOff() const { return m_displayUpdatesOff; }
    void setDisplayUpdatesOff(bool flag) { m_displayUpdatesOff = flag; }
    // While set, the bitmap cache may not evict the surfaces of text fields
    // and text lines.
    bool pinsTextSurfaces() const { return m_pinsTextSurfaces; }
    void setPinsTextSurfaces(bool flag) { m_pinsTextSurfaces = flag; }
    // Running older-generation calls (the gate runs only the network step
    // while one is on the stack).
    uint16_t legacyCallDepth() const { return m_legacyCallDepth; }
    void enterLegacyCall() { ++m_legacyCallDepth; }
    void leaveLegacyCall() { --m_legacyCallDepth; }
    void suspend() { ++m_suspendCount; }
    void unsuspend() { --m_suspendCount; }
    int32_t suspendCount() const { return m_suspendCount; }

    // The steps of a frame, in the order doFrame runs them; the steps from
    // Timelines to LoadedMovies repeat once per frame due.
    enum class FrameStep {
        FrameMetric,
        AdaptRenderRate,
        FrameClock,
        Caches,
        Statistics,
        Timelines,
        ClipEvents,
        GameInput,
        EnterFrame,
        FrameHook,
        Timers,
        SoundCompletions,
        Actions,
        LoadedMovies,
        SharedObjects,
        StreamQueue,
        URLRequests,
        PolicyFiles,
        Buttons,
    };

    // --- Pacing, adaptation and run statistics (PlayerPacing.cpp) --------------------
    // The drawing after the frame work, the render-rate adaptation and the
    // run statistics (player/core/PlayerPacing.h).
    PlayerPacing& pacing() { return *m_pacing; }
    void adaptQuality();
    // A change of the stage quality: every view is evaluated again.
    void resizeViewsForQuality();
    enum : int32_t { kQualityLow = 0, kQualityMedium = 1, kQualityHigh = 2 };
    int32_t quality() const { return m_quality; }
    void setQuality(int32_t quality) { m_quality = quality; }
    void setAutoQuality(bool flag) { m_autoQuality = flag; }
    // Draws every view whose display surface is not blocked (View::render).
    void renderViews();

    // --- The system display (PlayerSystemDisplay.h) ------------------------------------
    PlayerSystemDisplay& systemDisplay() { return *m_systemDisplay; }
    // The memory accounting of the player's bitmaps and surfaces.
    BitmapCache& bitmapCache() { return *m_bitmapCache; }
    // Memory pressure: frees the bitmap cache's purgeable items (the cached
    // nodes' surfaces among them) and the glyph caches; each display list
    // is drawn again whole on its next frame, which makes what it needs
    // anew.
    void releaseCachedGraphics();

    // --- Pause, resume, throttling and events (platform/CorePlayerPause.cpp) ----------
    bool startTimer(int32_t intervalMs);
    void stopTimer();
    void pause();
    void resume();
    void throttle();
    void unthrottle();
    void setStreamActive(bool active);
    void setSoundActive(bool active);
    void setIdleAudioThrottle(bool on);
    bool isInactive() const { return m_activityFlags != 0; }
    bool isOffscreen() const { return m_activityFlags & 1; }
    bool isInBackground() const { return m_activityFlags & 2; }
    bool isForcedPause() const { return m_activityFlags & 4; }
    void setOffscreen(bool flag) { setActivityFlag(1, flag); }
    void setInBackground(bool flag) { setActivityFlag(2, flag); }
    void setForcedPause(bool flag) { setActivityFlag(4, flag); }
    // Numbered platform events 3 to 13; data is null or two integers (9).
    void handlePlayerEvent(int number, const int32_t* data);
    void forwardPlayerEvent(int number);
    void onMemoryStatus(int status);
    void resumeAfterPause();
    void stopSounds() { }
    bool paused() const { return m_paused; }
    // The sound-mute flag: a muted player's channels advance unheard.
    bool soundMuted() const { return m_soundMuted; }
    void setSoundMuted(bool muted) { m_soundMuted = muted; }
    bool throttled() const { return m_throttled; }
    bool idleAudioThrottled() const { return m_idleAudioThrottled; }
    bool inBackgroundEvent() const { return m_inBackground; }
    int32_t timerInterval() const { return m_timerInterval; }
    int32_t timerCount() const { return m_timerCount; }
    int32_t streamActivityCount() const { return m_streamActivity; }
    int32_t soundActivityCount() const { return m_soundActivity; }
    int32_t forcedFrameInterval() const { return m_forcedFrameInterval; }
    bool pendingResumeWork() const { return m_pendingResumeWork; }
    ThreadList& safeThreads() { return *m_safeThreads; }
    // The shader-job pool, made by the first shader job; null before.
    ShaderJobService* shaderJobs() const { return m_shaderJobs.get(); }
    void setShaderJobs(std::unique_ptr<ShaderJobService> jobs);

    // --- The external interface (net/CorePlayerURLAccess.cpp) -------------------
    // The bridge's state, made on first use by the maker the bridge
    // registers; null without one. Deleted at cleanup.
    ExternalInterfaceData* externalInterfaceData();
    using ExternalInterfaceMaker = std::unique_ptr<ExternalInterfaceData> (*)(CorePlayer* player);
    static void setExternalInterfaceMaker(ExternalInterfaceMaker maker);
    // Whether the host page may script content of that context (the host
    // scripting rules of canScriptHost).
    bool allowScriptAccess(SecurityContext* context) { return canScriptHost(context, 0); }
    // A page embeds the player as a control of its own (never here).
    virtual bool isActiveXHost() const { return false; }
    // The platform's player object; the device player answers itself.
    virtual CorePlayer* getPlatformPlayer() { return this; }
    // The host page's answers: an evaluated script's and a call-out's
    // result into answer (true), or none (false, as on this device, where
    // no page hosts the player); a registered callback made known to it.
    virtual bool platformEvaluateScript(const char* /*text*/, std::string& /*answer*/) { return false; }
    virtual bool platformCallOut(const char* /*request*/, std::string& /*answer*/) { return false; }
    virtual void platformCallbackAdded(const char* /*name*/) { }
    // Set while the host evaluates a script for the player.
    bool inExternalCall() const { return m_inExternalCall; }
    void setInExternalCall(bool on) { m_inExternalCall = on; }

    using EventListener = ::PlayerEventListener; // player/core/PlayerEventListener.h
    void addEventListener(EventListener* listener);
    void removeEventListener(EventListener* listener);
    void notifyEventListeners();

    // --- Capabilities (platform/PlayerCapabilities.h) ---------------------------------
    // The server string and the capability values' version.
    PlayerCapabilities& capabilities() { return *m_capabilities; }
    const PlayerCapabilities& capabilities() const { return *m_capabilities; }

    // --- Services (platform/CorePlayerServices.cpp) -----------------------------------
    // Calls listener's "broadcastMessage" with the method name and the
    // arguments; true only when it answered the boolean true.
    bool broadcastMessage(LegacyScriptObject* listener, ScriptAtom methodName, const ScriptAtom* arguments,
        int32_t count, bool securityCheck);
    // kind 0 plain, 2 warning, 3 error; the message is localized text id
    // formatted with up to four texts.
    void logPolicyFileMessage(int kind, int messageId, bool toFile, const char* a = nullptr,
        const char* b = nullptr, const char* c = nullptr, const char* d = nullptr);
    std::string formatLocalizedMessage(
        int messageId, const char* a, const char* b, const char* c, const char* d);
    // With a debugger connected, the localized text of messageId with the
    // two texts substituted goes to it as a trace message; nothing without
    // one, or for an id without a text.
    void sendDebuggerWarning(int messageId, const char* text1, const char* text2);
    void hold();
    void release();
    int32_t holdCount() const { return m_holdCount; }
    int32_t getScriptTimeLimit();
    void setScriptTimeLimit(int32_t ms);
    void setScriptTimeLimitUnclamped(int32_t ms);
    static constexpr int32_t kDefaultScriptTimeLimit = 15000;
    // Bitmap limits of content of version; sizes as 64-bit products.
    static bool isBitmapSizeAllowed(int32_t width, int32_t height, int version);
    static int32_t maxBitmapDimension(int version);
    // From any thread: queues message for the next message pass.
    void postNetworkMessage(NetworkASync* message);
    void flushNetworkMessagesOnClose();
    void abortExecution() { setAbortFlag(true); }
    // From the mixer's threads: completed sounds, last in first out.
    void pushSoundCompletion(SoundCompletion* record);
    SoundCompletion* popSoundCompletion();
    // Busy-waits a random part of the configured event jitter.
    void applyEventJitter();
    // Reads the root host's event and timer jitter once.
    void loadTimingSettings();
    // The configured jitter of clock readings (microseconds; 0 for none).
    uint32_t timerJitter();

    // --- URL requests, loading and the sandbox (net/) ------------------------------------
    // The request queue (net/CorePlayerURLQueue.cpp). queueURLRequest takes
    // the request; false when it was refused and deleted. doURLRequests
    // empties the queue once per frame, and with final (cleanup) only
    // releases what is queued.
    bool queueURLRequest(URLRequest* request);
    void doURLRequests(bool final);
    URLRequest* currentURLRequest() const { return m_currentRequest; }
    // The first queued request (linked through next), null when none.
    URLRequest* firstQueuedURLRequest() const { return m_requestHead; }
    // The sandbox's verdict on a URL for content of context: 1 allowed,
    // 0 undecided, 2 to 11 refused. kind: 1 or 2 a load, 5 a navigation.
    int32_t checkURLScheme(const char* url, SecurityContext* context, int32_t kind, bool checkNetworking);
    // Whether two URLs have one domain key (the exact key when strict).
    bool isSameHost(const char* a, const char* b, bool strict) const;
    // The same for a URL of a network scheme or a network file path; any
    // other URL is on no host.
    bool isSameHostForNetworkURL(const char* url, const char* other, bool strict) const;
    // The policy check of a load from context at once: 1 allowed, 4 refused.
    int32_t checkRequestNow(SecurityContext* context, const char* url);
    // The end of the policy check of a queued variables load: allowed, the
    // load starts in the check's context; refused, its target hears it
    // (an undefined "onData", or a remoting call's connection the refusal).
    void onRequestCheckDone(URLRequest& request, UrlStreamSecurity& check, bool allowed);
    // Whether a socket connection of check may reach another scheme on its
    // own host. False ends the check (cancelled while the player closes,
    // else refused); true either allows it or leaves it pending with the
    // requester's domain record (and the texts for the settings manager).
    bool checkCrossSchemeLoad(UrlStreamSecurity& check);
    // The request-policy check and the policy files
    // (player/core/net/PlayerPolicyFiles.h).
    PlayerPolicyFiles& policyFiles() { return *m_policyFilesPart; }
    // The network pump's sending of a started stream: a local file's bytes
    // are fed to it in blocks; nothing fetches over the network, so a
    // network request stays open with nothing arriving.
    void sendURLStream(ResolvedURLStream& stream);
    // The URL stream provider's transfer of stream (what sendURLStream does
    // unless a sender is set).
    void startURLTransport(ResolvedURLStream& stream);
    // Replaces the sending of streams (tests that play the transport);
    // null restores it.
    void setURLStreamSender(std::function<void(ResolvedURLStream&)> sender)
    {
        m_urlStreamSender = std::move(sender);
    }
    // What the player's URL stream providers are given.
    URLProviderEnvironment urlProviderEnvironment();
    // Interns name and sends it through broadcastMessage.
    bool callMethodByName(LegacyScriptObject* object, const char* name, const ScriptAtom* arguments,
        int32_t count, bool securityCheck);
    // Sandbox messages 2, 3 (url, contextUrl) and messageId (unless 0).
    void traceSecurityMessage(const char* url, const char* contextUrl, int messageId);
    // One security message (category 3) for an attached debugger session.
    virtual void traceSecurity(int messageId, const char* a = nullptr, const char* b = nullptr,
        const char* c = nullptr, const char* d = nullptr);
    // The security-context table's sandbox-violation trace.
    virtual void traceSandboxViolation(const char* callerUrl, const char* otherUrl);

    // Embedding modes (net/CorePlayerURLAccess.cpp): script access 0 unset
    // (same domain), 1 always, 2 never, 3 same domain; networking 0 all,
    // 1 internal, 2 none.
    int32_t scriptAccessMode() const { return m_scriptAccessMode; }
    void setScriptAccessMode(int32_t mode) { m_scriptAccessMode = mode; }
    int32_t getRestrictionMode() const { return m_networkingMode; }
    void setNetworkingMode(int32_t mode) { m_networkingMode = mode; }
    const char* scriptAccessModeName() const;
    const char* networkingModeName() const;
    bool isPrivilegedContext(SecurityContext* context) const;
    // Whether the current content may keep shared objects: always for
    // application content, file URLs and trusted or local-trusted domains;
    // else as the administrator's "ThirdPartyStorage" setting says, and
    // without one as the user's "allowThirdPartyLSOAccess" setting.
    bool allowsCrossDomainLocalStorage();
    // purpose 0: may the content use a script URL; 1: may it replace the
    // host page.
    bool canScriptHost(SecurityContext* context, int purpose);
    // The host page's context: status 0 with it, 1 when there is no host
    // page (the device player has none).
    virtual int securityContextForURL(SecurityContext** context, bool alternate);
    bool isNavigationAllowed(const char* url, SecurityContext* context, bool userInitiated);
    // The root movie is remote content from the runtime maker's own domain.
    bool isRootURLOnVendorDomain();
    // Whether the player keeps content from the product manager class; this
    // device's player does not.
    virtual bool restrictsProductManager() const { return false; }
    // The user is being answered (input dispatch); the embedding is calling
    // into the host.
    bool userEventActive() const { return m_userEvent; }
    void setUserEventActive(bool flag) { m_userEvent = flag; }
    bool hostCallActive() const { return m_hostCall; }
    void setHostCallActive(bool flag) { m_hostCall = flag; }

    // The general clipboard may be read while this lies ahead of clock():
    // the edit-command dispatch sets it to clock() + kPasteAllowanceMillis
    // just before "paste" and back to -1 after every edit event.
    static constexpr int32_t kPasteAllowanceMillis = 15000;
    int32_t pasteReadDeadline() const { return m_pasteReadDeadline; }
    void setPasteReadDeadline(int32_t deadline) { m_pasteReadDeadline = deadline; }

    // The player's platform object factory: every player starts with the
    // base one; installing another destroys the one before. Null once
    // cleanup step 2 has let it go.
    void setComponentFactory(std::unique_ptr<PlatformObjectFactory> factory);
    PlatformObjectFactory* platformFactory() const { return m_componentFactory.get(); }
    // The player's window, made by its factory from options and given the
    // main view as its display; false when the factory makes none.
    bool createWindow(const WindowInitOptionsData& options);
    // The player's drag manager: made on first use by its platform object
    // factory (none while the player closes), released by cleanup step 2.
    // The factory's base body makes the one the clipboard layer registers.
    struct DragManagerFactory {
        tvmplus::DragManager* (*create)(CorePlayer* player) = nullptr;
        void (*release)(tvmplus::DragManager* manager) = nullptr;
    };
    static void setDragManagerFactory(const DragManagerFactory& factory);
    static DragManagerFactory& dragManagerFactory();
    tvmplus::DragManager* getDragManager();
    // URL resolution and loading (net/CorePlayerURLLoading.cpp).
    void setRootURL(const char* url);
    const UrlResolution& rootURL() const { return *m_rootURL; }
    // "." stands for the root URL; null removes the override.
    void setBaseURLOverride(const char* text);
    UrlResolution resolveURLForContext(const char* url, SecurityContext* context);
    // The application descriptor's "resolveURLAgainstRootQMV" option: every
    // URL resolves against the root movie's, whatever code asks.
    bool resolvesAgainstRootMovie();
    UrlResolution resolveURLWithBase(const char* url, SecurityContext* context);
    // Decides a request: drop, refuse, navigate (null) or a new load.
    URLStream* processURLRequest(URLRequest* request, int32_t flags, bool streamFlag);
    // Loads url into a new level for an asset import; answers the level.
    int32_t loadIntoNewLevel(const char* url, ScriptThread* originMovie, SecurityContext* context);
    // The generated "_vexa" window name of a target, the same every time.
    std::string windowNameForTarget(const char* target);
    // Makes url the root URL and loads it into level 0 (text in the host's
    // code page unless urlIsUTF8); the stream, or null when it did not open.
    URLStream* loadMovie(const char* url, bool urlIsUTF8);
    // The root movie's URL was converted when its version crossed 6.
    bool rootURLConverted() const { return m_rootURLConverted; }
    // The preload movies and the native extensions' library movies
    // (player/core/net/PlayerPreloads.h).
    PlayerPreloads& preloads() { return *m_preloads; }
    // The first level whose URL equals url resolved for context, ignoring
    // ASCII case; null when none does.
    ScriptPlayer* findLevelByURL(const char* url, SecurityContext* context);
    // A window navigation of the player's own (the settings page) with its
    // privileged context, handed straight to the platform.
    void navigateToURL(
        const char* url, const char* target, const char* data, int32_t method, const char* headers);
    // The context of what the player itself asks for: application content,
    // made on first use and kept for the player's life.
    SecurityContext* privilegedContext();
    // The player's security-context table (made on first use, kept for
    // the player's life; net/CorePlayerSecurityTable.cpp).
    SecurityContextTable& securityTable();
    // The platform defers requests while a debugger session holds the
    // player (the device player does not).
    virtual bool defersRequestsWhileDebugging() { return false; }
    // Completed URL streams wait here for the frame step, which hands each
    // its completion value (quiet: the queue is only emptied).
    URLStreamQueue& urlStreamQueue() { return *m_streamQueue; }
    void dispatchURLStreams(bool quiet);
    // The loads the player opened, oldest first.
    const std::vector<std::unique_ptr<URLStream>>& urlStreams() const { return m_urlStreams; }
    // Opens stream and keeps it for the player's life; null when it does
    // not open.
    URLStream* openURLStream(std::unique_ptr<URLStream> stream);
    // The platform navigates a window; the request stays the caller's.
    virtual void navigateWindow(URLRequest* /*request*/) { }
    // A load replaces a clip's contents: a level's root unloads its level,
    // any other clip loses its children.
    void clearLoadTarget(LegacyScriptObject* clip);

    // URL-encoded variables (net/CorePlayerVariables.cpp): every name=value
    // pair of text becomes a string member of target (when given) and, with
    // a receiver, a property of its script object or of the receiver's own.
    void decodeVariables(LegacyScriptObject* target, const char* text, bool useCodePage, int version,
        bool honourOption, bool codePageRuns, VariableReceiver* receiver, bool stopAtHash);
    void notifyClickTagListeners(const char* text);

    // --- Small operations (platform/CorePlayerSmallOperations.cpp) ----------------------
    // The colour of shown redraw regions (0xAARRGGBB) and whether they show;
    // turning them off redraws every display list.
    // Stores the colour in the player and in every display list.
    void setRedrawRegionColor(uint32_t argb);
    uint32_t redrawRegionColor() const { return m_redrawRegionColor; }
    void setRedrawRegionsShown(bool on);
    // Stores value in every display list there is now (a list added later
    // starts without it): while set, device-font fields of the list are
    // drawn without the raster's vertical window.
    void setDisplayListFlag(bool value);
    // IllegalOperationError 3731 ("not available within this context") to
    // the running script code: what a worker's player refuses.
    static constexpr int32_t kNotInThisContext = 3731;
    void throwScriptError3731();
    // The full-screen options, both on when the player is made.
    bool isFullScreenAllowed() const { return m_allowFullScreen || m_allowFullScreenInteractive; }
    bool isFullScreenInteractiveAllowed() const { return m_allowFullScreenInteractive; }
    void setFullScreenOptions(bool allowed, bool interactive)
    {
        m_allowFullScreen = allowed;
        m_allowFullScreenInteractive = interactive;
    }
    // The object that received the last key press, held weakly (null once
    // it has died).
    void* keyTarget() const;
    // The interactive object whose context menu shows (weak; null when
    // none or gone).
    void* contextMenuOwner() const;
    void setContextMenuOwner(const void* object);
    // One transform for the sounds of every button of the player
    // (SimpleButton.soundTransform reads and writes it).
    SoundXform& buttonSoundTransform() { return *m_buttonSoundTransform; }
    // The transform over every sound of the player (SoundMixer.soundTransform).
    SoundXform& soundMixerTransform() { return *m_soundMixerTransform; }
    void setKeyTarget(const void* object);
    // A nesting count of busy work: entering counts up, leaving down while
    // above 0.
    void adjustBusyNesting(bool leaving);
    int32_t busyNesting() const { return m_busyNesting; }
    // The security context of the root movie's main object.
    SecurityContext* getRootSecurityContext();
    bool redrawRegionsShown() const { return m_redrawRegionsShown; }
    // The rasteriser's allocators by render band and the gradient-ramp
    // cache (player/core/platform/PlayerRasterCaches.h).
    PlayerRasterCaches& rasterCaches() { return *m_rasterCaches; }

    // The same atom, or (unless strict) two atoms holding one string object.
    static bool atomsIdentical(ScriptAtom a, ScriptAtom b, bool strict);

    // --- Stream hooks (platform/CorePlayerStreamHooks.cpp) ---------------------------------
    // What a transport calls as a load goes on. Headers received hands the
    // stream to its target movie (made by the factories below when the
    // stream has none) and answers false when there is none; the movie takes
    // the stream's load flags, its data and its completion, after which a
    // consumer that is no level is let go.
    bool streamHeadersReceived(URLStream* stream) override;
    void streamPrepareTarget(URLStream* stream) override;
    void streamDataArrived(URLStream* stream, const uint8_t* bytes, int32_t count) override;
    void streamCompleted(URLStream* stream, bool success) override;
    // A load failed with the HTTP status (0: none). A media-server call over
    // HTTP tells its connection's "onStatus"; unless the player aborts, the
    // target movie's load completes as failed.
    void streamFailed(URLStream* stream, int32_t httpStatus) override;
    // Feeds a stream from the local file its URL names, or from bytes in
    // memory, in deliveries of at most chunk bytes (0: one); answers whether
    // the load completed with success.
    bool runFileTransport(URLStream* stream, size_t chunk);
    // The local road of the URL stream provider, synchronously: the file is
    // read in 64 KiB blocks before this returns (the root movie). Answers
    // whether the load completed with success.
    bool readLocalURLStream(URLStream* stream);
    // Starts the URL stream provider on one of the player's own streams
    // (a load the device's shell asks for, a sendToURL) with its method,
    // body and headers; its reports come back on the player's thread
    // unless synchronous. False when it could not start.
    bool startOwnURLStream(URLStream* stream, bool synchronous);
    bool runMemoryTransport(URLStream* stream, const uint8_t* bytes, size_t length, size_t chunk,
        const std::string& responseHeaders = std::string());

    // --- Movie factories (legacy/PlayerMovieFactories.h) ---------------------------------
    // The movies of loads that are no level, owned by the player until their
    // load has ended, and the loaded-movie list.
    PlayerMovieFactories& movieFactories() { return *m_movieFactories; }
    // The legacy copy of a clip at depth below the same parent, named name;
    // null for depths above 2130706428 (every negative one too) and for the
    // root of the clip's own movie.
    SObject* duplicateClip(SObject* clip, ScriptAtom name, int32_t depth);
    // A movie that goes leaves the streams that fed it.
    void forgetStreamConsumer(const URLStreamConsumer* consumer);
    // A stream plays something else or closes: its progressive video
    // downloads still queued are dropped, those under way cancelled (their
    // receivers hear nothing more).
    void cancelProgressiveLoads(VHgc::RCObject* target);
    // Unloads every level: those behind the root movie go, the root movie is
    // reset (and, unless the player closes, a fresh one takes its place when
    // it had content), then the pending levels and the loads' movies go.
    void releaseMovies();

protected:
    // One step of doFrame or of cleanup; the loops call them in order.
    virtual void runFrameStep(FrameStep step);
    virtual void cleanupStep(int step);

private:
    void setActivityFlag(uint32_t bit, bool flag);
    void adjustActivityCounter(bool increment, int32_t& counter, int level);
    void sendThrottleEvent(const char* state, double rate);
    void runResumeWork();
    // Going inactive: list keeps its tab focus to restore and loses it.
    static void clearFocusToRestore(DisplayList* list);
    void verifyListenerLength() const;
    void storeListenerLength();
    void discardMessages();
    void discardSoundCompletions();
    // The start-up metrics of a recording telemetry session.
    void reportStartMetrics();
    // The frames of doFrame's loop; false when the player began shutting
    // down in one.
    bool runDueFrames();

    // Platform and memory.
    CorePlayer* m_primordialPlayer = this;
    // Made first and gone last: every movie the members hold, going,
    // forgets its loads in it.
    std::shared_ptr<MovieRequests> m_movieRequests = std::make_shared<MovieRequests>();
    std::unique_ptr<VMBinding> m_vmBinding;
    std::unique_ptr<GameInput> m_gameInput;
    UncompiledCodeNotice m_uncompiledCodeNotice = nullptr;
    int32_t m_nestedImports = 0;
    std::unique_ptr<ScriptPlayer> m_rootMovie;
    // Where the server string stood.
    std::unique_ptr<PlayerCapabilities> m_capabilities;
    std::unique_ptr<IntervalMgr> m_intervals;
    std::unique_ptr<NetMonitor> m_netMonitor;
    std::unique_ptr<MediaObjectRegistry> m_mediaObjects;
    StreamWalkKeepAlive* m_streamWalk = nullptr;
    std::vector<URLStream*> m_deferredStreams;
    // A manager whose pass was running when cleanup let go of it: its
    // timers are finished, and it is freed with the player.
    std::unique_ptr<IntervalMgr> m_retiredIntervals;
    std::unique_ptr<PlatformCriticalSection> m_soundLock;
    std::unique_ptr<PlatformCriticalSection> m_stateLock;
    std::unique_ptr<PlatformCriticalSection> m_messageQueueLock;
    std::unique_ptr<ThreadList> m_safeThreads;
    std::unique_ptr<ShaderJobService> m_shaderJobs;
    std::unique_ptr<ExternalInterfaceData> m_externalInterface;
    bool m_inExternalCall = false;

    // Render settings and abort state.
    int32_t m_renderMode = kRenderAuto;
    // Where the lent display stood; cleanup destroys the display itself,
    // while the bitmap cache it is an item of still exists.
    std::unique_ptr<PlayerSystemDisplay> m_systemDisplay;
    bool m_renderModeRead = false;
    bool m_gpuCompositingDisabled = false;
    bool m_cachedSurfaces = false;
    bool m_has3DContent = false;
    std::vector<GPUListener*> m_gpuListeners;
    bool m_depthAndStencil = false;
    bool m_depthAndStencilSet = false;
    bool m_timersOn60HzGrid = true;
    bool m_renderAfterEvent = false;
    bool m_restrictedBroadcast = false;
    bool m_servicingTimers = false;
    bool m_closing = false;
    bool m_cleanedUp = false;
    bool m_quitSent = false;
    bool m_resetting = false;
    bool m_useCodePage = false;

    // The timeline threads' registry: where its first member, the
    // stream-sound list, stood, so that it outlives every member declared
    // after it (the timelines those own leave the registry as they go).
    std::unique_ptr<PlayerThreadRegistry> m_threadRegistry;
    // The pump's sound-synchronised frame decision (SoundMixPlayer.h).
    std::unique_ptr<SoundSyncState> m_soundSync;
    bool m_unloadsPending = false;
    // removeChildNode's unlinking and destruction.
    bool finishChildRemoval(SObject* child);
    std::unique_ptr<ScriptThreadList> m_frameWorkThreads;
    std::unique_ptr<ScriptThreadList> m_placedThreads;
    DisplayScriptHooks* m_displayHooks = nullptr;
    InputScriptHooks* m_inputHooks = nullptr;
    std::unique_ptr<MouseState> m_mouse;
    std::unique_ptr<TouchState> m_touch;
    // The key record holds a security context: it has a root of its own.
    std::unique_ptr<VexaKey> m_currentKey;
    std::unique_ptr<VHgc::GCRoot> m_currentKeyRoot;
    bool m_textOverwriteMode = false;
    bool m_cursorHidePending = false;
    bool m_constructingPlacedNode = false;
    // In collector memory, scanned (reached from the player's root).
    SObject** m_pointerPath = nullptr;
    uint32_t m_pointerPathLength = 0;

    // Frame driver.
    int32_t m_tickStartTime = 0;
    int32_t m_framesDue = 0;
    double m_frameClock = 0;
    double m_nextFrameTime = 0;
    int32_t m_lastFrameTime = 0;
    bool m_displayUpdatesOff = false;
    bool m_pinsTextSurfaces = false;
    int32_t m_frameCount = 0;
    int32_t m_skipCount = 0;
    int32_t m_playDepth = 0;
    int32_t m_stageVideoDepths = 0;
    std::shared_ptr<CharacterDefinition> m_stageVideoCharacter;
    bool m_movieReady = false;
    bool m_active = true;
    DisplayList* m_activeWindow = nullptr;
    struct DeferredHostCommand {
        bool pending = false;
        bool flag = false;
        std::string command;
        std::string argument;
    } m_deferredHostCommand;
    bool m_allowFullScreen = true;
    bool m_allowFullScreenInteractive = true;
    int32_t m_busyNesting = 0;
    VHgc::GCWeakRef* m_contextMenuOwner = nullptr;
    std::unique_ptr<SoundXform> m_buttonSoundTransform;
    std::unique_ptr<SoundXform> m_soundMixerTransform;
    VHgc::GCWeakRef* m_keyTarget = nullptr;
    bool m_movieClockStarted = false;
    bool m_paused = false;
    bool m_soundMuted = false;
    bool m_pendingResumeWork = false;
    int32_t m_holdCount = 0;
    int32_t m_suspendCount = 0;
    uint16_t m_legacyCallDepth = 0;
    int32_t m_apiLevel = 76;
    struct MessageQueue {
        NetworkASync* head = nullptr;
        NetworkASync* tail = nullptr;
        bool busy = false;
    } m_messageQueue;
    SoundCompletion* m_soundCompletions = nullptr;

    // Pacing and statistics: plain numbers, in any place.
    std::unique_ptr<PlayerPacing> m_pacing;
    int32_t m_quality = kQualityMedium;
    int32_t m_samplesSinceQualityChange = 1000;
    bool m_autoQuality = false;
    bool m_bestQuality = false;
    int32_t m_slowSamples = 0;
    int32_t m_fastSamples = 0;
    int32_t m_qualitySamples = 0;

    // Pause and throttling.
    int32_t m_timerInterval = 0;
    int32_t m_timerCount = 0;
    bool m_throttled = false;
    uint32_t m_systemIdleMode = 0;
    bool m_idleAudioThrottled = false;
    bool m_inBackground = false;
    uint32_t m_activityFlags = 0;
    int32_t m_streamActivity = 0;
    int32_t m_soundActivity = 0;
    int32_t m_forcedFrameInterval = 0;
    std::vector<EventListener*> m_eventListeners;
    uint32_t m_listenerLengthCheck = 0x3c5a96e7u; // the empty list's

    std::unique_ptr<CTFileManager> m_fileManager;
    std::unique_ptr<CTFileManager> m_applicationFileManager;

    // Telemetry and memory. The telemetry stands where its members stood:
    // after the file managers, whose configuration it reads.
    std::unique_ptr<PlayerTelemetryPart> m_telemetryPart;
    int32_t m_debuggerMode = 2;
    std::unique_ptr<PlayerMemoryObserver> m_memoryObserver;

    // URL requests and loading.
    struct TargetValue;
    bool runQueuedRequest(URLRequest* request, bool release);
    void callFunctionURL(URLRequest* request, const char* text);
    void refuseRequest(URLRequest* request);
    // Hands a variables load to the policy check; the request travels in it.
    void checkQueuedRequest(URLRequest* request, SecurityContext* context, const UrlResolution& url);
    int32_t checkRequestPolicy(SecurityContext* context, const UrlResolution& url, bool strict);
    void startRequestLoad(URLRequest* request, bool variables, SecurityContext* context);
    URLStream* loadIntoTarget(URLRequest* request, const TargetValue& target, int32_t flags, bool streamFlag);
    URLStream* openLoadStream(URLRequest* request, const std::string& url, const TargetValue& target,
        int32_t flags, bool streamFlag);
    URLRequest* m_requestHead = nullptr;
    URLRequest* m_requestTail = nullptr;
    URLRequest* m_currentRequest = nullptr;
    int32_t m_scriptAccessMode = 0;
    int32_t m_networkingMode = 0;
    int32_t m_privilegedRequestDepth = 0;
    int32_t m_hostCallDepth = 0;
    int32_t m_newLevelCounter = 0;
    bool m_userEvent = false;
    int32_t m_pasteReadDeadline = -1;
    tvmplus::DragManager* m_dragManager = nullptr;
    std::unique_ptr<PlatformObjectFactory> m_componentFactory;
    bool m_hostCall = false;
    std::unique_ptr<UrlResolution> m_rootURL;
    std::string m_baseURLOverride;
    bool m_hasBaseURLOverride = false;
    // {target, generated name}, newest first.
    std::vector<std::pair<std::string, std::string>> m_windowNames;
    std::vector<std::unique_ptr<URLStream>> m_urlStreams;
    // The loads' movies stand where their lists stood: after the streams
    // that feed them, so that they go first.
    std::unique_ptr<PlayerMovieFactories> m_movieFactories;
    bool m_rootURLConverted = false;
    ScriptPlayer* targetMovieForStream(URLStream* stream);
    void dropClosedLoad(URLStream* stream);
    // A legacy load's listener hears event with the target clip (and, by
    // the event, the status or the byte counts); at the load's end it
    // hears "onLoadComplete", its record going to the loaded movie, or
    // "onLoadError", and the stream lets it go.
    void notifyLoadListener(URLStream* stream, const char* event, double first = 0, double second = 0);
    void endLoadListener(URLStream* stream, bool success);
    // Where the preloaded movies stood: the destructor empties them before
    // the root movie goes.
    std::unique_ptr<PlayerPreloads> m_preloads;
    std::unique_ptr<URLStreamQueue> m_streamQueue;
    // The door of the player's message queue that its network transfers
    // post through; closed when the player goes, so later news is dropped.
    std::shared_ptr<URLMessageSink> m_networkPost;
    std::unique_ptr<NetworkDetector> m_networkDetector;
    // Where the policy files' host and manager stood.
    std::unique_ptr<PlayerPolicyFiles> m_policyFilesPart;
    // Where the services' slots stood; the destructor lets the socket
    // records and the local connections go first.
    std::unique_ptr<PlayerNetworkServices> m_networkServices;
    std::unique_ptr<FileReferenceManager> m_fileReferences;
    std::function<void(ResolvedURLStream&)> m_urlStreamSender;
    SecurityContext* m_privilegedContext = nullptr;
    std::unique_ptr<PlayerSecurityHost> m_securityHost;
    std::unique_ptr<SecurityContextTable> m_securityTable;

    // Bound text fields (legacy/CorePlayerBoundFields.cpp).
    std::unique_ptr<StringHashTable> m_editTextTable;
    std::vector<std::string> m_pendingVariableChanges;
    int32_t m_textVariableUpdates = 0;
    std::string m_boundFieldText;

    // The fonts by id: where the fallback font's own members stood, so that
    // the font goes at the same point of the player's teardown.
    std::unique_ptr<PlayerFonts> m_fonts;
    // These hold nothing but the player: anywhere is right.
    std::unique_ptr<PlayerObjectReaders> m_objectReaders;
    std::unique_ptr<PlayerLegacyTimers> m_legacyTimers;
    std::unique_ptr<PlayerDrag> m_drag;
    std::unique_ptr<PlayerCoordinates> m_coordinates;

    // Small operations.
    uint32_t m_redrawRegionColor = 0xFFFF0000u;
    bool m_redrawRegionsShown = false;
    // Where the bands and the ramps stood: the destructor frees the bands
    // early, the ramps go at this point of the teardown.
    std::unique_ptr<PlayerRasterCaches> m_rasterCaches;

    // Services.
    int32_t m_scriptTimeLimit = 0;
    bool m_jitterRead = false;
    uint32_t m_eventJitter = 0;
    uint32_t m_timerJitter = 0;

    friend class StringRep16;
    // A factory asks whether the player still has its debugger, which
    // debugger() takes for granted.
    friend class PlayerMovieFactories;
    // The pacing counts the frames it skips and clears the frame counts
    // with its statistics.
    friend class PlayerPacing;
    // A preload movie stands in as the root movie, with the root's version
    // and URL, while it takes its bytes in.
    friend class PlayerPreloads;
    void initNames();
    // Conversions (legacy/CorePlayerConversions.cpp).
    ScriptAtom inheritedMember(LegacyScriptObject* object, ScriptAtom name);
    // Calls the object's method name with no arguments; false when it has none.
    bool callMethodOfObject(LegacyScriptObject* object, const char* name, ScriptAtom* result);
    double textValueToNumber(ScriptAtom value, double start);
    ScriptAtom stringAtomOf(ScriptAtom value, bool strict);
    bool sameClip(ScriptAtom a, ScriptAtom b);
    // Properties (legacy/CorePlayerProperties.cpp).
    bool readProperty(LegacyScriptObject* object, ScriptAtom name, ScriptAtom* out, uint32_t flags,
        LegacyScriptObject** holder, bool exact);
    ScriptAtom readCalleeAsPlayer(LegacyScriptObject* receiver, ScriptAtom name, uint32_t readFlags);
    bool readMemberValue(LegacyScriptObject* receiver, LegacyScriptObject* owner, LegacyMemberRecord* member,
        ScriptAtom name, ScriptAtom* out, bool exact);
    bool readClipName(
        LegacyScriptObject* clip, ScriptAtom name, ScriptAtom* out, bool access, bool exact, int* verdict);
    LegacyScriptObject* globalClassPrototype(const char* className);
    // Calls function on receiver with the arguments already on the stack,
    // runs queued actions and pops the result.
    ScriptAtom callAndPop(LegacyScriptObject* receiver, LegacyScriptObject* function, int32_t count);
    // Calls (legacy/CorePlayerCalls.cpp).
    bool failCall(int32_t count);
    bool callScriptFunction(LegacyScriptFunction* function, LegacyScriptObject* receiver,
        ScriptThread* target, int32_t count, bool construct, LegacyScriptObject* constructed);
    void endPendingCallFrames();
    // Target paths (legacy/CorePlayerTargetPaths.cpp).
    bool isLevelRoot(const SObject* node) const;
    // The root node of a clip that is no level's root; for a level's root
    // its level unloads instead (null then, and for no clip).
    SObject* nodeUnlessLevelUnloads(LegacyScriptObject* clip);
    // The level root above node, stopping early at a lock-root clip of a
    // version-7 movie; never climbs to top.
    SObject* ascendToLevelRoot(SObject* node, const SObject* top);
    // Whether a node name equals text by the case rule.
    bool nodeNameEquals(const SObject* node, const char* text, size_t length) const;
    bool nameIs(const char* segment, size_t length, const char* name) const;
    bool buildTargetPathOfNode(VexaString& out, SObject* node, char separator, uint32_t flags);
    // The interned-string table (legacy/CorePlayerStringTable.cpp).
    uint32_t findStringSlot(const char16_t* units, int32_t count, uint32_t hash) const;
    ScriptAtom insertString(StringRep16* string, uint32_t slot);
    // The first free slot on the probe path of hash, for a string known
    // not to be in the table.
    uint32_t findFreeStringSlot(uint32_t hash) const;
    // Rebuilds the table when one more string would crowd it.
    void makeRoomForString();
    void rehashStrings(uint32_t size);
    StringRep16* caseFoldedTwin(StringRep16* string);
    void dropUnmarkedStrings();

    VHgc::GC* m_gc;
    CTGlobals* m_globals = nullptr;
    bool m_frameBlocked = false;
    int m_rootMovieVersion = 10;
    bool m_shutDown = false;
    SecurityContext* m_currentContext = nullptr;
    SecurityContext* m_overrideContext = nullptr;
    uintptr_t m_defaultAuxiliary = 0;
    LegacyScriptObject* m_globalObject = nullptr; // counted
    bool m_settingUpGlobal = false;
    SharedObjectList* m_sharedObjects = nullptr;
    std::unique_ptr<SharedObjectList> m_ownedSharedObjects;
    // Before the display lists: their views' items leave it as they go.
    std::unique_ptr<BitmapCache> m_bitmapCache;
    std::unique_ptr<DisplayListManager> m_displayLists;
    SRECT m_stageSizeOverride;
    std::string m_privilegedDomainSuffix;
    bool m_debuggerHalted = false;
    bool m_timeoutPaused = false;
    // The registries stand where they stood: kept until the player goes.
    std::unique_ptr<PlayerClassRegistry> m_classRegistries;
    HeapScriptNameHashTable* m_pathTable = nullptr;
    ActionContext* m_currentContextRecord = nullptr;
    uint16_t m_contextSwitches = 0;
    std::array<ActionList*, 4> m_actionLists {};
    std::array<std::unique_ptr<TessicStack>, 4> m_stacks;
    bool m_suppressMemberIndexes = false;
    bool m_depthExceeded = false;
    bool m_clipEventsChanged = false;
    bool m_suppressNotifications = false;
    uint32_t m_renderSuppression = 0;
    uint32_t m_scriptRunStartTime = 0;
    bool m_abort = false;
    uint8_t m_tvm1LoadingConfig = 0;
    bool m_disableTVM1Loading = false;
    bool m_outOfMemoryAbortRequested = false;
    bool m_gpuOutOfMemory = false;
    bool m_outOfMemoryAbortDone = false;

    // Interned strings: slot 0 empty, 1 deleted, else the string.
    uintptr_t* m_stringSlots = nullptr;
    uint32_t m_stringSlotCount = 0;
    uint32_t m_stringCount = 0;
    uint32_t m_deletedStrings = 0;
    // The greatest N of an "instanceN" (N written without leading zeros)
    // the table has ever taken: made-up names above it need no compares.
    int64_t m_greatestInstanceName = 0;
    StringRep16* m_emptyString = nullptr;
    // Names of non-negative integers, indexed by the integer; grows by a
    // quarter up to 999999 entries. Its root covers the vector's storage.
    std::vector<ScriptAtom> m_intStrings;
    std::unique_ptr<VHgc::GCRoot> m_intStringsRoot;
    std::vector<std::unique_ptr<char[]>> m_keptStrings;
    SObject* m_displayTop = nullptr; // reached through the player's root
    std::unique_ptr<SPOINT> m_pointer;
    uint16_t m_recursionLimit = 256;
    uint16_t m_nativeCallDepth = 0;
    uint16_t m_actionFrameNesting = 0;
    int32_t m_lastBroadcastTime = 0;
    std::unique_ptr<ArrayList> m_pendingCalls;
    bool m_linearQuality = false;
    bool m_suppressGetters = false;
    int32_t m_soundBufferTime = 5;
    LegacyScriptObject* m_scopePlaceholder = nullptr; // counted
    int32_t m_instanceCounter = 0;
    int32_t m_rootCounter = 0;
    // Sprites placed while a placed sprite runs its first frame.
    int32_t m_firstFrameNesting = 0;
    // The rebuilds stand where their records stood; their root, which
    // stood after the timelines below, now goes after them too: no rebuild
    // is under way when the player goes.
    std::unique_ptr<PlayerRebuilds> m_rebuilds;
    PlacedTimelines m_placedTimelines;
    std::vector<std::unique_ptr<ScriptThread>> m_retiredTimelines;
    Names m_names {};
    std::unordered_map<uint32_t, int32_t> m_nativeClassRows;
    std::array<ScriptAtom, 26> m_eventHandlerNames {};
    std::array<ScriptAtom, 33> m_conversionNames {};
    LegacyScriptObject* m_argumentsAccessors[2] = {}; // counted

    // Roots: the fields above that hold collected pointers, and the string
    // slots.
    std::unique_ptr<VHgc::GCRoot> m_fieldsRoot;
    // The weak string table's collector callback (a StringTableSweeper).
    class StringTableSweeper;
    std::unique_ptr<VHgc::GCCallback> m_stringTableSweeper;
    // Pins the legacy stacks' objects while marking runs (a StackPinner).
    class StackPinner;
    std::unique_ptr<VHgc::GCCallback> m_stackPinner;
    void installStackPinner();

    std::unique_ptr<PlayerDebugger> m_debugger;
    std::unique_ptr<DoActionsManager> m_doActions;
    bool m_firstHaltPending = false;
    std::unique_ptr<PlayerSettings> m_settings;
    std::unique_ptr<SignedLibraryCache> m_signedLibraryCache;
};
