// legacy/objects/LegacyScriptObject.h
//
// LegacyScriptObject: the object of the older script generation. Members are
// kept in insertion order in one collected array of LegacyMemberRecords;
// objects made with a capacity of 8 or more, or grown past 8 members, also
// get a hashed ScriptMemberIndex. The last-found record short-cuts repeated
// lookups. Cleared records stay in place until the array is full, when the
// records in use are compacted to the front of a new array (twice as large
// when at least three quarters are in use). A new array never reuses the
// old one, so an iteration notices the change and stops.
//
// Objects are counted (RCObject): member values, prototype links and scope
// links count their references. The kind byte says which native class the
// object stands for; the auxiliary record holds native data, hooks, handles
// and the rest of what few objects need.
//
// Version rules use the QMV version in force for running code
// (CorePlayer::currentQMVVersion); names compare case-sensitively when the
// root movie is version 7 or later. Prototype chains are walked at most 256
// levels; watchers and setters nest at most 64 deep.
//
// Operations are defined by topic: LegacyScriptObject.cpp (life, auxiliary
// record, security), LegacyObjectLookup.cpp, LegacyObjectSetMember.cpp,
// LegacyObjectDelete.cpp, LegacyObjectIteration.cpp (iteration, clip
// events), LegacyObjectHooks.cpp, LegacyObjectArrays.cpp and
// LegacyObjectHandles.cpp.
#pragma once

#include "legacy/objects/AuxiliaryData.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/RCScriptAtom.h"
#include "runtime/gc/RCObject.h"

#include <cstdint>

class CorePlayer;
class HookRecord;
class LegacyScriptFunction;
class ScriptMemberIndex;
class ScriptObjectHandle;
class SecurityContext;
class WeakObjectHandle;

// The native classes an object stands for (the kind byte), where named here.
enum LegacyObjectKind : uint8_t {
    kKindPlainObject = 0,
    kKindNumber = 4,
    kKindBoolean = 5,
    kKindString = 6,
    kKindArray = 7,
    kKindDate = 8,
    kKindXML = 10,
    kKindXMLNode = 11,
    kKindCamera = 12,
    kKindMicrophone = 13,
    kKindNetConnection = 15,
    kKindSharedObject = 19,
    kKindSharedObjectData = 20,
    kKindLoadVars = 25,
    kKindBridged = 39,
};

class LegacyScriptObject : public VHgc::RCObject {
public:
    static constexpr int kMaxPrototypeDepth = 256;
    static constexpr int kMaxHookNesting = 64;

    // Flags byte.
    static constexpr uint8_t kHasAccessors = 1;
    static constexpr uint8_t kNativePropertiesAdded = 2;
    static constexpr uint8_t kHasResolver = 4;
    // The members are the global object's built-ins, sealed by its set-up.
    static constexpr uint8_t kMembersSealed = 8;

    // Allocates a counted object of the player's collector.
    static LegacyScriptObject* create(CorePlayer* player, uint32_t capacity);
    LegacyScriptObject(CorePlayer* player, uint32_t capacity);
    ~LegacyScriptObject() override;

    // Makes this the script object of a clip (built with capacity 4).
    void initAsClipObject(ScriptThread* thread, CorePlayer* player);
    // The clip is gone: the object stands for none any more.
    void detachClip() { m_thread = nullptr; }
    // Callable: a native function is bound in the auxiliary record.
    virtual bool isFunction() const;
    // A plain object that no native class has claimed: kind 0, no native
    // data or function, no clip. Native constructors act only on these.
    bool isUnboundPlainObject() const
    {
        return m_kind == kKindPlainObject && !m_thread && !nativeData() && !isFunction();
    }
    // The movie clip the object belongs to; null for plain objects.
    virtual ScriptThread* getScriptThread() const { return m_thread; }
    // The script-defined function this object is, or null.
    virtual LegacyScriptFunction* asScriptFunction() { return nullptr; }
    CorePlayer* player() const;
    // Releases the contents, once.
    void finalize();

    // --- Lookup (a record, or null) -------------------------------------------------
    LegacyMemberRecord* findMember(ScriptAtom name);
    LegacyMemberRecord* findMemberCased(ScriptAtom name, bool caseSensitive);
    LegacyMemberRecord* findMemberExact(ScriptAtom name);
    LegacyMemberRecord* findMemberByName(const char* name);
    LegacyMemberRecord* findMemberByNameInsensitive(const char* name);
    LegacyMemberRecord* findResolveMember();
    LegacyScriptObject* getProtoObject();

