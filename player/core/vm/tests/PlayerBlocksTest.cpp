// player/core/vm/tests/PlayerBlocksTest.cpp: a movie's bytecode blocks and
// deferred initialisers, symbol classes, and the report of uncaught errors.
#include <cstring>
#include <string>

#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/vm/BytecodeBlockDescriptors.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerVMBinding.h"
#include "player/core/vm/SymbolClassTable.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ClassIndexTable.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// Keeps the console output as one string. Tests with several steps clear it between them, so each
// check sees its own step's text.
class Console final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

// Ties one movie to one toplevel, so that blocks loaded for the movie define their names where
// definition() looks them up. Tests load blocks, run the deferred initialisers if there are any,
// and then read script state or console text.
class PlayerBlocksTest : public PlayerCoreFixture {
protected:
    PlayerBlocksTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        // This URL is quoted in the invalid-data reports that the symbol class test compares, so
        // the two must stay the same.
        movie.setURL("app:/movie.qmv");
        // Has to come before any load, which passes only the movie and leaves it to the core to
        // find the toplevel.
        core()->setMovieToplevel(&movie, toplevel);
        core()->setConsoleStream(&console);
    }
    // Detached here because the console member is gone before the fixture's base part is torn
    // down.
    ~PlayerBlocksTest() override { core()->setConsoleStream(nullptr); }

    // The size is deduced from the array, so a block must be passed as an array and not as a
    // pointer. With deferred true, an eager initialiser waits for runDeferredInitialisers().
    template <size_t N> void load(const uint8_t (&block)[N], bool deferred)
    {
        core()->executeBytecodeBlock(block, N, &movie, deferred);
    }
    // Looks a name up as script in the toplevel would, inside its code context. This is not a
    // passive read: the first lookup of a name whose script has not run yet runs that script.
    Atom definition(const char* name)
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        return toplevel->getDefinitionByName(nullptr, str(name));
    }
    // Reads the script variable that the test blocks append their letters to. Tests that use it
    // load kLogBlock first.
    std::string log() { return text(definition("log")); }

    Console console;
    PlayerToplevel* toplevel;
    ScriptPlayer movie;
};

TEST_F(PlayerBlocksTest, EagerInitialisersRunAfterTheBatchInTagOrderLazyOnesAtFirstUse)
{
    load(playerblocks::kLogBlock, false);
    load(playerblocks::kEagerA, true);
    // Loaded between A and B on purpose: its place in tag order has no effect, since its letter
    // comes last, when defC is first read.
    load(playerblocks::kLazyC, false);
    load(playerblocks::kEagerB, true);
    // Nothing has run yet although two eager blocks are loaded, so the order seen next is decided
    // by the batch and not by loading.
    EXPECT_EQ(log(), "");
    core()->runDeferredInitialisers();
    EXPECT_EQ(log(), "AB");
    core()->runDeferredInitialisers(); // the chain was emptied
    EXPECT_EQ(log(), "AB");
    // This lookup is the first use of the lazy script: it runs, gives defC the value 7 and adds
    // the C that the next check finds.
    EXPECT_EQ(core()->atomToInt32(definition("defC")), 7);
    EXPECT_EQ(log(), "ABC");
    EXPECT_EQ(console.text, "");
}

