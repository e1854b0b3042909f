// runtime/vm/exec/tests/VerifierFixture.h
//
// A core whose builtin library is one of the verifier's test blocks
// (verifier_blocks.py), a toplevel that raises errors as
// BuiltinErrorThrown, the entry script's environment and scope types, a
// captured console, and a writer that logs what the verifier tells it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/BuiltinLibrary.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/BytecodeEngine.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/FrameState.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VTable.h"
#include "runtime/vm/exec/VerifiedCodeWriter.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus::verifier_test {

// Text from successive writes runs together in the order written, so a test that expects exact
// output must clear it first if something was printed earlier.
class CapturedConsole final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

// Null Traits stand for the untyped value and are logged as "*", so a line with no known type
// still ends in " : *".
inline std::string typeText(const Traits* t)
{
    return t ? traitsForError(t) : std::string("*");
}

// One line per operation: "<name> <operands> : <type>" for the emits,
// "nullcheck <index>", "coerce <index> <type>", "drop <count>", and, with
// positions, "begin", "before <offset>", "after <offset>", "block <offset>",
// "end".
class LoggingWriter final : public VerifiedCodeWriter {
public:
    // Positions are off by default, which leaves just the operations in the log and keeps expected
    // sequences short.
    explicit LoggingWriter(bool positions = false)
        : m_positions(positions)
    {
    }

    void emitOp(const FrameState*, const uint8_t*, uint32_t op, Traits* type) override
    {
        log.push_back(name(op) + " : " + typeText(type));
    }
    void emitOpWithOperand(
        const FrameState*, const uint8_t*, uint32_t op, uint32_t operand, Traits* type) override
    {
        log.push_back(name(op) + " " + std::to_string(operand) + " : " + typeText(type));
    }
    void emitOpWithTwoOperands(
        const FrameState*, const uint8_t*, uint32_t op, uint32_t a, uint32_t b, Traits* type) override
    {
        log.push_back(name(op) + " " + std::to_string(a) + " " + std::to_string(b) + " : " + typeText(type));
    }
    // The id and argument count come after the method name, so a test can match on a prefix such
    // as "callmethod Point/move" without knowing the method's id.
    void emitMethodCall(const FrameState*, const uint8_t*, uint32_t op, MethodInfo* m, uint32_t id,
        uint32_t argc, Traits* type) override
    {
        log.push_back(name(op) + " " + textOf(m->getMethodName()) + " id=" + std::to_string(id)
            + " argc=" + std::to_string(argc) + " : " + typeText(type));
    }
    void emitDropUnderTop(const FrameState*, const uint8_t*, uint32_t count) override
    {
        log.push_back("drop " + std::to_string(count));
    }
    void emitNullCheck(const FrameState*, int32_t index) override
    {
        log.push_back("nullcheck " + std::to_string(index));
    }
    void emitCoerce(const FrameState*, int32_t index, Traits* type) override
    {
        log.push_back("coerce " + std::to_string(index) + " " + typeText(type));
    }
    void beginMethod(const FrameState*, const uint8_t* pc, BytecodeVerifier*) override
    {
        // This is the base for the offsets logged later: an instruction three bytes past it is
        // logged as "before 3". It is set even without positions, because the callers of
        // position() subtract it before the line is filtered. A writer reused for a second method
        // gets a new base but keeps its old log.
        m_code = pc;
        position("begin");
    }
    void endMethod(const FrameState*) override { position("end"); }
    void beginBlock(const FrameState* s) override
    {
        position("block " + std::to_string(s->position - m_code));
    }
    void beforeInstruction(const FrameState*, const uint8_t* pc) override
    {
        position("before " + std::to_string(pc - m_code));
    }
    void afterInstruction(const FrameState*, const uint8_t* pc, uint32_t) override
    {
        position("after " + std::to_string(pc - m_code));
    }

    std::vector<std::string> log;

private:
    static std::string name(uint32_t op) { return opcodeInfo(uint8_t(op)).name; }
    void position(const std::string& line)
    {
        if (m_positions)
            log.push_back(line);
    }
    bool m_positions;
    const uint8_t* m_code = nullptr;
};

