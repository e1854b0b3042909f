// runtime/vm/core/Toplevel.h
//
// Toplevel: the per-domain context of script execution. It knows its core
// and the builtin classes of its domain, and it is the one place through
// which native code raises script errors by builtin error class and error
// id. It also holds the binding-driven property protocol used when code has
// no static binding for a receiver, the conversions of any atom to its
// prototype and Traits, the instanceof and in operators, the E4X name
// conversions and the native halves of the library's global functions.
//
// The concrete class always comes from the host; the base fixes the order
// of the virtual operations and gives defaults for most.
//
// Two seams connect it to parts built elsewhere:
//  - BuiltinClassSource resolves builtin class numbers to class objects and
//    answers class prototypes (the domain's class manifest plugs in here);
//  - MethodCallPath runs a method environment and makes method closures
//    (the execution subsystem plugs in here).
//
// Invariants:
//  1. Every throw* operation raises and never returns.
//  2. A resolved builtin class stays in the table for the toplevel's life.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/BuiltinErrorRaise.h"

namespace tvmplus {

class ClassClosure;
class ClassIndexTable;
class DomainEnv;
class HeapHashtable;
struct CompiledBlockDescriptor;
class MethodEnv;
class Multiname;
class Namespace;
class ScriptObject;
class String;
class Toplevel;
class Traits;
class TvmCore;
class VTable;

// Builtin class numbers of the builtin library that the object model uses.
enum BuiltinClassNumber : uint32_t {
    kClassNamespace = 3,
    kClassBoolean = 4,
    kClassNumber = 5,
    kClassString = 8,
    kClassMethodClosure = 15,
    kClassError = 17,
    kClassRangeError = 20,
    kClassReferenceError = 21,
    kClassTypeError = 24,
    kClassURIError = 25,
    kClassVerifyError = 26,
    kClassArgumentError = 28,
    kClassIOError = 29,
    kClassMemoryError = 30,
    kClassIllegalOperationError = 31,
    kClassEOFError = 32,
    kClassQName = 39,
};

// What the toplevel needs of its domain's builtin classes.
class BuiltinClassSource {
public:
    // The class object of builtin class number n, made now if need be;
    // null when the domain has none (yet).
    virtual ClassClosure* resolveClassClosureByIndex(Toplevel* toplevel, uint32_t classNumber) = 0;
    // The prototype of builtin class number n, or null.
    virtual ScriptObject* builtinPrototype(Toplevel* toplevel, uint32_t classNumber) = 0;
    // The prototype of a class object or function object, or null.
    virtual ScriptObject* prototypeOfType(ScriptObject* classOrFunction) = 0;

protected:
    ~BuiltinClassSource() = default;
};

// How the toplevel runs methods of script objects: by dispatch id in the
// receiver's VTable, so the execution subsystem owns method environments.
class MethodCallPath {
public:
    // Calls method methodId of vtable with argv[0] the receiver and argc
    // arguments after it.
    virtual Atom callMethod(VTable* vtable, uint32_t methodId, int32_t argc, Atom* argv) = 0;
    // A method closure of that method bound to receiver.
    virtual Atom makeMethodClosure(VTable* vtable, uint32_t methodId, Atom receiver) = 0;

protected:
    ~MethodCallPath() = default;
};

// The byte input and output of the object-encoding operations: the byte
// array support supplies them, with the reader and writer of encoding 3.
class ObjectValueInput {
public:
    virtual Atom readEncoding3Value() = 0;

protected:
    ~ObjectValueInput() = default;
};

class ObjectValueOutput {
public:
    virtual void writeEncoding3Value(Atom value) = 0;

protected:
    ~ObjectValueOutput() = default;
};

class Toplevel : public VHgc::GCFinalizedObject {
public:
    // Allocate with ToplevelFlags.
    static constexpr uint32_t kToplevelFlags
        = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced;
    static constexpr uint32_t kClassTableSize = 64;

    explicit Toplevel(TvmCore* core);

    // --- Virtual operations (table order) ----------------------------------