// The root movie's version sets the core's content-version switch when its
// blocks run; another movie's blocks leave it as the root set it.
TEST_F(PlayerBlocksTest, TheRootMoviesVersionSetsTheContentVersionSwitch)
{
    ScriptPlayer* root = player()->rootMovie();
    // The root movie is not the fixture's own movie, so it needs its toplevel set before blocks
    // can run for it.
    core()->setMovieToplevel(root, toplevel);
    // The rows depend on their order, as the switch carries over. Root 10 turns it on and the
    // other movie's 8 leaves it on; root 9 turns it off and the other movie's 12 leaves it off;
    // root 30 turns it on again. Versions 9 and 10 are the two sides of the limit.
    const struct {
        ScriptPlayer* movie;
        int version;
        bool on;
    } cases[] = {
        { root, 10, true },
        { &movie, 8, true },
        { root, 9, false },
        { &movie, 12, false },
        { root, 30, true },
    };
    for (const auto& c : cases) {
        // The version must be set before the block is executed, because running the block is what
        // copies it into the switch.
        c.movie->setVersion(c.version);
        core()->executeBytecodeBlock(playerblocks::kLogBlock, sizeof playerblocks::kLogBlock, c.movie, false);
        EXPECT_EQ(core()->contentVersionFlag(), c.on) << (c.movie == root ? "root " : "other ") << c.version;
    }
}

TEST_F(PlayerBlocksTest, AFailingInitialiserIsReportedAndTheBatchGoesOn)
{
    load(playerblocks::kLogBlock, false);
    // The failing block comes before A, so finding "A" in the log proves that the batch continued
    // past the error.
    load(playerblocks::kFailingBlock, true);
    load(playerblocks::kEagerA, true);
    core()->runDeferredInitialisers();
    EXPECT_EQ(log(), "A");
    // With the debugger, the stack trace follows the error.
    EXPECT_EQ(console.text.rfind("RangeError: failing initialiser\n\tat ", 0), 0u) << console.text;
    // An error in an initialiser is reported but does not stop the movie, unlike the invalid data
    // in the symbol class test.
    EXPECT_FALSE(player()->abortFlag());
}

TEST_F(PlayerBlocksTest, SymbolClassesBindByCharacterKindAndRootClass)
{
    load(playerblocks::kSymbolBlock, true);
    core()->runDeferredInitialisers();
    // stopsMovie is the expected abort flag, and report the expected end of the console text. Clip
    // binds to a sprite and to a font, so the two invalid-data rows fail because of the
    // character's kind and not because of the class. An undefined class is reported without
    // stopping the movie, but a root class that is no Sprite stops it.
    const struct {
        const char* what;
        int32_t kind; // -1: the root
        const char* className;
        bool bound;
        bool stopsMovie;
        const char* report;
    } cases[] = {
        { "sprite", CharacterDefinition::kSprite, "Clip", true, false, "" },
        { "binary data", CharacterDefinition::kBinaryData, "Plain", true, false, "" },
        { "font", CharacterDefinition::kFont, "Clip", true, false, "" },
        { "kind 11", 11, "Clip", false, true,
            "Error #2136: The QMV file app:/movie.qmv contains invalid data.\n" },
        { "text line", CharacterDefinition::kTextLine, "Clip", false, true,
            "Error #2136: The QMV file app:/movie.qmv contains invalid data.\n" },
        { "unknown class", CharacterDefinition::kShape, "Missing", false, false,
            "ReferenceError: Error #1065: Variable Missing is not defined.\n" },
        { "root clip", -1, "RootClip", true, false, "" },
        { "root shape", -1, "RootShape", false, true,
            "TypeError: Error #2023: Class RootShape must inherit from Sprite to link to the root.\n" },
    };
    SymbolClassTable* table = core()->symbolClasses(&movie);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.text.clear();
        // The abort flag and the console text outlive a row, so both are reset, or the result of
        // one row would count for the next.
        player()->setAbortFlag(false);
        CharacterDefinition character;
        character.kind = c.kind;
        character.movie = &movie;
        // A null character asks for the movie's root to be bound, which the table writes as kind
        // -1.
        CharacterDefinition* given = c.kind >= 0 ? &character : nullptr;
        EXPECT_EQ(core()->bindSymbolClass(&movie, given, str(c.className)), c.bound);
        EXPECT_EQ(player()->abortFlag(), c.stopsMovie);
        // The report ends with the error's message.
        const std::string report = c.report;
        // An ends-with test. The size is compared first because the subtraction would wrap around
        // if the console text were shorter than the expected report.
        if (report.empty())
            EXPECT_EQ(console.text, "");
        else
            EXPECT_TRUE(console.text.size() >= report.size()
                && console.text.compare(console.text.size() - report.size(), report.size(), report) == 0)
                << console.text;
        if (given) {
            ClassClosure* bound = table->classForCharacter(given);
            // A refused binding must leave no trace: neither an entry in the table nor the
            // kHasClass flag on the character.
            EXPECT_EQ(bound != nullptr, c.bound);
            EXPECT_EQ((character.flags & CharacterDefinition::kHasClass) != 0, c.bound);
            if (bound) {
                // The table is checked in both directions, from character to class and from the
                // class's instance traits back to the character.
                EXPECT_EQ(table->characterForTraits(bound->instanceTraits()), given);
            }
            // The character is a local of this loop pass, so the table must drop its pointer
            // before the pass ends. This is done for unbound rows too.
            table->unbindCharacter(given);
            EXPECT_EQ(character.flags & CharacterDefinition::kHasClass, 0);
        }
    }
    // RootShape, the last row, was refused, so the root class must still be the RootClip bound in
    // the row before it.
    ASSERT_NE(table->rootClass(), nullptr);
    EXPECT_EQ(textOf(table->rootClass()->instanceTraits()->name()), "RootClip");
}

