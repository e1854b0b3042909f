// player/core/CorePlayer.h
//
// CorePlayer: the player object. This is its least form, which holds what
// the legacy object model reads and writes: the interned legacy strings and
// well-known names, the four action lists and the four legacy value stacks,
// the current action context, the current security contexts, the flags the
// object model sets, and the conversions and calls of legacy values.
//
// Clips, target paths and text fields bound to variables belong to the
// movie, display and text subsystems; the player reaches them through the
// virtual operations below, whose own forms answer "none".
//
// Each operation is defined in the file of its topic: CorePlayer.cpp (the
// object and its fields), CorePlayerVersion.cpp, CorePlayerAccess.cpp,
// CorePlayerObjects.cpp, CorePlayerNumbers.cpp, CorePlayerStrings16.cpp,
// CorePlayerCalls.cpp, legacy/CorePlayerStringTable.cpp; the conversions of
// legacy arguments in legacy/objects/LegacyValueConversions.cpp; the run
// point of queued actions in tools/debug/CorePlayerDoActions.cpp.
//
// The player and everything it holds are used on the player's thread only.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/TessicStack.h"
#include "runtime/gc/GCCallback.h"
#include "tools/debug/PlayerDebugger.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace VHgc {
class GC;
class GCRoot;
} // namespace VHgc

class ActionContext;
class CTGlobals;
class ActionList;
class AuxiliaryData;
class HeapScriptNameHashTable;
class LegacyScriptObject;
class PlayerSettings;
class SignedLibraryCache;
class SecurityContext;
class StringRep16;

class CorePlayer {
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
    VHgc::GC* gc() const { return m_gc; }
    // Null for a player made without the platform globals.
    CTGlobals* globals() const { return m_globals; }
    // The user's settings by domain (player/core/platform/PlayerSettings.h).
    PlayerSettings& settings() { return *m_settings; }
    // The disk cache of signed libraries ("AssetCache"); null for a player
    // made without the platform globals.
    SignedLibraryCache* signedLibraryCache() const { return m_signedLibraryCache.get(); }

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
    void requestOutOfMemoryAbort() { m_outOfMemoryAbortRequested = true; }
    bool outOfMemoryAbortDone() const { return m_outOfMemoryAbortDone; }
    // Deletes the player with everything it owns.
    virtual void destroy() { delete this; }

    // --- Versions -------------------------------------------------------------------
    // The QMV version in force for running code: the current action
    // context's when it has one, else the root movie's; 0 once shut down.
    int currentQMVVersion() const;
    int rootMovieVersion() const { return m_rootMovieVersion; }
    void setRootMovieVersion(int version) { m_rootMovieVersion = version; }
    // Names are compared case-sensitively from root movie version 7 on.
    bool isCaseSensitive() const { return m_rootMovieVersion >= 7; }
    void shutDown() { m_shutDown = true; }

    // --- Security -------------------------------------------------------------------
    SecurityContext* currentSecurityContext() const { return m_currentContext; }
    SecurityContext* currentOverrideContext() const { return m_overrideContext; }
    void setCurrentSecurityContext(SecurityContext* context) { m_currentContext = context; }
    void setCurrentOverrideContext(SecurityContext* context) { m_overrideContext = context; }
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
    ScriptAtom indexName(int32_t index);
    // 0..25 in the table of clip-event handler names, -1 when none.
    int clipEventIndex(ScriptAtom name) const;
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

    // --- Calls, queues and stacks ---------------------------------------------------
    // Calls a legacy function object with argumentCount arguments from the
    // top of the first legacy stack; leaves the result there. Answers
    // whether queued actions must run (CorePlayer::doActions).
    bool callFunction(LegacyScriptObject* receiver, ScriptThread* target, LegacyScriptObject* function,
        int32_t argumentCount, bool construct);
    // Empties the four action lists unless an attached debugger session
    // takes them.
    void doActions(int argument);
    void clearActionLists();
    ActionList* actionList(int index) const { return m_actionLists[size_t(index)]; }
    enum : int { kInitQueue = 0, kConstructQueue = 1, kNormalQueue = 2, kLateQueue = 3 };
    TessicStack& stack(int index) { return *m_stacks[size_t(index)]; }
    enum : int { kArgumentStack = 0, kContextStack = 1, kRegisterStack = 2, kSpareStack = 3 };
    ActionContext* currentActionContext() const { return m_currentContextRecord; }
    void setCurrentActionContext(ActionContext* context);
    uint16_t contextSwitchCount() const { return m_contextSwitches; }

