// runtime/vm/exec/tests/CodeContextTest.cpp: what the core reads off the
// method-frame chain (the running code's origin, API version, compatibility
// bits, public and default XML namespaces), and where errors raised with
// only the core at hand go.
#include "runtime/vm/core/CodeContext.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/vm/core/CompatibilityFlags.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/EntryPointErrors.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/tests/LoadingFixture.h"

namespace tvmplus::loading_test {
namespace {

class CodeContextTest : public LoadingFixture {
protected:
    // The builtin pool and a toplevel, and one ordinary block loaded for an
    // origin of its own (content of version 9, API version 11).
    void SetUp() override
    {
        toplevel = setUpToplevel();
        blockContext = contextFor(9);
        static CompiledBlockDescriptor* three = testDescriptor("loading_three_scripts", 0x70);
        BlockBindings bindings(three);
        blockEnv = core()->handleActionBlock(three->block, size_t(three->blockLength), toplevel,
            factory.domainEnv, &bindings, blockContext, 11);
        keep(blockEnv);
    }
    CodeContext* contextFor(int32_t contentVersion)
    {
        CodeContext* context
            = CodeContext::create(gc(), factory.domainEnv, core()->createCompatibilityFlags(contentVersion));
        keep(context);
        return context;
    }
    // An environment of the builtin library's entry script, whose pool is
    // made privileged as a real library's is (it has natives).
    MethodEnv* libraryEnv()
    {
        core()->builtinPool()->setAllowsNamespaceSetNames(true);
        MethodEnv* env = scriptEnvNamed(factory.domainEnv, "Object");
        if (!env)
            ADD_FAILURE() << "the library defines no Object";
        return env;
    }