// A movie's class whose script has not run when its tag is read is made at
// the tag: the script may do anything when it runs, so it runs in tag order
// (only a program library's classes wait for their first use).
TEST_F(PlayerBlocksTest, AMoviesSymbolClassIsMadeAtItsTag)
{
    load(playerblocks::kLogBlock, false);
    load(playerblocks::kLazyClipBlock, false);
    CharacterDefinition clip;
    clip.kind = CharacterDefinition::kSprite;
    clip.movie = &movie;
    // Loading alone has not run the script, so the L found after the binding was written by the
    // binding.
    EXPECT_EQ(log(), "");
    ASSERT_TRUE(core()->bindSymbolClass(&movie, &clip, str("LazyClip")));
    EXPECT_EQ(log(), "L");
    SymbolClassTable* table = core()->symbolClasses(&movie);
    ClassClosure* made = table->classForCharacter(&clip);
    ASSERT_NE(made, nullptr);
    // A lookup by name, the table and characterClass must all give the one closure made at the
    // tag. The log still reads "L" afterwards, so none of them ran the script a second time.
    EXPECT_EQ(ClassClosure::fromAtom(definition("LazyClip")), made);
    EXPECT_EQ(core()->characterClass(&movie, &clip), made);
    EXPECT_EQ(table->characterForTraits(made->instanceTraits()), &clip);
    EXPECT_EQ(log(), "L");
    EXPECT_EQ(console.text, "");
    // The clip is a local of the test, so its entry is removed before it goes out of scope.
    table->unbindCharacter(&clip);
}

