// Event dispatch through the display tree: paths, phases, subtrees,
// broadcast registration, the errors of the child primitives, and what an
// unloaded movie leaves behind.
#include "player/events/EventDispatch.h"
#include "player/core/vm/FrameLabelObject.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

constexpr int32_t kFrameLabelClass = 420;

// Listeners by (object, type, capture); invocations logged as
// "type:phase@name;".
class RecordingListeners final : public EventDispatch::Listeners {
public:
    SObject* nodeOf(ScriptObject* dispatcher) override
    {
        auto it = nodes.find(dispatcher);
        return it == nodes.end() ? nullptr : it->second;
    }
    bool hasListeners(ScriptObject* dispatcher, String* type, bool capture) override
    {
        return listening.count({ dispatcher, textOf(type), capture }) != 0;
    }
    bool invokeListeners(ScriptObject* dispatcher, ScriptObject*, const EventDispatch::EventRecord& record,
        EventDispatch::Phase phase) override
    {
        if (!hasListeners(dispatcher, record.type, phase == EventDispatch::kCapturing))
            return false;
        log += textOf(record.type) + ":" + std::to_string(int(phase)) + "@" + names[dispatcher] + ";";
        return stopAt == dispatcher;
    }
    std::map<ScriptObject*, SObject*> nodes;
    std::map<ScriptObject*, std::string> names;
    std::set<std::tuple<ScriptObject*, std::string, bool>> listening;
    ScriptObject* stopAt = nullptr;
    std::string log;
};

class EventDispatchTest : public PlayerCoreFixture {
protected:
    EventDispatchTest()
        : toplevel(newToplevel())
        , movie(player())
        , dispatch(core())
    {
        core()->setMovieToplevel(&movie, toplevel);
        dispatch.setListeners(&listeners);
        stage = player()->displayTop();
        bind(stage, "stage");
    }
    ~EventDispatchTest() override
    {
        m_threads.clear();
        stage->setScriptObject(nullptr);
    }

    // A node of a sprite of the test movie below parent (kept when it has
    // none), with a script object named name (none for null).
    SObject* node(const char* name, SObject* parent)
    {
        m_characters.push_back(std::make_unique<CharacterDefinition>());
        m_characters.back()->kind = CharacterDefinition::kSprite;
        m_characters.back()->movie = &movie;
        SObject* made = SObject::create(core()->gc(), m_characters.back().get());
        if (parent)
            parent->appendChild(made);
        else
            keep(made);
        if (name)
            bind(made, name);
        return made;
    }
    void bind(SObject* n, const char* name)
    {
        Atom none[1] = { kUndefinedAtom };
        auto* object = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, none));
        n->setScriptObject(object);
        listeners.nodes[object] = n;
        listeners.names[object] = name;
    }
    void listen(SObject* n, const char* type, bool capture = false)
    {
        listeners.listening.insert({ n->scriptObject(), type, capture });
    }
    // The thread of a movie that placed n.
    void placeBy(SObject* n, ScriptPlayer* by)
    {
        m_threads.push_back(std::make_unique<ScriptThread>(player()));
        m_threads.back()->setMovie(by);
        m_threads.back()->setRootObject(n);
        n->setThread(m_threads.back().get());
    }

    PlayerToplevel* toplevel;
    ScriptPlayer movie;
    RecordingListeners listeners;
    EventDispatch dispatch;
    SObject* stage = nullptr;

private:
    std::vector<std::unique_ptr<CharacterDefinition>> m_characters;
    std::vector<std::unique_ptr<ScriptThread>> m_threads;
};

TEST_F(EventDispatchTest, InstallsItselfForTheCoreAndThePlayerAndLeavesWithIt)
{
    EXPECT_EQ(core()->eventDelivery(), &dispatch);
    EXPECT_EQ(player()->displayScriptHooks(), &dispatch);
    {
        EventDispatch other(core());
        EXPECT_EQ(core()->eventDelivery(), &other);
    }
    EXPECT_EQ(core()->eventDelivery(), nullptr);
    EXPECT_EQ(player()->displayScriptHooks(), nullptr);
    core()->setEventDelivery(&dispatch);
    player()->setDisplayScriptHooks(&dispatch);
}

TEST_F(EventDispatchTest, APathRunsThroughScriptObjectsUpToTheStageRoot)
{
    SObject* a = node("a", stage);
    SObject* b = node("b", a);
    SObject* plain = node(nullptr, b);
    SObject* c = node("c", plain);
    std::vector<SObject*> path;
    dispatch.buildPropagationPath(b, path);
    EXPECT_EQ(path, (std::vector<SObject*> { b, a, stage }));
    path.clear();
    dispatch.buildPropagationPath(c, path);
    EXPECT_EQ(path, std::vector<SObject*> { c }) << "a node without a script object ends the path";
    // Off the stage the path ends at the last ancestor with a script object.
    SObject* loose = node("loose", nullptr);
    SObject* inner = node("inner", loose);
    path.clear();
    dispatch.buildPropagationPath(inner, path);
    EXPECT_EQ(path, (std::vector<SObject*> { inner, loose }));
}