    // --- Mutation -------------------------------------------------------------------
    // setFlags: attributes of a new member (low 16 bits), plus kSetForce and
    // kSetNoInheritedSetters. Null on failure.
    LegacyMemberRecord* setMember(ScriptAtom name, ScriptAtom value, uint32_t setFlags);
    LegacyMemberRecord* setMemberByName(const char* name, ScriptAtom value, uint32_t setFlags);
    LegacyMemberRecord* setStringByName(const char* name, const char* value);
    LegacyMemberRecord* setNumberByName(const char* name, double value);
    LegacyMemberRecord* setBooleanByName(const char* name, bool value);
    bool setProto(ScriptAtom value, uint32_t setFlags);
    bool deleteMember(ScriptAtom name);

    // --- Auxiliary record -----------------------------------------------------------
    // Null while the object shares the player's default record.
    AuxiliaryData* auxiliary() const
    {
        return (m_auxiliary & 1) ? nullptr : reinterpret_cast<AuxiliaryData*>(m_auxiliary);
    }
    AuxiliaryData* ensureAuxiliaryData();
    void* nativeData() const { return auxiliary() ? auxiliary()->nativeData : nullptr; }
    void setNativeData(void* data);
    // Native data that is a collected object the record keeps alive.
    void setNativeDataTraced(void* data);
    // The object's counted and weak handles, replacing any it had.
    void setHandle(ScriptObjectHandle* handle);
    void setWeakHandle(WeakObjectHandle* handle);
    void setNativeReleaseFunction(LegacyReleaseFunction function);
    void setNativeFunction(LegacyNativeDispatcher dispatcher);
    void setHookTable(HeapScriptNameHashTable* table);
    void setOriginName(ScriptAtom name);
    void setSerialisationIndex(int32_t index);
    void setRegisteredName(const char* name);
    // Makes the object the representative (kind 39) of a newer-VM value,
    // which it keeps as its native data with a counted reference.
    void setBridgedValue(uint64_t tvmAtom);
    uint64_t bridgedValue() const { return uint64_t(uintptr_t(nativeData())); }
    void** getChangeListeners() { return &ensureAuxiliaryData()->changeListeners; }
    bool hasChangeListeners() const { return auxiliary() && auxiliary()->changeListeners; }
    // Shared-object data, or an object with change listeners: every change
    // is recorded first (SharedObject::markChanged).
    bool recordsChanges() const { return m_kind == kKindSharedObjectData || hasChangeListeners(); }

    // --- Security -------------------------------------------------------------------
    void setSecurityContext(SecurityContext* context);
    void setOverrideSecurityContext(SecurityContext* context);
    SecurityContext* getSecurityContextPtr() const { return m_override ? m_override : m_context; }

    // --- Handles --------------------------------------------------------------------
    ScriptObjectHandle* getHandle();
    WeakObjectHandle* getWeakHandle();
    LegacyScriptObject* resolveHandle();
    // What the owner value designates for the player's calls: a clip
    // reference gives the clip's script object (re-found by its path when
    // the clip was replaced), an object value the object; anything else,
    // such as the undefined every object starts with, gives null.
    LegacyScriptObject* getOwnerObject() const;
    // Counted, stored with the collector's field barrier.
    void setOwnerValue(ScriptAtom value);

    // --- Iteration and clip events --------------------------------------------------
    struct Iterator {
        int32_t position = 0;
        int32_t end = 0;
        int32_t step = 1;
        LegacyMemberArray* members = nullptr;
        LegacyScriptObject* object = nullptr;
    };
    static void beginIteration(Iterator& iterator, LegacyScriptObject* object, bool backwards);
    // The next record with a name; null at the end, and once the object's
    // member array is no longer the one the iteration started on.
    static LegacyMemberRecord* nextProperty(Iterator& iterator);
    uint32_t computeClipEventBits();
    void updateClipEventBits() { m_clipEventBits = computeClipEventBits(); }
    uint32_t clipEventBits() const { return m_clipEventBits; }
    bool findNameOfValue(ScriptAtom value, ScriptAtom* out);