class VerifierFixture : public ParserFixture {
protected:
    explicit VerifierFixture(const char* library = "verifier_library")
    {
        const BlockBytes b = testBlock(library);
        const BuiltinLibrary record { descriptorFor(b.bytes, b.size), nullptr, nullptr, nullptr };
        core()->initBuiltinPool(0, record);
        core()->setConsoleStream(&console);
        pool = core()->builtinPool();
        toplevel = m_errorToplevel.get();
        poolEnv = PoolEnv::create(gc(), pool, nullptr);
        // The entry script is the last one in the block.
        script = pool->getScriptTraits(pool->scriptCount() - 1);
        // The script's Traits serve twice: as the chain's own Traits and as its one scope entry.
        types = ScopeTraitsChain::create(gc(), script, nullptr, nullptr, 0, script, nullptr);
        script->setDeclaringScope(types);
        scriptVTable = VTable::create(gc(), script, nullptr, toplevel);
        scope = ScopeChain::create(gc(), scriptVTable, poolEnv, types, nullptr, nullptr);
        // The scope takes the VTable when it is created, so the VTable can be resolved over that
        // scope only afterwards.
        scriptVTable->resolve(scope);
        m_kept = { poolEnv, scriptVTable, scope };
        // The root covers the vector's buffer by address: three pointers, 24 bytes where a pointer
        // has 8. Growing m_kept later could move the buffer away from under the root.
        m_root = std::make_unique<VHgc::GCRoot>(gc(), m_kept.data(), m_kept.size() * sizeof(void*));
    }
    // The core is used through the base fixture and outlives the console member, so it must let go
    // of the stream before that member is destroyed.
    ~VerifierFixture() override { core()->setConsoleStream(nullptr); }

    // The method whose printable name is name or ends in "/" + name.
    MethodInfo* method(const std::string& name)
    {
        // Methods are tried in index order and the first match wins. A method without a printable
        // name is compared as an empty string.
        for (uint32_t i = 0; i < pool->methodCount(); ++i) {
            MethodInfo* m = pool->getMethodInfo(i);
            const std::string text = m && m->getMethodName() ? textOf(m->getMethodName()) : std::string();
            if (text == name
                || (text.size() > name.size()
                    && text.compare(text.size() - name.size() - 1, std::string::npos, "/" + name) == 0))
                return m;
        }
        // The failure is recorded without ending the test, so the caller goes on with null.
        ADD_FAILURE() << "no method " << name;
        return nullptr;
    }

    // Verifies the method with writer (a silent one when null); what it
    // raised, if anything.
    error_test::RaisedScriptError verify(const std::string& name, VerifiedCodeWriter* writer = nullptr)
    {
        MethodInfo* m = method(name);
        VerifiedCodeWriter silent;
        // The engine is called directly, without going through the execution policy. toplevel and
        // poolEnv are read at the time of the call, so a test may replace poolEnv first. An id of
        // 0 in the result means nothing was raised.
        return error_test::raisedErrorOf(
            [&] { BytecodeEngine::verifierOnly()->verify(m, toplevel, poolEnv, writer ? *writer : silent); });
    }

    // Each call makes a new environment over the shared scope; the fixture's root does not list
    // it.
    MethodEnv* envOf(const std::string& name) { return MethodEnv::create(gc(), method(name), scope); }

    CapturedConsole console;

private:
    error_test::ErrorToplevel m_errorToplevel { core() };

protected:
    // These pointers are filled in by the constructor. Assigning another object to one of them
    // does not change m_kept, so a test that replaces poolEnv has to root the new one itself.
    PoolObject* pool = nullptr;
    Toplevel* toplevel = nullptr;
    PoolEnv* poolEnv = nullptr;
    Traits* script = nullptr;
    const ScopeTraitsChain* types = nullptr;
    VTable* scriptVTable = nullptr;
    ScopeChain* scope = nullptr;

private:
    std::vector<void*> m_kept;
    // Declared after m_kept so that it is destroyed first, while the buffer it refers to still
    // exists.
    std::unique_ptr<VHgc::GCRoot> m_root;
};

} // namespace tvmplus::verifier_test
