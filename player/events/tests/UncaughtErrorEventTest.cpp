// Uncaught errors as events: the loader chain from the erring movie
// outwards, prevention of the player's report, listeners that throw, and
// unheard error events offered to the same listeners.
#include "player/events/tests/EventsFixture.h"
#include "runtime/vm/core/Exception.h"

#include <map>
#include <set>

namespace tvmplus::player_vm_test {
namespace {

// Two movies: the outer one's root holds a Loader whose loaded (inner)
// movie's root is below it. Each root has a LoaderInfo; the inner one's
// names the Loader.
class TestLoaders final : public UncaughtErrorChain::Loaders {
public:
    SObject* rootNodeOf(ScriptPlayer* movie) override
    {
        ++asked;
        auto it = roots.find(movie);
        return it == roots.end() ? nullptr : it->second;
    }
    void step(SObject* node, ScriptObject** loaderInfo, ScriptObject** loader) override
    {
        auto it = steps.find(node);
        *loaderInfo = it == steps.end() ? nullptr : it->second.loaderInfo;
        *loader = it == steps.end() ? nullptr : it->second.loader;
    }
    SObject* nodeOf(ScriptObject* loader) override
    {
        EventDispatcherObject* dispatcher = EventDispatcherObject::of(loader);
        return dispatcher ? dispatcher->displayNode() : nullptr;
    }
    bool isMovieRoot(SObject* node) override { return movieRoots.count(node) != 0; }
    EventDispatcherObject* uncaughtErrorEvents(ScriptObject* owner, bool) override
    {
        auto it = events.find(owner);
        return it == events.end() ? nullptr : it->second;
    }

    int asked = 0;
    std::map<ScriptPlayer*, SObject*> roots;
    std::map<SObject*, UncaughtErrorChain::Link> steps;
    std::set<SObject*> movieRoots;
    std::map<ScriptObject*, EventDispatcherObject*> events;
};

class UncaughtErrorEventTest : public EventsFixture {
protected:
    UncaughtErrorEventTest()
        : inner(player())
    {
        dispatch.setLoaders(&loaders);
        outerRoot = displayObject(player()->displayTop());
        loader = displayObject(outerRoot->displayNode());
        innerRoot = displayObject(loader->displayNode());
        outerInfo = newDispatcher();
        innerInfo = newDispatcher();
        loaders.roots[&movie] = outerRoot->displayNode();
        loaders.roots[&inner] = innerRoot->displayNode();
        loaders.movieRoots = { outerRoot->displayNode(), innerRoot->displayNode() };
        loaders.steps[outerRoot->displayNode()] = { outerInfo, nullptr };
        loaders.steps[innerRoot->displayNode()] = { innerInfo, loader };
        for (ScriptObject* owner : { static_cast<ScriptObject*>(outerInfo),
                 static_cast<ScriptObject*>(innerInfo), static_cast<ScriptObject*>(loader) })
            loaders.events[owner] = newDispatcher(kUncaughtErrorEventsClass);
    }

    EventDispatcherObject* eventsOf(ScriptObject* owner) { return loaders.events[owner]; }
    // A RangeError thrown by code of the inner movie, reported as the
    // player reports what escapes its work.
    void reportError(ScriptPlayer* of)
    {
        ClassClosure* rangeError = toplevel->builtinClass(kClassRangeError);
        Atom argv[2] = { rangeError->toAtom(), str("inner failure")->toAtom() };
        Exception* exception = Exception::create(core(), rangeError->construct(1, argv));
        core()->reportUncaughtErrorForMovie(exception, innerRoot, toplevel, of);
    }

