// player/movie/domains/tests/ApplicationDomainTest.cpp: ApplicationDomain
// lookups by name, the access guard between sites, the domains the
// constructor makes, and the domain memory.
#include <functional>
#include <string>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/ApplicationDomain.h"
#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/domains/ApplicationDomainObject.h"
#include "player/movie/domains/tests/DomainFixture.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// Runs the ApplicationDomain natives directly from C++ against a toplevel tied to a movie at the
// owner's address. The natives judge access by the calling code, so the helpers and tests push a
// code context frame to speak as the owner or as a stranger. Handles come from currentDomain or
// construct and are kept for the test; errors come back through raised as an id, with the text in
// lastMessage. The tests cover lookup, refusal, parent chains and domain memory in turn.
constexpr char kOwnerUrl[] = "http://owner.example/movie.qmv";
constexpr char kStrangerUrl[] = "http://stranger.example/x.qmv";

class ApplicationDomainTest : public DomainFixture {
protected:
    ApplicationDomainTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        // Pairs the movie with this toplevel, so that the block loadPackage runs for the movie
        // defines its names where currentDomain looks.
        core()->setMovieToplevel(&movie, toplevel);
        toplevel->codeContext()->securityContext()->setUrl(kOwnerUrl);
    }

    // The content's domain as its own code sees it, kept for the test.
    ApplicationDomainObject* currentDomain()
    {
        // The frame lasts only until this helper returns, so a test that goes on to call guarded
        // members needs a frame of its own.
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        auto* type = platformlib::ApplicationDomain_class<ApplicationDomainClass>(toplevel);
        ApplicationDomainObject* domain = type->getCurrentDomain();
        keep(domain);
        return domain;
    }
    ApplicationDomainObject* construct(ApplicationDomainObject* parent)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        // The first atom is the receiver slot and is not counted: the count is 1 with a parent and
        // 0 without, when the second slot goes unused.
        Atom argv[2] = { kNullObjectAtom, parent ? parent->toAtom() : kNullObjectAtom };
        auto* made = atomPointer<ApplicationDomainObject>(
            platformlib::ApplicationDomain_new(toplevel, parent ? 1 : 0, argv));
        keep(made);
        return made;
    }
    ByteArrayObject* bytes(uint32_t length)
    {
        Atom argv[1] = { kUndefinedAtom };
        auto* made = atomPointer<ByteArrayObject>(
            toplevel->builtinClass(builtinlib::classes::ByteArray)->construct(0, argv));
        made->setLength(length);
        return made;
    }
    // Runs work as code of content from another site.
    int32_t raisedAsStranger(const std::function<void()>& work)
    {
        // Made on the first call and reused, so the cases of one test all run as the same
        // stranger.
        if (!stranger) {
            auto* context = SecurityContext::create(core()->gc(), &otherSite, 10);
            keep(context);
            context->setUrl(kStrangerUrl);
            stranger = core()->newToplevel(context, 100);
            keep(stranger);
        }
        CodeContextFrameGuard frame(core(), stranger->codeContext());
        return raised(work);
    }
    void loadPackage()
    {
        core()->executeBytecodeBlock(
            playerblocks::kPackageBlock, sizeof playerblocks::kPackageBlock, &movie, false);
        // Finishes what the load put off before the test makes its first lookup.
        core()->runDeferredInitialisers();
    }

    PlayerToplevel* toplevel;
    ScriptPlayer movie;
    PlayerToplevel* stranger = nullptr;
    int otherSite = 0;
};

