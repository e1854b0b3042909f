// runtime/builtins/classes/RegExpObject.h
//
// RegExpObject: an instance of RegExp. It keeps its source exactly as given
// and a counted CompiledRegExpHolder, shared with copies made from it and
// with the core's regular-expression cache. Subjects are matched as UTF-8
// (Utf8PositionCache); every position script code sees is a character
// index, every position the engine sees a byte offset on a sequence
// boundary.
//
// Invariants:
//  1. The source and the holder are set by compile() or copyFrom() right
//     after allocation and never null afterwards; a pattern the engine
//     rejected leaves a holder without a program, and every match attempt
//     with it fails without an error.
//  2. The option bits start with the engine's UTF option and only the flag
//     letters add to them; the options fixed at compilation are not stored.
#pragma once

#include <cstdint>

#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class CompiledRegExp;
class CompiledRegExpHolder;
class RegExpMatchState;
class Utf8PositionCache;

class RegExpObject final : public ScriptObject {
public:
    // Option bits (the engine's own) that the flag letters set.
    static constexpr int32_t kUtf = 0x80000;
    static constexpr int32_t kIgnoreCase = 0x8;
    static constexpr int32_t kMultiline = 0x401; // multiline + empty class
    static constexpr int32_t kDotAll = 0x20;
    static constexpr int32_t kExtended = 0x80;

    // The source "(?:)" without flags (the prototype), or anything the
    // class's construction fills in with compile() or copyFrom().
    RegExpObject(VTable* vtable, ScriptObject* delegate);
    ~RegExpObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // Takes the source and flags (flags null: none, and then flags may come
    // from the source's own slashes), through the core's cache or by
    // compiling. env serves the compile's stack check.
    void compile(String* source, String* flags, MethodEnv* env);
    // Shares other's source, options, marks and program; lastIndex 0.
    void copyFrom(const RegExpObject* other);

    // The getters and setter script code calls (natives).
    String* getSource() const { return m_source; }
    bool getGlobal() const { return m_global; }
    bool getIgnoreCase() const { return (m_options & kIgnoreCase) != 0; }
    bool getMultiline() const { return (m_options & kMultiline) != 0; }
    bool getDotall() const { return (m_options & kDotAll) != 0; }
    bool getExtended() const { return (m_options & kExtended) != 0; }
    int32_t getLastIndex() const { return m_lastIndex; }
    // Stored as given: a position outside the subject makes the next global
    // exec fail and start over.
    void setLastIndex(int32_t index) { m_lastIndex = index; }
    int32_t options() const { return m_options; }
    // The program's holder, shared by copies and the core's cache.
    const CompiledRegExpHolder* holder() const { return m_holder; }
    bool hasNamedGroups() const { return m_hasNamedGroups; }

    // The script operations. A null subject counts as "null" in exec.
    Atom exec(String* subject);
    Atom match(String* subject);
    int32_t search(String* subject);
    Atom replaceWithString(String* subject, String* replacement);
    Atom replaceWithFunction(String* subject, ScriptObject* function);
    Atom split(String* subject, uint32_t limit);

    // Calling a RegExp: exec of ToString of the first argument, or of "".
    Atom call(int32_t argc, Atom* argv) override;

private:
    // What one attempt found: the match's byte offset and length, and the
    // result Array when one was asked for.
    struct Attempt {
        bool matched = false;
        int32_t offset = 0;
        int32_t length = 0;
        ScriptObject* result = nullptr;
    };

    CompiledRegExp* program() const;
    // One match from byte start; the result Array (index, input, groups,
    // named groups) only when wantArray.
    Attempt execAt(
        String* subject, Utf8PositionCache& utf8, int32_t start, RegExpMatchState& state, bool wantArray);
    // The text of pair i of the last match, or undefined when unset.
    Atom groupAtom(String* subject, Utf8PositionCache& utf8, const RegExpMatchState& state, int32_t pair);
    // The named groups' properties on result; false when a group number
    // lies beyond what the names may refer to.
    bool setNamedGroups(
        ScriptObject* result, String* subject, Utf8PositionCache& utf8, const RegExpMatchState& state);
    bool namedGroupsUsable() const;
    // Applies the flag letters of flags[start, end).
    void parseFlags(String* flags, int32_t start);
    // Scans the source: named groups, and flags after a second unescaped
    // slash when no flags String was given (answers where they start, or
    // -1).
    int32_t scanSource(bool flagsGiven);
    void setSource(String* source);
    void setHolder(CompiledRegExpHolder* holder);
    // The UTF-8 form of subject, kept from one exec to the next: a global
    // exec loop over one subject then converts it once, not once per match.
    Utf8PositionCache execText(String* subject);
    void dropExecText();

    String* m_source = nullptr;
    CompiledRegExpHolder* m_holder = nullptr;
    String* m_execSubject = nullptr; // counted; the subject m_execBytes holds
    char* m_execBytes = nullptr; // FixedMalloc'd UTF-8 of m_execSubject
    int32_t m_execLength = 0;
    int32_t m_lastIndex = 0;
    int32_t m_options = kUtf;
    bool m_global = false;
    bool m_hasNamedGroups = false;
};

} // namespace tvmplus
