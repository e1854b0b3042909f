// player/core/vm/PlayerTvmCore.h
//
// PlayerTvmCore: the player's VM core, one per CorePlayer, living as long as
// the player. It adds to the VM core what only the player knows: the 571
// interned constant strings native code compares by identity, the platform
// library (parsed once into the platform domain, a child of the builtin
// domain), the toplevel of each security domain and the Stage, the player's
// compatibility word, the player's error messages (PlayerTvmCoreErrors.cpp),
// and the script timeout and stack guard (PlayerTvmCoreGuards.cpp).
//
// Invariants:
//  1. The core is a root of its collector over its whole object (its own
//     collected fields included); constants and the Stage also hold counted
//     references.
//  2. Every compatibility record the core makes is a PlayerCompatibilityFlags.
//  3. The platform pool exists from construction; a toplevel gets its
//     platform environment and manifest before any of its scripts run.
//  4. Only the first toplevel made with a security context makes the Stage.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ios/TSafeThread.h"
#include "platform/ios/ThreadEvent.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/vm/MovieHandle.h"
#include "player/core/vm/PlayerConstantTexts.h"
#include "player/display/DisplayListEvents.h"
#include "runtime/builtins/classes/BuiltinClassTable.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/GCList.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/WeakRefList.h"
#include "runtime/workers/AtomicRefCounted.h"

#include <unordered_map>
#include <vector>

class CorePlayer;
class DisplayListEvents;
class SObject;
class ScriptPlayer;
class SecurityContext;
class UrlResolution;
class VexaString;
struct CharacterDefinition;

namespace tvmplus {

class ClassClosure;
class CodeContext;
class Exception;
class Aggregate;
class ApplicationDomains;
class PlayerCodeContext;
class PlayerConsoleStream;
class RuntimeServices;
class PlayerToplevel;
class PoolObject;
class SymbolClassTable;
class WorkerIsolate;
struct PlatformLibrary;

class PlayerTvmCore : public TvmCore {
public:
    // Binds the builtin library registered process-wide and the platform
    // library record (registeredPlatformLibrary() when null); the process
    // stops when either is missing. The debugger flag makes the VM-side
    // debugger, which gives error messages their texts. A worker's core
    // joins the aggregate of its worker's isolate; without one the core
    // makes the aggregate of its own workers, whose primordial isolate it
    // runs ("running" at once) and ends with itself.
    PlayerTvmCore(CorePlayer* player, bool debugger, const PlatformLibrary* platform = nullptr,
        Aggregate* aggregate = nullptr);
    ~PlayerTvmCore() override;
    // The core of player, owned by the player (through its VM binding) and
    // ended in the player's cleanup, so that it never outlives its player.
    static PlayerTvmCore* create(CorePlayer* player, bool debugger, const PlatformLibrary* platform = nullptr,
        Aggregate* aggregate = nullptr);

    static PlayerTvmCore* of(TvmCore* core) { return static_cast<PlayerTvmCore*>(core); }
    CorePlayer* player() const { return m_player; }
    // The construction flag (the VM-side debugger), which a worker's core
    // takes from the core that created the worker.
    bool debuggerFlag() const { return m_debugger; }
    // A bit of the player's compatibility word of the running code (the
    // default record's without running code).
    bool hasPlayerBit(int32_t bit);

    // --- Constant strings ------------------------------------------------------

    // Entry index (0 to 570) of the constant table; null beyond it.
    String* constantString(int32_t index) const
    {
        return index >= 0 && index < kPlayerConstantCount ? m_constants[index] : nullptr;
    }

    // --- The platform library and toplevels -------------------------------------