TEST_F(ApplicationDomainTest, DefinitionsResolveByTheirWrittenNames)
{
    loadPackage();
    ApplicationDomainObject* domain = currentDomain();
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    // The dot in this name belongs to the type and does not end a package, unlike the last dot of
    // vexa.geom.Point; the whole text must come back as the traits' name.
    const Atom stringVector = domain->getDefinition(str("Vector.<String>"));
    ASSERT_TRUE(atomIsObject(stringVector));
    EXPECT_EQ(textOf(ClassClosure::fromAtom(stringVector)->instanceTraits()->name()), "Vector.<String>");
    EXPECT_EQ(domain->getDefinition(str("vexa.geom::Point")), toplevel->platformClass(80)->toAtom());
    // The dotted form and the form with two colons must give the same class atom.
    EXPECT_EQ(domain->getDefinition(str("vexa.geom.Point")), toplevel->platformClass(80)->toAtom());
    EXPECT_EQ(core()->atomToInt32(domain->getDefinition(str("a.b::answer"))), 42);
    EXPECT_EQ(core()->atomToInt32(domain->getDefinition(str("a.b.answer"))), 42);
    EXPECT_TRUE(domain->hasDefinition(str("a.b.answer")));

    EXPECT_EQ(raised([&] { domain->getDefinition(str("no.such.Thing")); }), 2131);
    // The message shows how the name was split: no.such.Thing breaks at its last dot into package
    // no.such and name Thing.
    EXPECT_EQ(lastMessage, "Definition no.such::Thing cannot be found.");
    EXPECT_EQ(raised([&] { domain->getDefinition(nullptr); }), 2007);
    EXPECT_NE(lastMessage.find("definitionName"), std::string::npos) << lastMessage;
    EXPECT_FALSE(domain->hasDefinition(str("no.such.Thing")));
    // A null name is simply not found here, whereas getDefinition raises 2007 for it.
    EXPECT_FALSE(domain->hasDefinition(nullptr));

    // The list holds just the loaded package's definition. Point resolves through this domain too
    // but is not listed, so lookup reaches further than the listing.
    auto* names = atomPointer<ObjectVectorObject>(domain->getQualifiedDefinitionNames());
    ASSERT_EQ(names->getLength(), 1u);
    EXPECT_EQ(text(names->getUintProperty(0)), "a.b::answer");
}

