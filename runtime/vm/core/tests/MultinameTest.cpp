// runtime/vm/core/tests/MultinameTest.cpp
//
// Matching a multiname against qualified names, and the printed forms of
// names, namespace sets and multinames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/NameFormat.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

// Checks which qualified names a multiname matches and the exact text that names, namespace sets
// and multinames print as. It also covers the namespace rules behind both: equality, enumeration
// and the unnamed public member of a set. The fixture's helpers intern every name and URI, so
// equal text means the same string, and printing goes through a TextWriter into a stream that
// gathers the bytes. Expected results are literals, so a change in the order of qualifier, "@" and
// name shows up at once.
class StringStream : public TextOutputStream {
public:
    // The length decides how much is taken, not a terminating zero, and appending keeps a text
    // whole when it arrives in several pieces.
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class MultinameTest : public CoreFixture {
protected:
    String* interned(const char* text) { return core()->internStringLatin1(text); }
    // The prefix is left undefined; tests that depend on the prefix call Namespace::create
    // directly.
    Namespace* ns(const char* uri, Namespace::Kind kind = Namespace::kPublic, int32_t api = 0)
    {
        return Namespace::create(gc(), kUndefinedAtom, interned(uri), kind, api);
    }
    // The size is fixed from the list before the members are stored by index, so an empty list
    // gives a set of length zero.
    NamespaceSet* set(std::initializer_list<Namespace*> members)
    {
        NamespaceSet* s = NamespaceSet::create(gc(), uint32_t(members.size()));
        uint32_t i = 0;
        for (Namespace* m : members)
            s->setMember(i++, m);
        return s;
    }
    // Works on a copy and adds to the flags already there, so a multiname can be printed plain
    // first and with "@" afterwards.
    static Multiname withFlags(Multiname m, uint32_t add)
    {
        m.setFlags(m.flags() | add);
        return m;
    }
    static std::string print(const Multiname& m, Multiname::Form form = Multiname::kFormFull)
    {
        StringStream out;
        // The text is read while the writer is still alive, so format must have passed on all its
        // bytes by the time it returns.
        TextWriter writer(&out);
        m.format(writer, form);
        return out.text;
    }
};

TEST_F(MultinameTest, MatchingNamesAndNamespaces)
{
    Namespace* pubU5 = ns("u", Namespace::kPublic, 5);
    Namespace* pubU7 = ns("u", Namespace::kPublic, 7);
    Namespace* privU = ns("u", Namespace::kPrivate);
    Namespace* pubV = ns("v");
    String* f = interned("f");
    String* g = interned("g");
    const Multiname qf(pubU5, f);

    struct Case {
        const char* what;
        Multiname pattern;
        Multiname qname;
        bool matches;
    };
    // The pattern comes first, the qualified name second. With a set and a null name, {v} matches
    // even u::f, so neither name nor namespace counts. The attribute flag is separate from both: a
    // pattern that carries it fails on plain u::f although name and namespace are the same.
    const Case cases[] = {
        { "same name and namespace", Multiname(pubU5, f), qf, true },
        { "another API version of the same URI and kind", Multiname(pubU7, f), qf, true },
        { "same URI, other kind", Multiname(privU, f), qf, false },
        { "other name", Multiname(pubU5, g), qf, false },
        { "any name, unqualified, matches whatever the namespace", Multiname(set({ pubV }), nullptr), qf,
            true },
        { "a set member matches", Multiname(set({ pubV, pubU7 }), f), qf, true },
        { "no set member matches", Multiname(set({ pubV, privU }), f), qf, false },
        { "any namespace", Multiname(static_cast<Namespace*>(nullptr), f), qf, true },
        { "attribute never matches a plain name", withFlags(Multiname(pubU5, f), Multiname::kAttribute), qf,
            false },
        { "attribute any-name matches an attribute",
            withFlags(Multiname(set({ pubV }), nullptr), Multiname::kAttribute),
            withFlags(qf, Multiname::kAttribute), true },
        { "qualified without name skips the name test", Multiname(pubU7, nullptr), Multiname(pubU5, g),
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.pattern.matches(&c.qname), c.matches);
    }
    EXPECT_FALSE(Multiname(pubU5, f).matches(nullptr)) << "a missing name never matches a named pattern";
    // Null gives false even for a pattern that has no name to compare.
    EXPECT_FALSE(Multiname(pubU5, nullptr).matches(nullptr));
}

TEST_F(MultinameTest, PrintedForms)
{
    Namespace* unnamed = core()->publicNamespace();
    // The expected texts below rely on this: the unnamed namespace prints as "public" inside a
    // list but leaves no qualifier when it stands alone.
    ASSERT_TRUE(isUnnamedPublic(unnamed));
    Namespace* xy = ns("x.y");
    String* f = interned("f");

    const Multiname several(set({ unnamed, xy }), f);
    EXPECT_EQ(print(several), "{public,x.y}::f");
    EXPECT_EQ(print(several, Multiname::kFormNameOnly), "f");
    EXPECT_EQ(print(several, Multiname::kFormNamespacesOnly), "public,x.y");
    // With several namespaces "@" goes before the braces; with a single one it follows the "::",
    // as in "x.y::@f".
    EXPECT_EQ(print(withFlags(several, Multiname::kAttribute)), "@{public,x.y}::f");

    EXPECT_EQ(print(Multiname(xy, f)), "x.y::f");
    EXPECT_EQ(print(withFlags(Multiname(xy, f), Multiname::kAttribute)), "x.y::@f");
    EXPECT_EQ(print(Multiname(unnamed, f)), "f");
    EXPECT_EQ(print(Multiname(set({ xy }), f)), "x.y::f") << "a set of one prints as its member";

    // Name and namespace are both null here, yet the flags decide the text: "[]" marks a part
    // supplied at run time, while the same nulls without flags print as "*".
    Multiname runtime;
    runtime.setFlags(Multiname::kRuntimeName | Multiname::kRuntimeNamespace);
    EXPECT_EQ(print(runtime), "[]::[]");
    EXPECT_EQ(print(withFlags(runtime, Multiname::kAttribute)), "@[]::[]");

    // The cast selects the constructor, and that changes the text: a null namespace means any and
    // prints "*", a null set prints "{}" just like an empty one.
    EXPECT_EQ(print(Multiname(static_cast<Namespace*>(nullptr), nullptr)), "*::*");
    EXPECT_EQ(print(Multiname(set({}), f)), "{}::f") << "an empty set prints no list";
    EXPECT_EQ(print(Multiname(static_cast<NamespaceSet*>(nullptr), f)), "{}::f");
}

TEST_F(MultinameTest, QualifiedAndNamespacedNames)
{
    const auto write = [](auto&& body) {
        StringStream out;
        TextWriter writer(&out);
        body(writer);
        return out.text;
    };
    Namespace* xy = ns("x.y");
    Namespace* priv = ns("x.y", Namespace::kPrivate);
    Namespace* unnamed = core()->publicNamespace();
    String* f = interned("f");
    // The qualifier appears only for the named public namespace; the private one is dropped
    // although it has the same URI.
    EXPECT_EQ(write([&](TextWriter& w) { writeQualifiedName(w, xy, f); }), "x.y::f");
    EXPECT_EQ(write([&](TextWriter& w) { writeQualifiedName(w, priv, f); }), "f");
    EXPECT_EQ(write([&](TextWriter& w) { writeQualifiedName(w, unnamed, f); }), "f");
    // With (true, false) the private namespace shows its URI with "@" in front; with (false, true)
    // it is left out. The unnamed namespace gets neither URI nor "@", even with (true, false).
    EXPECT_EQ(write([&](TextWriter& w) { writeNamespacedName(w, priv, f, true, false); }), "@x.y::f");
    EXPECT_EQ(write([&](TextWriter& w) { writeNamespacedName(w, priv, f, false, true); }), "f");
    EXPECT_EQ(write([&](TextWriter& w) { writeNamespacedName(w, unnamed, f, true, false); }), "f");
    // Non-Latin-1 text is written as UTF-8.
    String* wide = core()->internStringUTF16(u"\u00e9\u4e2d\U0001F600", 4);
    // Four UTF-16 units become nine bytes: two for U+00E9, three for U+4E2D and four for U+1F600,
    // whose surrogate pair has to be joined before it is encoded.
    EXPECT_EQ(write([&](TextWriter& w) { writeString(w, wide); }), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
}

TEST_F(MultinameTest, NamespaceEqualityAndEnumeration)
{
    Namespace* v5 = ns("u", Namespace::kPublic, 5);
    Namespace* v7 = ns("u", Namespace::kPublic, 7);
    String* f = interned("f");
    // Matching ignores API versions; equality does not.
    const Multiname qualified7(v7, f);
    EXPECT_TRUE(Multiname(v5, f).matches(&qualified7));
    EXPECT_FALSE(v5->equals(v7));
    // A separately created namespace with the same URI, kind and version is equal, so public
    // namespaces are not compared by address alone.
    EXPECT_TRUE(v5->equals(ns("u", Namespace::kPublic, 5)));
    // Private namespaces (null prefix) equal only themselves.
    Namespace* p1 = Namespace::create(gc(), kNullStringAtom, interned("u"), Namespace::kPrivate, 0);
    Namespace* p2 = Namespace::create(gc(), kNullStringAtom, interned("u"), Namespace::kPrivate, 0);
    EXPECT_TRUE(p1->equals(p1));
    EXPECT_FALSE(p1->equals(p2));

    EXPECT_FALSE(v5->hasInternedPrefix()) << "undefined prefix";
    Namespace* prefixed
        = Namespace::create(gc(), interned("x")->toAtom(), interned("u"), Namespace::kPublic, 0);
    EXPECT_TRUE(prefixed->hasInternedPrefix());
    // Same letter, but in a string that was not interned: the answer depends on the string object,
    // not on its text.
    EXPECT_FALSE(Namespace::create(gc(), latin1("x")->toAtom(), interned("u"), Namespace::kPublic, 0)
                     ->hasInternedPrefix());

    // for-in over a namespace: exactly "uri", then "prefix".
    std::vector<std::string> names;
    // Indexes start at 1, because 0 both starts the enumeration and ends it.
    for (int32_t i = Namespace::nextNameIndex(0); i; i = Namespace::nextNameIndex(i)) {
        const Atom name = Namespace::nextName(core(), i);
        ASSERT_TRUE(atomIsString(name));
        names.push_back(textOf(String::fromAtom(name)));
    }
    EXPECT_EQ(names, (std::vector<std::string> { "uri", "prefix" }));
    // Values use the same indexes as names: 1 is the URI, 2 the prefix. Past the end, the value is
    // undefined and the name is the null string.
    EXPECT_EQ(prefixed->nextValue(1), interned("u")->toAtom());
    EXPECT_EQ(prefixed->nextValue(2), interned("x")->toAtom());
    EXPECT_EQ(prefixed->nextValue(3), kUndefinedAtom);
    EXPECT_EQ(Namespace::nextName(core(), 3), kNullStringAtom);
}

TEST_F(MultinameTest, SetMarksTheUnnamedPublicMember)
{
    EXPECT_FALSE(set({ ns("a") })->containsUnnamedPublic());
    EXPECT_TRUE(set({ ns("a"), core()->publicNamespace() })->containsUnnamedPublic());
    EXPECT_TRUE(NamespaceSet::createSingle(gc(), core()->publicNamespace())->containsUnnamedPublic());
    // An empty URI is not enough; the kind must be public too. Both ways of filling a set,
    // setMember and createSingle, have to keep this mark.
    EXPECT_FALSE(NamespaceSet::createSingle(gc(), ns("", Namespace::kPrivate))->containsUnnamedPublic());
}

} // namespace
} // namespace tvmplus
