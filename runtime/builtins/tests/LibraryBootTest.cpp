// runtime/builtins/tests/LibraryBootTest.cpp: the builtin library booted
// with its compiled bodies running.
#include "runtime/builtins/tests/LibraryBootFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gen/builtin/BuiltinBlock.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/Traits.h"

namespace tvmplus::library_boot_test {
namespace {

// The class's own name from the generated manifest ("vexa.errors:EOFError" -> "EOFError").
std::string unqualifiedName(uint32_t n)
{
    const std::string q = builtinlib::kClassManifest[n].qualifiedName;
    return q.substr(q.find(':') + 1);
}

class LibraryBootTest : public LibraryBootFixture { };

// Every builtin class number gives the class object the library's scripts
// create, the same one on each request.
TEST_F(LibraryBootTest, EveryBuiltinClassResolvesByNumber)
{
    Toplevel* top = boot();
    ASSERT_NE(top, nullptr);
    for (uint32_t n = 0; n < builtinlib::kClassCount; ++n) {
        ClassClosure* c = top->builtinClass(n);
        ASSERT_NE(c, nullptr) << n;
        EXPECT_EQ(textOf(c->traits()->instanceTraits()->name()), unqualifiedName(n)) << n;
        EXPECT_EQ(top->builtinClass(n), c);
    }
}

// Object and Class are made by the toplevel set-up; the entry script then
// creates the core classes in their fixed order (MethodClosure right after
// Function, though its class number is 15). Other scripts' classes may come
// in between (an error raised meanwhile creates the error classes).
TEST_F(LibraryBootTest, TheEntryScriptCreatesTheCoreClassesInOrder)
{
    ASSERT_NE(boot(), nullptr);
    const std::vector<std::string> expected { "Object$cinit", "Class$cinit", "Function$cinit",
        "builtin::MethodClosure$cinit", "Namespace$cinit", "Boolean$cinit", "Number$cinit", "int$cinit",
        "uint$cinit", "String$cinit", "Array$cinit", "__TX3__.vec::Vector$cinit",
        "__TX3__.vec::Vector$object$cinit", "__TX3__.vec::Vector$int$cinit", "__TX3__.vec::Vector$uint$cinit",
        "__TX3__.vec::Vector$double$cinit" };
    std::vector<std::string> core;
    for (const std::string& name : classInitialisersRun())
        if (std::find(expected.begin(), expected.end(), name) != expected.end())
            core.push_back(name);
    EXPECT_EQ(core, expected);
}

// With every class initialiser written the boot needs no leniency: the
// toplevel comes up, every builtin class exists and no initialiser failed.
class StrictLibraryBootTest : public LibraryBootFixture {
protected:
    StrictLibraryBootTest()
        : LibraryBootFixture(UnwrittenInitialisers::Strict)
    {
    }
};

TEST_F(StrictLibraryBootTest, EveryClassInitialiserIsWritten)
{
    Toplevel* top = boot();
    ASSERT_NE(top, nullptr);
    for (uint32_t n = 0; n < builtinlib::kClassCount; ++n)
        ASSERT_NE(top->builtinClass(n), nullptr) << n;
    EXPECT_TRUE(skippedInitialisers().empty());
    // The entry script's initialiser stored its globals' declared values.
    ScriptObject* global = ScriptEnvironment::global(top->builtinManifest()->scriptEnv());
    ASSERT_NE(global, nullptr);
    // Named in the public namespace the library was bound with.
    const auto globalValue = [&](const char* name) {
        const Multiname m(global->traits()->ns(), core()->internStringLatin1(name));
        return top->getProperty(global->toAtom(), &m, global->vtable());
    };
    EXPECT_TRUE(std::isnan(core()->atomToNumber(globalValue("NaN"))));
    EXPECT_EQ(core()->atomToNumber(globalValue("Infinity")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(globalValue("undefined"), kUndefinedAtom);
}

// With the verify-all setting every method the library can reach is
// prepared before its scripts run; the library still boots.
TEST_F(StrictLibraryBootTest, BootsWithVerifyAll)
{
    core()->config().verifyAll = true;
    Toplevel* top = boot();
    ASSERT_NE(top, nullptr);
    for (uint32_t n = 0; n < builtinlib::kClassCount; ++n)
        ASSERT_NE(top->builtinClass(n), nullptr) << n;
    EXPECT_TRUE(skippedInitialisers().empty());
}

} // namespace
} // namespace tvmplus::library_boot_test
