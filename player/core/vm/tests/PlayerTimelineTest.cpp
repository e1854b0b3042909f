// player/core/vm/tests/PlayerTimelineTest.cpp: the script objects of
// timeline nodes and the order of the queued frame work.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gen/playervm/PlayerTestBlocks.h"
#include "player/core/ApplicationHooks.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/TimelineSupport.h"
#include "runtime/gc/OutOfMemoryAbort.h"
#include "runtime/vm/core/TextWriter.h"
#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

namespace tvmplus::player_vm_test {
namespace {

class Console final : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

// Writes "type@name;" for each event delivered to a named object.
class Delivery final : public PlayerTvmCore::EventDelivery {
public:
    void dispatchEventOfType(ScriptObject* target, String* type, bool, bool) override
    {
        log += textOf(type) + "@" + names[target] + ";";
        if (onDeliver)
            onDeliver(target);
    }
    void dispatchFullScreenEvent(ScriptObject*, String*, bool, bool) override { }
    void dispatchThrottleEvent(ScriptObject*, String*, String*, double) override { }
    void dispatchAllCompleteEvent(ScriptObject*, String*, ScriptObject*) override { }
    std::map<ScriptObject*, std::string> names;
    std::string log;
    std::function<void(ScriptObject*)> onDeliver;
};

// What the loading of movies was told, in order.
class Loading final : public PlayerTvmCore::MovieLoading {
public:
    bool isPlaceholder(ScriptPlayer*) override { return false; }
    bool hasLoader(ScriptPlayer* movie) override { return movie == loaded; }
    void setLoaderContent(ScriptPlayer*, ScriptObject* object) override
    {
        content = object;
        log += "content;";
    }
    void loaderContentInitialised(ScriptPlayer*) override { log += "loaderInit;"; }
    void rootInitialised(ScriptPlayer*) override { log += "rootInit;"; }
    ScriptPlayer* loaded = nullptr;
    ScriptObject* content = nullptr;
    std::string log;
};

constexpr int32_t kFrameLabelClassNumber = 420;

class PlayerTimelineTest : public PlayerCoreFixture {
protected:
    PlayerTimelineTest()
        : toplevel(newToplevel())
        , movie(player())
    {
        core()->setMovieToplevel(&movie, toplevel);
        core()->setConsoleStream(&console);
        core()->executeBytecodeBlock(
            playerblocks::kSymbolBlock, sizeof playerblocks::kSymbolBlock, &movie, true);
        core()->runDeferredInitialisers();
        // Eight empty frames that the clips' timelines play.
        qmvwriter::TagStream tags;
        qmvwriter::appendFileAttributes(tags, qmvwriter::kAttributeTx3);
        for (int i = 0; i < 8; ++i)
            tags.showFrame();
        tags.end();
        qmvwriter::MovieHeader header;
        header.frame = { 0, 550 * 20, 0, 400 * 20 };
        header.frameCount = tags.frameCount();
        const std::vector<uint8_t> bytes = qmvwriter::writeMovie(header, tags.bytes());
        // A Loader's content: a movie none loaded ignores its TX3 declaration.
        movie.setLoader(&timelinetest::quietLoader());
        movie.streamReceived(bytes.data(), int32_t(bytes.size()), false);
        movie.stop();
    }
    ~PlayerTimelineTest() override
    {
        core()->setEventDelivery(nullptr);
        core()->setMovieLoading(nullptr);
        core()->setConsoleStream(nullptr);
    }

    // A node of a character of kind; a node without a parent is kept.
    SObject* node(int32_t kind, SObject* parent = nullptr, const char* name = nullptr)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        CharacterDefinition* character = m_characters.back().get();
        character->kind = kind;
        character->movie = &movie;
        SObject* made = SObject::create(core()->gc(), character);
        if (parent)
            parent->appendChild(made);
        else
            keep(made);
        if (name)
            made->setName(player()->internString(name));
        return made;
    }
    // A node with a timeline of its own (kept for the test).
    SObject* clip(SObject* parent = nullptr)
    {
        SObject* made = node(CharacterDefinition::kSprite, parent);
        m_threads.push_back(std::make_unique<ScriptThread>(player()));
        ScriptThread* timeline = m_threads.back().get();
        timeline->setMovie(&movie);
        timeline->attachTagData(
            movie.reader(), movie.startPosition(), movie.limit() - movie.startPosition(), 8, 0);
        timeline->setRootObject(made);
        made->setThread(timeline);
        // Placed clips show their first frame at once.
        timeline->seek(0, false);
        return made;
    }
    ScriptObject* named(const char* name, int32_t platformClass = 0)
    {
        // A FrameLabel is made with its text and frame.
        Atom argv[3] = { kUndefinedAtom, str(name)->toAtom(), intToAtom(1) };
        const int32_t argc = platformClass == kFrameLabelClassNumber ? 2 : 0;
        ClassClosure* made
            = platformClass ? toplevel->platformClass(platformClass) : toplevel->builtinClass(0);
        auto* object = atomPointer<ScriptObject>(made->construct(argc, argv));
        keep(object);
        delivery.names[object] = name;
        return object;
    }
    bool isInstanceOf(ScriptObject* object, int32_t platformClass)
    {
        return object && toplevel->platformClass(platformClass)->isInstance(object->toAtom());
    }