    PoolObject* platformPool() const { return m_platformPool; }
    Domain* platformDomain() const { return m_platformDomain; }
    // A toplevel for content of a security context: the VM's toplevel set-up,
    // the platform library seen from it, the code context of the content
    // (compatibility level contentLevel); the first one makes the Stage.
    // Null without a security context.
    PlayerToplevel* newToplevel(SecurityContext* securityContext, int32_t contentLevel);
    // The main player's content sees the application runtime's domains
    // between the platform library and its own code (null: none; not
    // owned, set by the runtime at launch before any toplevel is made).
    void setApplicationDomains(ApplicationDomains* domains) { m_applicationDomains = domains; }
    // The player is the main player of its process (not a worker's).
    bool isMainPlayer() const;
    // The aggregate of the isolates this core's player belongs to.
    Aggregate* aggregate() const { return m_aggregate.get(); }
    // The toplevel-creation flag: true while newToplevel runs.
    bool isCreatingToplevel() const { return m_creatingToplevel; }
    ScriptObject* stage() const { return m_stage; }
    // The core's liveness token: what outlives a call into the core (a URL
    // stream's owner hearing the network) holds it weakly and does nothing
    // once it is gone. Dropped when the core shuts down.
    std::weak_ptr<const void> livenessToken() const { return m_liveness; }
    void dropLivenessToken() { m_liveness.reset(); }

    // --- The application (PlayerTvmCoreApplication.cpp) ------------------------

    // At launch, in this order: the ids, the NativeApplication object (made
    // under the toplevel's code context, with the runtime version, patch
    // level and keep-running flag), then the application plain object
    // (made under context), which answers the Clipboard class, initialised.
    void setApplicationId(String* id);
    void setPublisherId(String* id);
    void setApplicationObjects(
        PlayerToplevel* toplevel, String* runtimeVersion, int32_t patchLevel, bool keepRunning);
    ClassClosure* finishApplicationSetup(PlayerToplevel* toplevel, CodeContext* context);
    // Null before setApplicationObjects.
    ScriptObject* getApplicationRootObject() const { return m_applicationObject; }
    ScriptObject* applicationPlainObject() const { return m_applicationPlainObject; }
    String* getApplicationId() const { return m_applicationId; }
    String* getPublisherId() const { return m_publisherId; }
    // Listeners of the uncaught-error event.
    void addUncaughtErrorListener() { ++m_uncaughtErrorListeners; }
    void removeUncaughtErrorListener() { --m_uncaughtErrorListeners; }
    bool hasUncaughtErrorListeners() const { return m_uncaughtErrorListeners > 0; }
    // Listener entries of each type across the core's dispatchers: raised
    // for each new entry, lowered for each one removed by name, with its
    // movie or with all its dispatcher's, never for one the collector took.
    // It may over-count, never under-count: a type it answers false for has
    // no listener anywhere, so an event of that type can skip the walks
    // that look for one.
    void noteListenerAdded(String* type) { ++m_listenerEntries[type]; }
    void noteListenerRemoved(String* type)
    {
        const auto at = m_listenerEntries.find(type);
        if (at != m_listenerEntries.end() && --at->second <= 0)
            m_listenerEntries.erase(at);
    }
    bool mayHaveListeners(String* type) const { return m_listenerEntries.count(type) != 0; }

    // --- The runtime's services and the player (PlayerTvmCoreApplication.cpp) ---

    // Not owned; set by the runtime at launch, forgotten when the core ends.
    void setRuntimeServices(RuntimeServices* services) { m_runtimeServices = services; }
    RuntimeServices* runtimeServices() const { return m_runtimeServices; }
    // The runtime's verdict on a request of the calling code: its error
    // object is thrown. Nothing without services or calling code.
    void enforceRequestPolicy(Atom request);
    // The path the runtime maps url to, into out; false when none.
    bool mapUrl(const char* url, VexaString& out);
    // url against base as the runtime resolves it, parsed into out; false
    // (out untouched) when it does not.
    bool resolveUrl(const char* url, const char* base, UrlResolution& out);
    // System.pause, System.resume and System.exit.
    void pausePlayer();
    void resumePlayer();
    [[noreturn]] static void exitProcess(int32_t status);
    ScriptObject* getStage() const { return m_stage; }

    // --- Movies, bytecode blocks and symbol classes (PlayerTvmCoreBlocks.cpp) ---

