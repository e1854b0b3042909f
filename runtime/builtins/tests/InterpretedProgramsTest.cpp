// runtime/builtins/tests/InterpretedProgramsTest.cpp
//
// Assembled programs (program_blocks.py) interpreted over the booted builtin
// library: the block is loaded from a descriptor without compiled methods,
// so every method of the program runs in the interpreter, while the
// library's own classes (Object, the errors, Function) are the real ones.
// The program's entry script creates its classes; the tests call its
// functions by name on its global.
#include <string>
#include <string_view>
#include <vector>

#include "gen/vmtest/TestBlocks.h"
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/vm/core/ApiVersions.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::library_boot_test {
namespace {

const testblocks::TestBlock& blockNamed(std::string_view name)
{
    for (const testblocks::TestBlock& b : testblocks::kTestBlocks)
        if (name == b.name)
            return b;
    std::abort();
}

class InterpretedProgramsTest : public LibraryBootFixture {
protected:
    static constexpr int32_t kProgramApiIndex = kApiIndexCount - 1;

    InterpretedProgramsTest()
        : LibraryBootFixture(UnwrittenInitialisers::Strict)
    {
        Toplevel* top = boot();
        const testblocks::TestBlock& b = blockNamed("library_programs");
        m_descriptor.block = b.bytes;
        m_descriptor.blockLength = b.size; // no compiled methods: every body is interpreted
        BlockBindings bindings(&m_descriptor);
        DomainEnv* domainEnv = top->builtinManifest()->scriptEnv()->poolEnv()->domainEnv();
        // At the newest API index the library's unmarked public names are visible.
        MethodEnv* entry = core()->handleActionBlock(
            b.bytes, b.size, top, domainEnv, &bindings, nullptr, kProgramApiIndex);
        m_global = ScriptEnvironment::initGlobal(entry);
        m_globalRoot = std::make_unique<VHgc::GCRoot>(core()->gc(), &m_global, sizeof m_global);
        m_entry = entry;
    }
    // The entry script creates the classes; an error it raises fails the test.
    void SetUp() override
    {
        try {
            ScriptEnvironment::runInitializer(m_entry);
        } catch (const ScriptException& e) {
            FAIL() << "the entry script raised " << errorIdOf(e) << ": " << text(e.atom());
        }
    }

    Multiname publicName(const char* text)
    {
        Namespace* ns = core()->internNamespace(
            core()->newNamespaceForIndex(core()->emptyString(), Namespace::kPublic, kProgramApiIndex));
        return Multiname(ns, core()->internStringLatin1(text));
    }
    // global.name(args...), from a frame of the program (whose API version
    // makes its names visible).
    Atom call(const char* name, std::vector<Atom> args = {})
    {
        MethodFrameGuard frame(m_entry);
        const Multiname m = publicName(name);
        args.insert(args.begin(), m_global->toAtom());
        return callProperty(toplevel(), &m, int32_t(args.size() - 1), args.data());
    }
    std::string text(Atom a) { return textOf(core()->atomToString(a)); }
    // The error id a call raised (0: it returned or threw a non-error).
    int32_t errorOf(const char* name, std::vector<Atom> args = {})
    {
        try {
            call(name, std::move(args));
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }
    Atom global(const char* name)
    {
        MethodFrameGuard frame(m_entry);
        const Multiname m = publicName(name);
        return toplevel()->getProperty(m_global->toAtom(), &m, m_global->vtable());
    }

private:
    CompiledBlockDescriptor m_descriptor {};
    ScriptObject* m_global = nullptr;
    MethodEnv* m_entry = nullptr; // registered with the toplevel's domain environment
    std::unique_ptr<VHgc::GCRoot> m_globalRoot;
};

TEST_F(InterpretedProgramsTest, ClassWithABaseAndAnOverride)
{
    // Dog's constructor passes 4 to Animal's, which sets the const slot; the
    // base's describe() reaches the override, which reaches the base by callsuper.
    EXPECT_EQ(text(call("dogSays")), "dog/animal on 4 legs");
    EXPECT_EQ(text(call("animalSays", { intToAtom(2) })), "animal on 2 legs");
}

TEST_F(InterpretedProgramsTest, ClosureOverAnActivation)
{
    // Two counters, each over its own activation: the first bumped twice.
    EXPECT_EQ(text(call("counters")), "12,11");
}

TEST_F(InterpretedProgramsTest, TryCatchFinally)
{
    const struct {
        int32_t n;
        const char* result; // null: throws
        const char* log;
    } kCases[] = {
        { 1, "body;finally", "body;finally" }, { -1, "caught neg;finally", "caught neg;finally" },
        { 0, nullptr, "finally" }, // not a RangeError: the finally block runs, the value goes on
    };
    for (const auto& c : kCases) {
        if (c.result) {
            EXPECT_EQ(text(call("guarded", { intToAtom(c.n) })), c.result) << c.n;
        } else {
            try {
                call("guarded", { intToAtom(c.n) });
                ADD_FAILURE() << c.n << " returned";
            } catch (const ScriptException& e) {
                EXPECT_EQ(text(e.atom()), "zero");
            }
        }
        EXPECT_EQ(text(global("lastLog")), c.log) << c.n;
    }
}

TEST_F(InterpretedProgramsTest, ForInVisitsTheObjectThenItsDelegates)
{
    // The own property, then the prototype's; Object.prototype's methods
    // are not enumerable.
    EXPECT_EQ(text(call("keysOf", { call("chainedObject") })), "own=2;inherited=1;");
}

TEST_F(InterpretedProgramsTest, CreationOnRealObjects)
{
    // Of two pairs with one name, the lowest pair's value stands.
    EXPECT_EQ(call("pairsOfOneName"), intToAtom(1));
    EXPECT_EQ(errorOf("applyToPlainObject"), 1127);
}

TEST_F(InterpretedProgramsTest, LateDeleteByAQNameOrAnXMLList)
{
    // A QName names the property; an XMLList names none and is refused.
    EXPECT_EQ(text(call("deleteByQName")), "true:b=2;");
    EXPECT_EQ(errorOf("deleteByXMLList"), 1119);
}

// The default XML namespace a method sets with its dxns instruction applies
// to the unprefixed names of the text it parses and to the QNames it makes.
TEST_F(InterpretedProgramsTest, TheDefaultNamespaceAMethodSetsAppliesToParsedNames)
{
    EXPECT_EQ(text(call("xmlInDefaultNamespace")), "u::a u");
}

// Each binding is called twice at one site, so that the second call
// answers through the site's inline cache: the cache must follow the name to
// its new binding, whether a script variable holds the function or a class's
// prototype does, across a collection too.
TEST_F(InterpretedProgramsTest, ACachedCallSiteFollowsItsNamesNewBinding)
{
    const Atom plusOne = global("plusOne");
    const Atom timesTen = global("timesTen");
    const Atom dog = call("newDog"); // Dog declares no step: Animal's prototype answers
    const struct {
        Atom bound;
        const char* result; // null: TypeError 1006, the value is no function
    } kBindings[] = {
        { plusOne, "4" },
        { timesTen, "30" },
        { intToAtom(1), nullptr },
        { plusOne, "4" },
    };
    for (const auto& b : kBindings) {
        call("bindAction", { b.bound });
        call("bindStep", { b.bound });
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(std::string(b.result ? b.result : "no function") + " run " + std::to_string(run));
            if (b.result) {
                EXPECT_EQ(text(call("runAction", { intToAtom(3) })), b.result);
                EXPECT_EQ(text(call("stepOf", { dog, intToAtom(3) })), b.result);
            } else {
                EXPECT_EQ(errorOf("runAction", { intToAtom(3) }), 1006);
                EXPECT_EQ(errorOf("stepOf", { dog, intToAtom(3) }), 1006);
            }
        }
        core()->gc()->collect();
    }
}

// Every new object takes its classes' declared slot values, the first one
// made of a class as every later one, whichever class of the chain is made
// first, and across collections (which may also drop the classes' bindings).
TEST_F(InterpretedProgramsTest, EachNewObjectTakesTheDeclaredSlotValues)
{
    const std::string slotted = "-7,0,4000000000,2.5,NaN,true,false,hi,null,text,undefined,null,9,mine";
    const struct {
        const char* function;
        std::string values;
    } kClasses[] = {
        { "deeperValues", slotted + ",3,deep,urn:marker,urn:marker" },
        { "slottedValues", slotted },
    };
    for (int round = 0; round < 4; ++round) {
        for (const auto& c : kClasses) {
            SCOPED_TRACE(std::string(c.function) + " round " + std::to_string(round));
            EXPECT_EQ(text(call(c.function)), c.values);
            EXPECT_EQ(text(call(c.function)), c.values);
        }
        core()->gc()->collect();
    }
}

} // namespace
} // namespace tvmplus::library_boot_test
