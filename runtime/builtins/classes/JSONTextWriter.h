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
//
// Most values have no toJSON anywhere: the writer proves that once and
// keeps the answer (per primitive kind, per first prototype) for as long as
// no code outside the writer can have run. m_epoch advances after every
// step that may run such code (a toJSON or replacer call, a getter, any
// look-up or read through an object that is not read as the base object
// reads, such as a Proxy); every other step reads tables and storage only,
// and nothing but code changes a table or a delegate link. An answer is
// used only within the epoch it was proven in. The prototypes those answers
// name are held by a stack-memory root, so none is freed and its address
// reused while an answer names it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/gc/GCRoot.h"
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
    // Text made from the gap (any units), kept also as 8-bit units when
    // every unit fits, so the common separators are copied as bytes.
    struct TextPiece {
        explicit TextPiece(std::u16string text);
        std::u16string units;
        std::string latin1; // the same units, when latin1Only
        bool latin1Only = true;
        bool asciiOnly = true;
    };

    Result writeValue(Atom value, Atom key, Atom holder, const TextPiece* separator, bool writeKey);
    Atom applyToJSON(Atom value, Atom key);
    // The general toJSON look-up and call (value when there is none).
    Atom lookUpAndCallToJSON(Atom value, Atom key);
    // True only when value certainly has no toJSON in either namespace;
    // false says "ask the general look-up".
    bool provablyWithoutToJSON(Atom value);
    // Whether no object from start up its delegates has a dynamic toJSON,
    // each read as the base object reads (false: unknown or found).
    bool chainWithoutToJSON(ScriptObject* start);
    bool hasOwnToJSON(const ScriptObject* object, const Traits* traits) const;
    void codeMayHaveRun() { ++m_epoch; }
    const ClassToJSON& classToJSON(const Traits* traits);
    FixedMember fixedMember(const Traits* traits, const Multiname* name);
    // Toplevel::hasProperty with the class's answer taken from the cache.
    bool hasToJSON(Atom value, const Multiname* name, FixedMember fixed);
    void writeKeyPart(Atom key);
    // The key part of a String key from the quoted-key cache, made there
    // first when it is new; false when the key is not one the cache holds
    // (16-bit, long, or with a unit to escape).
    bool writeCachedKeyPart(String* key);
    void writeObject(ScriptObject* object);
    void writeArray(ScriptObject* array, uint32_t length);
    // The names of the readable members of object's class, in description
    // order.
    ArrayObject* readableMembers(ScriptObject* object);
    bool isVector(const Traits* traits);
    // isFunctionObject, with the classes found not to be functions kept
    // (subtyping is fixed once a class is built).
    bool isFunction(const ScriptObject* object);
    void enter(ScriptObject* object);
    void leave(ScriptObject* object);

    void quote(String* text);
    template <class Unit> void quoteUnits(const Unit* units, int32_t length);
    void writeNumber(Atom number);
    // ASCII text of the writer's own (punctuation, literals, digits).
    // Inline: punctuation and separators are most of the appends, a few
    // units each into the last block.
    [[gnu::always_inline]] inline void append(const char* ascii, size_t length);
    [[gnu::always_inline]] inline void append(char c);
    [[gnu::always_inline]] inline void append(const TextPiece& text);
    // Units of a String (the caller tracks whether they are ASCII).
    inline void appendUnits(const uint8_t* latin1, size_t length);
    void appendUnitsSlow(const uint8_t* latin1, size_t length);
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
    // The separators of a level without a gap: none first, then ",".
    TextPiece m_noText { u"" };
    TextPiece m_comma { u"," };
    Multiname m_toJSONTx3;
    Multiname m_toJSONPublic;
    std::array<ClassToJSON, 16> m_classToJSON {};
    Atom m_toJSONKey; // the interned "toJSON": its key in every table
    const Traits* m_lastNonVector = nullptr;
    std::array<const Traits*, 4> m_nonFunctions {};
    uint64_t m_epoch = 1; // 0 marks an answer never proven
    // Strings, Booleans and numbers: the epoch their kind was proven in.
    std::array<uint64_t, 3> m_primitiveProven {};
    static constexpr size_t kChainAnswers = 8;
    std::array<ScriptObject*, kChainAnswers> m_chainStart {};
    std::array<uint64_t, kChainAnswers> m_chainProven {};
    VHgc::GCStackMemoryRoot m_chainRoot;
    // The key parts written lately, each the whole text a key adds: the
    // quote, its units, the quote and the colon (and a space with a gap).
    // Objects of a text mostly repeat a few keys, which are then copied
    // instead of quoted again. Direct-mapped by the key String; the root
    // holds each String so that its address names the same text for the
    // whole call.
    static constexpr size_t kQuotedKeys = 64;
    static constexpr size_t kQuotedKeyRoom = 32;
    struct QuotedKey {
        uint8_t length = 0;
        bool ascii = true;
        char text[kQuotedKeyRoom] = {};
    };
    std::array<String*, kQuotedKeys> m_quotedKeyOf {};
    std::array<QuotedKey, kQuotedKeys> m_quotedKeys {};
    VHgc::GCStackMemoryRoot m_quotedKeyRoot;
    ArrayObject* m_keepAlive = nullptr;
    static constexpr size_t kShallowPath = 32;
    std::vector<const ScriptObject*> m_path;
    std::unordered_set<const ScriptObject*> m_deepPath;
    std::unordered_map<const Traits*, ArrayObject*> m_membersByClass;
    // The entry of m_membersByClass found last (held by m_keepAlive too).
    const Traits* m_lastMembersClass = nullptr;
    ArrayObject* m_lastMembers = nullptr;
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