    // The toplevel whose content domain runs a movie's code; the core keeps
    // it while the core lives and registers the movie with it. Records of
    // movies that are gone are dropped.
    void setMovieToplevel(ScriptPlayer* movie, PlayerToplevel* toplevel);
    // The movie whose code runs in toplevel, or null.
    ScriptPlayer* movieOf(PlayerToplevel* toplevel) const;
    // The movie's recorded toplevel, else the toplevel of the movie's
    // security context, made on first demand (one per security context)
    // and recorded for the movie. Null for a movie without a security
    // context.
    PlayerToplevel* getToplevel(ScriptPlayer* movie);
    // The recorded toplevel only.
    PlayerToplevel* movieToplevel(ScriptPlayer* movie) const;
    // The code context a movie's code runs in: its toplevel's for the first
    // movie recorded with that toplevel, one of its own (the same domain,
    // compatibility record and security context) for every other; null
    // without a toplevel. movieOfContext answers the movie back: the movie
    // of a context of its own, else the first movie of the context's
    // toplevel, else null.
    PlayerCodeContext* movieCodeContext(ScriptPlayer* movie);
    ScriptPlayer* movieOfContext(const CodeContext* context) const;
    // The movie's classes bound to its characters, made on first use (null
    // for a movie without a recorded toplevel); findSymbolClasses makes none.
    SymbolClassTable* symbolClasses(ScriptPlayer* movie);
    SymbolClassTable* findSymbolClasses(ScriptPlayer* movie) const;
    // Whether object's class, or a base of it, is bound to one of the
    // movie's characters.
    bool isOfMovieCharacterClass(const ScriptObject* object, ScriptPlayer* movie) const;
    // One bytecode block of a batch of tags (a 24-byte stub naming a
    // compiled block, or a block of bytecode, whose bytes must outlive the
    // core: BytecodeBlockDescriptors.h),
    // loaded into the movie's content domain under the movie's code
    // context. defer: its entry script's initialiser runs with
    // runDeferredInitialisers, after the batch; otherwise its definitions
    // initialise it at first use. An error is reported, never thrown.
    void executeBytecodeBlock(const uint8_t* bytes, size_t length, ScriptPlayer* movie, bool defer);
    // At the end of a batch: the deferred initialisers in arrival order, each
    // under its own error report; scripts already initialised are skipped.
    void runDeferredInitialisers();
    // A symbol-class tag entry: the class named className (dotted) for
    // character, or, for none, the movie's root. ReferenceError 1065 for an
    // unknown class; a character kind that takes no class stops the movie
    // with InvalidQMVError 2136; a root class that is no Sprite stops it
    // with TypeError 2023. Errors are reported; answers whether it bound.
    // A program library's class whose script has not run stays unmade
    // until characterClass asks for it.
    bool bindSymbolClass(ScriptPlayer* movie, CharacterDefinition* character, String* className);
    // The class the movie's symbols bound to character, made now when it
    // was bound unmade; an error making it is reported and leaves the
    // character without a class. Null when it has none.
    ClassClosure* characterClass(ScriptPlayer* movie, const CharacterDefinition* character);
    // The movie whose bytecode block made pool (the pool of a class's
    // traits), while the movie lives; null for a pool of no movie's block.
    ScriptPlayer* definingMovie(const PoolObject* pool) const;
    // The movie whose bytecode block executeBytecodeBlock is handling (its
    // pool is parsed before definingMovie knows it); null between blocks.
    ScriptPlayer* blockMovie() const { return m_blockMovie; }
    // Set once an uncaught VerifyError was reported: queued frame work no
    // longer runs.
    bool verifyFailed() const { return m_verifyFailed; }

    // --- Uncaught errors (PlayerTvmCoreUncaught.cpp) ----------------------------

    // Hands an uncaught error to the uncaught-error listeners of the movie;
    // answers true when one prevented the default. Installed by event
    // dispatch; without it listeners are not asked.
    using UncaughtErrorDispatch = bool (*)(
        void* context, PlayerToplevel* toplevel, Atom thrown, ScriptObject* origin, ScriptPlayer* movie);
    void setUncaughtErrorDispatch(UncaughtErrorDispatch dispatch, void* context);
    // Offers thrown to the uncaught-error listeners through that hook, when
    // there are listeners; true when one prevented the default. Errors of
    // the offer itself are dropped.
    bool offerUncaughtError(PlayerToplevel* toplevel, Atom thrown, ScriptObject* origin, ScriptPlayer* movie);
    // The report of an error that escaped work the player started: the
    // listeners (with an origin, a toplevel and listeners), then the console;
    // a VerifyError also stops queued work and, unless the application keeps
    // running, the player. Reports do not nest, and uncatchable errors are
    // never reported.
    void reportUncaughtErrorIn(Exception* exception, ScriptObject* origin, PlayerToplevel* toplevel);
    void reportUncaughtErrorForMovie(
        Exception* exception, ScriptObject* origin, PlayerToplevel* toplevel, ScriptPlayer* movie);
    // The toplevel is the origin's.
    void reportUncaughtError(Exception* exception, ScriptObject* origin);
    // While a report runs (reports do not nest).
    bool isReportingUncaughtError() const { return m_reportDepth > 0; }
    // The text and a line feed on the console; with the debugger also shown
    // to the user (CorePlayer::showUncaughtErrorText) unless the
    // "SuppressDebuggerExceptionDialogs" setting is on or the player is not
    // its own root. Uncaught errors are shown the same way.
    void reportUnhandledText(String* text);

