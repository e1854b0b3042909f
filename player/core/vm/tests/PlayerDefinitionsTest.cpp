// player/core/vm/tests/PlayerDefinitionsTest.cpp: definitions by textual
// name, the names of a domain, random bytes, kept objects and the sandbox
// question.
#include <algorithm>
#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "render/3d/random/SecureRandomSource.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// Checks lookup by textual name on one toplevel, along with the toplevel's random bytes, kept
// objects and sandbox question. The constructor ties that toplevel to a movie, so blocks executed
// for the movie define names that the toplevel's lookups find. A code context frame stays current
// for the whole test. Failures are read back as error ids through raisedId, or as id and message
// together where the text matters.
class PlayerDefinitionsTest : public PlayerCoreFixture {
protected:
    PlayerDefinitionsTest()
        : toplevel(newToplevel())
        , movie(player())
        , frame(core(), toplevel->codeContext())
    {
        // Must come before any executeBytecodeBlock with this movie: the tests run blocks by movie
        // and then look for their names through toplevel.
        core()->setMovieToplevel(&movie, toplevel);
    }

    // A copy of the text: a literal would do, a std::string's buffer dies.
    Atom definition(const std::string& name)
    {
        return toplevel->getDefinitionByName(
            nullptr, core()->newStringLatin1Len(name.c_str(), int32_t(name.size())));
    }
    // Numbers come from the generated builtin tables. The result is an atom, so a test compares
    // class identity and not names.
    Atom builtin(uint32_t number) { return toplevel->builtinClass(number)->toAtom(); }
    // The id of the error work raises, 0 when none.
    template <class Work> int32_t raisedId(Work&& work)
    {
        // A result of 0 has two causes: work threw nothing, or it threw something that is not an
        // ErrorObject, for which errorIdOf also gives 0. Other C++ exceptions pass through and
        // fail the test.
        try {
            work();
        } catch (const ScriptException& e) {
            return errorIdOf(e);
        }
        return 0;
    }

    // Declaration order matters. The frame takes its code context from toplevel, so it is built
    // after it; being last, it is also popped first, while the base's core still exists.
    PlayerToplevel* toplevel;
    ScriptPlayer movie;
    CodeContextFrameGuard frame;
};