    Toplevel* toplevel = nullptr;
    CodeContext* blockContext = nullptr;
    MethodEnv* blockEnv = nullptr;
};

TEST_F(CodeContextTest, WithoutFramesTheHostsDefaultsAnswer)
{
    core()->defaultApiVersion = 13;
    EXPECT_EQ(core()->currentCodeContext(), nullptr);
    EXPECT_EQ(core()->currentApiVersion(), 13);
    Namespace* ns = core()->currentPublicNamespace();
    EXPECT_EQ(ns, core()->publicNamespaces()->member(13));
    EXPECT_EQ(ns->apiVersion(), 13);
    EXPECT_TRUE(ns->uri()->isEmpty());
    EXPECT_EQ(toplevel->publicNamespace(), ns);
    EXPECT_EQ(core()->currentCompatibilityFlags(), 0x3FFFFFu) << "version 34";
    EXPECT_EQ(core()->defaultCompatibilityFlags()->bits(), 0x3FFFFFu);
    EXPECT_EQ(core()->dxns(), core()->publicNamespace());
    EXPECT_EQ(runningToplevel(core()), nullptr);
}

TEST_F(CodeContextTest, TheInnermostOriginAnswersAndLibraryMethodsArePassedOver)
{
    toplevel->setApiVersion(9);
    CodeContext* six = contextFor(6);
    CodeContextFrameGuard entry(core(), six);
    EXPECT_EQ(core()->currentCodeContext(), six);
    EXPECT_EQ(core()->currentCompatibilityFlags(), 0x07FFFFu);
    EXPECT_EQ(core()->currentApiVersion(), 9) << "the toplevel's version";
    EXPECT_EQ(core()->currentPublicNamespace()->apiVersion(), 9);
    EXPECT_EQ(runningToplevel(core()), toplevel);
    {
        // A method of an ordinary block speaks for its pool's origin.
        MethodFrameGuard method(blockEnv);
        EXPECT_EQ(core()->currentCodeContext(), blockContext);
        EXPECT_EQ(core()->currentCompatibilityFlags(), 0x0FFFFFu);
        EXPECT_EQ(core()->currentApiVersion(), 11);
        {
            // The library runs on behalf of whoever called it.
            MethodFrameGuard library(libraryEnv());
            EXPECT_EQ(core()->currentCodeContext(), blockContext);
            EXPECT_EQ(core()->currentApiVersion(), 11);
        }
    }
    MethodFrameGuard library(libraryEnv());
    EXPECT_EQ(core()->currentCodeContext(), six);
    EXPECT_EQ(core()->currentApiVersion(), 9);
}

// Every read and store by a public name takes the public namespace of the
// version in force: the same frames decide it as the API version.
TEST_F(CodeContextTest, ThePublicNamespaceIsThatOfTheVersionInForce)
{
    core()->defaultApiVersion = 13;
    toplevel->setApiVersion(9);
    const auto expectVersion = [&](int32_t version, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(core()->currentApiVersion(), version);
        Namespace* ns = core()->currentPublicNamespace();
        EXPECT_EQ(ns, core()->publicNamespaces()->member(uint32_t(version)));
        EXPECT_EQ(toplevel->publicNamespace(), ns);
    };
    expectVersion(13, "no frames: the host's default");
    CodeContextFrameGuard entry(core(), contextFor(6));
    expectVersion(9, "a code context: its toplevel's version");
    {
        // A context whose domain has no toplevel speaks for no origin.
        CodeContextFrameGuard bare(core(), CodeContext::create(gc(), nullptr, nullptr));
        expectVersion(9, "a context without a toplevel is passed over");
        MethodFrameGuard method(blockEnv);
        expectVersion(11, "a method of an ordinary block");
        MethodFrameGuard library(libraryEnv());
        expectVersion(11, "a library method under the block's");
    }
    MethodFrameGuard library(libraryEnv());
    expectVersion(9, "a library method under the code context");
}

TEST_F(CodeContextTest, DefaultXmlNamespaceLooksPastCodeContextFrames)
{
    Namespace* set = core()->internNamespace(core()->newNamespaceForIndex(
        core()->internStringLatin1("http://set.example"), Namespace::kPublic, 0));
    MethodFrameGuard method(blockEnv);
    method.setDxns(set);
    CodeContextFrameGuard entry(core(), contextFor(6));
    EXPECT_EQ(core()->dxns(), set);
    EXPECT_EQ(toplevel->defaultXmlNamespace(), set);
}

TEST_F(CodeContextTest, TheCoreSetsAFramesDefaultXmlNamespaceFromATextOrAnAtom)
{
    String* uri = core()->newStringLatin1("http://dxns.example");
    MethodFrameGuard method(blockEnv);
    core()->setDxns(method.frame(), uri);
    Namespace* fromText = core()->dxns();
    ASSERT_NE(fromText, nullptr);
    EXPECT_TRUE(fromText->uri()->equalsLatin1("http://dxns.example"));
    EXPECT_EQ(fromText->kind(), Namespace::kPublic);
    EXPECT_EQ(fromText->apiVersion(), core()->currentApiVersion());
    // Interned: the atom form of the same URI gives the same namespace.
    core()->setDxns(method.frame(), uri->toAtom());
    EXPECT_EQ(core()->dxns(), fromText);
    EXPECT_EQ(method.frame()->dxns(), fromText);
}

TEST_F(CodeContextTest, ACoercionFailureUnderACodeContextIsTheContextsToplevels)
{
    CodeContextFrameGuard entry(core(), contextFor(6));
    events.clear();
    const error_test::RaisedArguments e = [&] {
        try {
            raiseCoercionFailed(core(), kTrueAtom, "Widget");
        } catch (const BuiltinErrorThrown& thrown) {
            return error_test::argumentsOf(thrown);
        }
        return error_test::RaisedArguments {};
    }();
    EXPECT_EQ(e.errorClass, ScriptErrorClass::TypeError);
    EXPECT_EQ(e.errorId, 1034);
    EXPECT_EQ(e.arg2, "Widget");
    // The toplevel asked its classes for TypeError.
    EXPECT_EQ(events, Events { "class 24" });
}

TEST_F(CodeContextTest, CurrentCoreIsTheCoreOfTheEnteredCollector)
{
    EXPECT_EQ(TvmCore::currentCore(), nullptr);
    {
        VHgc::GCEnterScope enter(gc());
        EXPECT_EQ(TvmCore::currentCore(), core());
    }
    EXPECT_EQ(TvmCore::currentCore(), nullptr);
}

// A builtin block cut short is refused as any block is: VerifyError 1107,
// thrown as a script exception that reaches the host's frame.
TEST(BuiltinPoolRefusalTest, ATruncatedLibraryIsAVerifyErrorForTheHost)
{
    CollectorForTests collector;
    Events events;
    RecordingClassSource source(events);
    LoadingCore core(collector.gc(), &source);
    static CompiledBlockDescriptor* truncated = [] {
        CompiledBlockDescriptor* d = testDescriptor("loading_library", 0x90);
        d->blockLength /= 2;
        return d;
    }();
    const BuiltinLibrary library { truncated, nullptr, nullptr, nullptr };
    try {
        core.initBuiltinPool(0, library);
        ADD_FAILURE() << "the truncated library was accepted";
    } catch (const BuiltinErrorThrown& e) {
        EXPECT_EQ(e.classNumber, uint32_t(kClassVerifyError));
        EXPECT_EQ(e.errorId, 1107);
    }
}

} // namespace
} // namespace tvmplus::loading_test