    // --- Timeline objects and queued frame work (PlayerTvmCoreTimeline.cpp) -------

    // Queues a timeline-placed node for the construction of its script
    // object (sets its construction-pending flag): queueConstruction when
    // its parent's object asks for its children, which it has once made;
    // queueConstructionAlways whatever the parent (a movie's root at its
    // shown frame).
    void queueConstruction(SObject* node);
    void queueConstructionAlways(SObject* node);
    // Queues a node whose frame script is due.
    void queueFrameScript(SObject* node);
    // Takes subtree and every node below it out of both queues.
    void forgetQueuedNodes(SObject* subtree);
    // The script object of a node with a character: of the class bound to
    // it, else of its kind's default class (none for kinds without one),
    // constructed under the movie's code context with the node recorded as
    // the node being constructed. When asked, "added" (bubbling) follows,
    // then "addedToStage" for a node on the stage. A sprite's timeline stops
    // unless the object is a MovieClip. A class that is no DisplayObject
    // (TypeError 2022) and errors of the constructor are reported; the
    // answer is then none.
    ScriptObject* constructTimelineObject(SObject* node, bool dispatchAdded);
    SObject* nodeBeingConstructed() const { return m_nodeBeingConstructed; }
    // The display object constructed takes the node (binding both ways).
    void clearNodeBeingConstructed() { m_nodeBeingConstructed = nullptr; }
    // The node the next display object constructed binds to (the Stage's).
    void setNodeBeingConstructed(SObject* node) { m_nodeBeingConstructed = node; }
    // The head of the list of live legacy-movie objects (TVM1Movie); the
    // objects link themselves in and out, untraced.
    ScriptObject* legacyMovieHead() const { return m_legacyMovieHead; }
    void setLegacyMovieHead(ScriptObject* head) { m_legacyMovieHead = head; }
    // What the list's objects do before each sweep (those about to die
    // leave the list) and when the binding goes (every one is detached);
    // their natives register it.
    using LegacyMovieSweep = void (*)(PlayerTvmCore* core, bool teardown);
    static void setLegacyMovieSweep(LegacyMovieSweep sweep);
    // Makes the script object of a legacy movie's root (a TVM1Movie) when
    // the construction queue reaches it; null leaves the root without one.
    using LegacyRootWrap = ScriptObject* (*)(PlayerToplevel* toplevel, SObject* root);
    static void setLegacyRootWrap(LegacyRootWrap wrap);
    void presweep() override;
    // The per-frame step, under "[execute-queued]", the span ".tx.actions",
    // the script timeout and a worker safepoint scope: the queued
    // constructions in tree order (parents before children, siblings in
    // order), "frameConstructed" and the frame-label events to every display
    // list, the frame scripts in tree order (each followed by the
    // constructions it queued), "exitFrame" to every display list, then the
    // news of each movie root constructed meanwhile. Nothing while the
    // debugger halts the player, nor after an uncaught VerifyError.
    void executeQueuedActions();
    // The constructions and frame scripts queued so far, at once (a goto of
    // newer content shows its new frame's scripts run when it returns).
    void runQueuedFrameScripts();
    // Whether node has a script due for its timeline's current frame.
    bool hasDueFrameScript(SObject* node);

