// runtime/vm/core/TvmCore.h
//
// TvmCore: the root object of one script virtual machine (the player's, and
// one per worker), bound to exactly one collector. It owns what the rest of
// the VM compares by identity (the constant strings, the interned strings
// and namespaces, the public namespace), the VM's settings and console, and
// the interrupt and stack-limit words that the running code polls.
//
// TvmCore is abstract: the host derives its core from it and supplies the
// pure operations (interrupts, stack overflow, the default API version,
// toplevels).
//
// Invariants:
//  1. The whole core is a root of its collector, so the strings and
//     namespaces in its fields stay alive without write barriers; each of
//     them also holds a counted reference, so no reap takes it.
//  2. One thread uses the core: the one that entered its collector. Other
//     threads only raiseInterrupt (atomic words), and a worker's safepoint
//     task, while this core's thread stands still, renotifies its shared
//     domain memory.
//  3. Constant strings are interned before anything else, and the empty and
//     one-character strings exist once the constructor has returned: from
//     then on, string creation hands out those instead of new objects.
//  4. One core per collector, attached to it (GC::setCore) from
//     construction to destruction: fromGC is one load from any collected
//     object's collector.
//  5. The intern tables are weak: the core's collection hook runs presweep
//     before every sweep, and the entries that marking did not reach leave
//     the tables there.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/gc/GC.h"
#include "runtime/gc/GCCallback.h"
#include "runtime/gc/GCCore.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/platform/StackPosition.h"
#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ConstantStrings.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/IsolateRef.h"
#include "runtime/vm/core/LookupEpoch.h"
#include "runtime/vm/core/NamespaceInternTable.h"
#include "runtime/vm/core/RecentCache.h"
#include "runtime/vm/core/RegExpCache.h"
#include "runtime/vm/core/StringInternTable.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/VerboseOptions.h"

namespace tvmplus {

class BlockBindings;
class CallStackEntry;
class ClassClosure;
class CodeContext;
class CodeContextFactory;
class CompatibilityFlags;
struct CompiledBlockDescriptor;
class Debugger;
class Domain;
class DomainEnv;
class DomainMemoryUsers;
class E4XNode;
class Exception;
class ExceptionFrame;
class ExecutionManager;
class MethodEnv;
struct MethodFrame;
class MethodInfo;
class MethodSelectionRule;
class Multiname;
class Namespace;
class NamespaceSet;
class HeapHashtable;
class OpcodeFormatPool;
class PoolEnv;
class PoolObject;
class Sampler;
class ScriptObject;
class StackTrace;
class String;
class Telemetry;
class Toplevel;
class Traits;
struct BuiltinLibrary;
struct XmlServices;

// Capacities of the recently-built caches; 0 means unbounded.
struct CacheSizes {
    uint16_t bindings = 32; // "CacheSizeBindings"
    uint16_t metadata = 1; // "CacheSizeMetadata"
    uint16_t methods = 32; // "CacheSizeMethods"
};

// What the host reads from its configuration for a new core.
struct TvmCoreInitialSettings {
    uint32_t verbose = 0; // "TX3Verbose", as parsed option bits
    int32_t traceLevel = 0; // "TX3Trace"
    bool allocationTracking = false; // "TX3AllocationTracking"
    CacheSizes cacheSizes;
    int32_t runMode = 2; // "TX3JIT": its value 2 gives 1, 0 gives 2, others 0
};

// The VM configuration that the parser, verifier and execution policy read.
struct TvmCoreConfig {
    uint32_t verbose = 0;
    const char* verboseOnlyRuleText = nullptr;
    bool recordMethodNames = true;
    int32_t runMode = 0;
    int32_t osrThreshold = 0;
    bool osrEnabled = true;
    bool verifyAll = false;
    bool verifyOnly = false;
    bool traceEmitPassOnly = false;
};

// Makes an instance of a builtin error class, constructed with the message
// and the error number; may throw what the construction throws. The builtin
// classes install it (TvmCore::setErrorObjectConstructor).
using ErrorObjectConstructor
    = Atom (*)(TvmCore* core, ClassClosure* errorClass, String* message, int32_t errorId);

enum InterruptReason : int32_t {
    kNoInterrupt = 0,
    kScriptTimeout = 1,
    kWorkerTermination = 2,
    kSafepointRequest = 3,
};

class TvmCore : public VHgc::GCRoot, public VHgc::GCCore {
public:
    TvmCore(VHgc::GC* gc, int32_t apiVersionSeries);
    ~TvmCore() override;
    TvmCore(const TvmCore&) = delete;
    TvmCore& operator=(const TvmCore&) = delete;

    // The core attached to a collector, or null.
    static TvmCore* fromGC(const VHgc::GC* gc) { return static_cast<TvmCore*>(gc->core()); }
    VHgc::GC* gc() const { return m_gc; }