    ~Toplevel() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    virtual ClassClosure* workerClass() = 0;
    virtual ClassClosure* workerDomainClass() = 0;
    // Whether the toplevel's code may use privileged services (the
    // sampler): hosts answer by their security context.
    virtual bool codeIsTrusted() { return true; }
    virtual double numberForText(String* text);
    virtual String* decodeCharSet(const uint8_t* bytes, uint32_t length, String* charSet);
    virtual void encodeCharSet(String* text, String* charSet, ObjectValueOutput& writer);
    virtual String* hostText(int32_t which);
    // One value in an object encoding; encodings below 3 are the host's and
    // raise ArgumentError 1508 here.
    virtual Atom readObjectValue(ObjectValueInput& input, uint32_t objectEncoding);
    virtual void writeObjectValue(ObjectValueOutput& output, uint32_t objectEncoding, Atom value);
    virtual void byteArrayHook(ScriptObject* byteArray);
    // The text of a byte array's bytes (terminated by a 0 byte at
    // bytes[length - 1] or bytes[length]) in the host's code page, or null
    // to have them read as UTF-8. The base answers null.
    virtual String* decodeByteArrayText(const uint8_t* bytes, uint32_t length);
    virtual Atom poolEnvironmentValue(Atom value);
    // The domain environment a class alias is registered under: the
    // innermost running code's, or null (only the toplevel-wide entry)
    // when no code runs.
    virtual DomainEnv* aliasDomain();
    // The class manifest of another library of the program (the host's)
    // whose classes this toplevel holds, for generated code that names
    // them by number; null when block is no such library.
    virtual ClassIndexTable* libraryManifest(const CompiledBlockDescriptor* block);

    // --- Context --------------------------------------------------------------

    TvmCore* core() const { return m_core; }
    void setBuiltinClassSource(BuiltinClassSource* source) { m_classSource = source; }
    void setMethodCallPath(MethodCallPath* path) { m_callPath = path; }
    // The class object of builtin class n, resolved on demand; null when
    // the domain has none.
    ClassClosure* builtinClass(uint32_t classNumber);
    // Installs a class object by hand (and the String class records itself).
    void setBuiltinClass(uint32_t classNumber, ClassClosure* classObject);
    void setStringClass(ClassClosure* stringClass) { setBuiltinClass(kClassString, stringClass); }
    // The builtin library's class manifest, made by the toplevel set-up;
    // class sources resolve builtin class numbers through it.
    ClassIndexTable* builtinManifest() const { return m_builtinManifest; }
    void setBuiltinManifest(ClassIndexTable* manifest);
    // The instance Traits of String, Namespace, Boolean and Number, which
    // toTraits answers for primitives; set as the builtin library is bound.
    void setPrimitiveTraits(
        const Traits* string, const Traits* ns, const Traits* boolean, const Traits* number);
    // The public namespace of the running code's API version
    // (TvmCore::currentPublicNamespace).
    Namespace* publicNamespace() const;
    // The API version of the code this toplevel was made for: what a
    // code-context frame of its origin gives as the running code's version.
    // The host's default version until the host sets its own.
    int32_t apiVersion() const { return m_apiVersion; }
    void setApiVersion(int32_t version) { m_apiVersion = version; }

    // --- Class aliases (ToplevelAliases.cpp) ----------------------------------
    //
    // alias -> scope table; each scope table holds the class registered
    // under the registering code's domain environment (a weak key) and
    // under this toplevel, so the toplevel entry is always the class
    // registered last. The reverse table maps a class's instance Traits
    // (a weak key) to the alias registered last for it.

    // registerClassAlias(aliasName, classObject): TypeError 2007 naming the
    // null one (classObject first), ArgumentError 2085 for an empty alias;
    // no change on an error.
    void registerClassAlias(String* aliasName, ClassClosure* classObject);
    // getClassByAlias(aliasName): the same argument errors, ReferenceError
    // 1014 when no class is registered.
    ClassClosure* getClassByAlias(String* aliasName);
    // The class registered under alias for the innermost running code's
    // domain, else (unless firstScopeOnly) the toplevel's; undefined.
    Atom lookupAlias(String* alias, bool firstScopeOnly = false);
    // The registered class, or Object's class object when none.
    ClassClosure* getClassByAliasOrObject(String* alias);
    // The alias registered last for a class's instance Traits, or "".
    String* getAliasByTraits(const Traits* traits);
    // --- Objects that stand for state shared between workers (ToplevelShared.cpp) ---