    // What the loading of movies (Loader, LoaderInfo) does when the per-frame
    // step constructs a movie's root; installed by it. Without it nothing is
    // told.
    class MovieLoading {
    public:
        virtual ~MovieLoading() = default;
        // A movie made to stand in for one that is loading has no root to
        // announce.
        virtual bool isPlaceholder(ScriptPlayer* movie) = 0;
        // Whether a Loader loaded movie: it then gets the content.
        virtual bool hasLoader(ScriptPlayer* movie) = 0;
        virtual void setLoaderContent(ScriptPlayer* movie, ScriptObject* content) = 0;
        // After the frame: the Loader's content is initialised, or, for the
        // player's own movie, the root's LoaderInfo.
        virtual void loaderContentInitialised(ScriptPlayer* movie) = 0;
        virtual void rootInitialised(ScriptPlayer* movie) = 0;
    };
    void setMovieLoading(MovieLoading* loading) { m_movieLoading = loading; }

    // --- Script-made display objects and placements (PlayerTvmCorePlacement.cpp) ---

    // The node of a display object script code made: it shows character, or
    // the calling movie's placeholder sprite (id 65530, made when missing),
    // with identity transforms, visible, below parent when given. None when
    // the character with the placeholder's id is no sprite, or when there is
    // no movie to take it from. A sprite's timeline stops unless object is a
    // MovieClip.
    SObject* createDisplayObjectFor(
        ScriptObject* object, CharacterDefinition* character, SObject* parent, PlayerToplevel* toplevel);
    // The metadata of a placement (encoding 3 bytes): the object it decodes
    // to, which the placement keeps on its node; null for a value that is no
    // object, and for an error, which is reported.
    ScriptObject* decodePlaceObjectMetadata(PlayerToplevel* toplevel, const uint8_t* bytes, size_t length);

    // --- Broadcast events (PlayerTvmCoreDispatch.cpp) -----------------------------

    // How an event reaches one script object; event dispatch installs it.
    // Without one nothing is delivered.
    class EventDelivery {
    public:
        virtual ~EventDelivery() = default;
        virtual void dispatchEventOfType(ScriptObject* target, String* type, bool bubbles, bool cancelable)
            = 0;
        virtual void dispatchFullScreenEvent(
            ScriptObject* target, String* type, bool fullScreen, bool interactive)
            = 0;
        virtual void dispatchThrottleEvent(
            ScriptObject* target, String* type, String* state, double frameRate)
            = 0;
        virtual void dispatchAllCompleteEvent(ScriptObject* target, String* type, ScriptObject* related) = 0;
    };
    void setEventDelivery(EventDelivery* delivery) { m_eventDelivery = delivery; }
    EventDelivery* eventDelivery() const { return m_eventDelivery; }

    // Each wrapper times its dispatch under its metric name (PlayerActivityNames.h);
    // those given a target or clip make it the current target meanwhile.
    // Listeners are copied first: those added or removed during a broadcast
    // do not change it.
    void dispatchStageEvent(ScriptObject* target, String* type);
    // "resize" to the stage; for a root movie of version 12 or more then the
    // render broadcast.
    void dispatchResize(ScriptObject* stage, DisplayListEvents* events);
    // "render" to each render listener some request to invalidate the stage
    // may reach both ways, when there is a request; the requests are then
    // forgotten. A render broadcast started inside another does nothing.
    void dispatchRenderEvent(DisplayListEvents* events);
    void dispatchFullScreenEvent(ScriptObject* target, bool fullScreen, bool interactive);
    void dispatchEnterFrame(ScriptObject* clip, DisplayListEvents* events);
    // The frame's "enterFrame" to the stage of every display list, in the
    // order they were added.
    void dispatchEnterFrameToDisplayLists();
    void dispatchFrameConstructed(ScriptObject* clip, DisplayListEvents* events);
    void dispatchExitFrame(ScriptObject* clip, DisplayListEvents* events);
    // "frameLabel" to each FrameLabel listener whose clip has reached its
    // frame.
    void dispatchFrameLabelEvents(ScriptObject* clip, DisplayListEvents* events);
    // "activate" or "deactivate" to the player's listeners of that type, or
    // to one target only (no name, no span).
    void addActivateListener(ScriptObject* listener, bool active);
    // The first entry of listener leaves the list (its last listener of
    // the type went).
    void removeActivateListener(ScriptObject* listener, bool active);
    void dispatchActivateEvent(bool active);
    void dispatchActivateTo(ScriptObject* target, bool active);
    // Drops from the activate, deactivate and throttle lists every listener
    // that belongs (to a movie being unloaded), walking each from its end.
    void removePlayerListeners(const std::function<bool(ScriptObject*)>& belongs);
    // A "resume" goes out only after a throttle state was sent.
    void addThrottleListener(ScriptObject* listener);
    void removeThrottleListener(ScriptObject* listener);
    void dispatchThrottleEvent(String* state, double frameRate);
    // Only with the debugger or the player compatibility bit 14 in force.
    void addCompleteListener(ScriptObject* listener);
    void dispatchAllComplete(ScriptObject* related);
    uint32_t completeListenerCount() const { return m_completeListeners.length(); }
    // Loaders whose data ended before their init: the list holds them so
    // that no collection takes one (and the init its content still owes)
    // meanwhile. A Loader joins and leaves it itself; joining twice keeps
    // one entry.
    void addPendingLoad(ScriptObject* loader);
    void removePendingLoad(ScriptObject* loader);
    uint32_t pendingLoadCount() const { return m_pendingLoads.length(); }