    // --- Host operations ----------------------------------------------------

    // The collector calls these at the outermost entry and leave of a thread.
    void initStackLimit() override { }
    uintptr_t getStackBase() override { return 0; }
    void setStackBase(uintptr_t) override { }
    // Before each sweep (the collection hook calls it): interned strings and
    // namespaces that the marking did not reach leave the tables.
    virtual void presweep();
    virtual void postsweep() { }
    virtual int32_t determineLanguage() { return 0; }
    virtual int32_t getDefaultApiVersion() = 0;
    // Raises the timeout or termination error; does not return normally.
    virtual void interrupt(MethodEnv* env, int32_t reason) = 0;
    // Raises the stack-overflow error.
    virtual void stackOverflow(MethodEnv* env) = 0;
    // A script exception frame of catchKind has just taken an exception
    // (the host restores its stack limit after a caught overflow).
    virtual void afterCatch(int32_t catchKind) { (void)catchKind; }
    // The behaviour switches of content of a version, as a new collected
    // record (CompatibilityFlags::bitsForVersion); a host may answer a
    // longer record of its own.
    virtual CompatibilityFlags* createCompatibilityFlags(int32_t version);
    // The name verbose traces give a domain: "builtin" for the builtin
    // domain, else null (the trace then shows the domain's address).
    virtual const char* identifyDomain(const Domain* domain) const;
    // True where a host no longer allows shareable byte arrays (setting
    // ByteArray.shareable then raises ArgumentError 3806); the player never
    // refuses them.
    virtual bool refusesShareableByteArrays() const { return false; }

    // --- Settings -----------------------------------------------------------

    void applySettings(const TvmCoreInitialSettings& settings);
    TvmCoreConfig& config() { return m_config; }
    // Console report when the "traits" verbose bit is set, then every cache
    // is emptied and takes its new capacity.
    void setCacheSize(const CacheSizes& sizes);
    void flushCaches();
    RecentCache& bindingsCache() { return m_bindingsCache; }
    RecentCache& metadataCache() { return m_metadataCache; }
    RecentCache& methodsCache() { return m_methodsCache; }
    // Compiled regular expressions by (pattern, flags); each collection
    // empties it.
    RegExpCache& regexpCache() { return m_regexpCache; }
    // A new RegExp of the RegExp class object regexpClass, as
    // new RegExp(pattern, flags) makes it (flags null: none given).
    ScriptObject* newRegExp(ScriptObject* regexpClass, String* pattern, String* flags);
    TextWriter& console() { return m_console; }
    void setConsoleStream(TextOutputStream* stream) { m_console.setStream(stream); }
    int32_t apiVersionSeries() const { return m_apiVersionSeries; }
    uint32_t activeSeriesMask() const { return m_activeSeriesMask; }
    // The behaviour bits of the running code (TvmCoreFrames.cpp): those of
    // currentCodeContext's compatibility record; without one, the default
    // bits (those of version 34 once the builtin pool is loaded, none
    // before).
    uint32_t currentCompatibilityFlags() const;
    // The record behind the default bits, made by initBuiltinPool; null
    // before.
    CompatibilityFlags* defaultCompatibilityFlags() const { return m_defaultCompatibilityFlags; }
    // Replaces the default bits alone (tests and fuzz targets choose the
    // behaviour of code that runs outside any code context).
    void setDefaultCompatibilityBits(uint32_t bits) { m_defaultCompatibilityBits = bits; }
    // The behaviour switches of content of a version: the OR of every row
    // the version reaches.
    static uint32_t compatibilityBitsForVersion(int32_t version);
    // Budget of the timing jitter around clock readings that script code
    // makes (a new Date of now, Date called as a function), in microseconds;
    // 0 reads the clock at once. The player sets it from its configuration.
    uint32_t timerJitterMicros() const { return m_timerJitterMicros; }
    void setTimerJitterMicros(uint32_t micros) { m_timerJitterMicros = micros; }

    // --- Interrupts and the stack limit -------------------------------------

    // Any thread. A reason that arrives while a safepoint request is being
    // served waits as the pending reason.
    void raiseInterrupt(int32_t reason);
    void clearInterrupt() { m_interruptReason.store(kNoInterrupt, std::memory_order_relaxed); }
    int32_t interruptReason() const { return m_interruptReason.load(std::memory_order_relaxed); }
    int32_t pendingInterruptReason() const { return m_pendingInterruptReason.load(); }
    // The word the running code polls; a safepoint request swaps 0 for
    // kSafepointRequest in it from another thread.
    std::atomic<int32_t>& interruptWord() { return m_interruptReason; }
    // Takes the interrupt: parks at a requested safepoint, then calls the
    // host's interrupt, unless `allowed` is false, in which case the reason
    // waits as the pending one.
    void handleInterrupt(MethodEnv* env, bool allowed);
    void handleStackOverflow(MethodEnv* env);
    void setStackLimit(uintptr_t limit);
    uintptr_t stackLimit() const { return m_stackLimit; }
    uintptr_t minStack() const { return m_minStack; }
    // Reports overflow when the caller's stack lies below the limit.
    [[gnu::always_inline]] void stackCheck(MethodEnv* env)
    {
        if (currentStackPosition() + 8 < m_stackLimit) [[unlikely]]
            handleStackOverflow(env);
    }