    // One script object per shared native state (a shareable byte array's
    // storage, a mutex's, a condition's) in this toplevel, and one per
    // received transfer item id. Entries are weak; the first object
    // registered under a key stays while it lives.
    void registerSharedByteArray(const void* key, ScriptObject* object);
    ScriptObject* findSharedByteArray(const void* key);
    void registerTransferredByteArray(uint64_t id, ScriptObject* object);
    ScriptObject* findTransferredByteArray(uint64_t id);
    // The package-level casi32 of the calling code's domain memory: the
    // word at address swapped for newValue when it equals expected; answers
    // the word found. RangeError 1506 for an address that is unaligned or
    // leaves fewer than 4 bytes.
    int32_t casi32(int32_t address, int32_t expected, int32_t newValue);
    // A full memory barrier.
    void mfence();

    // --- Errors (ToplevelErrors.cpp) -----------------------------------------

    [[noreturn]] void throwError(int32_t id);
    [[noreturn]] void throwError(int32_t id, String* a1);
    [[noreturn]] void throwRangeError(
        int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);
    [[noreturn]] void throwReferenceError(int32_t id, const Multiname* name, const Traits* traits);
    [[noreturn]] void throwReferenceError(int32_t id, const Multiname* name);
    [[noreturn]] void throwReferenceError(int32_t id, String* name, const Traits* traits);
    [[noreturn]] void throwReferenceError(int32_t id, String* name);
    [[noreturn]] void throwTypeError(int32_t id);
    [[noreturn]] void throwTypeError1(int32_t id, String* a1);
    [[noreturn]] void throwTypeError2(int32_t id, String* a1, String* a2);
    [[noreturn]] void throwTypeError(int32_t id, const char* name);
    [[noreturn]] void throwNullParameterError(const char* name);
    [[noreturn]] void throwVerifyError(
        int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);
    [[noreturn]] void throwArgumentError(int32_t id, String* a1 = nullptr, String* a2 = nullptr);
    [[noreturn]] void throwArgumentErrorName(int32_t id, const char* name);
    [[noreturn]] void throwURIError(int32_t id, String* a1 = nullptr);
    [[noreturn]] void throwIOError(int32_t id);
    [[noreturn]] void throwMemoryError(int32_t id);
    [[noreturn]] void throwIllegalOperationError(int32_t id);
    [[noreturn]] void throwEOFError(int32_t id);
    // The one way out for all of them: an instance of builtin class n with
    // the message of id, thrown.
    [[noreturn]] void raiseBuiltinError(
        uint32_t classNumber, int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);

    // Texts for messages: a multiname as printed, a name in the public
    // namespace, a Traits by its name.
    String* multinameText(const Multiname* name);
    String* publicNameText(String* name);
    String* traitsText(const Traits* traits);

    // --- Conversions and operators (ToplevelOperators.cpp) -------------------

    ScriptObject* toPrototype(Atom atom);
    const Traits* toTraits(Atom atom);
    Traits* classTraitsOfAtom(Atom atom);
    Atom instanceOf(Atom value, Atom type);
    Atom in(Atom name, Atom object);
    bool hasProperty(Atom object, const Multiname* name, VTable* vtable);
    // The dynamic half of hasProperty: object, or a prototype on its chain,
    // has name (a public name) as a dynamic property.
    bool hasDynamicProperty(Atom object, const Multiname* name);
    // The binding and the declaring Traits (when declarer is given); 0 for
    // names that cannot bind statically; TypeError 1008 when ambiguous.
    Binding getBindingAndDeclarer(const Traits* traits, const Multiname* name, Traits** declarer = nullptr);
    Binding getBinding(const Traits* traits, const Multiname* name)
    {
        return getBindingAndDeclarer(traits, name);
    }
    // The next variable-length integer at cursor; VerifyError 1107 at 2^30
    // or more, or when it runs past end.
    uint32_t readU30Guarded(const uint8_t*& cursor, const uint8_t* end);

