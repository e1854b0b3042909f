// player/display/natives/tests/MovieClipTest.cpp: MovieClip's natives on
// clips whose timelines play writer movies: frames counted within scenes,
// gotos by number and label, frame scripts (a class's own ones too) and
// when a goto inside one happens, scenes and labels with and without scene
// data.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gen/platform/MovieClip.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Scene.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/display/natives/LegacyDisplayProperties.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/tests/EventsFixture.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/tests/TimelineSupport.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/VTable.h"
#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

namespace tvmplus::player_vm_test {
namespace {

constexpr int32_t kFrames = 20;

// Frames 0..9 are scene "one", 10..19 scene "two"; the scene data labels
// frame 3 "start" and frame 12 "intro". The plain movie (version 9) has no
// scene data, only FrameLabel tags: "first" on frame 0, "later" on frame 4.
std::vector<uint8_t> writeTimeline(bool withScenes, uint32_t version)
{
    qmvwriter::TagStream tags;
    qmvwriter::appendFileAttributes(tags, qmvwriter::kAttributeTx3);
    if (withScenes)
        qmvwriter::appendSceneAndFrameLabelData(tags,
            { .scenes = { { 0, "one" }, { 10, "two" } }, .labels = { { 3, "start" }, { 12, "intro" } } });
    for (int i = 0; i < kFrames; ++i) {
        if (!withScenes && (i == 0 || i == 4))
            qmvwriter::appendFrameLabel(tags, i == 0 ? "first" : "later");
        tags.showFrame();
    }
    tags.end();
    qmvwriter::MovieHeader header;
    header.version = version;
    header.frame = { 0, 550 * 20, 0, 400 * 20 };
    header.frameCount = tags.frameCount();
    return qmvwriter::writeMovie(header, tags.bytes());
}

class MovieClipTest : public EventsFixture {
protected:
    MovieClipTest()
        : plain(player())
    {
        core()->setMovieToplevel(&plain, toplevel);
        for (auto [target, scenes, version] : { std::tuple { &movie, true, 10u }, { &plain, false, 9u } }) {
            // A Loader's content: a movie none loaded ignores its TX3 declaration.
            target->setLoader(&timelinetest::quietLoader());
            const std::vector<uint8_t> bytes = writeTimeline(scenes, version);
            target->streamReceived(bytes.data(), int32_t(bytes.size()), false);
            target->stop();
        }
    }

    ~MovieClipTest() override
    {
        for (SObject* node : m_clips)
            node->setScriptObject(nullptr);
    }

    // A placed clip playing its movie's timeline, constructed as the
    // timeline constructs it: its class is MovieClip.
    MovieClipObject* clip(ScriptPlayer& from)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        m_characters.back()->kind = CharacterDefinition::kSprite;
        m_characters.back()->movie = &from;
        SObject* node = SObject::create(core()->gc(), m_characters.back().get());
        keep(node);
        m_threads.push_back(std::make_unique<ScriptThread>(player()));
        ScriptThread* timeline = m_threads.back().get();
        timeline->setMovie(&from);
        timeline->attachTagData(
            from.reader(), from.startPosition(), from.limit() - from.startPosition(), kFrames, 0);
        timeline->setRootObject(node);
        node->setThread(timeline);
        timeline->seek(0, false);
        core()->queueConstructionAlways(node);
        core()->executeQueuedActions();
        m_clips.push_back(node);
        auto* object = dynamic_cast<MovieClipObject*>(node->scriptObject());
        EXPECT_NE(object, nullptr);
        return object ? hold(object) : nullptr;
    }
    static int32_t frameOf(MovieClipObject* clip) { return clip->node()->thread()->currentFrame(); }
    int32_t raised(const std::function<void()>& work, std::string* message = nullptr)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            if (message)
                *message = messageOf(e);
            return errorIdOf(e);
        }
        return 0;
    }
    Atom text(const char* value) { return str(value)->toAtom(); }
    void addFrameScript(MovieClipObject* clip, int32_t frame, TestListener* script)
    {
        Atom args[2] = { intToAtom(frame), script->toAtom() };
        clip->addFrameScript(args, 2);
    }

    ScriptPlayer plain;
    std::vector<SObject*> m_clips;
    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
    std::vector<std::unique_ptr<ScriptThread>> m_threads;
};