    // --- The worker isolate this core runs --------------------------------------

    // Null on a core that runs no isolate.
    IsolateRef* isolateRef() const { return m_isolateRef; }
    // Takes one reference to isolate and drops the one to the isolate held
    // before; the core's destructor drops the last.
    void setIsolateRef(IsolateRef* isolate);
    // The isolate's id, or -1 without one.
    virtual int32_t getIsolateDesc() const;

    // --- Domain memory another worker may resize (TvmCoreDomainMemory.cpp) -------

    // env's domain memory is a byte array now: remembered (weakly) so that a
    // change of shared storage made by another worker reaches it.
    void noteDomainMemoryUser(DomainEnv* env);
    // Every live environment remembered here whose domain memory is a
    // shareable byte array is told that array's current bytes and length.
    // Runs on a worker's safepoint task, while this core's thread stands.
    void renotifySharedDomainMemory();

    // --- Verbose tracing ----------------------------------------------------

    static VerboseOptions parseVerboseOptions(const char* text) { return tvmplus::parseVerboseOptions(text); }
    // Whether any of the flags is set.
    bool isVerbose(uint32_t flags) const { return (m_config.verbose & flags) != 0; }
    // The same for output about method (TvmCoreVerbose.cpp): with a
    // verbose-only rule text, only a method that one of its rules selects.
    // The text is read into rules on first need; each rule is reported to
    // the console ("verbose only for ...", or a warning for one that does
    // not parse).
    bool isVerbose(uint32_t flags, const MethodInfo* method)
    {
        if ((m_config.verbose & flags) == 0)
            return false;
        return !method || !m_config.verboseOnlyRuleText || isSelectedForVerbose(method);
    }

    // --- Canonical and constant strings ----------------------------------

    String* constant(ConstantString which) const { return m_constants[uint32_t(which)]; }
    String* workerStateName(int32_t state) const;
    String* emptyString() const { return m_emptyString; }
    // Null while the constructor has not made the empty string yet.
    String* emptyStringIfMade() const { return m_emptyString; }
    // The interned one-character string of a unit below 0x80.
    String* charString(uint32_t unit) const { return m_charStrings[unit]; }
    String* booleanString(bool value) const { return m_booleanStrings[value ? 1 : 0]; }
    Atom nanAtom() const { return m_nanAtom; }
    // The interned public namespace of the empty URI at API index 0.
    Namespace* publicNamespace() const { return m_publicNamespace; }
    // Entry i (0 to 76) is the interned public namespace of the empty URI
    // at API index i.
    NamespaceSet* publicNamespaces() const { return m_publicNamespaces; }

    // --- Interning of strings (TvmCoreIntern.cpp) ----------------------------

    String* internString(String* s);
    // Borrows text, which must live as long as the core (a literal or a
    // static table): an interned string may outlive any caller's buffer.
    String* internStringLatin1(const char* text);
    String* internStringLatin1Len(const char* text, int32_t length);
    String* internStringUTF8(const uint8_t* bytes, int32_t length, int32_t width = -1, bool strict = false);
    String* internStringUTF16(const char16_t* units, int32_t count);
    String* internSubstring(String* s, int32_t start, int32_t end);
    String* findInternedUTF8(const uint8_t* bytes, int32_t length);
    String* internInt(int32_t value);
    String* internUint(uint32_t value);
    // True with the string when the decimal text of value is interned.
    bool findInternedUint(uint32_t value, String*& out);
    String* internNumber(double value);
    String* internAtomString(Atom atom);
    String* internStringIfNeeded(Atom stringAtom);
    StringInternTable& stringTable() { return m_stringTable; }

    // String factories: not interned. Each copies the text it is given, so
    // the caller may free it as soon as the call returns.
    String* newStringLatin1(const char* text);
    String* newStringLatin1Len(const char* text, int32_t length);
    String* newStringUTF8(const uint8_t* bytes, int32_t length, bool strict = false);
    String* newStringUTF8OrEmpty(const char* text);
    String* newStringUTF16(const char16_t* units, int32_t count, bool strict = false);
    String* newStringEndianUTF16(
        bool littleEndian, const char16_t* units, int32_t count, bool strict = false);
    // A missing operand counts as "null".
    String* concatStrings(String* a, String* b);

