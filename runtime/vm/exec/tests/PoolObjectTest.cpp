// runtime/vm/exec/tests/PoolObjectTest.cpp: the constant pool of a parsed
// block: default values, lazily made strings and namespaces.
#include <cmath>
#include <cstring>
#include <optional>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/tests/ErrorToplevelFixture.h"
#include "runtime/vm/exec/tests/ParserFixture.h"

namespace tvmplus {
namespace {

// Checks a pool parsed from the "constants" block: which default values it accepts for which type,
// and how it makes, shares and keeps its strings and namespaces. The index helpers search the pool
// by value, so the tests do not depend on the order in which the block stores its constants. What
// they find is passed to getDefaultValue or getString, and defaultError turns a raised error into
// a number to compare. Tests about the lifetime of the bytes or about type names parse a further
// pool of their own.
class PoolObjectTest : public ParserFixture {
protected:
    PoolObjectTest()
        : m_pool(parse("constants"))
    {
    }

    // Given a toplevel the pool raises its refusals; given none it answers
    // them quietly.
    Toplevel* raising() { return m_toplevel.get(); }

    // Compares the eight bytes rather than using ==, so 0.0 and -0.0 count as different values and
    // a NaN could be found by its exact bits. The search starts at 1 because index 0 stands for no
    // value. A miss records a failure and returns 0, and the test runs on.
    uint32_t doubleIndex(double v)
    {
        for (uint32_t i = 1; i < m_pool->doubleCount(); ++i)
            if (std::memcmp(atomPointer<double>(m_pool->doubleAt(i)), &v, sizeof v) == 0)
                return i;
        ADD_FAILURE() << "no double " << v;
        return 0;
    }
    uint32_t intIndex(int32_t v)
    {
        for (uint32_t i = 1; i < m_pool->intCount(); ++i)
            if (m_pool->intAt(i) == v)
                return i;
        ADD_FAILURE() << "no int " << v;
        return 0;
    }
    uint32_t uintIndex(uint32_t v)
    {
        for (uint32_t i = 1; i < m_pool->uintCount(); ++i)
            if (m_pool->uintAt(i) == v)
                return i;
        ADD_FAILURE() << "no uint " << v;
        return 0;
    }
    uint32_t stringIndex(const char* text)
    {
        for (uint32_t i = 1; i < m_pool->stringCount(); ++i)
            if (m_pool->getString(i)->equalsLatin1(text))
                return i;
        ADD_FAILURE() << "no string " << text;
        return 0;
    }
    // The error a default value raises, or none.
    std::optional<int32_t> defaultError(uint32_t index, uint8_t kind, const Traits* type)
    {
        // The value getDefaultValue returns is dropped here; only whether it raised matters. A
        // test that cares about the atom itself has to call the pool directly.
        const error_test::RaisedScriptError e
            = error_test::raisedErrorOf([&] { m_pool->getDefaultValue(raising(), index, kind, type); });
        if (!e.raised)
            return std::nullopt;
        // The class is checked here once for all callers, so they need to compare only the error
        // number.
        EXPECT_EQ(e.classNumber, kClassVerifyError) << e.message;
        return e.id;
    }