    // --- Hooks ----------------------------------------------------------------------
    bool addProperty(ScriptAtom name, ScriptAtom getter, ScriptAtom setter, uint32_t attributes);
    bool addNativePropertyByName(const char* name, LegacyNativeDispatcher dispatcher, uint32_t getterId,
        uint32_t setterId, uint32_t attributes);
    // On the prototype, once: a property per name of the null-terminated
    // list, with getter and setter ids firstId + 2i and firstId + 2i + 1.
    bool addNativeProperties(const char* const* names, LegacyNativeDispatcher dispatcher, uint32_t firstId);
    // The same with read-only properties: getter id firstId + i, and every
    // write reaching the one setterId.
    bool addNativeGetters(
        const char* const* names, LegacyNativeDispatcher dispatcher, uint32_t firstId, uint32_t setterId);
    // The same with the getter ids listed beside the names.
    bool addNativeGetters(const char* const* names, const uint32_t* getterIds,
        LegacyNativeDispatcher dispatcher, uint32_t setterId);
    bool watch(ScriptAtom name, ScriptAtom callback, ScriptAtom userData, bool caseSensitive);
    bool unwatch(ScriptAtom name);
    HookRecord* findWatch(ScriptAtom name);
    void removeEmptyHook(ScriptAtom name);
    bool addArgumentsProperty();
    // Runs the watch callback of hook for the member `name`; answers the
    // value to store (value itself when the callback does not run).
    ScriptAtom callWatcher(HookRecord* hook, ScriptAtom name, ScriptAtom value, bool newMember);

    // --- Arrays and lengths ---------------------------------------------------------
    int32_t getLength();
    int32_t getLengthValue();
    LegacyMemberRecord* setLength(int32_t length, bool create);
    LegacyMemberRecord* push(ScriptAtom value, uint32_t setFlags);
    void getElementAt(int32_t index, ScriptAtom* out);
    void getElementAtChecked(int32_t index, ScriptAtom* out);
    void setElementAt(int32_t index, ScriptAtom value);
    void pop(ScriptAtom* out);
    void shiftElements(int32_t count);
    void moveElement(int32_t from, int32_t to);

    // --- Fields ---------------------------------------------------------------------
    uint8_t kind() const { return m_kind; }
    void setKind(uint8_t kind) { m_kind = kind; }
    uint8_t flags() const { return m_flags; }
    void sealMembers() { m_flags |= kMembersSealed; }
    bool isActivation() const { return m_activation; }
    void setActivation(bool flag) { m_activation = flag; }
    uint32_t memberCount() const { return m_count; }
    uint32_t memberCapacity() const { return m_capacity; }
    LegacyMemberArray* memberArray() const { return m_members; }
    ScriptMemberIndex* memberIndex() const { return m_index; }
    LegacyScriptObject* prototype() const { return m_prototype; }
    const void* debuggerId() const { return m_debuggerId; }
    ScriptAtom ownerValue() const { return m_owner; }
    // The primitive a Number, String or Boolean wrapper stands for.
    ScriptAtom primitiveValue() const { return m_secondValue; }
    void setPrimitiveValue(ScriptAtom value) { m_secondValue = value; }
    // The class name the debugger's reports show (CorePlayer::legacyClassName),
    // made on first use and kept.
    ScriptAtom getClassName();

private:
    friend class ActionContext;
    bool anyHook() const { return auxiliary() && auxiliary()->hooks; }
    HookRecord* hookFor(ScriptAtom name, bool caseSensitive);
    LegacyMemberRecord* scanMembers(ScriptAtom name, bool caseSensitive);
    LegacyMemberRecord* appendMember(ScriptAtom name, uint32_t attributes);
    void compactMembers();
    void insertIntoIndex(uint32_t position);
    LegacyMemberRecord* recordOf(ScriptAtom name);
    void storeMemberValue(LegacyMemberRecord* record, ScriptAtom value);
    void noteSpecialName(ScriptAtom name, ScriptAtom value);
    void clearRecord(LegacyMemberRecord* record);
    bool isClipEventName(ScriptAtom name, int* event);
    ScriptAtom inheritedValue(ScriptAtom name);
    void registerNamedValue(LegacyMemberRecord* record, ScriptAtom name);

    RCScriptAtom m_owner;
    LegacyScriptObject* m_prototype = nullptr; // counted
    LegacyMemberRecord* m_lastFound = nullptr;
    ScriptMemberIndex* m_index = nullptr;
    LegacyMemberArray* m_members = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint32_t m_clipEventBits = 0;
    uint8_t m_finalised = 0;
    uint8_t m_flags = 0;
    uint8_t m_kind = 0;
    uint8_t m_activation = 0;
    uintptr_t m_auxiliary = 0;
    SecurityContext* m_context = nullptr;
    SecurityContext* m_override = nullptr;
    ScriptAtom m_secondValue;
    const void* m_debuggerId = nullptr;
    ScriptAtom m_className;
    // Clip objects: the clip and a flag that starts at 0.
    ScriptThread* m_thread = nullptr;
    uint8_t m_clipFlag = 0;
};