    // --- Namespaces (TvmCoreIntern.cpp) -------------------------------------

    Namespace* newNamespaceForIndex(String* uri, uint32_t kind, int32_t apiIndex);
    Namespace* newNamespaceOfKind(String* uri, uint32_t kind);
    // The one-argument Namespace constructor: a namespace gives its prefix
    // and URI; any other value its interned string form, with the prefix
    // undefined for a non-empty URI and the empty string otherwise. Not
    // interned; the API version is the running code's.
    Namespace* newNamespace(Atom uriAtom, uint32_t kind);
    // The two-argument Namespace constructor: the URI from a QName with a
    // non-null URI, else the interned string form of uriAtom. An empty URI
    // takes the empty prefix and refuses (null) a prefix other than
    // undefined whose string form is not empty; a non-empty URI keeps an
    // undefined prefix, takes the empty string or an XML name as the
    // interned prefix, and drops (undefined) any other. Not interned; the
    // API version is the running code's.
    Namespace* newNamespacePrefixed(Atom prefixAtom, Atom uriAtom, uint32_t kind);
    bool isNamespaceVisible(const Namespace* ns);
    Namespace* internNamespace(Namespace* ns);
    Namespace* findNamespace(uintptr_t uriWord, int32_t apiVersion) const;
    // A trailing version marker: its API index and the URI without it.
    struct VersionMarker {
        bool found;
        int32_t apiIndex;
        String* uri;
    };
    VersionMarker stripVersionMarker(String* uri);
    NamespaceInternTable& namespaceTable() { return m_namespaceTable; }

    // --- Versioned URIs (TvmCoreIntern.cpp) ------------------------------------

    // Interns each text of a null-terminated list and adds it to the URIs
    // whose public namespaces are versioned by API; the empty URI is one
    // from construction.
    void addVersionedUris(const char* const* uris);
    bool isVersionedUri(const String* uri) const;
    // A public namespace of a versioned URI taken at apiVersion: the
    // interned namespace of that URI and version (made and interned when
    // the table has none). Any other namespace is answered unchanged.
    Namespace* getVersionedNamespace(Namespace* ns, int32_t apiVersion);

    // --- Atoms (TvmCoreAtoms.cpp) -------------------------------------------

    Atom doubleToAtom(double x);
    static Atom intToAtom(int32_t i) { return tvmplus::intToAtom(i); }
    static Atom uintToAtom(uint32_t u) { return tvmplus::uintToAtom(u); }
    Atom numberAtomAdd(Atom numberAtom, int32_t delta);
    Atom intAtomAdd(Atom atom, int32_t delta);
    Atom booleanAtom(Atom atom);
    String* atomToString(Atom atom);
    String* atomToStringOrNull(Atom atom);
    double atomToNumber(Atom atom);
    Atom numberAtom(Atom atom);
    bool atomToBoolean(Atom atom);
    int32_t atomToInt32(Atom atom);
    static int32_t doubleToInt32(double x);
    Atom atomToPrimitive(Atom atom);
    Atom equals(Atom a, Atom b);
    Atom strictEquals(Atom a, Atom b);
    Atom compareAtoms(Atom a, Atom b);
    String* typeOf(Atom atom);
    bool atomIsType(Atom atom, const Traits* traits);
    bool atomIsBuiltinType(Atom atom, int32_t builtinType);
    String* integerToString(int64_t value);
    // ToString of a number: the shortest text that reads back as x.
    String* numberToString(double x);
    // The text forms behind toFixed (mode 1), toPrecision (2) and
    // toExponential (3), and ToString (0, precision 15), under the running
    // code's compatibility word (DtostrMode, NumberFormat.h). Null for a mode
    // or precision out of range: the range errors are the Number class's.
    String* numberToString(int32_t mode, int32_t precision, double x);
    // The digits of floor(|x|) in radix 2..36, "-" first for negative x, "0"
    // when |x| < 1. Null for another radix or a non-finite x.
    String* doubleToRadixString(int32_t radix, double x);

    // Write barriers for atoms stored in collected objects.
    static void atomWriteBarrier(VHgc::GC* gc, const void* container, Atom* slot, Atom newAtom);
    // Whether a store of a over a value of the same rule needs no barrier:
    // only pointer kinds (objects, strings, namespaces, boxed numbers) are
    // counted or can hide an object from incremental marking.
    static bool atomHoldsNoPointer(Atom a)
    {
        return atomIsNull(a) || (atomKind(a) > kNamespaceKind && atomKind(a) != kNumberKind);
    }
    // Inline, always: every append of an array or vector stores through it,
    // and as a call it costs about as much as its own work.
    [[gnu::always_inline]] static void atomWriteBarrierNoRelease(
        VHgc::GC* gc, const void* container, Atom* slot, Atom newAtom)
    {
        if (atomHoldsNoPointer(newAtom)) {
            *slot = newAtom;
            return;
        }
        retainAtom(newAtom);
        storeField(gc, container, slot, newAtom);
    }
    static void releaseAtomField(Atom* slot);
    static void releaseAtomRangeToZero(Atom* slots, int32_t n);
    static void releaseAtomRange(Atom* slots, int32_t n);

