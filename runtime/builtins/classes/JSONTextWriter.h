// runtime/builtins/classes/JSONTextWriter.h
//
// JSONTextWriter: the native writer behind JSON.stringify, one per call,
// on the stack. It follows the 5th edition's SerializeJSONProperty with
// these differences: toJSON is looked up in the TX3 namespace before the
// public one; vectors are written as arrays; an object without a property
// list writes the readable variables and getters of its class's type
// description (write-only accessors and members marked "Transient" left
// out), then its enumerable dynamic properties; a value that writes
// nothing at the top level gives null.
//
// Text is written as UTF-8 into a chain of 4096-byte blocks taken whole
// from FixedMalloc, copied once into the result and released on every way
// out (the destructor frees them while an exception unwinds). Exceptions
// of toJSON, the replacer, a getter or the stack check pass through
// unchanged. Each value written first checks the native stack, so deep
// nesting ends in the core's stack overflow (error 1023), never a crash.
//
// Invariant: every object on the path being written is in m_onPath, and
// only those; meeting one again is TypeError 1129. Everything the writer
// reaches is held by that path (or by the stack), so the collector keeps
// it; the per-class member lists are kept alive by m_keepAlive, an array
// referenced from this object's frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Multiname.h"

namespace tvmplus {

class ArrayObject;
class FunctionObject;
class Namespace;
class ScriptObject;
class String;
class Toplevel;
class Traits;
class TvmCore;
class VTable;

class JSONTextWriter {
public:
    JSONTextWriter(
        Toplevel* toplevel, Namespace* tx3, ArrayObject* propertyList, FunctionObject* replacer, String* gap);
    ~JSONTextWriter();
    JSONTextWriter(const JSONTextWriter&) = delete;
    JSONTextWriter& operator=(const JSONTextWriter&) = delete;

    // The text of value, or null when it writes nothing.
    String* write(Atom value);

private:
    enum class Result { Written, Nothing };
    // What a class's fixed members say of a toJSON name: a readable member,
    // none that may be read (a binding that names nothing readable, or a
    // name no dynamic property can have), or "ask the dynamic properties".
    enum class FixedMember : uint8_t { Readable, None, Dynamic };
    // Fixed bindings never change once a class is built, so the writer
    // looks each class up once per name (a small direct-mapped cache).
    struct ClassToJSON {
        const Traits* traits = nullptr; // null: an empty slot
        FixedMember tx3 = FixedMember::None;
        FixedMember publicName = FixedMember::None;
    };

    struct Block;
    class Indentation;

    Result writeValue(Atom value, Atom key, Atom holder, const std::string* separator, bool writeKey);
    Atom applyToJSON(Atom value, Atom key);
    const ClassToJSON& classToJSON(const Traits* traits);
    FixedMember fixedMember(const Traits* traits, const Multiname* name);
    // Toplevel::hasProperty with the class's answer taken from the cache.
    bool hasToJSON(Atom value, const Multiname* name, FixedMember fixed);
    void writeKeyPart(Atom key);
    void writeObject(ScriptObject* object);
    void writeArray(ScriptObject* array, uint32_t length);
    // The names of the readable members of object's class, in description
    // order.
    ArrayObject* readableMembers(ScriptObject* object);
    bool isVector(const Traits* traits) const;
    void enter(ScriptObject* object);
    void leave(ScriptObject* object) { m_onPath.erase(object); }

    void quote(String* text);
    void writeNumber(Atom number);
    void append(const char* bytes, size_t length);
    void append(const std::string& text) { append(text.data(), text.size()); }
    void append(char c) { append(&c, 1); }
    String* result();

    Toplevel* m_toplevel;
    TvmCore* m_core;
    Namespace* m_tx3;
    ArrayObject* m_propertyList;
    FunctionObject* m_replacer;
    std::string m_gap; // UTF-8
    std::string m_indent;
    Multiname m_toJSONTx3;
    Multiname m_toJSONPublic;
    std::array<ClassToJSON, 16> m_classToJSON {};
    ArrayObject* m_keepAlive = nullptr;
    std::unordered_set<const ScriptObject*> m_onPath;
    std::unordered_map<const Traits*, ArrayObject*> m_membersByClass;
    Block* m_first = nullptr;
    Block* m_last = nullptr;
    uint32_t m_total = 0;
    // Whether every byte written is below 0x80: only quoted text and the
    // gap can hold others.
    bool m_allAscii = true;
};

} // namespace tvmplus