    Console console;
    PlayerToplevel* toplevel;
    ScriptPlayer movie;
    Delivery delivery;

private:
    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
    std::vector<std::unique_ptr<ScriptThread>> m_threads;
};

constexpr int32_t kFrameLabelClass = kFrameLabelClassNumber;

TEST_F(PlayerTimelineTest, AParentQueuedAfterItsChildIsConstructedFirst)
{
    SObject* root = node(CharacterDefinition::kSprite);
    SObject* child = node(CharacterDefinition::kSprite, root, "kid");
    core()->queueConstructionAlways(child);
    core()->queueConstructionAlways(root);
    core()->executeQueuedActions();
    ASSERT_NE(root->scriptObject(), nullptr);
    ASSERT_NE(child->scriptObject(), nullptr);
    // The child's name became a property of its parent's object, which
    // therefore existed first.
    EXPECT_EQ(toplevel->getPublicProperty(root->scriptObject()->toAtom(), str("kid")),
        child->scriptObject()->toAtom());
    EXPECT_FALSE(child->hasFlag(SObject::kConstructionPending));
    EXPECT_EQ(console.text, "");
}

// A placed node waits for its parent's object; a movie's root at its shown
// frame is queued whatever its parent.
TEST_F(PlayerTimelineTest, APlacedNodeIsQueuedOnlyUnderAConstructedParent)
{
    SObject* root = node(CharacterDefinition::kSprite);
    SObject* early = node(CharacterDefinition::kSprite, root);
    core()->queueConstruction(early);
    EXPECT_FALSE(early->hasFlag(SObject::kConstructionPending)) << "its parent has no object yet";
    core()->queueConstructionAlways(root);
    EXPECT_TRUE(root->hasFlag(SObject::kConstructionPending));
    core()->executeQueuedActions();
    ASSERT_NE(root->scriptObject(), nullptr);
    SObject* placed = node(CharacterDefinition::kSprite, root);
    core()->queueConstruction(placed);
    EXPECT_TRUE(placed->hasFlag(SObject::kConstructionPending));
    core()->executeQueuedActions();
    EXPECT_NE(placed->scriptObject(), nullptr);
}

// A queued node that its timeline removes before the queue runs is never
// constructed, nor is anything below it.
TEST_F(PlayerTimelineTest, ARemovedNodeLeavesTheConstructionQueue)
{
    SObject* parent = node(CharacterDefinition::kSprite, player()->displayTop());
    SObject* child = node(CharacterDefinition::kSprite, parent);
    parent->depth = 7;
    core()->queueConstructionAlways(parent);
    core()->queueConstructionAlways(child);
    EXPECT_EQ(player()->removeObjectAtDepth(player()->displayTop(), 7, nullptr), parent);
    core()->executeQueuedActions();
    EXPECT_EQ(parent->scriptObject(), nullptr);
    EXPECT_EQ(child->scriptObject(), nullptr);
    EXPECT_FALSE(child->hasFlag(SObject::kConstructionPending));
}

TEST_F(PlayerTimelineTest, AClipMadeByAFrameScriptIsConstructedBeforeTheNextScript)
{
    SObject* root = node(CharacterDefinition::kSprite);
    SObject* first = node(CharacterDefinition::kSprite, root);
    SObject* second = node(CharacterDefinition::kSprite, root);
    for (SObject* n : { root, first, second })
        core()->queueConstructionAlways(n);
    core()->executeQueuedActions();

    SObject* made = nullptr;
    bool seenConstructed = false;
    std::string order;
    first->frameScript = [&] {
        order += "first;";
        made = node(CharacterDefinition::kSprite, first);
        core()->queueConstructionAlways(made);
    };
    second->frameScript = [&] {
        order += "second;";
        seenConstructed = made && made->scriptObject();
    };
    // Queued out of order: the scripts run in tree order.
    core()->queueFrameScript(second);
    core()->queueFrameScript(first);
    core()->executeQueuedActions();
    EXPECT_EQ(order, "first;second;");
    EXPECT_TRUE(seenConstructed);
}

TEST_F(PlayerTimelineTest, ClassesByBindingAndByKind)
{
    constexpr int32_t kShape = 471;
    constexpr int32_t kTextField = 483;
    constexpr int32_t kMovieClip = 512;
    constexpr int32_t kStaticText = 593;
    const struct {
        const char* what;
        int32_t kind;
        const char* bound; // class bound to the character, or none
        int32_t instanceOf; // platform class, or -1: no object
        const char* report;
    } cases[] = {
        { "text field", CharacterDefinition::kEditText, nullptr, kTextField, "" },
        { "shape", CharacterDefinition::kShape, nullptr, kShape, "" },
        { "static text", CharacterDefinition::kStaticText, nullptr, kStaticText, "" },
        { "sprite", CharacterDefinition::kSprite, nullptr, kMovieClip, "" },
        { "kind 11", 11, nullptr, -1, "" },
        { "bound clip", CharacterDefinition::kSprite, "Clip", kMovieClip, "" },
        { "bound non-display class", CharacterDefinition::kSprite, "Plain", -1,
            "Error #2022: Class Plain must inherit from DisplayObject to link to a symbol.\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.text.clear();
        SObject* n = node(c.kind);
        if (c.bound) {
            ASSERT_TRUE(core()->bindSymbolClass(&movie, n->character(), str(c.bound)));
        }
        ScriptObject* made = core()->constructTimelineObject(n, false);
        EXPECT_EQ(made, n->scriptObject());
        if (c.instanceOf < 0) {
            EXPECT_EQ(made, nullptr);
        } else {
            EXPECT_TRUE(isInstanceOf(made, c.instanceOf));
            // The object took the node being constructed, both ways.
            auto* dispatcher = dynamic_cast<EventDispatcherObject*>(made);
            ASSERT_NE(dispatcher, nullptr);
            EXPECT_EQ(dispatcher->displayNode(), n);
            EXPECT_EQ(core()->nodeBeingConstructed(), nullptr);
        }
        const std::string report = c.report;
        if (report.empty()) {
            EXPECT_EQ(console.text, "");
        } else {
            EXPECT_TRUE(console.text.size() > report.size()
                && console.text.compare(console.text.size() - report.size(), report.size(), report) == 0)
                << console.text;
        }
        EXPECT_EQ(core()->nodeBeingConstructed(), nullptr);
    }
}

TEST_F(PlayerTimelineTest, TheFrameStepSendsItsEventsAroundTheFrameScripts)
{
    core()->setEventDelivery(&delivery);
    DisplayListEvents& events = player()->mainDisplayList()->events();
    DisplayList* other = player()->addDisplayList(SObject::create(core()->gc(), nullptr));
    DisplayListEvents& gone = other->events();
    ScriptObject* listener = named("listener");
    events.frameConstructed.add(listener);
    events.exitFrame.add(listener);
    gone.exitFrame.add(listener);
    SObject* labelled = clip();
    auto* label = static_cast<FrameLabelObject*>(named("label", kFrameLabelClass));
    label->setLabel(labelled, 1, 0);
    events.frameLabel.add(label);

    SObject* scripted = node(CharacterDefinition::kSprite);
    core()->queueConstructionAlways(scripted);
    core()->executeQueuedActions();
    scripted->frameScript = [&] { delivery.log += "script;"; };
    core()->queueFrameScript(scripted);
    // The first listener takes the other display list away: it hears no
    // more of this step.
    delivery.onDeliver = [&](ScriptObject*) {
        if (other) {
            player()->removeDisplayList(other);
            other = nullptr;
        }
    };
    delivery.log.clear();
    core()->executeQueuedActions();
    EXPECT_EQ(delivery.log, "frameConstructed@listener;frameLabel@label;script;exitFrame@listener;");
    events.clearBroadcastLists();
}

TEST_F(PlayerTimelineTest, AFrameLabelIsHeardOnItsFrame)
{
    const struct {
        const char* what;
        int32_t frame;
        int32_t sceneFirstFrame;
        int32_t framesPlayed; // -1: the clip has no timeline
        bool heard;
    } cases[] = {
        { "first frame", 1, 0, 0, true },
        { "not yet", 2, 0, 0, false },
        { "second scene", 2, 3, 4, true },
        { "passed", 1, 0, 1, false },
        { "no timeline counts as frame 0", 1, 0, -1, true },
    };
    core()->setEventDelivery(&delivery);
    SObject* clips = node(CharacterDefinition::kSprite);
    ScriptObject* notALabel = named("not a label");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DisplayListEvents events(core()->gc());
        SObject* labelled = c.framesPlayed < 0 ? node(CharacterDefinition::kSprite, clips) : clip(clips);
        for (int i = 0; i < c.framesPlayed; ++i)
            labelled->thread()->advanceFrame();
        auto* label = static_cast<FrameLabelObject*>(named("label", kFrameLabelClass));
        label->setLabel(labelled, c.frame, c.sceneFirstFrame);
        events.frameLabel.add(label);
        events.frameLabel.add(notALabel);
        delivery.log.clear();
        core()->dispatchFrameLabelEvents(nullptr, &events);
        EXPECT_EQ(delivery.log, c.heard ? "frameLabel@label;" : "");
    }
}

TEST_F(PlayerTimelineTest, AddedToStageOnlyOnTheStageAndTimelinesStopBelowOtherClasses)
{
    core()->setEventDelivery(&delivery);
    SObject* onStage = clip(player()->displayTop());
    SObject* offStage = clip();
    SObject* shaped = clip(player()->displayTop());
    ASSERT_TRUE(core()->bindSymbolClass(&movie, shaped->character(), str("RootShape")));
    for (SObject* n : { onStage, offStage, shaped })
        core()->queueConstructionAlways(n);
    core()->executeQueuedActions();
    EXPECT_EQ(delivery.log, "added@;addedToStage@;added@;addedToStage@;added@;");
    EXPECT_TRUE(onStage->thread()->isPlaying());
    EXPECT_FALSE(shaped->thread()->isPlaying()) << "a Shape has no timeline to play";
    shaped->thread()->advanceFrame();
    EXPECT_EQ(shaped->thread()->currentFrame(), 0);
    for (SObject* n : { onStage, shaped })
        player()->displayTop()->removeChild(n);
}

TEST_F(PlayerTimelineTest, AConstructedMovieRootGoesToItsLoaderAfterTheFrame)
{
    Loading loading;
    core()->setMovieLoading(&loading);
    // The application hears of the launch's end from the player's own
    // movie only, after its LoaderInfo.
    static Loading* s_loading = nullptr;
    s_loading = &loading;
    static ApplicationHooks hooks;
    hooks.launchComplete
        = [](CorePlayer*, ScriptObject* root) { s_loading->log += root ? "launched;" : "launched null;"; };
    setApplicationHooks(&hooks);
    struct Withdraw {
        ~Withdraw() { setApplicationHooks(nullptr); }
    } withdraw;
    // A loaded image: the Loader shows its bitmap, not the root.
    SObject* root = node(CharacterDefinition::kLoadedMovieRoot);
    movie.setRootNode(root);
    SObject* bitmap = node(CharacterDefinition::kShape, root);
    bitmap->character()->imageFormat = 32;
    core()->constructTimelineObject(bitmap, false);
    loading.loaded = &movie;
    core()->queueConstructionAlways(root);
    core()->executeQueuedActions();
    EXPECT_EQ(loading.log, "content;loaderInit;");
    EXPECT_EQ(loading.content, bitmap->scriptObject());

    // The player's own movie tells its LoaderInfo instead.
    ScriptPlayer* own = player()->rootMovie();
    core()->setMovieToplevel(own, toplevel);
    SObject* ownRoot = node(CharacterDefinition::kMovieRoot);
    own->setRootNode(ownRoot);
    ownRoot->character()->movie = own;
    loading.log.clear();
    core()->queueConstructionAlways(ownRoot);
    core()->executeQueuedActions();
    EXPECT_EQ(loading.log, "rootInit;launched;");
}

TEST_F(PlayerTimelineTest, ScriptMadeDisplayObjectsShowTheMoviesPlaceholder)
{
    ScriptObject* first = named("first");
    ScriptObject* second = named("second");
    SObject* a = core()->createDisplayObjectFor(first, nullptr, nullptr, toplevel);
    keep(a);
    SObject* b = core()->createDisplayObjectFor(second, nullptr, a, toplevel);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->character(), movie.character(CharacterDefinition::kPlaceholderId));
    EXPECT_EQ(a->character(), b->character()) << "made once";
    EXPECT_EQ(a->character()->kind, CharacterDefinition::kSprite);
    EXPECT_EQ(a->scriptObject(), first);
    EXPECT_EQ(b->parent(), a);
    EXPECT_TRUE(a->hasFlag(SObject::kVisible));

