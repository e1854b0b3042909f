// runtime/vm/exec/tests/CoreTextsTest.cpp: how the core names types,
// methods and multinames in messages and traces, over the small builtin
// library (Object, and Class and Function of test.pkg).
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/tests/LoadingFixture.h"

namespace tvmplus::loading_test {
namespace {

struct Capture : TextOutputStream {
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class CoreTextsTest : public LoadingFixture {
protected:
    // The library's class of that name: its instance Traits.
    Traits* libraryType(const char* name)
    {
        PoolObject* pool = core()->builtinPool();
        for (uint32_t i = 0; i < pool->classCount(); ++i)
            if (Traits* t = pool->getClassTraits(i)->instanceTraits(); t->name()->equalsLatin1(name))
                return t;
        ADD_FAILURE() << "no class " << name;
        return nullptr;
    }
    static std::string text(const String* s) { return textOf(s); }
};

TEST_F(CoreTextsTest, TypesMethodsAndMultinamesByName)
{
    core()->initBuiltinPool(0, libraryRecord);
    Traits* function = libraryType("Function");
    Traits* object = libraryType("Object");
    ASSERT_NE(function, nullptr);
    ASSERT_NE(object, nullptr);
    Traits* functionClass = core()->builtinPool()->getClassTraits(2);
    ASSERT_EQ(functionClass->instanceTraits(), function);

    const struct {
        const Traits* traits;
        const char* expected;
    } cases[] = {
        { nullptr, "*" },
        { object, "Object" },
        { function, "test.pkg.Function" },
        { functionClass, "class test.pkg.Function" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(core()->formatTraitsName(c.traits)), c.expected);

    EXPECT_EQ(core()->formatMethod(nullptr), core()->emptyString());
    EXPECT_EQ(core()->formatMultiname(nullptr), core()->emptyString());
    EXPECT_EQ(text(core()->formatMethod(function->init())), "test.pkg::Function$init()");
    const Multiname name(function->ns(), function->name());
    EXPECT_EQ(text(core()->formatMultiname(&name)), "test.pkg::Function");

    // Traces name a type by its qualified name.
    Capture out;
    TextWriter(&out, core()).writeTraits(function).writeChar(' ').writeTraits(nullptr);
    EXPECT_EQ(out.text, "test.pkg::Function *");
}

TEST_F(CoreTextsTest, TracedResolutionNamesTheBuiltinDomain)
{
    Capture console;
    core()->setConsoleStream(&console);
    core()->config().verbose |= kVerboseTraits;
    setUpToplevel();
    core()->config().verbose = 0;
    core()->setConsoleStream(nullptr);
    EXPECT_NE(
        console.text.find("Resolved test.pkg::Class, type:instance,domain:builtin\n"), std::string::npos)
        << console.text;
    EXPECT_EQ(core()->identifyDomain(core()->builtinDomain()), std::string("builtin"));
    EXPECT_EQ(core()->identifyDomain(nullptr), nullptr);
}

} // namespace
} // namespace tvmplus::loading_test
