// player/core/vm/tests/PlayerSymbolsTest.cpp: symbol classes seen from a
// toplevel over its registered movies, toplevels made for movies on demand
// (with the application runtime's domains for the main player), the script
// that defines a name, display strings, the console and the watchdog.
#include <memory>
#include <string>
#include <vector>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/playervm/PlayerTestBlocks.h"
#include "platform/ios/TSafeThread.h"
#include "player/core/platform/ThreadList.h"
#include "player/core/vm/ApplicationDomains.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/SymbolClassTable.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/WorkerIsolate.h"

namespace tvmplus::player_vm_test {
namespace {

class SymbolsConsole final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class PlayerSymbolsTest : public PlayerCoreFixture {
protected:
    PlayerSymbolsTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        movie.setURL("app:/movie.qmv");
        core()->setConsoleStream(&console);
        core()->setMovieToplevel(&movie, toplevel);
        loadBlock(&movie, playerblocks::kSymbolBlock, true);
        core()->runDeferredInitialisers();
    }
    ~PlayerSymbolsTest() override { core()->setConsoleStream(nullptr); }

    template <size_t N> void loadBlock(ScriptPlayer* into, const uint8_t (&block)[N], bool deferred)
    {
        core()->executeBytecodeBlock(block, N, into, deferred);
    }
    ClassClosure* symbolClass(const char* name)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        return toplevel->findSymbolClass(str(name));
    }
    const Traits* traits(const char* name) { return symbolClass(name)->instanceTraits(); }
    CharacterDefinition* character(ScriptPlayer* of, int32_t kind)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        CharacterDefinition* made = m_characters.back().get();
        made->kind = kind;
        made->movie = of;
        return made;
    }

    SymbolsConsole console;
    PlayerToplevel* toplevel;
    ScriptPlayer movie;

private:
    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
};

TEST_F(PlayerSymbolsTest, ABaseClassSymbolServesASubclassOfAnyKindAsked)
{
    CharacterDefinition* clip = character(&movie, CharacterDefinition::kSprite);
    ASSERT_TRUE(core()->bindSymbolClass(&movie, clip, str("Clip")));
    EXPECT_EQ(toplevel->classForCharacter(clip), symbolClass("Clip"));
    const struct {
        const char* className;
        int32_t kind;
        CharacterDefinition* found;
    } cases[] = {
        { "Clip", -1, clip },
        { "SubClip", -1, clip },
        { "SubClip", CharacterDefinition::kSprite, clip },
        { "SubClip", CharacterDefinition::kLoadedMovieRoot, clip },
        { "Plain", -1, nullptr },
        { "RootShape", CharacterDefinition::kShape, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " kind " + std::to_string(c.kind));
        EXPECT_EQ(toplevel->findCharacterForClass(traits(c.className), c.kind), c.found);
    }
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(console.text, "");
}