    // The traits of the Function class, which typeof tests against; set as
    // the builtin pool is bound.
    void setFunctionTraits(const Traits* traits) { m_functionTraits = traits; }
    const Traits* functionTraits() const { return m_functionTraits; }
    // The instance types of Object and Class, found in the first block the
    // core parses (its builtin library); null before.
    Traits* objectTraits() const { return m_objectTraits; }
    void setObjectTraits(Traits* traits) { m_objectTraits = traits; }
    Traits* classTraits() const { return m_classTraits; }
    void setClassTraits(Traits* traits) { m_classTraits = traits; }
    // The builtin library's type of builtin type code (BuiltinType, 1 to
    // 25: Array ... XML, the null and void types included), or null before
    // the library is bound or when it defines none.
    Traits* builtinTraits(int32_t code) const
    {
        return code > 0 && code < kBuiltinTraitsCount ? m_builtinTraits[code] : nullptr;
    }

    // --- Methods of loaded pools ----------------------------------------------

    // The first of count global method numbers for a newly parsed pool: the
    // pools of a core number their methods one after another (the
    // verbose-only range rules name methods by these numbers). Wraps
    // modulo 2^32.
    uint32_t takeMethodIds(uint32_t count)
    {
        const uint32_t base = m_methodIdCount;
        m_methodIdCount += count;
        return base;
    }

    // --- Script loading and toplevel set-up (TvmCoreLoading.cpp,
    // TvmCoreToplevel.cpp) -------------------------------------------------------

    // Once, after construction and before any toplevel: makes the builtin
    // domain and binds the builtin library block into it; every method of
    // the pool is marked builtin. Without a library argument, the one
    // registered process-wide (BuiltinLibrary.h) is used; it is a fault of
    // the host to call this with none registered (the process stops).
    void initBuiltinPool(int32_t traceLevel);
    void initBuiltinPool(int32_t traceLevel, const BuiltinLibrary& library);
    PoolObject* builtinPool() const { return m_builtinPool; }
    Domain* builtinDomain() const { return m_builtinDomain; }
    // The host's toplevel for the builtin pool environment of a new
    // domain environment; null when the host makes none.
    virtual Toplevel* createToplevel(PoolEnv* builtinPoolEnv)
    {
        (void)builtinPoolEnv;
        return nullptr;
    }
    // A toplevel on a new environment of the builtin domain, with its
    // Object and Class classes and the builtin scripts' environments; runs
    // the initialisers that config().verifyAll/verifyOnly allow. The
    // factory makes the toplevel's code context and learns its domain
    // environment that way. Null when the host makes no toplevel.
    Toplevel* initToplevel(CodeContextFactory& factory);

    // Decodes a block (a 24-byte stub naming a compiled block when bindings
    // is null) into a pool of domain; a block this core has loaded before
    // answers its existing pool.
    PoolObject* parseActionBlock(const uint8_t* code, size_t length, Toplevel* toplevel, Domain* domain,
        BlockBindings* bindings, int32_t apiVersion);
    // Loads a block into env: first the blocks it depends on that this core
    // has not loaded (their entry scripts run), then the block itself; makes
    // and registers its script environments and answers the entry script's.
    // VerifyError 1047 for a block without scripts. A block loaded into env
    // before answers the environment it has there.
    MethodEnv* handleActionBlock(const uint8_t* code, size_t length, Toplevel* toplevel, DomainEnv* env,
        BlockBindings* bindings, CodeContext* codeContext, int32_t apiVersion);
    // The script environments of a parsed pool: the last script (the entry
    // script) first, then the others in order; registered with env.
    MethodEnv* handleActionPool(Toplevel* toplevel, DomainEnv* env, PoolEnv* poolEnv);
    // A script's VTable, scope and environment (no global object yet).
    MethodEnv* initScript(Toplevel* toplevel, PoolEnv* poolEnv, Traits* scriptTraits);
    // Depth first through the descriptor's dependency list: each block this
    // core has not loaded is loaded into env and its entry script run.
    void loadDependentBlocks(Toplevel* toplevel, DomainEnv* env, CodeContext* codeContext,
        const CompiledBlockDescriptor* descriptor);

    // --- Errors and messages (TvmCoreErrors.cpp) -----------------------------