    // Built from the core that the base fixture has already set up. The pool does not take it at
    // parse time; each call is given it through raising(), or null for the quiet answer.
    error_test::ErrorToplevel m_toplevel { core() };
    // A plain pointer that does not keep the pool alive by itself: a test that collects and then
    // uses the pool must put it under a GCRoot first, as ALivePoolKeepsItsStringsAndNamespaces
    // does.
    PoolObject* m_pool;
    // Bare Traits that carry a builtin type and no more. They stand for the declared type of a
    // parameter or slot, and m_other for a class without a rule of its own.
    Traits m_int { kBuiltinInt, nullptr };
    Traits m_uint { kBuiltinUint, nullptr };
    Traits m_number { kBuiltinNumber, nullptr };
    Traits m_boolean { kBuiltinBoolean, nullptr };
    Traits m_string { kBuiltinString, nullptr };
    Traits m_namespace { kBuiltinNamespace, nullptr };
    Traits m_object { kBuiltinObject, nullptr };
    Traits m_other { kBuiltinArray, nullptr };
};

TEST_F(PoolObjectTest, DefaultsWithoutAValueFollowTheType)
{
    // Index 0 with kind 0 means that no value was given, so the type alone decides. No type gives
    // undefined, Number gives NaN rather than 0, and String, Namespace and other classes each have
    // their own typed null, which is why the atoms compared differ.
    EXPECT_EQ(m_pool->getDefaultValue(raising(), 0, 0, nullptr), kUndefinedAtom);
    EXPECT_EQ(m_pool->getDefaultValue(raising(), 0, 0, &m_number), core()->nanAtom());
    EXPECT_EQ(m_pool->getDefaultValue(raising(), 0, 0, &m_string), kNullStringAtom);
    EXPECT_EQ(m_pool->getDefaultValue(raising(), 0, 0, &m_int), kZeroIntAtom);
    EXPECT_EQ(m_pool->getDefaultValue(raising(), 0, 0, &m_boolean), kFalseAtom);
    EXPECT_EQ(m_pool->getDefaultValue(raising(), 0, 0, &m_namespace), kNullNamespaceAtom);
    EXPECT_EQ(m_pool->getDefaultValue(raising(), 0, 0, &m_other), kNullObjectAtom);
}

TEST_F(PoolObjectTest, ValuesMustFitTheirType)
{
    // error is empty when the value must be accepted; otherwise it is the number of the
    // VerifyError expected.
    struct Case {
        const char* name;
        uint32_t index;
        uint8_t kind;
        const Traits* type;
        std::optional<int32_t> error;
    };
    // The value decides, not the pool it is stored in: 3.0 is a double but a whole number, so int
    // takes it, while 4294967295 lies above int's largest value, 2147483647, and fits only uint.
    // True and null are carried by the kind, so their index is just a nonzero filler. An unusable
    // kind gives a different error with a type than without one, and an index equal to the count
    // is already out of range.
    const Case cases[] = {
        { "int takes the double 3.0", doubleIndex(3.0), kConstantDouble, &m_int, std::nullopt },
        { "int refuses 3.5", doubleIndex(3.5), kConstantDouble, &m_int, kErrIllegalDefaultValue },
        { "int refuses infinity", doubleIndex(INFINITY), kConstantDouble, &m_int, kErrIllegalDefaultValue },
        { "int takes 2^30", intIndex(1 << 30), kConstantInt, &m_int, std::nullopt },
        { "int refuses 2^32-1", uintIndex(0xFFFFFFFF), kConstantUint, &m_int, kErrIllegalDefaultValue },
        { "uint takes 2^32-1", uintIndex(0xFFFFFFFF), kConstantUint, &m_uint, std::nullopt },
        { "uint refuses -1", intIndex(-1), kConstantInt, &m_uint, kErrIllegalDefaultValue },
        { "Number takes an int", intIndex(-1), kConstantInt, &m_number, std::nullopt },
        { "Number refuses a string", stringIndex("caf\xe9"), kConstantUtf8, &m_number,
            kErrIllegalDefaultValue },
        { "Boolean takes true", 1, kConstantTrue, &m_boolean, std::nullopt },
        { "Boolean refuses an int", intIndex(1), kConstantInt, &m_boolean, kErrIllegalDefaultValue },
        { "String takes null", 1, kConstantNull, &m_string, std::nullopt },
        { "Object refuses nothing defined", 1, kConstantNull, &m_object, std::nullopt },
        { "a class takes only null", intIndex(1), kConstantInt, &m_other, kErrIllegalDefaultValue },
        { "untyped takes anything", doubleIndex(0.5), kConstantDouble, nullptr, std::nullopt },
        { "no constant kind, typed", 1, kConstantFloat, &m_number, kErrIllegalDefaultValue },
        { "no constant kind, untyped", 1, kConstantFloat, nullptr, kErrCorruptBlock },
        { "index at the count", m_pool->stringCount(), kConstantUtf8, &m_string, kErrCpoolIndexRange },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defaultError(c.index, c.kind, c.type), c.error);
    }
    // Without a toplevel nothing is raised.
    EXPECT_EQ(m_pool->getDefaultValue(nullptr, doubleIndex(3.5), kConstantDouble, &m_int), kUndefinedAtom);
    // The double keeps its form: a boxed 3.0, not the int 3.
    const Atom three = m_pool->getDefaultValue(raising(), doubleIndex(3.0), kConstantDouble, &m_int);
    // Fatal, because atomDoubleValue below may be applied only to an atom that holds a double.
    ASSERT_TRUE(atomIsDouble(three));
    EXPECT_EQ(atomDoubleValue(three), 3.0);
}

TEST_F(PoolObjectTest, StringsAreMadeOnFirstUseAndInterned)
{
    // The search calls getString on each entry up to the match, so the string already exists when
    // the next line asks for it. The checks that follow compare pointers: a repeated call and the
    // core's intern table must both give this very object.
    const uint32_t i = stringIndex("pool-backed text");
    String* s = m_pool->getString(i);
    EXPECT_EQ(m_pool->getString(i), s);
    EXPECT_TRUE(s->isInterned());
    EXPECT_EQ(core()->internStringLatin1("pool-backed text"), s);
    EXPECT_EQ(m_pool->getString(0), core()->emptyString());
    // UTF-8 decodes to 8-bit text where it can, else to 16-bit.
    EXPECT_FALSE(m_pool->getString(stringIndex("caf\xe9"))->isWide());
    // This text cannot be found through stringIndex, which compares with Latin-1 only, so the loop
    // looks for its two 16-bit units. The length is tested before the characters are read, so
    // shorter strings are never read past their end.
    bool sawWide = false;
    for (uint32_t k = 1; k < m_pool->stringCount(); ++k) {
        const String* t = m_pool->getString(k);
        if (t->isWide() && t->length() == 2 && t->charCodeAt(0) == 0x65E5 && t->charCodeAt(1) == 0x672C)
            sawWide = true;
    }
    EXPECT_TRUE(sawWide);
}

// Temporary bytes are never referred to: a string keeps its text when its
// pool and the bytes are gone.
TEST_F(PoolObjectTest, StringsOfTemporaryBytesOutliveThem)
{
    const BlockBytes b = testBlock("constants");
    // A private copy, because the test must later overwrite and free the bytes, which it could not
    // do with the generated block. parse() binds them as temporary.
    std::vector<uint8_t> copy(b.bytes, b.bytes + b.size);
    PoolObject* pool = parse(copy.data(), copy.size());
    String* s = nullptr;
    // The !s in the condition ends the loop at the first match.
    for (uint32_t i = 1; i < pool->stringCount() && !s; ++i)
        if (pool->getString(i)->equalsLatin1("pool-backed text"))
            s = pool->getString(i);
    ASSERT_NE(s, nullptr);
    // Not static means that the characters do not lie in the block's bytes.
    EXPECT_FALSE(s->isStatic());
    // The string stays (a root holds it), the pool goes and says so.
    struct Observer : PoolObserver {
        void poolDestroyed(PoolObject*) override { destroyed = true; }
        bool destroyed = false;
    } observer;
    // Without this signal the test could pass while the pool was still alive, and would then say
    // nothing about a string outliving it.
    pool->setObserver(&observer);
    String* kept[1] = { s };
    // Takes the size in bytes, not the number of pointers. The root covers the string alone, so
    // the pool gets no protection from it.
    VHgc::GCRoot root(gc(), kept, sizeof kept);
    // The test lets go of its own pointer before collecting, so that the pool can be destroyed.
    pool = nullptr;
    core()->flushCaches();
    collect();
    EXPECT_TRUE(observer.destroyed);
    // Overwrites the text before the storage is given up, so a string that still pointed here
    // would compare unequal even if the memory stayed mapped. clear() alone would keep the
    // storage.
    std::memset(copy.data(), 0xEE, copy.size());
    copy.clear();
    copy.shrink_to_fit();
    EXPECT_TRUE(s->equalsLatin1("pool-backed text"));
}

// The program's own blocks back their strings; when a pool is about to go,
// releaseBlockStrings gives each its own copy.
TEST_F(PoolObjectTest, StringsOfPermanentBytesPointIntoThemUntilReleased)
{
    const BlockBytes b = testBlock("every_trait"); // a static array: permanent
    // Made from the descriptor alone, without the Temporary argument that parse() passes; this is
    // what lets the strings refer to the block directly.
    BlockBindings bindings(descriptorFor(b.bytes, b.size));
    PoolObject* pool = TqbParser::decodeBlock(core(), b.bytes, b.size, nullptr, nullptr, &bindings, 0);
    String* s = nullptr;
    for (uint32_t i = 1; i < pool->stringCount() && !s; ++i)
        if (pool->getString(i)->equalsLatin1("keyless"))
            s = pool->getString(i);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->isStatic());
    // The characters must start within the half-open range from bytes to bytes + size, which shows
    // that they are the block's own and not a copy.
    EXPECT_GE(static_cast<const uint8_t*>(s->chars()), b.bytes);
    EXPECT_LT(static_cast<const uint8_t*>(s->chars()), b.bytes + b.size);
    // The String object stays the same and only its characters move: it stops being static, yet s
    // remains usable and its text is unchanged.
    pool->releaseBlockStrings();
    EXPECT_FALSE(s->isStatic());
    EXPECT_TRUE(s->equalsLatin1("keyless"));
}