TEST_F(PlayerSymbolsTest, ASymbolOfAnotherKindStopsThePlayerAsInvalidData)
{
    CharacterDefinition* font = character(&movie, CharacterDefinition::kFont);
    ASSERT_TRUE(core()->bindSymbolClass(&movie, font, str("Clip")));
    EXPECT_EQ(toplevel->findCharacterForClass(traits("SubClip"), -1), font);
    EXPECT_FALSE(player()->abortFlag());
    // The URL is the calling code's, else the binding movie's.
    toplevel->codeContext()->securityContext()->setUrl("app:/caller.qmv");
    const struct {
        bool calling;
        const char* url;
    } cases[] = { { false, "app:/movie.qmv" }, { true, "app:/caller.qmv" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        player()->setAbortFlag(false);
        std::unique_ptr<CodeContextFrameGuard> frame;
        if (c.calling)
            frame = std::make_unique<CodeContextFrameGuard>(core(), toplevel->codeContext());
        try {
            toplevel->findCharacterForClass(traits("SubClip"), CharacterDefinition::kSprite);
            ADD_FAILURE() << "no error";
        } catch (const ScriptException& e) {
            EXPECT_EQ(
                messageOf(e), std::string("Error #2136: The QMV file ") + c.url + " contains invalid data.");
        }
        EXPECT_TRUE(player()->abortFlag());
    }
}

TEST_F(PlayerSymbolsTest, MoviesThatAreGoneAreSkippedAndForgotten)
{
    PlayerToplevel* other = newToplevel();
    auto later = std::make_unique<ScriptPlayer>(player());
    core()->setMovieToplevel(later.get(), toplevel);
    EXPECT_TRUE(other->registerMovie(later.get()));
    CharacterDefinition* clip = character(later.get(), CharacterDefinition::kSprite);
    ASSERT_TRUE(core()->bindSymbolClass(later.get(), clip, str("Clip")));
    EXPECT_EQ(toplevel->findCharacterForClass(traits("SubClip"), -1), clip);
    EXPECT_FALSE(toplevel->registerMovie(&movie)); // there already
    EXPECT_TRUE(other->hasLiveMovies());

    later.reset();
    EXPECT_EQ(toplevel->findCharacterForClass(traits("SubClip"), -1), nullptr);
    EXPECT_EQ(toplevel->classForCharacter(clip), nullptr);
    EXPECT_TRUE(toplevel->hasLiveMovies());
    EXPECT_FALSE(other->hasLiveMovies());
}

TEST_F(PlayerSymbolsTest, TheDefiningScriptRunsOnceItsInitialiserSucceeds)
{
    loadBlock(&movie, playerblocks::kPackageBlock, false);
    loadBlock(&movie, playerblocks::kFailingBlock, false);
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    const PlayerToplevel::QualifiedName answer = toplevel->parseQualifiedName(str("a.b.answer"));
    const Multiname name(answer.ns, answer.name);
    ScriptObject* global = toplevel->ensureScriptFor(name);
    EXPECT_EQ(core()->atomToInt32(toplevel->getProperty(global->toAtom(), &name, global->vtable())), 42);
    EXPECT_EQ(toplevel->ensureScriptFor(name), global);

    const struct {
        const char* name;
        int32_t id;
    } failures[] = {
        { "a.b.question", 1065 },
        { "neverSet", 0 }, // the initialiser's RangeError, every time
        { "neverSet", 0 },
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        const PlayerToplevel::QualifiedName q = toplevel->parseQualifiedName(str(f.name));
        try {
            toplevel->ensureScriptFor(Multiname(q.ns, q.name));
            ADD_FAILURE() << "no error";
        } catch (const ScriptException& e) {
            if (f.id)
                EXPECT_EQ(errorIdOf(e), f.id);
            else
                EXPECT_EQ(messageOf(e), "failing initialiser");
        }
    }
}

TEST_F(PlayerSymbolsTest, DisplayStringsShowXmlAsMarkup)
{
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    auto* xmlClass = static_cast<XMLClass*>(toplevel->builtinClass(builtinlib::classes::XML));
    auto* listClass = static_cast<XMLListClass*>(toplevel->builtinClass(builtinlib::classes::XMLList));
    auto xml = [&](const char* text) { return XMLObject::parse(xmlClass, str(text), nullptr); };
    XMLListObject* list = XMLListObject::create(listClass, kNullAtom, nullptr);
    list->append(xml("<a>x</a>")->toAtom());
    list->append(xml("<b>y</b>")->toAtom());
    const struct {
        const char* what;
        Atom value;
        const char* shown;
    } cases[] = {
        { "XML", xml("<a>x</a>")->toAtom(), "<a>x</a>" },
        { "XMLList", list->toAtom(), "<a>x</a>\n<b>y</b>" },
        { "number", core()->doubleToAtom(1.5), "1.5" },
        { "null", kNullAtom, "null" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textOf(toplevel->toDisplayString(c.value)), c.shown);
    }
}

// Movies get their toplevels from their security contexts.
class MovieToplevelTest : public PlayerCoreFixture, public ApplicationDomains {
protected:
    DomainEnv* applicationEnv(DomainEnv* env) override
    {
        if (!application) {
            application = DomainEnv::create(core(), Domain::create(core(), env->domain()), env);
            keep(application);
        }
        return application;
    }
    DomainEnv* secondEnv(DomainEnv* env) override
    {
        if (!second) {
            second = DomainEnv::create(core(), Domain::create(core(), env->domain()), env);
            keep(second);
        }
        return second;
    }
    DomainEnv* contentEnv(PlayerToplevel* toplevel) { return toplevel->codeContext()->domainEnv(); }

    DomainEnv* application = nullptr;
    DomainEnv* second = nullptr;
};

TEST_F(MovieToplevelTest, OneToplevelPerSecurityContextMadeOnDemand)
{
    ScriptPlayer without(player());
    EXPECT_EQ(core()->getToplevel(&without), nullptr);
    EXPECT_EQ(core()->stage(), nullptr);

    SecurityContext* shared = newSecurityContext();
    ScriptPlayer first(player());
    ScriptPlayer sibling(player());
    ScriptPlayer stranger(player());
    first.setSecurityContext(shared);
    sibling.setSecurityContext(shared);
    stranger.setSecurityContext(newSecurityContext());
    PlayerToplevel* toplevel = core()->getToplevel(&first);
    ASSERT_NE(toplevel, nullptr);
    keep(toplevel);
    ScriptObject* stage = core()->stage();
    EXPECT_NE(stage, nullptr);
    EXPECT_EQ(core()->getToplevel(&first), toplevel);
    EXPECT_EQ(core()->getToplevel(&sibling), toplevel);
    PlayerToplevel* other = core()->getToplevel(&stranger);
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, toplevel);
    EXPECT_EQ(core()->stage(), stage);
    EXPECT_EQ(toplevel->codeContext()->securityContext(), shared);
    // The movies' classes live in their toplevel.
    EXPECT_FALSE(toplevel->registerMovie(&sibling));
}