TEST_F(MovieClipTest, FramesCountFromTheSceneAndGotosFindNumbersAndLabels)
{
    MovieClipObject* mc = clip(movie);
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(mc->getTotalFrames(), kFrames);
    EXPECT_EQ(mc->getCurrentFrame(), 1);

    mc->gotoAndStop(intToAtom(3), str("two"));
    EXPECT_EQ(frameOf(mc), 12);
    EXPECT_EQ(mc->getCurrentFrame(), 3);
    EXPECT_FALSE(mc->getIsPlaying());
    EXPECT_EQ(textOf(mc->getCurrentLabel()), "intro");
    EXPECT_EQ(mc->getCurrentLabel(), str("intro")) << "names reach script interned";

    mc->gotoAndPlay(text("5"), nullptr);
    EXPECT_EQ(frameOf(mc), 14);
    EXPECT_TRUE(mc->getIsPlaying());
    mc->gotoAndPlay(text("intro"), nullptr);
    EXPECT_EQ(frameOf(mc), 12);
    mc->gotoAndStop(text("start"), str("one"));
    EXPECT_EQ(frameOf(mc), 3);
    EXPECT_EQ(textOf(platformlib::SceneSlotsAccess<>(mc->getCurrentScene()).name_()), "one");

    mc->prevFrame();
    EXPECT_EQ(frameOf(mc), 2);
    mc->nextScene();
    EXPECT_EQ(frameOf(mc), 10);
    EXPECT_TRUE(mc->getIsPlaying());
    mc->nextScene();
    EXPECT_EQ(frameOf(mc), 10) << "the last scene stays";
    mc->prevScene();
    EXPECT_EQ(frameOf(mc), 0);
}

TEST_F(MovieClipTest, AMoviesOwnTimelineCountsTheFramesThatArrived)
{
    // Half the movie has arrived: the header and the frames whose
    // ShowFrame tags are in.
    ScriptPlayer partial(player());
    core()->setMovieToplevel(&partial, toplevel);
    partial.setLoader(&timelinetest::quietLoader());
    const std::vector<uint8_t> bytes = writeTimeline(false, 10);
    partial.streamReceived(bytes.data(), int32_t(bytes.size() / 2), false);
    ASSERT_TRUE(partial.headerParsed());
    ASSERT_GE(partial.framesLoaded(), 0);
    m_characters.push_back(std::make_unique<CharacterDefinition>());
    m_characters.back()->kind = CharacterDefinition::kMovieRoot;
    m_characters.back()->movie = &partial;
    SObject* root = SObject::create(core()->gc(), m_characters.back().get());
    keep(root);
    partial.setRootObject(root);
    root->setThread(&partial);
    core()->queueConstructionAlways(root);
    core()->executeQueuedActions();
    m_clips.push_back(root);
    auto* own = dynamic_cast<MovieClipObject*>(root->scriptObject());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getFramesLoaded(), partial.framesLoaded() + 1);
    EXPECT_LT(own->getFramesLoaded(), kFrames);
    partial.streamReceived(bytes.data() + bytes.size() / 2, int32_t(bytes.size() - bytes.size() / 2), false);
    EXPECT_EQ(own->getFramesLoaded(), kFrames) << "at most the frame count";
    // A sprite has every frame once defined; enabled is written only when
    // it changes.
    MovieClipObject* mc = clip(movie);
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(mc->getFramesLoaded(), kFrames);
    EXPECT_TRUE(mc->getEnabled());
    mc->setEnabled(false);
    EXPECT_FALSE(mc->getEnabled());
    // Both are the timeline's legacy properties, which older script shares.
    EXPECT_EQ(
        readLegacyDisplayBoolean(player(), mc->node(), LegacyDisplayProperty::Enabled), LegacyBoolean::False);
    EXPECT_FALSE(mc->getTrackAsMenu());
    writeLegacyDisplayBoolean(player(), mc->node(), LegacyDisplayProperty::TrackAsMenu, true);
    EXPECT_TRUE(mc->getTrackAsMenu());
    partial.setRootObject(nullptr);
    root->setThread(nullptr);
}