    // A script error of builtin error class classNumber with the formatted
    // message of id, thrown by the core alone: the message is the thrown
    // value and the BuiltinErrorThrown carries class and id. For errors
    // raised where no toplevel (and so no class object) is at hand.
    [[noreturn]] void throwBuiltinError(
        uint32_t classNumber, int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);

    // Throws the exception as a ScriptException after telling the debugger;
    // does not return.
    [[noreturn]] void throwException(Exception* exception);
    // A new Exception for the atom, thrown.
    [[noreturn]] void throwAtom(Atom atom);
    // An instance of errorClass made with the formatted message of errorId and
    // the number, thrown.
    [[noreturn]] void throwErrorV(ClassClosure* errorClass, int32_t errorId, String* text1 = nullptr,
        String* text2 = nullptr, String* text3 = nullptr);
    void setErrorObjectConstructor(ErrorObjectConstructor construct) { m_errorObjectConstructor = construct; }
    // Whether a script handler will catch the exception, as the debugger
    // is told before the throw.
    bool willExceptionBeCaught(Exception* exception);
    // The exception being thrown: it keeps the record alive while the C++
    // exception that carries it unwinds (until the next throw).
    Exception* exceptionInFlight() const { return m_exceptionInFlight; }
    void setExceptionInFlight(Exception* exception) { m_exceptionInFlight = exception; }
    // "Error #" and the number; with a debugger attached, ": " and the
    // template from the core's table when it has one. The host may put its
    // own table in front.
    virtual String* getErrorMessage(int32_t errorId);
    // The message of errorId with "%1" to "%3" filled in; a host with a
    // formatter of its own puts it in place here.
    virtual String* formatErrorMessageV(
        int32_t errorId, String* text1 = nullptr, String* text2 = nullptr, String* text3 = nullptr);
    // TextWriter::writeAtom as a String.
    String* formatAtom(Atom atom);
    // A multiname as messages print it; the empty string for none.
    String* formatMultiname(const Multiname* name);
    // A method's printed form; the empty string for none.
    String* formatMethod(const MethodInfo* method);
    // "*" for none; a class's static traits as "class " and the instance
    // traits' name ("(null)" when missing); otherwise the namespace URI
    // and "." when the URI is not empty, then the name ("(null)" without
    // one).
    String* formatTraitsName(const Traits* traits);

    // --- Instruction printing (OpcodeFormat.cpp) -----------------------------

    // One instruction for verbose traces: instruction points at its opcode
    // byte, location is its position in the code, and nothing at or past
    // codeEnd is read.
    static void formatOpcode(TextWriter& writer, const uint8_t* instruction, const uint8_t* codeEnd,
        uint8_t opcode, int32_t location, const OpcodeFormatPool& pool);
    // The pool's multiname at index, or "invalid multiname index " and the
    // index when it names none.
    static void formatMultinameIndex(TextWriter& writer, uint32_t index, const OpcodeFormatPool& pool);

    // --- XML text (XMLText.cpp) ----------------------------------------------

    // Whether the value's string form is an XML name (no colon); false for
    // null and undefined.
    bool isXMLName(Atom atom);
    // The value as XML text: strings, namespaces and objects escaped as
    // element text and trimmed, null "null", undefined "undefined", booleans
    // and numbers their string form.
    String* toXMLString(Atom atom);
    // With trim, leading and trailing tab, line feed, carriage return and
    // space removed; then NUL, "&", "<" and ">" escaped. s must not be null.
    String* escapeElementValue(String* s, bool trim);
    // The string form with NUL, tab, line feed, carriage return, the double
    // quote, "&" and "<" escaped; ">" stays.
    String* escapeAttributeValue(Atom atom);

    // --- The running code's context (TvmCoreFrames.cpp) -------------------------

    // The default XML namespace of the running code: with no method frame
    // the public namespace; otherwise the innermost frame that is not a
    // code context answers, with the namespace it has set or its
    // environment's scope default. Null when no frame answers.
    Namespace* dxns() const;
    // Sets the default XML namespace for the rest of the frame's method: the
    // interned public namespace of uri for the running code's API version,
    // in the frame's third word (every MethodFrameGuard reserves it). The
    // atom form takes the atom's interned string.
    void setDxns(MethodFrame* frame, String* uri);
    void setDxns(MethodFrame* frame, Atom uri);
    // The innermost frame that is a code context, or a method of a pool
    // that is not privileged (its PoolEnv's context, which may be null);
    // null when the chain has neither.
    CodeContext* currentCodeContext() const;
    // The innermost code-context frame gives its toplevel's API version, a
    // method of a pool that is not privileged its pool's; otherwise the
    // host's default.
    int32_t currentApiVersion();
    // Entry currentApiVersion of publicNamespaces.
    Namespace* currentPublicNamespace();
    // The core of the collector this thread has entered, or null.
    static TvmCore* currentCore();

