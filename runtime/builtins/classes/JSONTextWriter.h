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
// Text is written as the result's own code units into a chain of
// 4096-byte blocks taken whole from FixedMalloc: 8-bit (Latin-1) units
// until the first unit above 0xFF, when the blocks written so far are
// widened once and the rest is written 16-bit. The blocks are copied once
// into the result and released on every way out (the destructor frees
// them while an exception unwinds). Lone surrogates are written as U+FFFD. Exceptions
// of toJSON, the replacer, a getter or the stack check pass through
// unchanged. Each value written first checks the native stack, so deep
// nesting ends in the core's stack overflow (error 1023), never a crash.
//
// Invariant: m_path holds the objects on the path being written, outermost
// first, and only those; m_deepPath holds those from kShallowPath levels
// down. Meeting one again is TypeError 1129. Everything the writer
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

    Result writeValue(Atom value, Atom key, Atom holder, const std::u16string* separator, bool writeKey);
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
    void leave(ScriptObject* object);

    void quote(String* text);
    template <class Unit> void quoteUnits(const Unit* units, int32_t length);
    void writeNumber(Atom number);
    // ASCII text of the writer's own (punctuation, literals, digits).
    void append(const char* ascii, size_t length);
    void append(char c) { append(&c, 1); }
    // Text made from the gap: any units, checked for ASCII.
    void append(const std::u16string& text);
    // Units of a String (the caller tracks whether they are ASCII).
    void appendUnits(const uint8_t* latin1, size_t length);
    void appendUnits(const char16_t* units, size_t length);
    void countUnits(size_t length);
    template <class Unit> void copyUnits(const Unit* units, size_t length);
    void widen();
    Block* blockWithRoom();
    static void freeBlocks(Block* first);
    String* result();

    Toplevel* m_toplevel;
    TvmCore* m_core;
    Namespace* m_tx3;
    ArrayObject* m_propertyList;
    FunctionObject* m_replacer;
    std::u16string m_gap;
    std::u16string m_indent;
    Multiname m_toJSONTx3;
    Multiname m_toJSONPublic;
    std::array<ClassToJSON, 16> m_classToJSON {};
    ArrayObject* m_keepAlive = nullptr;
    static constexpr size_t kShallowPath = 32;
    std::vector<const ScriptObject*> m_path;
    std::unordered_set<const ScriptObject*> m_deepPath;
    std::unordered_map<const Traits*, ArrayObject*> m_membersByClass;
    Block* m_first = nullptr;
    Block* m_last = nullptr;
    // The 8-bit blocks still to be copied while widen() runs (freed by the
    // destructor if a new block cannot be had).
    Block* m_narrowLeft = nullptr;
    uint32_t m_total = 0; // units
    // Whether the blocks hold 16-bit units.
    bool m_wide = false;
    // Whether every unit written is below 0x80: only quoted text and the
    // gap can hold others.
    bool m_allAscii = true;
};

} // namespace tvmplus