TEST_F(EventDispatchTest, PhasesRunCaptureTargetThenBubbleOnlyWhenSomeoneListens)
{
    SObject* a = node("a", stage);
    SObject* b = node("b", a);
    // Nobody listens: nothing is built or delivered.
    player()->displayScriptHooks()->dispatchEventOfType(b, "added", true, false);
    EXPECT_EQ(listeners.log, "");

    listen(stage, "added", true);
    listen(a, "added");
    listen(b, "added");
    listen(b, "added", true); // a target's own capture listener does not run
    player()->displayScriptHooks()->dispatchEventOfType(b, "added", true, false);
    EXPECT_EQ(listeners.log, "added:1@stage;added:2@b;added:3@a;");
    listeners.log.clear();
    player()->displayScriptHooks()->dispatchEventOfType(b, "added", false, false);
    EXPECT_EQ(listeners.log, "added:1@stage;added:2@b;") << "not bubbling";
    // A stop at the target keeps the event from its ancestors.
    listeners.log.clear();
    listeners.stopAt = b->scriptObject();
    player()->displayScriptHooks()->dispatchEventOfType(b, "added", true, false);
    EXPECT_EQ(listeners.log, "added:1@stage;added:2@b;");
}

TEST_F(EventDispatchTest, SubtreesAreServedDepthFirstAndBroadcastListenersRegisteredOnce)
{
    SObject* a = node("a", stage);
    SObject* a1 = node("a1", a);
    node("a1x", a1);
    node("a2", a);
    for (const char* name : { "a", "a1", "a1x", "a2" })
        for (auto& [object, n] : listeners.names)
            if (n == name)
                listeners.listening.insert({ object, "addedToStage", false });
    player()->displayScriptHooks()->dispatchEventOfTypeToSubtree(a, "addedToStage");
    EXPECT_EQ(listeners.log, "addedToStage:2@a;addedToStage:2@a1;addedToStage:2@a1x;addedToStage:2@a2;");

    listen(a1, "enterFrame");
    listen(a, "exitFrame");
    DisplayList* list = player()->mainDisplayList();
    DisplayListEvents& events = list->events();
    for (int i = 0; i < 2; ++i)
        player()->displayScriptHooks()->registerBroadcastListeners(a, list);
    ASSERT_EQ(events.enterFrame.length(), 1u);
    EXPECT_EQ(events.enterFrame.get(0), a1->scriptObject());
    ASSERT_EQ(events.exitFrame.length(), 1u);
    EXPECT_EQ(events.frameConstructed.length(), 0u);
    events.clearBroadcastLists();
}

TEST_F(EventDispatchTest, TheChildPrimitivesThrowTheirScriptErrors)
{
    SObject* a = node("a", stage);
    SObject* b = node("b", a);
    try {
        player()->insertChild(a, b, 0, true);
        ADD_FAILURE() << "no error";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2150);
        EXPECT_EQ(messageOf(e),
            "Error #2150: An object cannot be added as a child to one of it's children (or children's "
            "children, etc.).");
    }
    EXPECT_EQ(a->parent(), stage);
}

TEST_F(EventDispatchTest, AnUnloadedMoviesListenersLeaveEveryBroadcastList)
{
    ScriptPlayer other(player());
    SObject* mine = node("mine", stage);
    SObject* theirs = node("theirs", stage);
    placeBy(mine, &movie);
    placeBy(theirs, &other);
    Atom none[1] = { kUndefinedAtom };
    auto* label = static_cast<FrameLabelObject*>(
        atomPointer<ScriptObject>(toplevel->platformClass(kFrameLabelClass)->construct(0, none)));
    keep(label);
    label->setLabel(mine, 1, 0);
    DisplayListEvents& events = player()->mainDisplayList()->events();
    for (SObject* n : { mine, theirs }) {
        events.enterFrame.add(n->scriptObject());
        core()->addActivateListener(n->scriptObject(), true);
    }
    events.frameLabel.add(label);
    player()->forgetUnloadedContent(&movie);
    ASSERT_EQ(events.enterFrame.length(), 1u);
    EXPECT_EQ(events.enterFrame.get(0), theirs->scriptObject());
    EXPECT_EQ(events.frameLabel.length(), 0u) << "a label of a clip of the movie";
    listeners.listening.insert({ theirs->scriptObject(), "activate", false });
    listeners.listening.insert({ mine->scriptObject(), "activate", false });
    core()->dispatchActivateEvent(true);
    EXPECT_EQ(listeners.log, "activate:2@theirs;");
    events.clearBroadcastLists();
}

} // namespace
} // namespace tvmplus::player_vm_test