TEST_F(PlayerDefinitionsTest, QualifiedNamesSplitAtTheLastSeparator)
{
    // A "::" wins over a dot even when the dot comes later: "a::b.C" gives uri "a" and name "b.C".
    // Without one, the last dot splits, so "a.b.C" gives "a.b" and "C". With no separator the uri
    // is empty.
    const struct {
        const char* text;
        const char* uri;
        const char* name;
    } cases[] = {
        { "a.b::C", "a.b", "C" },
        { "a.b.C", "a.b", "C" },
        { "a::b.C", "a", "b.C" },
        { "C", "", "C" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PlayerToplevel::QualifiedName q = toplevel->parseQualifiedName(str(c.text));
        EXPECT_EQ(textOf(q.ns->uri()), c.uri);
        EXPECT_EQ(q.ns->kind(), Namespace::kPublic);
        EXPECT_EQ(textOf(q.name), c.name);
    }
}

TEST_F(PlayerDefinitionsTest, VectorNamesNeedTenCharactersAndTheirBrackets)
{
    // "Vector.<a>" has exactly ten characters and passes, while "Vector.<>" has nine and fails.
    // "Vector.<int" is long enough but lacks the closing bracket, and "Vectors<int>" lacks the
    // ".<". A qualifier in front, as in "x.Vector.<y>", is allowed.
    const struct {
        const char* text;
        bool vector;
    } cases[] = {
        { "Vector.<a>", true },
        { "Vector.<>", false },
        { "Vector.<int", false },
        { "x.Vector.<y>", true },
        { "Vectors<int>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayerToplevel::isVectorName(str(c.text)), c.vector) << c.text;
}

TEST_F(PlayerDefinitionsTest, DefinitionsResolveByName)
{
    core()->executeBytecodeBlock(
        playerblocks::kPackageBlock, sizeof playerblocks::kPackageBlock, &movie, true);
    // Run before the lookups, so that no initialiser is still waiting when a.b.answer is read as
    // 42 below.
    core()->runDeferredInitialisers();
    const Atom intVector = builtin(builtinlib::classes::Vector_int);
    // The bare and the qualified spelling must both give the existing builtin class itself, not a
    // second class of the same name.
    EXPECT_EQ(definition("Vector.<int>"), intVector);
    EXPECT_EQ(definition("__TX3__.vec::Vector.<int>"), intVector);
    EXPECT_EQ(definition("int"), builtin(builtinlib::classes::int_));
    EXPECT_EQ(definition("vexa.geom.Point"), toplevel->platformClass(80)->toAtom());
    EXPECT_EQ(definition("vexa.geom::Point"), toplevel->platformClass(80)->toAtom());
    // A definition need not be a class: here the lookup returns the variable's value, under the
    // dotted and the "::" form alike.
    EXPECT_EQ(core()->atomToInt32(definition("a.b.answer")), 42);
    EXPECT_EQ(core()->atomToInt32(definition("a.b::answer")), 42);

    // Vector.<Vector.<String>>: the element type resolved first.
    const Atom nested = definition("Vector.<Vector.<String>>");
    // Asserted, since fromAtom below needs an object atom.
    ASSERT_TRUE(atomIsObject(nested));
    // The outer name stays bare while its element type is written fully qualified.
    EXPECT_EQ(textOf(ClassClosure::fromAtom(nested)->instanceTraits()->name()),
        "Vector.<__TX3__.vec::Vector.<String>>");
    EXPECT_TRUE(toplevel->hasDefinition(nullptr, str("Vector.<Vector.<String>>")));
    EXPECT_EQ(toplevel->getClassByName(str("Vector.<int>")), ClassClosure::fromAtom(intVector));
}

// Endian's constants are the core's interned texts, which a stream's
// "endian" setter compares by identity.
TEST_F(PlayerDefinitionsTest, EndianNamesTheTwoByteOrders)
{
    const Atom endian = definition("vexa.utils.Endian");
    ASSERT_EQ(endian, toplevel->platformClass(469)->toAtom());
    for (const char* name : { "BIG_ENDIAN", "LITTLE_ENDIAN" }) {
        // The first letter tells the two constants apart.
        const char* expected = name[0] == 'B' ? "bigEndian" : "littleEndian";
        // Compares atoms and not characters, so an equal text held in a separate string would
        // fail.
        EXPECT_EQ(toplevel->getPublicProperty(endian, str(name)), str(expected)->toAtom()) << name;
    }
}

TEST_F(PlayerDefinitionsTest, FailedLookupsRaiseTheirErrors)
{
    // "Vector.<>" is too short for a vector name, so it is split like any other at its dot, giving
    // "Vector::<>" in the message. "Vector.<Nothing>" is a vector name, and its error names the
    // element type that could not be found.
    const struct {
        const char* name; // null: no name
        int32_t id;
        const char* message;
    } cases[] = {
        { "no.such.Thing", 2131, "Error #2131: Definition no.such::Thing cannot be found." },
        { "Vector.<>", 2131, "Error #2131: Definition Vector::<> cannot be found." },
        { "Vector.<Nothing>", 2131, "Error #2131: Definition Nothing cannot be found." },
        { nullptr, 1507, "Error #1507: Argument name cannot be null." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        String* name = c.name ? str(c.name) : nullptr;
        std::string message;
        // Stays 0 when nothing is thrown, which matches no row and so fails the check.
        int32_t id = 0;
        try {
            toplevel->getDefinitionByName(nullptr, name);
        } catch (const ScriptException& e) {
            id = errorIdOf(e);
            message = messageOf(e);
        }
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(message, c.message);
        // The same names, the null one included, make hasDefinition answer false without raising.
        EXPECT_FALSE(toplevel->hasDefinition(nullptr, name));
    }
    // A definition that is no class.
    core()->executeBytecodeBlock(
        playerblocks::kPackageBlock, sizeof playerblocks::kPackageBlock, &movie, false);
    // The name is found, but its value is not a class; hence 1014 and not the 2131 of a missing
    // name.
    EXPECT_EQ(raisedId([&] { toplevel->getClassByName(str("a.b.answer")); }), 1014);
}

TEST_F(PlayerDefinitionsTest, DeeplyNestedVectorNamesEndInAStackOverflow)
{
    // Script code may use about 256 KB of stack below here.
    core()->setStackLimitFrom(uintptr_t(__builtin_frame_address(0)) - 256 * 1024);
    // Each level resolves its element type first, so the lookup recurses 20000 deep. The 262144
    // bytes allowed come to about 13 per level, far too few to finish, so the limit must be hit.
    const int depth = 20000;
    std::string name;
    for (int i = 0; i < depth; ++i)
        name += "Vector.<";
    name += "int";
    name.append(depth, '>');
    // The overflow has to arrive as a script error that can be caught, not as a crash of the
    // process.
    EXPECT_EQ(raisedId([&] { definition(name); }), 1023);
}

TEST_F(PlayerDefinitionsTest, QualifiedDefinitionNamesOfTheDomain)
{
    // Two blocks for one movie, to show that the list gathers the names of both.
    core()->executeBytecodeBlock(playerblocks::kLogBlock, sizeof playerblocks::kLogBlock, &movie, false);
    core()->executeBytecodeBlock(
        playerblocks::kPackageBlock, sizeof playerblocks::kPackageBlock, &movie, false);
    auto* names = atomPointer<ObjectVectorObject>(toplevel->getQualifiedDefinitionNames(nullptr));
    std::vector<std::string> all;
    for (uint32_t i = 0; i < names->getLength(); ++i)
        all.push_back(text(names->getUintProperty(i)));
    std::sort(all.begin(), all.end()); // table order is the hash's
    // Just the names the blocks defined: builtin and platform classes such as int resolve through
    // the same toplevel but are not listed. A name in a package is written with "::", one without
    // a package stands bare.
    EXPECT_EQ(all, (std::vector<std::string> { "a.b::answer", "log" }));
}

TEST_F(PlayerDefinitionsTest, RandomBytesUpTo1024)
{
    // Zero bytes give null and not an empty byte array.
    EXPECT_EQ(toplevel->generateRandomBytes(0), kNullObjectAtom);
    const Atom bytes = toplevel->generateRandomBytes(1024);
    ASSERT_TRUE(atomIsObject(bytes));
    EXPECT_EQ(atomPointer<ByteArrayObject>(bytes)->getLength(), 1024u);
    // The position is at the start, so a reader gets the bytes without rewinding first.
    EXPECT_EQ(atomPointer<ByteArrayObject>(bytes)->getPosition(), 0u);
    // 1024 is the last size accepted; one more raises 2004.
    EXPECT_EQ(raisedId([&] { toplevel->generateRandomBytes(1025); }), 2004);
    // The kernel failing under the secure source raises the operation's error.
    const auto previous = SecureRandomSource::setKernelFill([](void*, size_t) { return false; });
    EXPECT_EQ(raisedId([&] { toplevel->generateRandomBytes(16); }), 3699);
    // The fill function is set through a static call and would outlast this test, so the earlier
    // one goes back. The check above is an EXPECT, which lets this line run even when it fails.
    SecureRandomSource::setKernelFill(previous);
}

TEST_F(PlayerDefinitionsTest, KeptObjectsAndTheWeaklyHeldOne)
{
    Atom none[1] = { kUndefinedAtom };
    auto* a = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, none));
    auto* b = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, none));
    toplevel->trackObject(a);
    toplevel->trackObject(b);
    // Duplicates are kept: the list is now a, b, a. Untracking a once removes one entry, which
    // leaves two; a set would have been left with one.
    toplevel->trackObject(a);
    toplevel->untrackObject(a);
    EXPECT_EQ(toplevel->trackedCount(), 2u);
    auto* c = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, none));
    toplevel->untrackObject(c); // not listed: nothing
    EXPECT_EQ(toplevel->trackedCount(), 2u);
    // This is a single slot set and read apart from the list; null empties it.
    toplevel->setTrackedObject(b);
    EXPECT_EQ(toplevel->getTrackedObject(), b);
    toplevel->setTrackedObject(nullptr);
    EXPECT_EQ(toplevel->getTrackedObject(), nullptr);
}

TEST_F(PlayerDefinitionsTest, TrustedSandboxes)
{
    // Indexed by sandbox type: 0 to 2 answer false, 3 to 5 answer true.
    const bool trusted[] = { false, false, false, true, true, true };
    SecurityContext* context = toplevel->codeContext()->securityContext();
    for (int32_t type = 0; type < 6; ++type) {
        // Changes the toplevel's own context between questions, so the answer must follow the
        // context's present type and not one remembered from creation.
        context->setSandboxType(type);
        EXPECT_EQ(toplevel->isTrustedSandbox(), trusted[type]) << type;
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
