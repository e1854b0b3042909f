// runtime/vm/exec/tests/CodeWriterChainTest.cpp
//
// The code-writer chain: forwarding writers pass every operation on once,
// unchanged, and abandon reaches every writer of a chain, the base last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vm/exec/ForwardingCodeWriter.h"

namespace tvmplus {
namespace {

using Log = std::vector<std::string>;

// End of the logged chain. It overrides only the two-operand operation and abandon, so an emitOp
// or emitMethodCall that gets this far runs the inherited VerifiedCodeWriter version and leaves no
// entry in the log.
class LoggingBase final : public VerifiedCodeWriter {
public:
    explicit LoggingBase(Log& log)
        : m_log(log)
    {
    }
    void emitOpWithTwoOperands(
        const FrameState*, const uint8_t*, uint32_t op, uint32_t a, uint32_t b, Traits*) override
    {
        m_log.push_back("base two " + std::to_string(op) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void abandon() override { m_log.push_back("base abandon"); }

private:
    // The same log is handed to the watchers of the chain, so the order of its entries is the
    // order in which the writers were reached. It is held by reference and must outlive them.
    Log& m_log;
};

// Watches every operation, then forwards.
class Watcher final : public ForwardingCodeWriter {
public:
    Watcher(VerifiedCodeWriter* next, Log& log, std::string name)
        : ForwardingCodeWriter(next)
        , m_log(log)
        , m_name(std::move(name))
    {
    }
    void emitOp(const FrameState* s, const uint8_t* pc, uint32_t op, Traits* t) override
    {
        // Noted before forwarding, so an outer writer's entry precedes those of the writers behind
        // it. The forward must name the base class, as a plain emitOp here would call itself.
        note("op " + std::to_string(op));
        ForwardingCodeWriter::emitOp(s, pc, op, t);
    }
    void emitOpWithTwoOperands(
        const FrameState* s, const uint8_t* pc, uint32_t op, uint32_t a, uint32_t b, Traits* t) override
    {
        note("two");
        ForwardingCodeWriter::emitOpWithTwoOperands(s, pc, op, a, b, t);
    }
    void emitMethodCall(const FrameState* s, const uint8_t* pc, uint32_t op, MethodInfo* m, uint32_t id,
        uint32_t argc, Traits* t) override
    {
        // Only the method id and the argument count are logged: id 9 with 2 arguments gives "call
        // 9/2".
        note("call " + std::to_string(id) + "/" + std::to_string(argc));
        ForwardingCodeWriter::emitMethodCall(s, pc, op, m, id, argc, t);
    }
    void abandon() override
    {
        note("abandon");
        ForwardingCodeWriter::abandon();
    }

private:
    void note(const std::string& what) { m_log.push_back(m_name + " " + what); }
    Log& m_log;
    std::string m_name;
};

TEST(CodeWriterChainTest, ForwardersPassEveryOperationOnOnce)
{
    // Plain forwarders around a base writer accept anything.
    VerifiedCodeWriter base;
    // A chain is built from the base outwards, since each forwarder takes the writer it passes on
    // to.
    ForwardingCodeWriter inner(&base);
    ForwardingCodeWriter outer(&inner);
    const uint8_t code[1] = { 0x47 };
    // These calls have no expectations. The part passes if every operation runs through two
    // forwarders and the base with null states and types.
    outer.beginMethod(nullptr, code, nullptr);
    outer.beforeInstruction(nullptr, code);
    outer.emitOp(nullptr, code, 0x47, nullptr);
    outer.emitOpWithOperand(nullptr, code, 0x62, 7, nullptr);
    outer.emitDropUnderTop(nullptr, code, 1);
    outer.emitNullCheck(nullptr, 3);
    outer.emitCoerce(nullptr, 3, nullptr);
    outer.afterInstruction(nullptr, code, 0x47);
    outer.beginBlock(nullptr);
    outer.endMethod(nullptr);
    outer.abandon();

    // A watcher in the middle of a chain sees each call once, as issued.
    Log log;
    LoggingBase logged(log);
    ForwardingCodeWriter last(&logged);
    Watcher middle(&last, log, "middle");
    ForwardingCodeWriter head(&middle);
    head.emitOp(nullptr, code, 0x29, nullptr);
    head.emitOpWithTwoOperands(nullptr, code, 0x66, 5, 1, nullptr);
    head.emitMethodCall(nullptr, code, 0x43, nullptr, 9, 2, nullptr);
    // The log prints opcodes in decimal, so 0x29 appears as 41 and 0x66 as 102. Only the
    // two-operand operation has a second entry, the one the logging base adds; a call forwarded
    // twice would show as a repeated entry.
    EXPECT_EQ(log, (Log { "middle op 41", "middle two", "base two 102 5 1", "middle call 9/2" }));
}

TEST(CodeWriterChainTest, AbandonReachesEveryWriterTheBaseLast)
{
    Log log;
    LoggingBase base(log);
    Watcher second(&base, log, "second");
    Watcher first(&second, log, "first");
    // Only the head is abandoned by the test. The other two entries can come only from each writer
    // passing the call on.
    first.abandon();
    EXPECT_EQ(log, (Log { "first abandon", "second abandon", "base abandon" }));
}

} // namespace
} // namespace tvmplus