    // --- Property protocol (ToplevelProperties.cpp) -------------------------

    Atom getProperty(Atom receiver, const Multiname* name, VTable* vtable);
    // getProperty with b, the binding getBinding gives for vtable's Traits
    // and name, already found (a caller that keeps bindings).
    Atom getPropertyWithBinding(Atom receiver, const Multiname* name, VTable* vtable, Binding b);
    void setProperty(Atom receiver, const Multiname* name, Atom value, VTable* vtable);
    void setPropertyWithBinding(Atom receiver, const Multiname* name, Atom value, VTable* vtable, Binding b);
    Atom getPublicProperty(Atom object, String* name);
    void setPublicProperty(Atom object, String* name, Atom value);
    // Calls the public method name of object with no arguments as a
    // call-by-name would, answering its result; TypeError 1006 when the
    // property is no function.
    Atom callPublicMethod(ScriptObject* object, String* name);
    // The one place the object model runs a method: dispatch id methodId of
    // vtable, argv[0] the receiver.
    Atom invokeMethod(VTable* vtable, uint32_t methodId, int32_t argc, Atom* argv);

    // --- E4X names (ToplevelXmlNames.cpp) ---------------------------------------

    // A QName gives its own name (attribute when it is one); a namespace
    // its URI; anything else its string form, "@" first naming an
    // attribute, "*" the any-name, in the public namespace. TypeError 1010
    // for null and undefined.
    void toXmlName(Atom atom, Multiname& out);
    void qualifyForXml(const Multiname& in, Multiname& out);
    // The running code's default XML namespace (TvmCore::dxns); TypeError
    // 1082 when it has none.
    Namespace* defaultXmlNamespace();
    // A QName marked attribute: an attribute QName itself, another QName
    // copied as one, a namespace by its URI, an object or string by its
    // string form; TypeError 1010 for anything else.
    ScriptObject* toAttributeName(Atom atom);

    // --- Global functions (GlobalFunctions.cpp) -------------------------------

    String* decodeURI(String* uri);
    String* decodeURIComponent(String* uri);
    String* encodeURI(String* uri);
    String* encodeURIComponent(String* uri);
    static bool isNaN(double x);
    static bool isFinite(double x);
    double parseInt(String* text, int32_t radix = 0);
    double parseFloat(String* text);
    String* escape(String* text);
    String* unescape(String* text);
    bool isXMLName(Atom atom);
    bool bugzilla(int32_t n);

private:
    // Null or undefined where an object is needed: TypeError 1009 / 1010.
    [[noreturn]] void throwNullOrUndefined(Atom atom);
    // The URI functions: URIError 1052 naming functionName on failure.
    String* decodeWith(String* text, bool component, const char* functionName);
    String* encodeWith(String* text, bool component, const char* functionName);
    // The object itself, or the prototype of a primitive.
    ScriptObject* objectOrPrototype(Atom atom);

    TvmCore* m_core;
    BuiltinClassSource* m_classSource = nullptr;
    MethodCallPath* m_callPath = nullptr;
    const Traits* m_stringTraits = nullptr;
    const Traits* m_namespaceTraits = nullptr;
    const Traits* m_booleanTraits = nullptr;
    const Traits* m_numberTraits = nullptr;
    ClassClosure* m_classes[kClassTableSize] = {};
    ClassIndexTable* m_builtinManifest = nullptr;
    HeapHashtable* m_aliases = nullptr; // alias -> scope table (tagged 7)
    HeapHashtable* m_aliasOfTraits = nullptr; // weak Traits key -> alias
    int32_t m_apiVersion;
    bool m_resolvingErrorClass = false; // see raiseBuiltinError
    HeapHashtable* m_sharedObjects = nullptr;
    HeapHashtable* m_transferredObjects = nullptr;
};

} // namespace tvmplus