// Generated code of a library reaches its classes by number through the
// manifest the toplevel keeps for each block loaded into it: the number is
// the block's class order, a class whose script has not run is made then,
// the first load's manifest stays, and a block the toplevel never loaded
// (or the toplevel of other content) has none.
TEST_F(PlayerBlocksTest, ALoadedBlockHasAClassManifestInItsToplevel)
{
    load(playerblocks::kLogBlock, false);
    // Descriptors are found from the block's bytes and size alone, before it is loaded, which
    // allows the check that an unloaded block has no manifest.
    const CompiledBlockDescriptor* lazy
        = bytecodeBlockDescriptor(playerblocks::kLazyClipBlock, sizeof playerblocks::kLazyClipBlock);
    const CompiledBlockDescriptor* symbols
        = bytecodeBlockDescriptor(playerblocks::kSymbolBlock, sizeof playerblocks::kSymbolBlock);
    EXPECT_EQ(toplevel->libraryManifest(lazy), nullptr) << "not loaded yet";
    load(playerblocks::kLazyClipBlock, false);
    load(playerblocks::kSymbolBlock, true);
    core()->runDeferredInitialisers();
    ClassIndexTable* manifest = toplevel->libraryManifest(lazy);
    ASSERT_NE(manifest, nullptr);
    // The manifest exists but the log is empty: building it does not run the scripts of the
    // classes it lists.
    EXPECT_EQ(log(), "");
    // Number 0 is the first class of the block. Resolving it makes the class, which runs its
    // script and writes the L.
    ScriptObject* made = resolveClassClosureByIndex(manifest, 0);
    EXPECT_EQ(log(), "L") << "the class's script runs at its first use";
    EXPECT_EQ(made, ClassClosure::fromAtom(definition("LazyClip")));
    // The numbers are positions in the block's class order and skip 1 and 3, so a manifest that
    // was numbered in some other way would not match the names.
    const struct {
        int32_t number;
        const char* name;
    } classes[] = { { 0, "RootClip" }, { 2, "SubClip" }, { 4, "Plain" } };
    ClassIndexTable* symbolManifest = toplevel->libraryManifest(symbols);
    ASSERT_NE(symbolManifest, nullptr);
    EXPECT_NE(symbolManifest, manifest);
    for (const auto& c : classes)
        EXPECT_EQ(
            resolveClassClosureByIndex(symbolManifest, c.number), ClassClosure::fromAtom(definition(c.name)))
            << c.name;
    // The same block is loaded a second time. Generated code may already hold the first manifest,
    // so the pointer must not change.
    load(playerblocks::kSymbolBlock, false);
    EXPECT_EQ(toplevel->libraryManifest(symbols), symbolManifest) << "the first load's stays";
    EXPECT_EQ(newToplevel()->libraryManifest(symbols), nullptr) << "another content's toplevel";
    EXPECT_EQ(toplevel->libraryManifest(nullptr), nullptr);
    EXPECT_EQ(console.text, "");
}