    // --- The E4X classes' services --------------------------------------------

    // Installed by the builtin classes; null until then.
    const XmlServices* xmlServices() const { return m_xmlServices; }
    void setXmlServices(const XmlServices* services) { m_xmlServices = services; }
    // The QName object atom is (builtin type 14), or null; always null
    // while no services are installed.
    ScriptObject* atomToQName(Atom atom);
    // The XML (builtin type 25) or XMLList (24) object atom is, or null;
    // always null while no services are installed.
    ScriptObject* atomToXML(Atom atom);
    ScriptObject* atomToXMLList(Atom atom);
    // The node of an XML object atom, or null.
    E4XNode* atomToXMLNode(Atom atom);
    // Set by the player for content of a later version: XML's inserting
    // methods then take strings as text, as compatibility bit 0 makes them.
    bool contentVersionFlag() const { return m_contentVersionFlag; }
    void setContentVersionFlag(bool on) { m_contentVersionFlag = on; }

    // --- Call stack, traces and the debugger ---------------------------------

    // --- Frames of running code ------------------------------------------------

    // The innermost method frame pushed by running compiled code, or null.
    MethodFrame* currentMethodFrame() const { return m_currentMethodFrame; }
    void setCurrentMethodFrame(MethodFrame* frame) { m_currentMethodFrame = frame; }
    // The innermost armed exception frame, or null.
    ExceptionFrame* exceptionFrame() const { return m_exceptionFrame; }
    void setExceptionFrame(ExceptionFrame* frame) { m_exceptionFrame = frame; }

    CallStackEntry* callStackTop() const { return m_callStack; }
    void setCallStackTop(CallStackEntry* entry) { m_callStack = entry; }
    // The trace of the call-stack entries, or null when none are kept.
    StackTrace* newStackTrace();
    Debugger* debugger() const { return m_debugger; }
    // The host keeps ownership of its debugger.
    void setDebugger(Debugger* debugger)
    {
        m_debugger = debugger;
        m_keepsCallStack = debugger || m_sampler || m_telemetrySampler;
    }
    // Whether running script methods push call-stack entries: while a
    // debugger, a sampler or a telemetry sampler is attached.
    bool keepsCallStack() const { return m_keepsCallStack; }
    // Nonzero: the debugger hears of every exception, caught or not.
    int32_t passAllExceptionsToDebugger() const { return m_passAllExceptionsToDebugger; }
    void setPassAllExceptionsToDebugger(int32_t value) { m_passAllExceptionsToDebugger = value; }

    // --- Services the host makes (TvmCoreServices.cpp) ---------------------

    // The manager of this core's method entries and calls, made by
    // initBuiltinPool through createExecMgr and owned by the core; null
    // before.
    ExecutionManager* execMgr() const { return m_execMgr.get(); }
    // A new execution manager for this core (the VM's execution policy).
    virtual std::unique_ptr<ExecutionManager> createExecMgr();
    // The debugger initBuiltinPool attaches when none is (null: none); the
    // host keeps ownership of it.
    virtual Debugger* createDebugger(int32_t traceLevel)
    {
        (void)traceLevel;
        return nullptr;
    }
    // The sampling profiler, owned by the core; null without one.
    Sampler* sampler() const { return m_sampler.get(); }
    // Makes the core's sampler when it has none and answers it; a host
    // overrides it to name its activities (Sampler::internName).
    virtual Sampler* createSampler();
    // Gives the core a sampler made elsewhere (null: none), deleting the
    // one it had.
    void adoptSampler(std::unique_ptr<Sampler> sampler);
    // A safe point of running code (call-stack entries, backward branches):
    // the samples that are due. One test while no sampler is attached.
    void sampleCheck()
    {
        if (m_sampler || m_telemetrySamplePending.load(std::memory_order_relaxed)) [[unlikely]]
            samplerSafePoint();
    }
    // The host's telemetry sampler: its ticker raises the sample-pending
    // flag, and the next safe point asks it for its sample. The host keeps
    // ownership; null detaches it.
    class TelemetrySampleTarget {
    public:
        virtual void takeTelemetrySample() = 0;