    // --- Flags ----------------------------------------------------------------------
    // Raised while the player reads state that a frame must not change
    // meanwhile; frames are not run while it is up.
    bool frameBlocked() const { return m_frameBlocked; }
    void setFrameBlocked(bool flag) { m_frameBlocked = flag; }
    bool depthExceeded() const { return m_depthExceeded; }
    void setDepthExceeded() { m_depthExceeded = true; }
    bool clipEventsChanged() const { return m_clipEventsChanged; }
    void setClipEventsChanged(bool flag) { m_clipEventsChanged = flag; }
    bool suppressesNotifications() const { return m_suppressNotifications; }
    void setSuppressNotifications(bool flag) { m_suppressNotifications = flag; }
    bool abortFlag() const { return m_abort; }
    void setAbortFlag(bool flag) { m_abort = flag; }
    HeapScriptNameHashTable* pathTable();
    PlayerDebugger& debugger() { return m_debugger; }

    // --- Clips, paths and bound text fields (other subsystems) ----------------------
    virtual LegacyScriptObject* clipScriptObject(ScriptThread*) { return nullptr; }
    virtual void setClipScriptObject(ScriptThread*, LegacyScriptObject*) { }
    virtual SecurityContext* clipRootSecurityContext(ScriptThread*) { return nullptr; }
    // QMV version of the clip's movie; 0 without one.
    virtual int clipMovieVersion(ScriptThread*) { return 0; }
    // The clip field that holds 15999 for the global level.
    virtual int32_t clipLevel(ScriptThread*) { return 0; }
    // Display character type of the clip (97, 98 and 6 are clip-like).
    virtual int clipCharacterType(ScriptThread*) { return 97; }
    // The clip's target path with the separator, empty when it has none.
    virtual std::string getTargetPath(ScriptThread*, char /*separator*/) { return std::string(); }
    // The object at a target path from the root timeline (mode 2 of the
    // resolver), or null; hasRootTimeline tells whether there is one.
    virtual bool hasRootTimeline() { return false; }
    virtual LegacyScriptObject* resolveTargetPath(const std::string& /*path*/) { return nullptr; }
    // The full path text of a member of a clip.
    virtual std::string memberPathText(ScriptThread*, ScriptAtom /*name*/) { return std::string(); }
    // Text fields bound to variables (EditTextTable).
    virtual bool editTextTableEmpty() { return true; }
    // Marks the text fields bound to path for update; false when none is.
    virtual bool markBoundTextFields(const std::string& /*path*/) { return false; }
    virtual void clearBoundTextFields(const std::string& /*path*/) { }
    // The change recording of shared-object data (SharedObject::markChanged).
    virtual void recordSharedObjectChange(LegacyScriptObject*, ScriptAtom /*name*/, bool /*deleting*/) { }

private:
    friend class StringRep16;
    void initNames();
    // The interned-string table (legacy/CorePlayerStringTable.cpp).
    uint32_t findStringSlot(const char16_t* units, int32_t count, uint32_t hash) const;
    ScriptAtom insertString(StringRep16* string, uint32_t slot);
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
    HeapScriptNameHashTable* m_pathTable = nullptr;
    ActionContext* m_currentContextRecord = nullptr;
    uint16_t m_contextSwitches = 0;
    std::array<ActionList*, 4> m_actionLists {};
    std::array<std::unique_ptr<TessicStack>, 4> m_stacks;
    bool m_suppressMemberIndexes = false;
    bool m_depthExceeded = false;
    bool m_clipEventsChanged = false;
    bool m_suppressNotifications = false;
    bool m_abort = false;
    bool m_outOfMemoryAbortRequested = false;
    bool m_outOfMemoryAbortDone = false;

    // Interned strings: slot 0 empty, 1 deleted, else the string.
    uintptr_t* m_stringSlots = nullptr;
    uint32_t m_stringSlotCount = 0;
    uint32_t m_stringCount = 0;
    uint32_t m_deletedStrings = 0;
    StringRep16* m_emptyString = nullptr;
    Names m_names {};
    std::array<ScriptAtom, 26> m_eventHandlerNames {};
    std::array<ScriptAtom, 64> m_indexNames {};
    LegacyScriptObject* m_argumentsAccessors[2] = {}; // counted

    // Roots: the fields above that hold collected pointers, and the string
    // slots.
    std::unique_ptr<VHgc::GCRoot> m_fieldsRoot;
    // The weak string table's collector callback (a StringTableSweeper).
    class StringTableSweeper;
    std::unique_ptr<VHgc::GCCallback> m_stringTableSweeper;

    PlayerDebugger m_debugger;
    std::unique_ptr<PlayerSettings> m_settings;
    std::unique_ptr<SignedLibraryCache> m_signedLibraryCache;
};
