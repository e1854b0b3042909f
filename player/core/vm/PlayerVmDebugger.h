// player/core/vm/PlayerVmDebugger.h
//
// PlayerVmDebugger: the VM-side debugger of a player's core. It answers the
// debugger host's questions that only the VM can answer (frames, members,
// values, evaluations, watches, exceptions) with variable records in the
// player's debugger session messages (tools/debug/PlayerDebugger.h), and
// runs the session's command loop while the VM is halted.
//
// Variable record, little-endian: parent identity (u64), name (UTF-8, 0
// byte), type code (u16), flags (u32), then by type: number and string
// their text; boolean one byte; object its identity, u32 0, u16 1 for a
// function, u16 0, the function's or the type's name; namespace its
// identity, u32 0, two u16 0, "Namespace@" and the identity in decimal;
// null, undefined and plain text nothing more.
//
// Identities. An object or namespace is named by its atom, a frame by the
// atom of its depth as an interned String. The host may name in a request
// only what the debugger sent it: every object, namespace and frame name
// written into a message joins the known-objects table (which holds them
// alive), and an identity outside it (or 0, the innermost frame, where a
// frame is meant) names nothing, so no request reaches an address the
// debugger did not give out. The table is emptied after each halt.
//
// Evaluations that may run script (getters, setters, calls, type
// operators) run with the script-stuck-disabled byte clear, the
// evaluating flag set and the player's script time limit set to their own
// limit, inside an exception frame and a ScriptTimeoutScope; the three are
// restored afterwards, also after a throw. A thrown error becomes its
// string form with flag 0x40000 and never reaches the session.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "player/core/vm/DebuggerQualifiedName.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/Debugger.h"
#include "tools/debug/PlayerDebugger.h"

class ScriptPlayer;

namespace tvmplus {

class Namespace;
class PlayerTvmCore;
class ScriptObject;
class SourceFile;

class PlayerVmDebugger final : public Debugger, public PlayerDebugger::VmRequests {
public:
    static constexpr uint32_t kGetterTimeLimit = 1500; // milliseconds
    static constexpr uint32_t kSetterTimeLimit = 5000;

    enum TypeCode : uint16_t {
        kTypeNumber = 0,
        kTypeBoolean = 1,
        kTypeString = 2,
        kTypeObject = 3,
        kTypeNull = 5,
        kTypeUndefined = 6,
        kTypeNamespace = 18,
        kTypeText = 19,
    };
    enum RecordFlag : uint32_t {
        kFlagDynamic = 0x20000,
        kFlagExceptionText = 0x40000,
        kFlagStatic = 0x200000,
        kFlagOwnNamespace = 0x400000,
        kFlagSlot = 0x800000,
        kFlagReadWrite = 0x1000000,
        kFlagReadOnly = 0x1800000,
        kFlagWriteOnly = 0x2000000,
        kFlagActivationScope = 0x4000000,
    };
    // Options of describeMember (the low bits of the host's dump flags).
    enum DescribeOption : uint32_t { kEvaluate = 1, kWithChildren = 2 };
    // Type operators of evaluateOperator.
    enum Operator : int32_t { kOperatorIs = 0, kOperatorInstanceOf = 1, kOperatorIn = 2, kOperatorAs = 3 };
    // Operations of the host's evaluation request (command 48): u32
    // operation, u32 number, three strings, u32 count, count pairs of
    // strings (type, text):
    //   call, construct: number the frame depth, strings the function name
    //     and the receiver's type and text, pairs the arguments;
    //   set variable: strings the parent identity in decimal and the name,
    //     the first pair the value; the reply is u32 1 when it was set;
    //   operator: number the operator, the first two pairs its operands.
    enum Evaluation : uint32_t { kCall = 0, kConstruct = 1, kSetVariable = 2, kTypeOperator = 3 };

    // A value as the host writes it: a type name ("number", "boolean",
    // "string", "null", "undefined", "object": an identity in decimal) and
    // its text.
    struct ValueText {
        std::string type;
        std::string text;
    };

    PlayerVmDebugger(PlayerTvmCore* core, int32_t consoleTraceLevel, bool breakOnStart = false);
    ~PlayerVmDebugger() override;

    // --- The core's debugger -------------------------------------------------

    // The halt loop: the call stack to the session, its command loop, then
    // the known objects forgotten and the watched values refreshed.
    void enterDebugger() override;
    bool notifyException(Exception* exception, bool willBeCaught) override;
    bool breakRequested() override;
    bool watchedValueChanged() override;
    // The base's source model, then each new source file announced as a
    // module of its own number.
    void processPool(PoolObject* pool, size_t length, String* name) override;

    // --- The session's requests ----------------------------------------------

    void describeValue(
        DebuggerMessage& reply, uint64_t parent, const std::string& name, uint32_t flags) override;
    void describeFrame(DebuggerMessage& reply, int32_t depth) override;
    void evaluate(DebuggerMessage& reply, DebuggerCommandReader& request) override;
    bool setWatch(uint64_t object, const std::string& name, uint16_t flags, uint16_t id) override;
    bool clearWatch(uint64_t object, const std::string& name) override;
    void step(PlayerDebugger::StepMode mode) override;
    bool setVariable(
        uint64_t parent, const std::string& name, const std::string& type, const std::string& text) override;
    // The host's options kept by the VM: its verbose output (every verbose
    // bit at once), the console trace level and the getter and setter
    // time limits of evaluations for the host.
    bool verbose() const override;
    void setVerbose(bool on) override;
    int32_t traceLevel() const override { return consoleTraceLevel(); }
    void setTraceLevel(int32_t level) override { setConsoleTraceLevel(level); }
    int32_t getterTimeout() const override { return m_getterTimeLimit; }
    void setGetterTimeout(int32_t ms) override { m_getterTimeLimit = ms; }
    int32_t setterTimeout() const override { return m_setterTimeLimit; }
    void setSetterTimeout(int32_t ms) override { m_setterTimeLimit = ms; }
    // Whether the VM has an application object, which alone can be asked
    // to exit when the host terminates the session; the request goes to
    // that object's exit through the application services.
    bool hasApplicationRoot() const override;
    void requestApplicationExit() override;