    // A movie whose character 65530 is a shape gives none.
    ScriptPlayer other(player());
    PlayerToplevel* otherToplevel = newToplevel();
    core()->setMovieToplevel(&other, otherToplevel);
    other.defineCharacter(CharacterDefinition::kPlaceholderId, CharacterDefinition::kShape);
    EXPECT_EQ(core()->createDisplayObjectFor(first, nullptr, nullptr, otherToplevel), nullptr);
}

TEST_F(PlayerTimelineTest, PlacementMetadataIsKeptOnTheNode)
{
    SObject* placed = node(CharacterDefinition::kSprite);
    // Encoding 3: an anonymous object { a: 1 }.
    const uint8_t object[] = { 0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x01 };
    placed->setMetadata(core()->decodePlaceObjectMetadata(toplevel, object, sizeof object));
    ASSERT_NE(placed->metadata(), nullptr);
    EXPECT_EQ(core()->atomToInt32(toplevel->getPublicProperty(placed->metadata()->toAtom(), str("a"))), 1);
    EXPECT_EQ(console.text, "");

    // Cut short: reported, and the node keeps no metadata.
    SObject* cut = node(CharacterDefinition::kSprite);
    cut->setMetadata(core()->decodePlaceObjectMetadata(toplevel, object, 4));
    EXPECT_EQ(cut->metadata(), nullptr);
    EXPECT_NE(console.text.find("Error #2030"), std::string::npos) << console.text;
}