    ScriptObject* currentTarget() const { return m_currentTarget; }
    void setCurrentTarget(ScriptObject* target);
    class CurrentTargetScope {
    public:
        CurrentTargetScope(PlayerTvmCore* core, ScriptObject* target);
        ~CurrentTargetScope();
        CurrentTargetScope(const CurrentTargetScope&) = delete;
        CurrentTargetScope& operator=(const CurrentTargetScope&) = delete;

    private:
        PlayerTvmCore* m_core;
        ScriptObject* m_saved;
    };

    // --- Host operations of the VM core ---------------------------------------

    Toplevel* createToplevel(PoolEnv* builtinPoolEnv) override;
    // The sampler knows the player's 27 activity names from its start (when
    // it is enabled) and takes "TX3Sampling" and "TX3AutoStartSampling"
    // from the configuration (PlayerTvmCoreSampler.cpp).
    Sampler* createSampler() override;
    CompatibilityFlags* createCompatibilityFlags(int32_t level) override;
    int32_t getDefaultApiVersion() override { return m_apiVersion; }
    void setApiVersion(int32_t version) { m_apiVersion = version; }
    int32_t determineLanguage() override;

    // --- Errors and messages (PlayerTvmCoreErrors.cpp) -------------------------

    // "Error #" and the id; with the debugger, ": " and the player's text,
    // else the VM's.
    String* getErrorMessage(int32_t errorId) override;
    // The VM's three-argument form, through the player's formatter.
    String* formatErrorMessageV(int32_t errorId, String* text1, String* text2, String* text3) override;
    // The message of errorId with %1 to %8 replaced by args (null: nothing);
    // any other "%x" dropped, a final "%" kept.
    String* formatErrorMessage(int32_t errorId, String* const args[8]);
    String* formatErrorMessage(int32_t errorId, String* a1 = nullptr, String* a2 = nullptr,
        String* a3 = nullptr, String* a4 = nullptr, String* a5 = nullptr, String* a6 = nullptr,
        String* a7 = nullptr, String* a8 = nullptr);
    // errorClass constructed with the message and the id, thrown; a missing
    // class writes the message to the console and throws an Error of it.
    [[noreturn]] void throwFormattedError(ClassClosure* errorClass, int32_t errorId, String* a1 = nullptr,
        String* a2 = nullptr, String* a3 = nullptr, String* a4 = nullptr, String* a5 = nullptr,
        String* a6 = nullptr, String* a7 = nullptr, String* a8 = nullptr);

    // --- Script timeout and stack guard (PlayerTvmCoreGuards.cpp) ---------------

    // Reason 1 (the watchdog's timeout): the first time a catchable
    // ScriptTimeoutError 1502 and one more period; after that, and for
    // reason 2 (termination), an uncatchable 1503.
    void interrupt(MethodEnv* env, int32_t reason) override;
    [[noreturn]] void throwTermination(Toplevel* toplevel);
    bool isTerminated() const { return m_terminated; }
    // StackOverflowError 1023, catchable three times until the stack
    // unwinds above the limit base, uncatchable from the fourth.
    void stackOverflow(MethodEnv* env) override;
    // After a handler took an exception: a stack back above the limit base
    // restarts the overflow count.
    void afterCatch(int32_t catchKind) override;
    void initStackLimit() override { setStackLimitFromThread(); }
    void setStackLimitFromThread();
    void setStackLimitFrom(uintptr_t stackEnd);
    uintptr_t stackLimitBase() const { return m_limitBase; }
    int32_t overflowCount() const { return m_overflowCount; }

