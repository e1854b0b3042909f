// runtime/vm/core/CallStackEntry.h
//
// CallStackEntry: one link of the core's chain of running activities,
// innermost first: one per script method while a debugger or sampler keeps
// the chain (TvmCore::keepsCallStack), and one per named native activity.
// Linking and unlinking are safe points of the sampler. Stack traces and the
// debugger read the chain (TvmCore::callStackTop).
//
// An entry lives in the C++ frame of the code it describes and is unlinked
// by its destructor, so entries leave the chain in reverse order of
// linking, also when a script exception unwinds through them.
//
// Invariants:
//  1. A linked entry has depth() >= 1: its caller's depth + 1, or 1 at the
//     bottom of the chain. An entry that is not linked has depth 0.
//  2. Only the top entry may be unlinked (reverse order of linking).
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class MethodInfo;
class String;
class TvmCore;

class CallStackEntry {
public:
    // With a name: a native activity, pushed on the core's chain at once.
    // Without one, the entry is not linked until enterMethod.
    // Inline: every interpreted call makes one, linked only while the
    // debugger or the sampler keeps the call stack.
    CallStackEntry(TvmCore* core, String* name)
        : m_core(core)
        , m_name(name)
    {
        if (name)
            link();
    }
    ~CallStackEntry()
    {
        if (isLinked())
            exit();
    }
    CallStackEntry(const CallStackEntry&) = delete;
    CallStackEntry& operator=(const CallStackEntry&) = delete;

    // Pushes the entry for a script method running in env, whose arguments
    // and locals are at locals (their types at localTypes).
    void enterMethod(MethodEnv* env, Atom* locals, const uint8_t* localTypes, void* frameWord);
    // Unlinks the entry when it is linked: its caller becomes the top.
    void exit();
    // A cleared, unlinked entry that only names a method: for a trace that
    // must show a method without a real frame.
    void initFakeFrame(MethodInfo* method);

    class Visitor {
    public:
        virtual void visit(Atom value) = 0;

    protected:
        ~Visitor() = default;
    };
    // Every value of the frame's registers, from the highest local down to
    // the receiver (typed registers boxed), then every object of the
    // method's captured scope, from the last down to the first.
    void visitReferences(Visitor& visitor) const;

    TvmCore* core() const { return m_core; }
    MethodEnv* env() const { return m_env; }
    MethodInfo* method() const { return m_method; }
    CallStackEntry* caller() const { return m_caller; }
    String* name() const { return m_name; }
    void* frameWord() const { return m_frameWord; }
    Atom* locals() const { return m_locals; }
    const uint8_t* localTypes() const { return m_localTypes; }
    bool isLinked() const { return m_depth > 0; }
    int32_t depth() const { return m_depth; }

    // The last line reported; -1 makes the next report act as a return
    // into this frame.
    int32_t line() const { return m_line; }
    void setLine(int32_t line) { m_line = line; }
    // The source file reported by the last file event, or null.
    String* fileName() const { return m_fileName; }
    void setFileName(String* fileName) { m_fileName = fileName; }

private:
    void link();

    TvmCore* m_core;
    MethodEnv* m_env = nullptr;
    MethodInfo* m_method = nullptr;
    CallStackEntry* m_caller = nullptr;
    String* m_name;
    void* m_frameWord = nullptr;
    String* m_fileName = nullptr;
    Atom* m_locals = nullptr;
    const uint8_t* m_localTypes = nullptr;
    int32_t m_line = 0;
    int32_t m_depth = 0;
};

} // namespace tvmplus