// PlaceObject4's trailing bytes, decoded when the tag runs: an object
// reaches script as the placed node's metadata; a value that is no object,
// a legacy movie and a value cut short leave the node without (the last
// reported).
TEST_F(PlayerTimelineTest, PlaceObject4MetadataReachesThePlacedNode)
{
    // Encoding 3: { a: 1 }, then the integer 5.
    const std::vector<uint8_t> object = { 0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x01 };
    const std::vector<uint8_t> number = { 0x04, 0x05 };
    qmvwriter::TagStream tags;
    timelinetest::defineShape(tags, 1);
    const std::vector<std::vector<uint8_t>> values
        = { object, number, std::vector<uint8_t>(object.begin(), object.begin() + 4) };
    for (size_t i = 0; i < values.size(); ++i) {
        qmvwriter::Placement p;
        p.version = 4;
        p.characterId = 1;
        p.depth = uint16_t(i + 1);
        p.metadata = values[i];
        qmvwriter::appendPlaceObject(tags, p);
    }
    tags.showFrame();
    for (const bool tx3 : { true, false }) {
        SCOPED_TRACE(tx3);
        console.text.clear();
        auto placed = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, 10, tx3));
        core()->setMovieToplevel(placed.get(), toplevel);
        placed->advanceFrame();
        SObject* withObject = timelinetest::childAtDepth(placed->rootObject(), 1);
        SObject* withNumber = timelinetest::childAtDepth(placed->rootObject(), 2);
        SObject* cut = timelinetest::childAtDepth(placed->rootObject(), 3);
        ASSERT_TRUE(withObject && withNumber && cut);
        EXPECT_EQ(withNumber->metadata(), nullptr);
        EXPECT_EQ(cut->metadata(), nullptr);
        if (!tx3) {
            EXPECT_EQ(withObject->metadata(), nullptr);
            EXPECT_EQ(console.text, "");
            continue;
        }
        ASSERT_NE(withObject->metadata(), nullptr);
        EXPECT_EQ(
            core()->atomToInt32(toplevel->getPublicProperty(withObject->metadata()->toAtom(), str("a"))), 1);
        EXPECT_NE(console.text.find("Error #2030"), std::string::npos) << console.text;
        EXPECT_FALSE(player()->abortFlag());
    }
}

TEST_F(PlayerTimelineTest, AWorkerAskedToEndGetsNoObjectAndNoReport)
{
    SObject* n = node(CharacterDefinition::kShape);
    core()->raiseInterrupt(kWorkerTermination);
    EXPECT_EQ(core()->constructTimelineObject(n, false), nullptr);
    core()->clearInterrupt();
    EXPECT_EQ(n->scriptObject(), nullptr);
    EXPECT_EQ(console.text, "");
}

TEST_F(PlayerTimelineTest, AnAbortDuringConstructionLeavesThroughTheAbortPath)
{
    SObject* n = node(CharacterDefinition::kShape);
    player()->requestOutOfMemoryAbort();
    bool aborted = false;
    try {
        core()->constructTimelineObject(n, false);
    } catch (const VHgc::OutOfMemoryAbort&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_EQ(n->scriptObject(), nullptr);
    EXPECT_EQ(console.text, "") << "an abort is not a script error";
}

} // namespace
} // namespace tvmplus::player_vm_test