    // The elapsed-time clock the timeout reads (milliseconds, wrapping):
    // the player's clock unless another is set (null: the player's again).
    using ElapsedClock = uint32_t (*)(void* context);
    void setElapsedClock(ElapsedClock clock, void* context);
    uint32_t elapsedMillis() const { return m_clock(m_clockContext); }
    // The player's script time limit in milliseconds (15000 unless the
    // content or the "ScriptStuckTimeout" setting gives another).
    uint32_t scriptTimeLimit() const;
    // The player is held (or halted by the debugger) and released: time
    // between does not count against an armed deadline. The core's binding
    // with its player (PlayerVMBinding) calls them for holds.
    void pauseTimeout();
    void resumeTimeout();
    // The outermost ScriptTimeoutScope: arms the deadline (now plus the
    // limit) unless armed; disarms it at the scope's end.
    bool armTimeout();
    void disarmTimeout();
    // One pass of the watchdog: raises the timeout interrupt when the
    // deadline is armed, not paused and passed.
    void checkTimeout();
    // The watchdog thread "ScriptTimeout", one pass a second, in the
    // player's thread list (so a paused player pauses it too); the core of
    // the main player starts it. Stopped by the destructor.
    void startTimeoutWatchdog();
    void stopTimeoutWatchdog();
    // The running watchdog, or null.
    const TSafeThread* timeoutWatchdog() const { return m_watchdog.get(); }
    struct TimeoutState {
        uint32_t deadline;
        uint32_t pauseStart;
        bool armed;
        bool paused;
        bool fired;
    };
    TimeoutState timeoutState();
    // A debugger evaluation's own deadline, now plus limit, armed and not
    // paused whatever held before (a halt pauses the timeout, and a scope
    // already armed would keep its longer deadline); the state it answers
    // is put back by restoreTimeout when the evaluation ends.
    TimeoutState armEvaluationTimeout(uint32_t limit);
    void restoreTimeout(const TimeoutState& saved);

private:
    std::shared_ptr<const void> m_liveness = std::make_shared<const char>('\0');
    static void watchdogMain(void* core);
    [[noreturn]] void throwUncatchableTimeout(Toplevel* toplevel);
    [[noreturn]] void stopOnUnrecoverableStack();
    void bindPlatformLibrary(const PlatformLibrary& platform);
    void showToUser(String* text);
    void joinAggregate(Aggregate* aggregate);
    void leaveAggregate();
    void releaseApplicationObjects();
    void attachPlatform(PlayerToplevel* toplevel, PlayerCodeContext* context);
    void createStage(PlayerCodeContext* context);

    // Movies (held weakly) and their toplevels (kept alive by the list),
    // with their symbol-class tables.
    struct MovieRecord {
        MovieHandle movie;
        std::unique_ptr<SymbolClassTable> symbols;
        // The pools of the bytecode blocks the movie registered, compared
        // only (a pool's address is taken by its latest registration).
        std::vector<const PoolObject*> pools;
    };
    int32_t movieIndex(ScriptPlayer* movie) const;
    void dropDeadMovies();
    // Notes that movie's block made pool (see definingMovie).
    void recordDefiningMovie(ScriptPlayer* movie, const PoolObject* pool);
    // The content environment of a new toplevel sits below this one.
    DomainEnv* contentParentEnv(DomainEnv* platformEnv);

