// runtime/builtins/tests/NativeMethodTraceTest.cpp
//
// With a debugger attached when a native method is first called, its calls
// run in a call-stack entry of their own: the method trace names them.
#include <string>

#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::native_trace_test {
namespace {

using builtinlib::MathDispatch;

class ConsoleText final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

// Traces method entries without their arguments (level 1).
class TracingDebugger final : public Debugger {
public:
    explicit TracingDebugger(TvmCore* core)
        : Debugger(core, 1)
    {
    }
    void enterDebugger() override { }
    bool notifyException(Exception*, bool) override { return true; }
    bool breakRequested() override { return false; }
};

class NativeMethodTraceTest : public prototype_test::PrototypeFixture { };

TEST_F(NativeMethodTraceTest, ANativeCallIsTracedInAnEntryOfItsOwn)
{
    ConsoleText console;
    TracingDebugger debugger(core());
    core()->setDebugger(&debugger);
    core()->setConsoleStream(&console);
    ScriptObject* math = classOf(builtinlib::classes::Math);
    VTable* vtable = math->vtable();
    Atom argv[2] = { math->toAtom(), core()->doubleToAtom(-2.5) };
    const Atom result = callDispatchedMethod(vtable, MathDispatch::class_abs, 1, argv);
    core()->setConsoleStream(nullptr);
    core()->setDebugger(nullptr);

    EXPECT_EQ(core()->atomToNumber(result), 2.5);
    EXPECT_EQ(core()->callStackTop(), nullptr); // the entry left with the call
    const std::string name = textOf(vtable->methodEnv(MathDispatch::class_abs)->method()->getMethodName());
    EXPECT_NE(console.text.find(" ROVEDU: MTHD " + name + " ()\n"), std::string::npos) << console.text;
}

} // namespace
} // namespace tvmplus::native_trace_test