TEST_F(ApplicationDomainTest, AnotherSiteIsRefusedWithTheMemberNamed)
{
    // The handle is made as the owner; only the calls in the table run as the stranger, so the
    // refusal depends on who calls and not on who obtained the handle.
    ApplicationDomainObject* domain = currentDomain();
    const struct {
        const char* member;
        std::function<void()> call;
    } cases[] = {
        { "getDefinition", [&] { domain->getDefinition(str("vexa.geom.Point")); } },
        { "getQualifidDefinitionNames", [&] { domain->getQualifiedDefinitionNames(); } },
        { "globalMemory", [&] { domain->getDomainMemory(); } },
        { "globalMemory", [&] { domain->setDomainMemory(nullptr); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(raisedAsStranger(c.call), 2047);
        // The caller's address comes first and the domain owner's second; raised has already cut
        // off the error number.
        EXPECT_EQ(lastMessage,
            std::string("Security sandbox violation: ") + c.member + ": " + kStrangerUrl + " cannot access "
                + kOwnerUrl + ".");
    }
    // Starts true so that the false below must have been assigned by the call: hasDefinition turns
    // the refusal into an answer instead of raising.
    bool found = true;
    EXPECT_EQ(raisedAsStranger([&] { found = domain->hasDefinition(str("vexa.geom.Point")); }), 0);
    EXPECT_FALSE(found);
    // The owner's own code is let through.
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    // The same name is found for the owner, so the stranger's false came from the refusal and not
    // from a missing definition.
    EXPECT_TRUE(domain->hasDefinition(str("vexa.geom.Point")));
}

TEST_F(ApplicationDomainTest, ConstructedDomainsAnswerNothingAndChainToTheirParents)
{
    ApplicationDomainObject* own = construct(nullptr);
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    // No security context of content: every guarded member answers null.
    EXPECT_EQ(own->getDefinition(str("vexa.geom.Point")), kNullObjectAtom);
    // Calling code is present here, so it is the new domain's side that lacks a security context;
    // the same name resolves in the owner's domain.
    EXPECT_FALSE(own->hasDefinition(str("vexa.geom.Point")));
    EXPECT_EQ(own->getQualifiedDefinitionNames(), kNullObjectAtom);
    EXPECT_EQ(own->getDomainMemory(), nullptr);
    // Its own toplevel's platform library is its parent, the root.
    EXPECT_NE(own->domainToplevel(), toplevel);
    // The parent can be had even though the guarded members above answer nothing.
    ApplicationDomainObject* system = own->getParentDomain();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->domainEnv(), own->domainToplevel()->platformEnv());
    EXPECT_EQ(system->getParentDomain(), nullptr);

    ApplicationDomainObject* current = currentDomain();
    ApplicationDomainObject* child = construct(current);
    // With a parent given, the new domain shares the parent's toplevel and gets an environment of
    // its own, chained to the parent's.
    EXPECT_EQ(child->domainToplevel(), toplevel);
    EXPECT_NE(child->domainEnv(), current->domainEnv());
    EXPECT_EQ(child->domainEnv()->chainAt(1), current->domainEnv());
    EXPECT_EQ(child->domainRecord(), toplevel->codeContext()->securityContext()->getDomainRecord(0));
    ApplicationDomainObject* parent = child->getParentDomain();
    ASSERT_NE(parent, nullptr);
    // Compared by environment, because several handle objects can stand for one domain.
    EXPECT_EQ(parent->domainEnv(), current->domainEnv());

    const Atom type = platformlib::ApplicationDomain_class(toplevel)->toAtom();
    EXPECT_EQ(core()->atomToInt32(toplevel->getPublicProperty(type, str("MIN_DOMAIN_MEMORY_LENGTH"))), 1024);
}

TEST_F(ApplicationDomainTest, CurrentDomainNeedsCallingCode)
{
    auto* type = platformlib::ApplicationDomain_class<ApplicationDomainClass>(toplevel);
    // No frame has been pushed in this test, so there is no caller whose domain could be answered.
    EXPECT_EQ(raised([&] { type->getCurrentDomain(); }), 2000);
}

TEST_F(ApplicationDomainTest, DomainMemoryTakesLargeEnoughByteArrays)
{
    ApplicationDomainObject* domain = currentDomain();
    DomainEnv* env = domain->domainEnv();
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    // Null means that no byte array has been installed; the environment still has its default
    // 1,024 bytes, as the checks after the refusal show.
    EXPECT_EQ(domain->getDomainMemory(), nullptr);

    // 512 is below the minimum of 1,024, and the refusal must leave both base and size as they
    // were.
    EXPECT_EQ(raised([&] { domain->setDomainMemory(bytes(512)); }), 1504);
    EXPECT_EQ(env->memorySize(), 1024u);
    EXPECT_EQ(env->memoryBase(), env->defaultMemory());

    domain->setDomainMemory(bytes(4096));
    EXPECT_EQ(env->memorySize(), 4096u);
    // Another handle on the same domain sees the same byte array, which the
    // domain keeps alive while nothing else holds it.
    core()->gc()->collect();
    ByteArrayObject* memory = currentDomain()->getDomainMemory();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->getLength(), 4096u);
    // The environment points straight at the array's buffer, so both work on the same bytes and
    // not on a copy.
    EXPECT_EQ(env->memoryBase(), memory->store().getBuffer());

    // A failed replacement keeps the memory it had.
    EXPECT_EQ(raised([&] { domain->setDomainMemory(bytes(1023)); }), 1504);
    EXPECT_EQ(domain->getDomainMemory(), memory);

    domain->setDomainMemory(nullptr);
    EXPECT_EQ(domain->getDomainMemory(), nullptr);
    EXPECT_EQ(env->memorySize(), 1024u);
    EXPECT_EQ(env->memoryBase(), env->defaultMemory());
    // Detaching must also end the toplevel's tracking, or the array would stay alive with no
    // domain using it.
    EXPECT_EQ(toplevel->trackedCount(), 0u);
}

} // namespace
} // namespace tvmplus::player_vm_test
