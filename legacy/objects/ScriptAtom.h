// legacy/objects/ScriptAtom.h
//
// ScriptAtom: every value of the older script generation, one 64-bit word.
// The low three bits are the tag; the rest is a payload or a pointer to a
// collected object (whose low three bits are zero):
//
//   tag 0 integer        the 29-bit signed value shifted left by three
//   tag 1 number         pointer to a collected 8-byte double (word 1 reads 0)
//   tag 2 special        the whole word: 2 undefined, 10 null, 18 false, 50 true
//   tag 3 clip reference pointer to a ScriptObjectHandle
//   tag 4 string         pointer to a StringRep16 that is not interned
//   tag 5 name           pointer to an interned StringRep16 (equal by pointer)
//   tag 6 object         pointer to a LegacyScriptObject
//   tag 7 holder         pointer to a NamedValueHolder; the value is its inner value
//
// A word below 8 carries no pointer. The type code classifies a value: the
// tag of the value seen through a holder, except tag 2, whose code is the low
// five bits of the word (so true and false share code 18).
//
// Plain ScriptAtoms count nothing: they live on stacks and in native records.
// Values kept in collected objects are RCScriptAtoms (RCScriptAtom.h).
#pragma once

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;
class NamedValueHolder;
class ScriptObjectHandle;
class ScriptThread;
class StringRep16;
class VexaString;

enum ScriptAtomTag : uint32_t {
    kAtomTagInteger = 0,
    kAtomTagNumber = 1,
    kAtomTagSpecial = 2,
    kAtomTagClip = 3,
    kAtomTagString = 4,
    kAtomTagName = 5,
    kAtomTagObject = 6,
    kAtomTagHolder = 7,
};

// Type codes (ScriptAtom::typeCode).
enum ScriptAtomType : uint32_t {
    kAtomTypeInteger = 0,
    kAtomTypeNumber = 1,
    kAtomTypeUndefined = 2,
    kAtomTypeClip = 3,
    kAtomTypeString = 4,
    kAtomTypeName = 5,
    kAtomTypeObject = 6,
    kAtomTypeNull = 10,
    kAtomTypeBoolean = 18,
};

constexpr uint64_t kAtomUndefined = 2;
constexpr uint64_t kAtomNull = 10;
constexpr uint64_t kAtomFalse = 18;
constexpr uint64_t kAtomTrue = 50;

// The integer form holds -268435456 to 268435455.
constexpr int32_t kAtomIntegerMin = -268435456;
constexpr int32_t kAtomIntegerMax = 268435455;

struct ScriptAtom {
    uint64_t word = kAtomUndefined;

    static constexpr ScriptAtom fromWord(uint64_t w) { return ScriptAtom { w }; }
    static constexpr ScriptAtom undefined() { return ScriptAtom { kAtomUndefined }; }
    static constexpr ScriptAtom null() { return ScriptAtom { kAtomNull }; }
    static constexpr ScriptAtom boolean(bool flag) { return ScriptAtom { flag ? kAtomTrue : kAtomFalse }; }
    // An integer word; the caller guarantees the 29-bit range.
    static constexpr ScriptAtom integer(int32_t value)
    {
        return ScriptAtom { uint64_t(int64_t(value)) << 3 };
    }
    static ScriptAtom pointer(const void* object, ScriptAtomTag tag)
    {
        return ScriptAtom { uint64_t(reinterpret_cast<uintptr_t>(object)) | tag };
    }
    static ScriptAtom object(LegacyScriptObject* object) { return pointer(object, kAtomTagObject); }
    static ScriptAtom name(StringRep16* interned) { return pointer(interned, kAtomTagName); }
    static ScriptAtom string(StringRep16* string) { return pointer(string, kAtomTagString); }

    // Whether v fits the integer form: its low 29 bits, sign-extended, give v.
    static constexpr bool fitsInteger(int64_t v) { return v >= kAtomIntegerMin && v <= kAtomIntegerMax; }

    uint32_t tag() const { return uint32_t(word & 7); }
    bool carriesPointer() const { return word >= 8 && tag() != kAtomTagInteger && tag() != kAtomTagSpecial; }
    // Tags 6 and 7 hold a counted reference in an RCScriptAtom.
    bool isCountedTag() const { return tag() >= kAtomTagObject; }

    // The value seen through a holder.
    ScriptAtom resolved() const;
    uint32_t typeCode() const;
    bool isNumeric() const { return typeCode() <= kAtomTypeNumber; }
    bool isText() const
    {
        const uint32_t code = typeCode();
        return code == kAtomTypeString || code == kAtomTypeName;
    }
    bool isUndefined() const { return typeCode() == kAtomTypeUndefined; }
    bool isObject() const { return typeCode() == kAtomTypeObject; }
    bool isName() const { return typeCode() == kAtomTypeName; }

    // Readers of the resolved value; each assumes its type code.
    int32_t intValue() const { return int32_t(int64_t(resolved().word) >> 3); }
    double numberValue() const; // integer or boxed number; the word 1 reads 0
    StringRep16* stringValue() const { return static_cast<StringRep16*>(getPointer()); }
    LegacyScriptObject* objectValue() const { return static_cast<LegacyScriptObject*>(getPointer()); }
    ScriptObjectHandle* handleValue() const { return static_cast<ScriptObjectHandle*>(getPointer()); }
    NamedValueHolder* holder() const
    {
        return tag() == kAtomTagHolder ? reinterpret_cast<NamedValueHolder*>(uintptr_t(word & ~uint64_t(7)))
                                       : nullptr;
    }

    // Plain setters (no counting).
    void assign(ScriptAtom other) { word = other.word; }
    void setInt(int32_t value, CorePlayer* player);
    void setNumber(CorePlayer* player, double value);
    void setBoolean(bool flag) { word = flag ? kAtomTrue : kAtomFalse; }
    void setUndefined() { word = kAtomUndefined; }
    void setNull() { word = kAtomNull; }
    void setString(CorePlayer* player, const char* bytes, int version);
    // Always a string: a text without bytes gives the shared empty string.
    void setStringFromVexaString(CorePlayer* player, const VexaString& text, int version);
    void setStringRep(StringRep16* string);
    void setObject(LegacyScriptObject* object);
    void setNewObject(CorePlayer* player);
    void setNewArray(CorePlayer* player);

    // The pointer bits of the value, through a holder.
    void* getPointer() const { return reinterpret_cast<void*>(uintptr_t(resolved().word & ~uint64_t(7))); }
    bool isNonEmptyName() const;
    ScriptThread* toScriptThread() const;
    void makeClipReference(CorePlayer* player, ScriptThread* thread);

    // New zero-terminated copies of a text value (values below 8 give an empty
    // text); release with std::free.
    char* copyNativeText() const;
    char* copyUTF8Text() const;

    // The name of a holder, undefined for any other value.
    ScriptAtom getHolderName() const;
    void wrapWithName(CorePlayer* player, ScriptAtom name);

    // Member-value setters for a counted value that is a field of a collected
    // object: release the old value, set, and apply the field barrier.
    void assignStringRep(StringRep16* string);
    void assignString(CorePlayer* player, const char* bytes, int version);
    void assignVexaString(CorePlayer* player, const VexaString& text, int version);
    void assignInt(CorePlayer* player, int32_t value);
    void assignNumber(CorePlayer* player, double value);
    void assignObject(LegacyScriptObject* object);

    // Sets a field of a collected object to undefined (destructors).
    void clearHeapField();

    bool operator==(const ScriptAtom& other) const { return word == other.word; }
};

static_assert(sizeof(ScriptAtom) == 8);