TEST_F(MovieClipTest, BadArgumentsRaiseTheirErrorsInOrder)
{
    MovieClipObject* mc = clip(movie);
    ASSERT_NE(mc, nullptr);
    std::string message;
    EXPECT_EQ(raised([&] { mc->gotoAndStop(intToAtom(1), str("three")); }, &message), 2108);
    EXPECT_NE(message.find("Scene three was not found."), std::string::npos) << message;
    EXPECT_EQ(raised([&] { mc->gotoAndStop(text("intro"), str("one")); }, &message), 2109);
    EXPECT_NE(message.find("Frame label intro not found in scene one."), std::string::npos) << message;
    Atom one[1] = { intToAtom(0) };
    EXPECT_EQ(raised([&] { mc->addFrameScript(one, 1); }, &message), 2001);
    EXPECT_NE(message.find("got 1, 2 expected"), std::string::npos) << message;
    EXPECT_EQ(frameOf(mc), 0) << "nothing moved";

    // Without scene data a missing label leaves the frame at the scene base.
    MovieClipObject* other = clip(plain);
    other->gotoAndStop(intToAtom(7), nullptr);
    other->gotoAndStop(text("nowhere"), nullptr);
    EXPECT_EQ(frameOf(other), 0);
    other->gotoAndStop(text("later"), nullptr);
    EXPECT_EQ(frameOf(other), 4);
}

TEST_F(MovieClipTest, AGotoInsideAFrameScriptHappensAfterIt)
{
    MovieClipObject* mc = clip(plain);
    ASSERT_NE(mc, nullptr);
    int32_t seenInside = -1;
    int runs = 0;
    addFrameScript(mc, 0, hold(listener([&](EventObject*) {
        ++runs;
        mc->gotoAndStop(intToAtom(6), nullptr);
        seenInside = frameOf(mc);
    })));
    // The clip stands on frame 0: the script is queued for this frame.
    core()->executeQueuedActions();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seenInside, 0);
    EXPECT_EQ(frameOf(mc), 5);
    EXPECT_FALSE(mc->getIsPlaying());
}

TEST_F(MovieClipTest, NewerContentRunsTheNewFramesScriptsBeforeTheGotoReturns)
{
    for (bool newer : { true, false }) {
        SCOPED_TRACE(newer ? "version 10" : "version 9");
        MovieClipObject* mc = clip(newer ? movie : plain);
        ASSERT_NE(mc, nullptr);
        int runs = 0;
        addFrameScript(mc, 8, hold(listener([&](EventObject*) { ++runs; })));
        mc->gotoAndStop(intToAtom(9), nullptr);
        EXPECT_EQ(runs, newer ? 1 : 0);
        core()->executeQueuedActions();
        EXPECT_EQ(runs, 1);
    }
}

TEST_F(MovieClipTest, AThrowingFrameScriptStopsItsClip)
{
    MovieClipObject* mc = clip(plain);
    ASSERT_NE(mc, nullptr);
    mc->play();
    addFrameScript(mc, 0, hold(listener([&](EventObject*) { toplevel->throwArgumentError(2001); })));
    core()->executeQueuedActions();
    EXPECT_FALSE(mc->getIsPlaying());
    EXPECT_FALSE(mc->node()->thread()->isPlaying());
    // A null function takes the script away.
    Atom args[2] = { intToAtom(0), kNullObjectAtom };
    mc->addFrameScript(args, 2);
    EXPECT_FALSE(mc->hasFrameScript(0));
}