// A placement by class name finds the character bound to the class or to
// one of its bases in the movie's domain; a class nobody bound gives none,
// and a name that is not defined is reported.
TEST_F(PlayerBlocksTest, PlacementClassesFindTheirBoundCharacter)
{
    load(playerblocks::kSymbolBlock, true);
    core()->runDeferredInitialisers();
    CharacterDefinition sprite;
    sprite.kind = CharacterDefinition::kSprite;
    sprite.movie = &movie;
    ASSERT_TRUE(core()->bindSymbolClass(&movie, &sprite, str("Clip")));
    PlayerVMBinding binding(core());
    // SubClip has no character of its own and finds the sprite through its base Clip. Plain is
    // defined but unbound, which gives null without a report; only the undefined name gives null
    // with error 1065.
    const struct {
        const char* className;
        CharacterDefinition* found;
        bool reported;
    } cases[] = {
        { "Clip", &sprite, false },
        { "SubClip", &sprite, false },
        { "Plain", nullptr, false },
        { "Missing", nullptr, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        console.text.clear();
        EXPECT_EQ(binding.findCharacterForClass(&movie, c.className), c.found);
        EXPECT_EQ(console.text.find("Error #1065") != std::string::npos, c.reported) << console.text;
    }
    // Unbound before the local sprite is destroyed, so the core's table keeps no pointer to it.
    core()->symbolClasses(&movie)->unbindCharacter(&sprite);
}

// A byte-array class bound to binary data starts with a copy of the data;
// other byte arrays start empty.
TEST_F(PlayerBlocksTest, ABoundByteArrayClassStartsWithItsData)
{
    load(playerblocks::kSymbolBlock, true);
    core()->runDeferredInitialisers();
    // The zero among the bytes shows that the copy goes by length: one that stopped at a
    // terminator would end after three of the five bytes.
    static const uint8_t data[] = { 'q', 'm', 'v', 0, 7 };
    CharacterDefinition asset;
    asset.kind = CharacterDefinition::kBinaryData;
    asset.movie = &movie;
    asset.data = data;
    asset.length = int32_t(sizeof data);
    ASSERT_TRUE(core()->bindSymbolClass(&movie, &asset, str("Asset")));
    // Constructing the classes below runs in this frame; the guard inside definition() covers only
    // the lookup.
    CodeContextFrameGuard frame(core(), toplevel->codeContext());
    const struct {
        const char* className;
        uint32_t length;
    } cases[] = { { "Asset", uint32_t(sizeof data) }, { "vexa.utils.ByteArray", 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        Atom argv[1] = { kUndefinedAtom };
        auto* type = ClassClosure::fromAtom(definition(c.className));
        auto* bytes = atomPointer<ByteArrayObject>(type->construct(0, argv));
        // Asserted because the memcmp below reads all five bytes and must not run on a shorter
        // buffer.
        ASSERT_EQ(bytes->getLength(), c.length);
        if (c.length) {
            EXPECT_EQ(std::memcmp(bytes->store().readableBuffer(), data, sizeof data), 0);
            EXPECT_NE(bytes->store().readableBuffer(), data) << "a copy, not the movie's bytes";
        }
    }
    core()->symbolClasses(&movie)->unbindCharacter(&asset);
}

// Puts itself in place of the script listeners: the core's dispatch hook leads to listen(), which
// notes the thrown value and returns whether the default is prevented. Tests set the two switches,
// call report() and compare what was heard with what reached the console.
class UncaughtReportTest : public PlayerBlocksTest {
protected:
    UncaughtReportTest()
    {
        core()->addUncaughtErrorListener();
        // The hook is a plain function pointer, so the lambda can capture nothing; the fixture
        // travels as the self argument and is cast back.
        core()->setUncaughtErrorDispatch(
            [](void* self, PlayerToplevel*, Atom thrown, ScriptObject*, ScriptPlayer*) {
                return static_cast<UncaughtReportTest*>(self)->listen(thrown);
            },
            this);
        // Listeners are asked only for an error that has an origin object, so report() needs one;
        // a plain instance of a builtin class will do.
        origin = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, m_noArgs));
        keep(origin);
    }
    // The hook holds a pointer to this object and must be removed before the base destructors run.
    ~UncaughtReportTest() override { core()->setUncaughtErrorDispatch(nullptr, nullptr); }

    // Returning true keeps the error from the console. With reportInside set it reports another
    // error while the first is being handled; this does not recurse, because the core drops a
    // report made during a report.
    bool listen(Atom thrown)
    {
        heard += text(thrown) + ";";
        if (reportInside)
            core()->reportUncaughtErrorIn(
                Exception::create(core(), str("inner")->toAtom()), origin, toplevel);
        return prevent;
    }
    void report(const char* thrown, bool uncatchable = false)
    {
        Exception* exception = Exception::create(core(), str(thrown)->toAtom());
        // The flag has to be on the exception before it is reported, as it decides whether
        // listeners and console see it at all.
        if (uncatchable)
            exception->setFlag(Exception::kUncatchable);
        core()->reportUncaughtErrorIn(exception, origin, toplevel);
    }

    ScriptObject* origin = nullptr;
    std::string heard;
    bool prevent = false;
    bool reportInside = false;

private:
    Atom m_noArgs[1] = { kUndefinedAtom };
};