    protected:
        ~TelemetrySampleTarget() = default;
    };
    void setTelemetrySampler(TelemetrySampleTarget* sampler);
    TelemetrySampleTarget* telemetrySampler() const { return m_telemetrySampler; }
    // From the ticker thread.
    void requestSample() { m_telemetrySamplePending.store(true, std::memory_order_relaxed); }
    void clearSampleRequest() { m_telemetrySamplePending.store(false, std::memory_order_relaxed); }
    // The host's telemetry object, or null; the host keeps ownership.
    Telemetry* telemetry() const { return m_telemetry; }
    void setTelemetry(Telemetry* telemetry) { m_telemetry = telemetry; }

private:
    // The core's hook in its collector's callback list.
    class CollectionHook : public VHgc::GCCallback {
    public:
        explicit CollectionHook(TvmCore* core)
            : VHgc::GCCallback(core->m_gc)
            , m_core(core)
        {
        }
        void presweep() override { m_core->presweep(); }
        void postsweep() override { m_core->postsweep(); }
        void prereap() override { lookup_epoch::noteReap(); }

    private:
        TvmCore* m_core;
    };

    void internConstants();
    void releaseConstants();
    bool isSelectedForVerbose(const MethodInfo* method);
    void samplerSafePoint();
    // The ".tx.exception" report of a thrown value, while telemetry is
    // active.
    void sendExceptionTelemetry(Exception* exception);
    String* addConstant(const char* text, bool intern);
    void parkForSafepoint();
    Atom equalsSlow(Atom a, Atom b);
    // Two QName objects with equal URIs and local names.
    bool qnamesEqual(Atom a, Atom b);
    bool xmlEqual(ScriptObject* x, ScriptObject* y);

    VHgc::GC* m_gc;
    uintptr_t m_stackLimit = 0;
    uintptr_t m_minStack = 0;
    std::atomic<int32_t> m_interruptReason { kNoInterrupt };
    // Written by raiseInterrupt on other threads while a safepoint request
    // holds the word; whoever takes it (exchange) owns it.
    std::atomic<int32_t> m_pendingInterruptReason { kNoInterrupt };
    IsolateRef* m_isolateRef = nullptr;
    // Collected: the weak list of environments that had byte-array domain
    // memory (TvmCoreDomainMemory.cpp); the core, a root, keeps it alive.
    DomainMemoryUsers* m_domainMemoryUsers = nullptr;
    int32_t m_apiVersionSeries;
    uint32_t m_activeSeriesMask;
    TextWriter m_console { nullptr, this };
    int32_t m_languageId = -1;
    TvmCoreConfig m_config;
    static constexpr int32_t kBuiltinTraitsCount = 26;
    Traits* m_builtinTraits[kBuiltinTraitsCount] = {};
    RecentCache m_bindingsCache { 32 };
    RecentCache m_metadataCache { 1 };
    RecentCache m_methodsCache { 32 };
    CollectionHook m_collectionHook { this };
    StringInternTable m_stringTable;
    NamespaceInternTable m_namespaceTable;
    RegExpCache m_regexpCache;
    uint32_t m_defaultCompatibilityBits = 0;
    CompatibilityFlags* m_defaultCompatibilityFlags = nullptr;
    // URIs whose public namespaces are versioned (keys, value true).
    HeapHashtable* m_versionedUris = nullptr;
    NamespaceSet* m_publicNamespaces = nullptr;
    uint32_t m_timerJitterMicros = 0;
    const Traits* m_functionTraits = nullptr;
    Traits* m_objectTraits = nullptr;
    Traits* m_classTraits = nullptr;
    uint32_t m_methodIdCount = 0;
    // Set by initBuiltinPool for the life of the core; the core is a root,
    // so these stay alive.
    PoolObject* m_builtinPool = nullptr;
    Domain* m_builtinDomain = nullptr;
    CallStackEntry* m_callStack = nullptr;
    MethodFrame* m_currentMethodFrame = nullptr;
    ExceptionFrame* m_exceptionFrame = nullptr;
    Debugger* m_debugger = nullptr;
    bool m_keepsCallStack = false;
    int32_t m_passAllExceptionsToDebugger = 0;
    std::unique_ptr<ExecutionManager> m_execMgr;
    std::unique_ptr<Sampler> m_sampler;
    TelemetrySampleTarget* m_telemetrySampler = nullptr;
    std::atomic<bool> m_telemetrySamplePending { false };
    Telemetry* m_telemetry = nullptr;
    // The verbose-only rules read from the rule text; a null entry is a
    // rule that did not parse.
    std::vector<std::unique_ptr<MethodSelectionRule>> m_verboseOnlyRules;
    Exception* m_exceptionInFlight = nullptr;
    ErrorObjectConstructor m_errorObjectConstructor = nullptr;
    const XmlServices* m_xmlServices = nullptr;
    bool m_contentVersionFlag = false;

    String* m_booleanStrings[2] = {};
    Namespace* m_publicNamespace = nullptr;
    String* m_constants[kConstantStringCount] = {};
    Atom m_nanAtom = kUndefinedAtom;
    String* m_charStrings[128] = {};
    String* m_workerStateStrings[kWorkerStateStringCount] = {};
    String* m_emptyString = nullptr;
};

} // namespace tvmplus