// A class's own frame scripts (the clip's methods, kept as its list) run as
// their bound methods would and become the table of those closures at the
// first later addFrameScript, which then replaces and removes as ever.
TEST_F(MovieClipTest, OwnFrameScriptsRunAsTheirBoundMethodsAndALaterCallChangesThemInPlace)
{
    using Dispatch = platformlib::MovieClipDispatch;
    MovieClipObject* mc = clip(plain);
    ASSERT_NE(mc, nullptr);
    // Lists the clip refuses, keeping no script: the caller then goes the
    // way of closures and addFrameScript.
    const OwnFrameScript descending[] = { { 3, Dispatch::stop }, { 2, Dispatch::play } };
    const OwnFrameScript repeated[] = { { 2, Dispatch::stop }, { 2, Dispatch::play } };
    const OwnFrameScript negative[] = { { -1, Dispatch::stop } };
    const OwnFrameScript missing[] = { { 2, mc->vtable()->methodCount() } };
    const struct {
        const char* what;
        std::span<const OwnFrameScript> scripts;
    } refused[] = { { "descending", descending }, { "repeated", repeated }, { "negative", negative },
        { "a method the clip lacks", missing }, { "empty", {} } };
    for (const auto& c : refused) {
        EXPECT_FALSE(mc->addOwnFrameScripts(c.scripts)) << c.what;
        for (int32_t frame = -1; frame < kFrames; ++frame)
            EXPECT_FALSE(mc->hasFrameScript(frame)) << c.what << " " << frame;
    }

    static constexpr OwnFrameScript kOwn[] = { { 0, Dispatch::nextFrame }, { 4, Dispatch::play },
        { 7, Dispatch::stop }, { 9, Dispatch::gotoAndStop } };
    ASSERT_TRUE(mc->addOwnFrameScripts(kOwn));
    // A second list, or one after a table, is refused.
    EXPECT_FALSE(mc->addOwnFrameScripts(kOwn));
    for (int32_t frame = -1; frame < kFrames + 2; ++frame)
        EXPECT_EQ(mc->hasFrameScript(frame), frame == 0 || frame == 4 || frame == 7 || frame == 9) << frame;
    // The clip stands on frame 0, which has a script: it is queued, and
    // nextFrame called inside it moves the clip once the script returns.
    core()->executeQueuedActions();
    EXPECT_EQ(frameOf(mc), 1);
    mc->runFrameScript(4);
    EXPECT_TRUE(mc->getIsPlaying());
    mc->runFrameScript(7);
    EXPECT_FALSE(mc->getIsPlaying());
    // A method called without its argument raises; the script's error
    // stops the clip as a closure's would.
    mc->play();
    mc->runFrameScript(9);
    EXPECT_FALSE(mc->getIsPlaying());
    EXPECT_EQ(frameOf(mc), 1);

    // The first later call: frame 4's own script removed, 0's replaced, 5
    // added, the others kept as their methods' closures.
    const Atom stopClosure = methodClosureOf(mc->vtable()->methodEnv(Dispatch::stop), mc->toAtom());
    int replaced = 0, added = 0;
    Atom pairs[6] = { intToAtom(4), kNullObjectAtom, intToAtom(0),
        hold(listener([&](EventObject*) { ++replaced; }))->toAtom(), intToAtom(5),
        hold(listener([&](EventObject*) { ++added; }))->toAtom() };
    mc->addFrameScript(pairs, 6);
    for (int32_t frame = -1; frame < kFrames + 2; ++frame)
        EXPECT_EQ(mc->hasFrameScript(frame), frame == 0 || frame == 5 || frame == 7 || frame == 9) << frame;
    EXPECT_FALSE(mc->addOwnFrameScripts(kOwn));
    mc->runFrameScript(0);
    mc->runFrameScript(5);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(frameOf(mc), 1);
    mc->play();
    mc->runFrameScript(7);
    EXPECT_FALSE(mc->getIsPlaying());
    // Reading the method again gives the closure that was live before.
    EXPECT_EQ(methodClosureOf(mc->vtable()->methodEnv(Dispatch::stop), mc->toAtom()), stopClosure);
}