TEST_F(MovieToplevelTest, TheMainPlayersContentSeesTheApplicationDomains)
{
    core()->setApplicationDomains(this);
    PlayerToplevel* first = newToplevel();
    PlayerToplevel* later = newToplevel();
    ASSERT_NE(second, nullptr);
    for (PlayerToplevel* toplevel : { first, later }) {
        DomainEnv* content = contentEnv(toplevel);
        EXPECT_EQ(content->chainAt(1), second);
        EXPECT_EQ(content->domain()->parent(), second->domain());
    }
    EXPECT_EQ(second->chainAt(1), application);
    EXPECT_EQ(application->chainAt(1), first->platformEnv());
    // Platform classes resolve through them.
    ScriptPlayer movie(player());
    core()->setMovieToplevel(&movie, later);
    core()->executeBytecodeBlock(
        playerblocks::kSymbolBlock, sizeof playerblocks::kSymbolBlock, &movie, false);
    CodeContextFrameGuard frame(core(), later->codeContext());
    EXPECT_TRUE(later->findSymbolClass(str("SubClip"))
                    ->instanceTraits()
                    ->isSubtype(later->platformClass(511)->instanceTraits()));
}

TEST_F(MovieToplevelTest, TheMainPlayersCoreRunsTheWatchdogInTheThreadList)
{
    const TSafeThread* watchdog = core()->timeoutWatchdog();
    ASSERT_NE(watchdog, nullptr);
    EXPECT_EQ(watchdog->name(), "ScriptTimeout");
    EXPECT_TRUE(player()->safeThreads().contains(watchdog));
    player()->pause();
    EXPECT_TRUE(watchdog->isSuspendMarked());
    player()->resume();
    EXPECT_FALSE(watchdog->isSuspendMarked());
    core()->stopTimeoutWatchdog();
    EXPECT_EQ(player()->safeThreads().count(), 0);
}

TEST_F(MovieToplevelTest, TheCoreRunsThePrimordialIsolateOfItsOwnAggregate)
{
    Aggregate* aggregate = core()->aggregate();
    ASSERT_NE(aggregate, nullptr);
    EXPECT_EQ(core()->getIsolateDesc(), aggregate->primordialId());
    FixedHeapRef<WorkerIsolate> isolate = aggregate->lookupIsolate(aggregate->primordialId());
    ASSERT_TRUE(isolate);
    EXPECT_EQ(aggregate->isolateState(isolate.get()), WorkerIsolate::kRunning);
    EXPECT_EQ(isolate->attachedVM(), core());
    EXPECT_EQ(aggregate->activeCount(), 1);
}

// A worker's player: its primordial player is another one.
class WorkerPlayer final : public CorePlayer {
public:
    explicit WorkerPlayer(VHgc::GC* gc)
        : CorePlayer(gc)
        , m_main(std::make_unique<CorePlayer>(gc))
    {
        setPrimordialPlayer(m_main.get());
    }

private:
    std::unique_ptr<CorePlayer> m_main;
};

class WorkerCoreTest : public PlayerCoreFixture, public ApplicationDomains {
protected:
    WorkerCoreTest()
        : PlayerCoreFixture(true, [](VHgc::GC* gc) -> CorePlayer* { return new WorkerPlayer(gc); })
    {
    }
    DomainEnv* applicationEnv(DomainEnv*) override
    {
        ADD_FAILURE() << "a worker's content asked for the application domain";
        return nullptr;
    }
    DomainEnv* secondEnv(DomainEnv*) override { return nullptr; }
};

TEST_F(WorkerCoreTest, AWorkersCoreHasNoWatchdogAndNoApplicationDomains)
{
    EXPECT_EQ(core()->timeoutWatchdog(), nullptr);
    EXPECT_EQ(player()->safeThreads().count(), 0);
    core()->setApplicationDomains(this);
    PlayerToplevel* toplevel = newToplevel();
    EXPECT_EQ(toplevel->codeContext()->domainEnv()->chainAt(1), toplevel->platformEnv());
}

// The core's console hands whole lines to the player's trace output.
class TracingPlayer final : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    void emitTraceLine(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

class PlayerConsoleTest : public PlayerCoreFixture {
protected:
    PlayerConsoleTest()
        : PlayerCoreFixture(true, [](VHgc::GC* gc) -> CorePlayer* { return new TracingPlayer(gc); })
    {
    }
    std::vector<std::string>& lines() { return static_cast<TracingPlayer*>(player())->lines; }
};

TEST_F(PlayerConsoleTest, LinesGoOutAtTheirLineFeedAndANulEndsAWrite)
{
    TextWriter& console = core()->console();
    console.write("one\ntw").write("o\n\n");
    EXPECT_EQ(lines(), (std::vector<std::string> { "one", "two", "" }));
    const char withNul[] = "cut\0dropped\n";
    console.write(withNul, sizeof withNul - 1);
    console.write("!\n");
    EXPECT_EQ(lines().back(), "cut!");
    EXPECT_EQ(lines().size(), 4u);
}

} // namespace
} // namespace tvmplus::player_vm_test