    // --- Operations ------------------------------------------------------------

    // One member of parent (0: the innermost frame); nothing when parent
    // or the member is unknown.
    void describeMember(DebuggerMessage& reply, uint64_t parent, const std::string& name, uint32_t options);
    // A frame's local or argument, or an object's member (run under the
    // setter limit, errors swallowed); true when it was set.
    bool setVariable(uint64_t parent, const std::string& name, const ValueText& value);
    void callFunction(DebuggerMessage& reply, int32_t frame, const ValueText& receiver,
        const std::string& function, const std::vector<ValueText>& arguments, bool construct);
    void evaluateOperator(DebuggerMessage& reply, int32_t op, Atom left, Atom right);
    // The value a host text names; false for an unknown type, a malformed
    // number or an identity the debugger never sent.
    bool valueFromText(const ValueText& value, Atom& out);
    // Sets or clears a breakpoint of the module numbered id; false for an
    // unknown id or a line without code.
    bool setBreakpoint(int32_t module, int32_t line) override;
    bool clearBreakpoint(int32_t module, int32_t line) override;

    bool isKnownIdentity(uint64_t identity) const { return m_knownSet.count(identity) != 0; }
    void resetKnownObjects();
    bool isEnabled() const { return m_enabled; }
    uint32_t watchCount() const { return uint32_t(m_watches.size()); }
    void clearWatches();

private:
    struct Watch {
        uint16_t id;
        uint16_t flags;
        uint32_t slot;
    };
    // A declared member (its binding) or a dynamic property (its key).
    struct Member {
        const String* local = nullptr;
        const Namespace* ns = nullptr;
        Binding binding = kBindingNone;
        bool isStatic = false;
        Atom key = kUndefinedAtom;

        bool isDynamic() const { return binding == kBindingNone; }
        bool isSlot() const { return isSlotBinding(binding); }
        uint32_t slot() const { return bindingId(binding); }
    };
    class EvaluationGuard;

    PlayerTvmCore* playerCore() const;
    // The interned String of a UTF-8 text of the host; null past the
    // longest String.
    String* internText(std::string_view text) const;
    PlayerDebugger* session() const;
    // The identity of value when it is one the host may name, else 0.
    Atom knownAtom(uint64_t identity) const;
    void remember(Atom value);

    // Records.
    void appendRecord(DebuggerMessage& reply, Atom parent, String* name, Atom value, uint32_t flags);
    void appendRecord(DebuggerMessage& reply, Atom parent, const char* name, Atom value, uint32_t flags);
    void appendValue(DebuggerMessage& reply, Atom value, uint32_t flags);
    void appendErrorRecord(DebuggerMessage& reply, Atom parent, String* name, Atom thrown);
    void appendMemberRecord(
        DebuggerMessage& reply, Atom parent, ScriptObject* object, const Member& member, bool evaluate);
    void appendChildren(DebuggerMessage& reply, Atom value, bool evaluate);
    String* memberName(const Member& member);
    String* typeName(ScriptObject* object);

    // Members.
    bool findMember(ScriptObject* object, const DebuggerQualifiedName& name, Member& out);
    bool readMember(ScriptObject* object, const Member& member, Atom& value, Atom& thrown);
    bool frameVariable(int32_t depth, const std::string& name, Atom& value);
    // The local (searched first) or argument of frame whose register is
    // named name: its index among the locals or the arguments, and a
    // pointer to its value.
    struct FrameSlot {
        bool isLocal;
        int32_t index;
        Atom* value;
    };
    bool findFrameSlot(DebugFrame* frame, const std::string& name, FrameSlot& slot);
    bool lookUpInFrame(const std::string& name, Atom& value);
    String* stringFormOf(Atom value);
    int32_t frameDepthOf(Atom identity) const;
    void refreshWatches();

    PlayerDebugger* m_session;
    int32_t m_getterTimeLimit = int32_t(kGetterTimeLimit);
    int32_t m_setterTimeLimit = int32_t(kSetterTimeLimit);
    bool m_enabled = true;
    bool m_halting = false;
    bool m_breakOnStart;
    // Kept alive through the root over the lists' headers: the known
    // objects, and per watch its object, name and last value.
    struct Lists {
        explicit Lists(VHgc::GC* gc);
        AtomList known;
        AtomList watched;
    } m_lists;
    VHgc::GCRoot m_listsRoot;
    std::unordered_set<uint64_t> m_knownSet;
    std::vector<Watch> m_watches;
    std::unordered_map<int32_t, SourceFile*> m_modules;
    // The announced source files stay alive with the base's block models.
    std::unordered_map<const SourceFile*, int32_t> m_moduleNumbers;
    // The movies whose source files the VM announced already: the first
    // announcement of a movie is its whole list (count, then each file),
    // later ones go file by file.
    std::unordered_set<const ScriptPlayer*> m_announcedMovies;
};

} // namespace tvmplus