TEST_F(MovieClipTest, ScenesWithAndWithoutSceneData)
{
    MovieClipObject* mc = clip(movie);
    ASSERT_NE(mc, nullptr);
    ArrayObject* scenes = mc->getScenes();
    ASSERT_EQ(scenes->getLength(), 2u);
    platformlib::SceneSlotsAccess<> two(atomPointer<ScriptObject>(scenes->getUintProperty(1)));
    EXPECT_EQ(textOf(two.name_()), "two");
    EXPECT_EQ(two.numFrames_(), 10);
    ASSERT_EQ(two.labels_()->getLength(), 1u);
    auto* intro
        = dynamic_cast<FrameLabelObject*>(atomPointer<ScriptObject>(two.labels_()->getUintProperty(0)));
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(textOf(intro->getName()), "intro");
    EXPECT_EQ(intro->getFrame(), 3);

    MovieClipObject* other = clip(plain);
    scenes = other->getScenes();
    ASSERT_EQ(scenes->getLength(), 1u);
    platformlib::SceneSlotsAccess<> only(atomPointer<ScriptObject>(scenes->getUintProperty(0)));
    EXPECT_EQ(textOf(only.name_()), "");
    EXPECT_EQ(only.numFrames_(), kFrames);
    ASSERT_EQ(only.labels_()->getLength(), 2u);
    auto* later
        = dynamic_cast<FrameLabelObject*>(atomPointer<ScriptObject>(only.labels_()->getUintProperty(1)));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(textOf(later->getName()), "later");
    EXPECT_EQ(later->getFrame(), 5);
    EXPECT_EQ(textOf(other->getCurrentFrameLabel()), "first");
    other->nextFrame();
    EXPECT_EQ(other->getCurrentFrameLabel(), nullptr);
    EXPECT_EQ(textOf(other->getCurrentLabel()), "first");
}

TEST_F(MovieClipTest, AOneFrameClipNeverPlays)
{
    ClassClosure* type = platformClass(platformlib::classes::MovieClip);
    Atom argv[1] = { type->toAtom() };
    auto* made = dynamic_cast<MovieClipObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
    ASSERT_NE(made, nullptr);
    hold(made);
    made->play();
    EXPECT_EQ(made->getTotalFrames(), 1);
    EXPECT_FALSE(made->getIsPlaying());
}

TEST_F(MovieClipTest, StopAllMovieClipsStopsTheWholeSubtree)
{
    MovieClipObject* parent = clip(plain);
    ASSERT_NE(parent, nullptr);
    ClassClosure* type = platformClass(platformlib::classes::MovieClip);
    Atom argv[1] = { type->toAtom() };
    std::vector<MovieClipObject*> kids;
    for (int i = 0; i < 2; ++i) {
        kids.push_back(
            hold(dynamic_cast<MovieClipObject*>(atomPointer<ScriptObject>(type->construct(0, argv)))));
        ASSERT_NE(kids.back(), nullptr);
    }
    parent->addChild(kids[0]);
    kids[0]->addChild(kids[1]);
    parent->play();
    for (MovieClipObject* kid : kids) {
        kid->play();
        ASSERT_TRUE(kid->node()->thread()->isPlaying());
    }
    parent->stopAllMovieClips();
    EXPECT_FALSE(parent->node()->thread()->isPlaying());
    for (MovieClipObject* kid : kids)
        EXPECT_FALSE(kid->node()->thread()->isPlaying());
}

} // namespace
} // namespace tvmplus::player_vm_test
