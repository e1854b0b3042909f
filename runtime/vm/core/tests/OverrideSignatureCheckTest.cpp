// Signatures of overriding methods and interface implementations, checked
// when a class is resolved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/tests/TraitsFixture.h"

namespace tvmplus {
namespace {

// Collects what the core prints. Text accumulates over calls, so a test that checks several cases
// clears it before each one.
class ConsoleText : public TextOutputStream {
public:
    // The bytes are taken by length, with no need for a terminator.
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class OverrideSignatureCheckTest : public TraitsFixture {
protected:
    OverrideSignatureCheckTest() { core()->setConsoleStream(&console); }
    // Detached here because the console member is destroyed before the base fixture, which would
    // otherwise be torn down with the core still pointing at a dead stream.
    ~OverrideSignatureCheckTest() override { core()->setConsoleStream(nullptr); }

    // A class whose methods are bound to it, as the block parser binds them.
    Traits* boundClass(const char* name, Traits* base, const std::vector<Decl>& decls,
        TraitsKind kind = TraitsKind::Instance, std::vector<Traits*> interfaces = {})
    {
        // Ids are handed out in sequence, so the methods made by makeClass are those from this
        // count up to the new one. With 3 made before and two declared, ids 3 and 4 are bound.
        // Binding has to precede resolution, because the check compares the owner as the receiver
        // type.
        const uint32_t first = methodsMade();
        Traits* t = makeClass(name, base, decls, kind, nullptr, 32, interfaces);
        for (uint32_t i = first; i < methodsMade(); ++i)
            method(i)->makeMethodOf(t);
        return t;
    }

    // Resolves t with a toplevel: the VerifyError it raised, or 0.
    int32_t resolveError(Traits* t)
    {
        // With a toplevel present a mismatch is raised as an error; without one, resolution would
        // carry on and nothing would be caught here.
        return verifyErrorOf([&] { t->resolveWithBases(toplevel()); });
    }

    ConsoleText console;
};

constexpr uint8_t kOverride = TraitRecord::kOverride;

// Base.f and Sub.f with the signatures of a row; the console must read
// exactly as given ("" for a legal override). The fixture's pool has no
// method names, so methods print as "<anonymous>" after their class.
TEST_F(OverrideSignatureCheckTest, OverridesKeepTheBaseSignature)
{
    struct Case {
        const char* what;
        const char* baseReturn;
        std::vector<const char*> baseParams;
        uint32_t baseOptional;
        const char* overReturn;
        std::vector<const char*> overParams;
        uint32_t overOptional;
        const char* console;
    };
    // Types must be identical, not merely convertible: "*" against a concrete type is refused both
    // as a return and as a parameter. Parameters are numbered from 1 in the messages, since 0 is
    // the receiver. The optional count must agree even when the total does.
    const Case cases[] = {
        { "same signature", "int", { "int", "String" }, 1, "int", { "int", "String" }, 1, "" },
        { "untyped alike", "*", { "*" }, 0, "*", { "*" }, 0, "" },
        { "return types", "int", {}, 0, "String", {}, 0,
            "\nreturn types dont match\n   virt int Base/<anonymous>\n   over String Sub/<anonymous>\n" },
        { "untyped return", "int", {}, 0, "*", {}, 0,
            "\nreturn types dont match\n   virt int Base/<anonymous>\n   over * Sub/<anonymous>\n" },
        { "parameter count", "*", { "int" }, 0, "*", { "int", "int" }, 0,
            "\nparam count mismatch\n   virt params=1 optional=0 Base/<anonymous>\n   over params=2 "
            "optional=0 Sub/<anonymous>\n" },
        { "optional count", "*", { "int", "*" }, 1, "*", { "int", "*" }, 0,
            "\nparam count mismatch\n   virt params=2 optional=1 Base/<anonymous>\n   over params=2 "
            "optional=0 Sub/<anonymous>\n" },
        { "second parameter", "*", { "int", "String" }, 0, "*", { "int", "Boolean" }, 0,
            "\nparam 2 incompatible\n   virt String Base/<anonymous>\n   over Boolean Sub/<anonymous>\n" },
        { "typed against untyped", "*", { "*" }, 0, "*", { "Number" }, 0,
            "\nparam 1 incompatible\n   virt * Base/<anonymous>\n   over Number Sub/<anonymous>\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.text.clear();
        Decl baseF { kTraitMethod, "f" };
        baseF.returnType = c.baseReturn;
        baseF.params = c.baseParams;
        baseF.optional = c.baseOptional;
        Decl overF { kTraitMethod, "f", nullptr, kOverride };
        overF.returnType = c.overReturn;
        overF.params = c.overParams;
        overF.optional = c.overOptional;
        // Fresh classes for each row, as resolution changes a class and a refused one cannot serve
        // the next row.
        Traits* base = boundClass("Base", object, { baseF });
        Traits* sub = boundClass("Sub", base, { overF });
        // The base is resolved alone first and must pass, so that any error below belongs to Sub.
        EXPECT_EQ(resolveError(base), 0);
        // The first character decides: an empty expected text means a legal override and error 0,
        // anything else means 1053.
        EXPECT_EQ(resolveError(sub), *c.console ? 1053 : 0);
        EXPECT_EQ(sub->isResolved(), !*c.console) << "a refused class stays unresolved";
        EXPECT_EQ(console.text, c.console);
    }
}

TEST_F(OverrideSignatureCheckTest, RefusalNamesTheClass)
{
    // In these initializers the fourth value holds the attributes and the ninth the return type;
    // the two classes differ in int against String.
    Traits* base = boundClass("Base", object, { { kTraitMethod, "f", nullptr, 0, 0, 0, nullptr, 0, "int" } });
    Traits* sub
        = boundClass("Sub", base, { { kTraitMethod, "f", nullptr, kOverride, 0, 0, nullptr, 0, "String" } });
    // Resolved outside the capture, so that the error caught next can come only from Sub.
    base->resolveWithBases(toplevel());
    const error_test::RaisedScriptError e
        = error_test::raisedErrorOf([&] { sub->resolveWithBases(toplevel()); });
    EXPECT_EQ(e.classNumber, kClassVerifyError);
    EXPECT_EQ(e.id, 1053);
    // Both places in the message are filled with the class name; the method f is not mentioned.
    EXPECT_EQ(e.message, "Error #1053: Illegal override of Sub in Sub.");
}

// Without a toplevel the mismatch is described, marked under verify-only,
// and resolution goes on: the caller vouches for the block.
TEST_F(OverrideSignatureCheckTest, WithoutAToplevelResolutionGoesOn)
{
    for (const bool verifyOnly : { false, true }) {
        SCOPED_TRACE(verifyOnly);
        core()->config().verifyOnly = verifyOnly;
        console.text.clear();
        Traits* base
            = boundClass("Base", object, { { kTraitMethod, "f", nullptr, 0, 0, 0, nullptr, 0, "int" } });
        Traits* sub = boundClass(
            "Sub", base, { { kTraitMethod, "f", nullptr, kOverride, 0, 0, nullptr, 0, "String" } });
        // Base was not resolved beforehand; resolving Sub takes care of its bases as well.
        sub->resolveWithBases(nullptr);
        EXPECT_TRUE(sub->isResolved());
        // The description is the same in both rounds; only the closing marker depends on the flag.
        EXPECT_EQ(console.text,
            std::string(
                "\nreturn types dont match\n   virt int Base/<anonymous>\n   over String Sub/<anonymous>\n")
                + (verifyOnly ? "ILLEGAL OVERRIDE\n" : ""));
    }
    core()->config().verifyOnly = false;
}

// The receiver: a method declared on Object takes an atom receiver; its
// overrides are marked and pass the mark down. A base method whose
// receiver the class cannot be is refused.
TEST_F(OverrideSignatureCheckTest, ReceiverRule)
{
    Traits* root = boundClass("Root", nullptr, { { kTraitMethod, "toText" } });
    // The receiver rule goes by this builtin type, not by the name, so it must be set before
    // anything below Root is resolved.
    root->setBuiltinType(kBuiltinObject);
    Traits* a = boundClass("A", root, { { kTraitMethod, "toText", nullptr, kOverride } });
    Traits* b = boundClass("B", a, { { kTraitMethod, "toText", nullptr, kOverride } });
    // Resolving the lowest class resolves the whole chain, which makes the bindings of A and Root
    // readable below.
    ASSERT_EQ(resolveError(b), 0);
    TraitsBindings* ab = a->getTraitsBindings();
    TraitsBindings* bb = b->getTraitsBindings();
    // Root's method overrides nothing, so it carries no mark although its receiver is the reason
    // for the others.
    EXPECT_FALSE(root->getTraitsBindings()->method(0)->hasFlag(MethodInfo::kOverrideChecked));
    EXPECT_TRUE(ab->method(0)->hasFlag(MethodInfo::kOverrideChecked)) << "Object receiver";
    // B overrides A's method, whose receiver is A rather than Object, so the mark can only have
    // come down from the overridden method.
    EXPECT_TRUE(bb->method(0)->hasFlag(MethodInfo::kOverrideChecked)) << "inherited from A's";
    EXPECT_EQ(console.text, "");

    // Base.f bound to an unrelated class: Sub is not its receiver type.
    Traits* other = boundClass("Other", object, {});
    // The id that f is about to get. makeClass is called directly here because boundClass would
    // bind the method to Base.
    const uint32_t f = methodsMade();
    Traits* base = makeClass("Base", object, { { kTraitMethod, "f", nullptr, 0, 0, 0, nullptr, 0, "int" } });
    method(f)->makeMethodOf(other);
    // The return types agree, which leaves the receiver as the only difference: Sub descends from
    // Base, not from Other. It is reported as param 0.
    Traits* sub
        = boundClass("Sub", base, { { kTraitMethod, "f", nullptr, kOverride, 0, 0, nullptr, 0, "int" } });
    EXPECT_EQ(resolveError(sub), 1053);
    EXPECT_EQ(console.text,
        "\nparam 0 incompatible\n   virt Other Other/<anonymous>\n   over Sub Sub/<anonymous>\n");
}

// Interface members against the class's implementations: methods, and
// each accessor half the interface declares.
TEST_F(OverrideSignatureCheckTest, InterfaceImplementationsKeepTheSignature)
{
    // The interface's members are declared in this namespace, while the class's declarations give
    // none; the matching cases show that implementations are still found.
    Namespace* ns
        = Namespace::create(gc(), kUndefinedAtom, core()->internStringLatin1("pkg:I"), Namespace::kPublic, 0);
    Decl run { kTraitMethod, "run", nullptr, 0, 0, 0, ns, 0, "int" };
    run.params = { "String" };
    Decl size { kTraitGetter, "size", nullptr, 0, 0, 0, ns, 0, "int" };
    struct Case {
        const char* what;
        std::vector<Decl> members;
        // Kept apart from the text because the last three cases raise 1053 and print nothing.
        int32_t error;
        const char* console; // a missing or wrongly-kinded member has no signature to show
    };
    Decl runSame { kTraitMethod, "run", nullptr, 0, 0, 0, nullptr, 0, "int" };
    runSame.params = { "String" };
    // Copied from the matching declaration, so that the parameter type is the only difference.
    Decl runOther = runSame;
    runOther.params = { "Number" };
    const Decl sizeSame { kTraitGetter, "size", nullptr, 0, 0, 0, nullptr, 0, "int" };
    const Decl sizeOther { kTraitGetter, "size", nullptr, 0, 0, 0, nullptr, 0, "uint" };
    const Decl sizeSetterOnly { kTraitSetter, "size" };
    const Decl runAsGetter { kTraitGetter, "run", nullptr, 0, 0, 0, nullptr, 0, "int" };
    // Only the halves an interface declares are checked: a setter beside the required getter does
    // no harm, but it cannot stand in for the getter. Accessors print with "get" before their
    // name.
    const Case cases[] = {
        { "same signatures", { runSame, sizeSame }, 0, "" },
        { "extra setter beside the getter", { runSame, sizeSame, sizeSetterOnly }, 0, "" },
        { "parameter type", { runOther, sizeSame }, 1053,
            "\nparam 1 incompatible\n   virt String I/<anonymous>\n   over Number C/<anonymous>\n" },
        { "getter type", { runSame, sizeOther }, 1053,
            "\nreturn types dont match\n   virt int I/get <anonymous>\n   over uint C/get <anonymous>\n" },
        { "missing method", { sizeSame }, 1053, "" },
        { "method as a getter", { runAsGetter, sizeSame }, 1053, "" },
        { "getter missing, setter present", { runSame, sizeSetterOnly }, 1053, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.text.clear();
        // The interface is made first because the class takes it in its list. Only the class is
        // resolved explicitly, so an error arises from checking it against the interface.
        Traits* iface = boundClass("I", nullptr, { run, size }, TraitsKind::Interface);
        Traits* cls = boundClass("C", object, c.members, TraitsKind::Instance, { iface });
        EXPECT_EQ(resolveError(cls), c.error);
        EXPECT_EQ(console.text, c.console);
    }
}

} // namespace
} // namespace tvmplus
