// runtime/vm/core/tests/NamespaceOperationsTest.cpp
#include <gtest/gtest.h>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceOperations.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/tests/CoreFixture.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"

namespace tvmplus {
namespace {

// Builds namespaces from script values, with no argument, a URI alone, or a prefix followed by a
// URI, and checks the resulting parts or the error raised. The fixture supplies the toplevel that
// these operations take beside the core, and its construct helper turns an argument list into a
// count and pointer and unwraps the returned atom.
class NamespaceOperationsTest : public CoreFixture {
protected:
    // These strings are not interned, so an interned URI in a result is the work of the
    // construction itself.
    Atom str(const char* text) { return latin1(text)->toAtom(); }
    Toplevel* toplevel() { return m_toplevel.get(); }
    Namespace* construct(std::initializer_list<Atom> args)
    {
        const Atom a = NamespaceOperations::construct(core(), toplevel(), int32_t(args.size()), args.begin());
        EXPECT_TRUE(atomIsNamespace(a));
        return atomPointer<Namespace>(a);
    }

private:
    // Initialized from core(), which works here because the base class is constructed first.
    error_test::ErrorToplevel m_toplevel { core() };
};

TEST_F(NamespaceOperationsTest, PrefixWithoutNamespaceRaises1098)
{
    // An empty URI allows only an empty prefix; the pair of empty strings below is accepted.
    const error_test::RaisedScriptError e = error_test::raisedErrorOf([&] {
        construct({ str("p"), str("") });
    });
    EXPECT_EQ(e.classNumber, kClassTypeError);
    EXPECT_EQ(e.id, 1098);
    EXPECT_EQ(e.message, "Error #1098: Illegal prefix p for no namespace.");
}

TEST_F(NamespaceOperationsTest, ConstructionForms)
{
    EXPECT_TRUE(isUnnamedPublic(construct({})));
    Namespace* empty = construct({ str(""), str("") });
    EXPECT_TRUE(isUnnamedPublic(empty));
    EXPECT_EQ(empty->prefix(), core()->emptyString()->toAtom());

    Namespace* both = construct({ str("p"), str("http://u") });
    EXPECT_TRUE(String::fromAtom(both->prefix())->equalsLatin1("p"));
    EXPECT_TRUE(both->uri()->equalsLatin1("http://u"));
    EXPECT_TRUE(both->uri()->isInterned());

    Namespace* noPrefix = construct({ kUndefinedAtom, str("http://u") });
    EXPECT_EQ(noPrefix->prefix(), kUndefinedAtom);
    // The URI word is the same with or without a prefix.
    EXPECT_EQ(noPrefix->uriWord(), both->uriWord());

    // Only the empty string and XML names are kept as prefixes.
    for (const char* kept : { "", "a.b-c", "_x" })
        EXPECT_TRUE(String::fromAtom(construct({ str(kept), str("http://u") })->prefix())->equalsLatin1(kept))
            << kept;
    // An unusable prefix raises nothing: it becomes undefined and the URI is kept.
    for (const char* dropped : { "1p", "a b", "a:b" })
        EXPECT_EQ(construct({ str(dropped), str("http://u") })->prefix(), kUndefinedAtom) << dropped;

    Namespace* one = construct({ str("http://v") });
    EXPECT_TRUE(one->uri()->equalsLatin1("http://v"));

    // Calling with a namespace gives it back unchanged.
    const Atom ns = both->toAtom();
    EXPECT_EQ(NamespaceOperations::call(core(), toplevel(), 1, &ns), ns);
    const Atom text = str("http://w");
    EXPECT_NE(NamespaceOperations::call(core(), toplevel(), 1, &text), text);
}

} // namespace
} // namespace tvmplus