TEST_F(UncaughtReportTest, ListenersFirstThenTheConsole)
{
    report("plain");
    EXPECT_EQ(heard, "plain;");
    EXPECT_EQ(console.text, "plain\n");

    // A listener that prevents the default silences the console.
    heard.clear();
    console.text.clear();
    prevent = true;
    report("prevented");
    EXPECT_EQ(heard, "prevented;");
    EXPECT_EQ(console.text, "");

    // An error reported from inside a report is not reported.
    heard.clear();
    prevent = false;
    reportInside = true;
    // The text "inner" must appear in neither place: the listener hears "outer" once, and the
    // console gets that one line.
    report("outer");
    EXPECT_EQ(heard, "outer;");
    EXPECT_EQ(console.text, "outer\n");

    // Uncatchable errors never are.
    heard.clear();
    console.text.clear();
    report("ended", true);
    EXPECT_EQ(heard, "");
    EXPECT_EQ(console.text, "");
}

TEST_F(UncaughtReportTest, WithoutAnOriginListenersAreNotAsked)
{
    // With a null origin the dispatch hook is skipped, but the error still reaches the console.
    core()->reportUncaughtErrorIn(Exception::create(core(), str("lone")->toAtom()), nullptr, toplevel);
    EXPECT_EQ(heard, "");
    EXPECT_EQ(console.text, "lone\n");
}

// A player that keeps what it shows to its user.
class ShowingPlayer final : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    // Text is appended as it arrives, so line breaks in the result come from the core. This lets
    // the tests compare it directly with the console text.
    void showUncaughtErrorText(const char* text) override { shown += text; }
    std::string shown;
};

// Runs the core with a ShowingPlayer so that the two destinations of a report, the console and the
// player's user, can be compared. The debugger switch is a constructor argument, which lets the
// derived fixture repeat the same reports without it.
class ShownReportTest : public PlayerCoreFixture {
protected:
    explicit ShownReportTest(bool debugger = true)
        : PlayerCoreFixture(debugger, [](VHgc::GC* gc) -> CorePlayer* { return new ShowingPlayer(gc); })
        , toplevel(newToplevel())
    {
        core()->setConsoleStream(&console);
    }
    ~ShownReportTest() override { core()->setConsoleStream(nullptr); }
    std::string shown() { return static_cast<ShowingPlayer*>(player())->shown; }
    // Covers both ways into the reporting, a ready-made text and a thrown value. Each ends in a
    // line of its own. The null origin keeps listeners out of it.
    void reportBoth()
    {
        core()->reportUnhandledText(str("Error #2044: Unhandled ioError"));
        core()->reportUncaughtErrorIn(Exception::create(core(), str("boom")->toAtom()), nullptr, toplevel);
    }

    Console console;
    PlayerToplevel* toplevel;
};

// TEST_F builds its fixture without arguments, so turning the debugger off takes a class of its
// own.
class ShownReportWithoutDebuggerTest : public ShownReportTest {
protected:
    ShownReportWithoutDebuggerTest()
        : ShownReportTest(false)
    {
    }
};

TEST_F(ShownReportTest, WithTheDebuggerTheRootPlayerShowsReports)
{
    reportBoth();
    const std::string both = "Error #2044: Unhandled ioError\nboom\n";
    EXPECT_EQ(console.text, both);
    EXPECT_EQ(shown(), both);

    // A player that is not its own root (a worker's) only writes them.
    CorePlayer root(core()->gc());
    // With another player as primordial, the tested player is no longer its own root, so the
    // second round of reports may go only to the console.
    player()->setPrimordialPlayer(&root);
    reportBoth();
    // Reset before the local root player is destroyed, or the tested player would keep a pointer
    // to it.
    player()->setPrimordialPlayer(nullptr);
    // The console holds both rounds, while the shown text has not grown since the first.
    EXPECT_EQ(console.text, both + both);
    EXPECT_EQ(shown(), both);
}

TEST_F(ShownReportWithoutDebuggerTest, WithoutTheDebuggerReportsAreOnlyWritten)
{
    reportBoth();
    // The console text is the same as with the debugger; only the showing to the user falls away.
    EXPECT_EQ(console.text, "Error #2044: Unhandled ioError\nboom\n");
    EXPECT_EQ(shown(), "");
}

} // namespace
} // namespace tvmplus::player_vm_test