TEST_F(PoolObjectTest, TypeNamesResolveToThePoolsOwnTypes)
{
    // Index 0 is the any type; the count itself is out of range.
    EXPECT_EQ(m_pool->resolveTypeName(0, raising()), nullptr);
    // Valid indexes run from 0 to the count minus one, so the count is the smallest bad index. The
    // message then holds the same number twice: with 12 names it reads "Cpool index 12 is out of
    // range 12."
    const std::string count = std::to_string(m_pool->multinameCount());
    const error_test::RaisedScriptError e
        = error_test::raisedErrorOf([&] { m_pool->resolveTypeName(m_pool->multinameCount(), raising()); });
    EXPECT_EQ(e.classNumber, kClassVerifyError);
    EXPECT_EQ(e.id, kErrCpoolIndexRange) << "an index equal to the count was accepted";
    EXPECT_EQ(e.message, "Error #1032: Cpool index " + count + " is out of range " + count + ".");
    EXPECT_EQ(m_pool->resolveTypeName(m_pool->multinameCount(), nullptr), nullptr);

    // A class of the block resolves to its instance type; a name no type
    // answers to, and a type name of an unknown generic, are 1014.
    PoolObject* shapes = parse("every_trait");
    Traits* found = nullptr;
    // Searches by name, as the index of a multiname depends on the block's layout. Entries that do
    // not parse or have no name are skipped before name() is dereferenced.
    for (uint32_t i = 1; i < shapes->multinameCount(); ++i) {
        Multiname name;
        if (!shapes->parseMultinameAt(i, name, nullptr) || !name.name())
            continue;
        if (name.name()->equalsLatin1("Shape"))
            found = shapes->resolveTypeName(i, raising());
        if (name.name()->equalsLatin1("Number") || name.name()->equalsLatin1("Vector")) {
            const error_test::RaisedScriptError unknown
                = error_test::raisedErrorOf([&] { shapes->resolveTypeName(i, raising()); });
            EXPECT_EQ(unknown.id, kErrClassNotFound) << "an unknown type resolved";
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->name()->equalsLatin1("Shape"));
    // The name must lead to the type of the class's instances, not to that of the class object.
    EXPECT_EQ(found->kind(), TraitsKind::Instance);
}

// The pool's references to its strings and namespaces count: a reap (at
// the start of a collection) takes none of them while the pool lives.
TEST_F(PoolObjectTest, ALivePoolKeepsItsStringsAndNamespaces)
{
    PoolObject* kept[1] = { m_pool };
    VHgc::GCRoot root(gc(), kept, sizeof kept);
    // Strings are made lazily, so each is requested once before the collections; otherwise there
    // would be nothing for them to take away.
    for (uint32_t i = 1; i < m_pool->stringCount(); ++i)
        m_pool->getString(i);
    core()->flushCaches();
    collect();
    collect();
    // The length cannot be negative, so the point is the access itself: it reads each string again
    // after the collections.
    for (uint32_t i = 1; i < m_pool->stringCount(); ++i)
        EXPECT_GE(m_pool->getString(i)->length(), 0);
    for (uint32_t i = 1; i < m_pool->namespaceCount(); ++i)
        EXPECT_NE(m_pool->getNamespace(i)->uri(), nullptr);
}

TEST_F(PoolObjectTest, NamespacesOfEachKind)
{
    int privates = 0;
    // Holds the last private namespace seen. It is null at the first one, so that comparison
    // passes trivially; at the second it proves that the two records gave separate objects.
    const Namespace* firstPrivate = nullptr;
    bool sawMarkedUri = false;
    bool sawMarkOnly = false;
    for (uint32_t i = 1; i < m_pool->namespaceCount(); ++i) {
        const Namespace* ns = m_pool->getNamespace(i);
        ASSERT_NE(ns, nullptr);
        const String* uri = ns->uri();
        if (ns->kind() == Namespace::kPrivate) {
            // Two records of one URI: two namespaces, never interned.
            ++privates;
            EXPECT_TRUE(uri->equalsLatin1("secret"));
            EXPECT_NE(ns, firstPrivate);
            firstPrivate = ns;
            // Private namespaces skip the interning check below, which holds only for the other
            // kinds.
            continue;
        }
        // The version mark is no part of the URI.
        if (uri->equalsLatin1("versioned"))
            sawMarkedUri = true;
        if (uri->isEmpty() && ns->kind() == Namespace::kPublic)
            sawMarkOnly = true;
        // Interned: the same namespace as the core's.
        EXPECT_EQ(core()->internNamespace(const_cast<Namespace*>(ns)), ns);
    }
    EXPECT_EQ(privates, 2);
    EXPECT_TRUE(sawMarkedUri);
    EXPECT_TRUE(sawMarkOnly);
}

} // namespace
} // namespace tvmplus