    // First of the fields: the core's root covers the whole object before
    // the collected lists below allocate their storage.
    struct RootWholeCore {
        explicit RootWholeCore(PlayerTvmCore* core);
    } m_rootWholeCore;
    CorePlayer* m_player;
    bool m_debugger;
    bool m_verifyFailed = false;
    int32_t m_reportDepth = 0;
    UncaughtErrorDispatch m_uncaughtDispatch = nullptr;
    void* m_uncaughtDispatchContext = nullptr;
    std::vector<MovieRecord> m_movies;
    GCList<PlayerToplevel*> m_movieToplevels;
    // The code context of each movie but the first of its toplevel (null
    // until made), in parallel with m_movies.
    GCList<PlayerCodeContext*> m_movieContexts;
    // One toplevel per security context, in parallel lists.
    GCList<SecurityContext*> m_securityContexts;
    GCList<PlayerToplevel*> m_securityToplevels;
    ApplicationDomains* m_applicationDomains = nullptr;
    RuntimeServices* m_runtimeServices = nullptr;
    std::unique_ptr<PlayerConsoleStream> m_consoleStream;
    FixedHeapRef<Aggregate> m_aggregate;
    // The primordial isolate when this core made the aggregate.
    FixedHeapRef<WorkerIsolate> m_primordialIsolate;
    void broadcast(DisplayListEvents::BroadcastList& listeners, String* type);
    void rebuildInTreeOrder(GCList<SObject*>& queue, bool frameScripts);
    void constructAllQueued(GCList<SObject*>& newRoots);
    void runFrameScriptQueue(GCList<SObject*>& newRoots);
    void constructQueued(SObject* node, GCList<SObject*>& newRoots);
    static ScriptObject* wrapLegacyRoot(PlayerToplevel* toplevel, SObject* root);
    // The movie-root character (id 0xFFFE, kind 98) of movie, created or
    // found, given to its root node when the node has none: the level root
    // the player made for its root movie before content arrived, which the
    // movie's own timeline would otherwise have placed with that character.
    static CharacterDefinition* giveRootCharacter(SObject* root, ScriptPlayer* movie);
    void announceNewRoot(SObject* root);
    enum class FrameEvent { Enter, Constructed, Exit };
    void broadcastToDisplayLists(FrameEvent event);
    MovieLoading* m_movieLoading = nullptr;

    GCList<SObject*> m_constructionQueue;
    GCList<SObject*> m_frameScriptQueue;
    SObject* m_nodeBeingConstructed = nullptr;
    ScriptObject* m_legacyMovieHead = nullptr;

    EventDelivery* m_eventDelivery = nullptr;
    ScriptObject* m_currentTarget = nullptr; // counted
    bool m_dispatchingRender = false;
    bool m_throttleSent = false;
    AtomList m_activateListeners;
    AtomList m_deactivateListeners;
    AtomList m_throttleListeners;
    WeakRefList<ScriptObject*> m_completeListeners;
    AtomList m_pendingLoads;
    // The deferred initialisers of the batch in arrival order: the entry
    // script and its code context.
    GCList<MethodEnv*> m_deferredScripts;
    GCList<CodeContext*> m_deferredContexts;
    ScriptPlayer* m_blockMovie = nullptr;
    bool m_creatingToplevel = false;
    int32_t m_apiVersion = kPublicUnversioned;
    int32_t m_platformClassCount = 0;
    const PlatformLibrary* m_platform = nullptr;
    BuiltinClassTable m_builtinClasses;
    // Collected fields: the core's root covers them (invariant 1).
    PoolObject* m_platformPool = nullptr;
    Domain* m_platformDomain = nullptr;
    ScriptObject* m_stage = nullptr;
    ScriptObject* m_applicationObject = nullptr;
    ScriptObject* m_applicationPlainObject = nullptr;
    String* m_applicationId = nullptr;
    String* m_publisherId = nullptr;
    int32_t m_uncaughtErrorListeners = 0;
    // Keys are only compared: a type whose string died keeps its count.
    std::unordered_map<const String*, int32_t> m_listenerEntries;
    String* m_constants[kPlayerConstantCount] = {};

    // Timeout state: deadline, pause start, armed and paused under the lock
    // (the watchdog reads them); fired and terminated are the script
    // thread's alone.
    PlatformCriticalSection m_timeoutLock;
    uint32_t m_deadline = 0;
    uint32_t m_pauseStart = 0;
    bool m_armed = false;
    bool m_paused = false;
    bool m_fired = false;
    bool m_terminated = false;
    ElapsedClock m_clock = nullptr;
    void* m_clockContext = nullptr;
    std::unique_ptr<TSafeThread> m_watchdog;
    std::unique_ptr<ThreadEvent> m_watchdogWake;

    // Stack guard: the lowest native stack address for script code, the
    // overflows raised since the stack was last above it, and whether an
    // overflow error is being built.
    uintptr_t m_limitBase = 0;
    int32_t m_overflowCount = 0;
    int32_t m_building = 0;
};

} // namespace tvmplus