    ScriptPlayer inner;
    TestLoaders loaders;
    NodeDispatcher* outerRoot = nullptr;
    NodeDispatcher* loader = nullptr;
    NodeDispatcher* innerRoot = nullptr;
    EventDispatcherObject* outerInfo = nullptr;
    EventDispatcherObject* innerInfo = nullptr;
};

TEST_F(UncaughtErrorEventTest, WithoutListenersNoEventIsMade)
{
    reportError(&inner);
    EXPECT_EQ(loaders.asked, 0);
    EXPECT_EQ(console.text, "RangeError: inner failure\n");
}

TEST_F(UncaughtErrorEventTest, TheOuterLoaderHearsCaptureBeforeTheInnerLoaderInfoAndAgainBubbling)
{
    eventsOf(loader)->addEventListener(str("uncaughtError"), tracing("loaderCapture"), true, 0, false);
    eventsOf(loader)->addEventListener(str("uncaughtError"), tracing("loader"), false, 0, false);
    eventsOf(innerInfo)->addEventListener(str("uncaughtError"), hold(listener([this](EventObject* e) {
        log += "innerInfo:" + std::to_string(e->getEventPhase()) + ";";
        EXPECT_EQ(e->target(), innerInfo);
        EXPECT_EQ(e->currentTarget(), innerInfo);
        EXPECT_TRUE(isInstanceOfPlatformClass(e, kUncaughtErrorEventClass));
    })),
        false, 0, false);
    eventsOf(outerInfo)->addEventListener(str("uncaughtError"), tracing("outerInfo"), false, 0, false);
    reportError(&inner);
    EXPECT_EQ(log, "loaderCapture:1;innerInfo:2;loader:3;")
        << "the outer movie's LoaderInfo has no Loader: the chain ends before it";
    EXPECT_EQ(console.text, "RangeError: inner failure\n") << "nobody prevented the report";
}

TEST_F(UncaughtErrorEventTest, PreventDefaultOnTheErringMoviesLoaderInfoSuppressesTheReport)
{
    eventsOf(innerInfo)->addEventListener(
        str("uncaughtError"), hold(listener([](EventObject* e) { e->preventDefault(); })), false, 0, false);
    reportError(&inner);
    EXPECT_EQ(console.text, "");

    // An origin that is no dispatcher is content of its toplevel.
    ClassClosure* rangeError = toplevel->builtinClass(kClassRangeError);
    Atom argv[2] = { rangeError->toAtom(), str("plain origin")->toAtom() };
    Atom none[1] = { kUndefinedAtom };
    ScriptObject* plain = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, none));
    core()->reportUncaughtErrorForMovie(
        Exception::create(core(), rangeError->construct(1, argv)), plain, toplevel, &inner);
    EXPECT_EQ(console.text, "");
}

TEST_F(UncaughtErrorEventTest, AThrowingListenerCausesNoSecondReport)
{
    eventsOf(innerInfo)->addEventListener(str("uncaughtError"), hold(listener([this](EventObject*) {
        log += "heard;";
        toplevel->throwError(2094);
    })),
        false, 0, false);
    eventsOf(innerInfo)->addEventListener(str("uncaughtError"), logging("next"), false, -1, false);
    reportError(&inner);
    EXPECT_EQ(log, "heard;next;");
    EXPECT_EQ(console.text, "RangeError: inner failure\n");
}

TEST_F(UncaughtErrorEventTest, AnUnheardErrorEventIsOfferedBeforeItIsTraced)
{
    Atom seen = kUndefinedAtom;
    eventsOf(outerInfo)->addEventListener(str("uncaughtError"), hold(listener([&](EventObject* e) {
        seen = toplevel->getPublicProperty(e->toAtom(), str("error"));
        e->preventDefault();
    })),
        false, 0, false);
    ClassClosure* ioError = platformClass(474);
    Atom argv[6] = { ioError->toAtom(), str("ioError")->toAtom(), kFalseAtom, kFalseAtom,
        str("Error #2032: Stream Error.")->toAtom(), intToAtom(2032) };
    auto* event = static_cast<EventObject*>(atomPointer<ScriptObject>(ioError->construct(5, argv)));
    // The unheard event comes from a display object no timeline placed: of
    // the player's root movie.
    NodeDispatcher* source = displayObject(outerRoot->displayNode());
    loaders.roots[player()->rootMovie()] = outerRoot->displayNode();
    dispatchEvent(source, event);
    EXPECT_EQ(seen, event->toAtom()) << "the event itself is the error";
    EXPECT_EQ(console.text, "");
}

} // namespace
} // namespace tvmplus::player_vm_test
