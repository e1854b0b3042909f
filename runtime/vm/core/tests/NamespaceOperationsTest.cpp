// runtime/vm/core/tests/NamespaceOperationsTest.cpp
#include <gtest/gtest.h>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceOperations.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

class NamespaceOperationsTest : public CoreFixture {
protected:
    Atom str(const char* text) { return latin1(text)->toAtom(); }
    Toplevel* toplevel() { return reinterpret_cast<Toplevel*>(this); }
    Namespace* construct(std::initializer_list<Atom> args)
    {
        const Atom a = NamespaceOperations::construct(core(), toplevel(), int32_t(args.size()), args.begin());
        EXPECT_TRUE(atomIsNamespace(a));
        return atomPointer<Namespace>(a);
    }
};

TEST_F(NamespaceOperationsTest, PrefixWithoutNamespaceRaises1098)
{
    try {
        construct({str("p"), str("")});
        FAIL() << "a prefix for no namespace must raise";
    } catch (const ScriptErrorRaised& e) {
        EXPECT_EQ(e.errorClass, ScriptErrorClass::TypeError);
        EXPECT_EQ(e.errorId, 1098);
        EXPECT_EQ(e.arg1, "p");
    }
}

TEST_F(NamespaceOperationsTest, ConstructionForms)
{
    EXPECT_TRUE(isUnnamedPublic(construct({})));
    Namespace* empty = construct({str(""), str("")});
    EXPECT_TRUE(isUnnamedPublic(empty));
    EXPECT_EQ(empty->prefix(), core()->emptyString()->toAtom());

    Namespace* both = construct({str("p"), str("http://u")});
    EXPECT_TRUE(String::fromAtom(both->prefix())->equalsLatin1("p"));
    EXPECT_TRUE(both->uri()->equalsLatin1("http://u"));
    EXPECT_TRUE(both->uri()->isInterned());

    Namespace* noPrefix = construct({kUndefinedAtom, str("http://u")});
    EXPECT_EQ(noPrefix->prefix(), kUndefinedAtom);
    EXPECT_EQ(noPrefix->uriWord(), both->uriWord());

    Namespace* one = construct({str("http://v")});
    EXPECT_TRUE(one->uri()->equalsLatin1("http://v"));

    // Calling with a namespace gives it back unchanged.
    const Atom ns = both->toAtom();
    EXPECT_EQ(NamespaceOperations::call(core(), toplevel(), 1, &ns), ns);
    const Atom text = str("http://w");
    EXPECT_NE(NamespaceOperations::call(core(), toplevel(), 1, &text), text);
}

} // namespace
} // namespace tvmplus
