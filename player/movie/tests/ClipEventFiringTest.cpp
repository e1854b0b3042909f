// player/movie/tests/ClipEventFiringTest.cpp: what a legacy clip event does
// beyond the clip's own actions (the frame label a button-like event seeks
// to, the handler calls of the clip's legacy object), what a removed clip
// keeps queued, and the unload walk of an unloading movie.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/PlaceInfo.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/movie/tests/TimelineSupport.h"

#include "legacy/objects/ActionContext.h"
#include "legacy/objects/ActionList.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"

#include <algorithm>
#include <set>

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

// Clip actions of version-8 content: the reserved word, the all-events
// mask, records of 4-byte flags, a size and one action byte, the end.
std::vector<uint8_t> clipActions(std::initializer_list<uint32_t> events)
{
    std::vector<uint8_t> out { 0, 0 };
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    uint32_t all = 0;
    for (uint32_t event : events)
        all |= event;
    u32(all);
    for (uint32_t event : events) {
        u32(event);
        u32(1);
        out.push_back(0xA0);
    }
    u32(0);
    return out;
}

class ClipEventFiringTest : public LegacyPlayerFixture {
protected:
    // A movie of version whose one clip (depth 1) has three frames, the
    // second labelled "_over" and the third "_down".
    std::unique_ptr<ScriptPlayer> movieWithLabelledClip(uint32_t version)
    {
        TagStream clip;
        clip.showFrame();
        qmvwriter::appendFrameLabel(clip, "_over");
        clip.showFrame();
        qmvwriter::appendFrameLabel(clip, "_down");
        clip.showFrame();
        TagStream tags;
        qmvwriter::appendDefineSprite(tags, 2, clip);
        place(tags, 2, 1);
        tags.showFrame();
        return playMovie(player(), tags, 1, version);
    }
    // The timeline of the clip at depth 1, its legacy object running
    // under the movie's security context (what queued actions run as).
    ScriptThread* clipTimeline(ScriptPlayer& movie)
    {
        SObject* node = childAtDepth(movie.rootObject(), 1);
        ScriptThread* thread = node ? node->thread() : nullptr;
        if (thread)
            player()->clipObject(thread)->setSecurityContext(movie.securityContext());
        return thread;
    }
    // The entries of a queue that name thread, as handler indexes (-1 for
    // code).
    std::vector<int32_t> handlersQueuedFor(int queue, const ScriptThread* thread)
    {
        std::vector<int32_t> out;
        for (ActionRecord* r = player()->actionList(queue)->head(); r; r = r->next)
            if (r->thread == thread)
                out.push_back(r->handler);
        return out;
    }
};

// From version 6 a button-like event seeks the clip to its label and stops
// it there; a label the clip lacks, or older content, leaves it playing.
TEST_F(ClipEventFiringTest, ButtonLikeEventsSeekTheClipToTheirLabel)
{
    struct Case {
        const char* what;
        uint32_t event;
        bool menuForm;
        uint32_t version;
        int32_t frame;
    };
    const Case cases[] = {
        { "roll over", 0x2000, false, 8, 1 },
        { "press", 0x400, false, 8, 2 },
        { "release", 0x800, false, 6, 1 },
        { "drag out", 0x10000, false, 8, 1 },
        { "drag out of a menu (_up)", 0x10000, true, 8, 0 },
        { "roll out (_up)", 0x4000, false, 8, 0 },
        { "mouse down (no label)", 0x10, false, 8, 0 },
        { "roll over, version 5", 0x2000, false, 5, 0 },
    };
    for (const Case& c : cases) {
        auto movie = movieWithLabelledClip(c.version);
        ScriptThread* clip = clipTimeline(*movie);
        ASSERT_NE(clip, nullptr) << c.what;
        ASSERT_EQ(clip->currentFrame(), 0) << c.what;
        clip->fireClipEvent(c.event, 0, c.menuForm);
        EXPECT_EQ(clip->currentFrame(), c.frame) << c.what;
        EXPECT_EQ(clip->isPlaying(), c.frame == 0) << c.what;
    }
    EXPECT_FALSE(player()->abortFlag());
}

// A handler of the clip's legacy object is called for its event: an entry
// without code naming the handler's index, on the construct queue for
// initialize and the normal queue otherwise. Load calls onLoad always; key
// events reach only the focused clip; content before version 6 has no
// handler calls.
TEST_F(ClipEventFiringTest, HandlersOfTheLegacyObjectAreQueued)
{
    for (const uint32_t version : { 8u, 5u }) {
        player()->actionList(CorePlayer::kNormalQueue)->clear();
        player()->actionList(CorePlayer::kConstructQueue)->clear();
        auto movie = movieWithLabelledClip(version);
        ScriptThread* clip = clipTimeline(*movie);
        ASSERT_NE(clip, nullptr);
        LegacyScriptObject* object = player()->clipObject(clip);
        for (const char* handler : { "onRollOut", "onInitialize", "onKeyDown" })
            object->setMemberByName(handler, ScriptAtom::object(newObject()), 0);

        const bool modern = version >= 6;
        EXPECT_EQ(clip->fireClipEvent(0x4000), modern) << "roll out, handled";
        EXPECT_FALSE(clip->fireClipEvent(0x2000)) << "roll over, no handler";
        EXPECT_EQ(clip->fireClipEvent(0x1), modern) << "load without onLoad";
        EXPECT_FALSE(clip->fireClipEvent(0x1)) << "load fires once a frame";
        clip->fireClipEvent(0x200);
        EXPECT_FALSE(clip->fireClipEvent(0x40)) << "key down, not focused";
        clip->displayList()->setFocus(clip->rootObject(), false);
        ASSERT_EQ(clip->displayList()->focusNode(), clip->rootObject());
        EXPECT_EQ(clip->fireClipEvent(0x40), modern) << "key down, focused";

        const std::vector<int32_t> normal
            = modern ? std::vector<int32_t> { 14, 0, 6 } : std::vector<int32_t> {};
        const std::vector<int32_t> construct = modern ? std::vector<int32_t> { 9 } : std::vector<int32_t> {};
        EXPECT_EQ(handlersQueuedFor(CorePlayer::kNormalQueue, clip), normal) << version;
        EXPECT_EQ(handlersQueuedFor(CorePlayer::kConstructQueue, clip), construct) << version;
        clip->displayList()->setFocus(nullptr, false);
    }
    // A clip whose object has no security context cannot run the call:
    // nothing is queued and the event answers so.
    auto movie = movieWithLabelledClip(8);
    SObject* node = childAtDepth(movie->rootObject(), 1);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(player()->clipObject(node)->getSecurityContextPtr(), nullptr);
    EXPECT_FALSE(node->thread()->fireClipEvent(0x1));
    EXPECT_TRUE(handlersQueuedFor(CorePlayer::kNormalQueue, node->thread()).empty());
}

// A clip of newer content, its object under the movie's sandbox, calls no
// legacy handler for its load; the same clip of legacy content does.
TEST_F(ClipEventFiringTest, NewerContentQueuesNoLegacyHandlerCall)
{
    for (const bool tx3 : { false, true }) {
        SCOPED_TRACE(tx3);
        player()->actionList(CorePlayer::kNormalQueue)->clear();
        auto movie = movieWithLabelledClip(10);
        movie->setTX3(tx3);
        ScriptThread* clip = clipTimeline(*movie);
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(player()->clipObject(clip)->getSecurityContextPtr(), nullptr);
        EXPECT_EQ(clip->fireClipEvent(0x1), !tx3);
        EXPECT_EQ(handlersQueuedFor(CorePlayer::kNormalQueue, clip),
            tx3 ? std::vector<int32_t> {} : std::vector<int32_t> { 0 });
    }
    player()->actionList(CorePlayer::kNormalQueue)->clear();
}

// The input events reach every registered clip; a restricted player keeps
// them from untrusted clips but not the other events; run now runs the
// queued actions and drops the pending update-after-event request.
TEST_F(ClipEventFiringTest, InputEventsAreBroadcastToRegisteredClips)
{
    ActionList* normal = player()->actionList(CorePlayer::kNormalQueue);
    normal->clear();
    player()->setRenderAfterEvent(true);
    EXPECT_FALSE(player()->broadcastClipEvent(0x10, true)) << "no clip answers";
    EXPECT_TRUE(player()->renderAfterEvent()) << "nothing ran";

    auto movie = movieWithLabelledClip(8);
    ScriptThread* clip = clipTimeline(*movie);
    ASSERT_NE(clip, nullptr);
    LegacyScriptObject* object = player()->clipObject(clip);
    for (const char* handler : { "onMouseDown", "onEnterFrame" })
        object->setMemberByName(handler, ScriptAtom::object(newObject()), 0);
    SecurityContext* context = object->getSecurityContextPtr();
    ASSERT_NE(context, nullptr);
    context->setTrusted(false);

    struct Case {
        bool restricted;
        uint32_t event;
        bool answered;
    };
    const Case cases[] = {
        { false, 0x10, true }, { true, 0x10, false }, // an input event withheld from an untrusted clip
        { true, 0x2, true }, // enter frame is not
        { false, 0x20, false }, // no handler for mouse up
    };
    for (const Case& c : cases) {
        normal->clear();
        player()->setRestrictedBroadcast(c.restricted);
        EXPECT_EQ(player()->broadcastClipEvent(c.event, false), c.answered) << std::hex << c.event;
        EXPECT_EQ(handlersQueuedFor(CorePlayer::kNormalQueue, clip).size(), c.answered ? 1u : 0u);
    }
    // Each enter frame clears the fired mask first: two in one frame both run.
    EXPECT_TRUE(clip->fireClipEvent(0x2));
    EXPECT_TRUE(clip->fireClipEvent(0x2));
    context->setTrusted(true);
    normal->clear();
    EXPECT_TRUE(player()->broadcastClipEvent(0x10, false)) << "a trusted clip hears it";
    normal->clear();
    player()->setRestrictedBroadcast(false);

    player()->setRenderAfterEvent(true);
    EXPECT_TRUE(player()->broadcastClipEvent(0x10, true));
    EXPECT_TRUE(normal->isEmpty()) << "the queued call ran";
    EXPECT_FALSE(player()->renderAfterEvent());
}

// A placed clip has no legacy object until script asks for one: its
// matching block is queued all the same, under its movie's context.
TEST_F(ClipEventFiringTest, AClipWithoutItsLegacyObjectQueuesUnderItsMoviesContext)
{
    ActionList* normal = player()->actionList(CorePlayer::kNormalQueue);
    normal->clear();
    auto movie = movieWithLabelledClip(8);
    if (!movie->securityContext())
        movie->setSecurityContext(SecurityContext::create(gc(), movie.get(), 8));
    SObject* node = childAtDepth(movie->rootObject(), 1);
    ScriptThread* clip = node ? node->thread() : nullptr;
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(player()->clipScriptObject(clip), nullptr);
    static const std::vector<uint8_t> actions = clipActions({ 0x10 });
    clip->clipEvents().addClipActions(actions.data(), int32_t(actions.size()), 8, 0);
    EXPECT_TRUE(clip->fireClipEvent(0x10));
    ASSERT_EQ(normal->count(), 1u);
    EXPECT_EQ(normal->head()->thread, clip);
    EXPECT_EQ(normal->head()->context, movie->securityContext());
    normal->clear();
}

// Selection's set focus: one argument only; null clears; from version 6 a
// clip takes the focus when its "focusEnabled" is true, before that a
// clip hands it to its first button (none here).
TEST_F(ClipEventFiringTest, SetFocusNamesItsNodeByTargetPath)
{
    for (const uint32_t version : { 8u, 5u }) {
        TagStream clip;
        clip.showFrame();
        TagStream tags;
        qmvwriter::appendDefineSprite(tags, 2, clip);
        qmvwriter::Placement p;
        p.version = 2;
        p.characterId = 2;
        p.depth = 1;
        p.name = std::string("ball");
        qmvwriter::appendPlaceObject(tags, p);
        tags.showFrame();
        auto movie = playMovie(player(), tags, 1, version);
        ScriptThread* ball = clipTimeline(*movie);
        ASSERT_NE(ball, nullptr);
        player()->clipObject(ball)->setMemberByName("focusEnabled", ScriptAtom::boolean(true), 0);
        DisplayList* list = movie->displayList();
        ASSERT_NE(list, nullptr);
        const auto setFocus = [&](std::vector<ScriptAtom> arguments) {
            LegacyNativeCall call;
            call.player = player();
            call.clip = movie.get();
            call.argumentCount = int32_t(arguments.size());
            call.arguments = arguments.data();
            call.methodId = 4;
            findNativeDispatcher(600)(call);
            return call.result.word;
        };
        const ScriptAtom path = name("ball");
        EXPECT_EQ(setFocus({ path, path }), kAtomFalse) << version;
        EXPECT_EQ(setFocus({ path }), version >= 6 ? kAtomTrue : kAtomFalse) << version;
        EXPECT_EQ(list->focusNode(), version >= 6 ? ball->rootObject() : nullptr) << version;
        EXPECT_EQ(setFocus({ ScriptAtom::null() }), kAtomTrue) << version;
        EXPECT_EQ(list->focusNode(), nullptr) << version;
    }
}

// Before version 6 a clip hands the focus to the first button inside it.
TEST_F(ClipEventFiringTest, OlderContentFocusesAClipsFirstButton)
{
    TagStream clip;
    place(clip, 3, 1);
    clip.showFrame();
    TagStream tags;
    defineShape(tags, 1);
    qmvwriter::ButtonRecord record;
    record.states = 0x0F;
    record.characterId = 1;
    qmvwriter::appendDefineButton(tags, 3, { record }, std::span<const uint8_t>());
    qmvwriter::appendDefineSprite(tags, 2, clip);
    qmvwriter::Placement p;
    p.version = 2;
    p.characterId = 2;
    p.depth = 1;
    p.name = std::string("ball");
    qmvwriter::appendPlaceObject(tags, p);
    tags.showFrame();
    auto movie = playMovie(player(), tags, 1, 5);
    ScriptThread* ball = clipTimeline(*movie);
    ASSERT_NE(ball, nullptr);
    SObject* button = findLegacyButtonNode(ball->rootObject());
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button, ball->rootObject());
    ScriptAtom path = name("ball");
    LegacyNativeCall call;
    call.player = player();
    call.clip = movie.get();
    call.argumentCount = 1;
    call.arguments = &path;
    call.methodId = 4;
    findNativeDispatcher(600)(call);
    EXPECT_EQ(call.result.word, kAtomTrue);
    EXPECT_EQ(movie->displayList()->focusNode(), button);
    movie->displayList()->setFocus(nullptr, false);
}

// A clip with an onUnload handler waits at its unload depth like one with
// unload actions.
// A sprite placed with clip actions hears its construct event and then
// its load event as it is placed, each once.
TEST_F(ClipEventFiringTest, APlacedClipHearsItsConstructAndLoadEvents)
{
    player()->rootMovie()->setVersion(8);
    player()->rootMovie()->setTX3(false);
    auto movie = movieWithLabelledClip(8);
    ActionList* init = player()->actionList(CorePlayer::kInitQueue);
    ActionList* normal = player()->actionList(CorePlayer::kNormalQueue);
    init->clear();
    normal->clear();
    static const std::vector<uint8_t> actions = clipActions({ 0x200, 0x1, 0x2 });
    PlaceInfo info;
    info.matrix.setIdentity(player());
    info.character = movie->findCharacter(2);
    ASSERT_NE(info.character, nullptr);
    info.depth = 5;
    info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasClipActions;
    info.clipActions = actions.data();
    info.clipActionsLength = int32_t(actions.size());
    info.version = 8;
    SObject* node = player()->placeObject(movie->rootObject(), info);
    ASSERT_NE(node, nullptr);
    ScriptThread* thread = node->thread();
    ASSERT_NE(thread, nullptr);
    // Both have fired: once-only events fire no second time.
    EXPECT_FALSE(thread->fireClipEvent(0x200));
    EXPECT_FALSE(thread->fireClipEvent(0x1));
    EXPECT_TRUE(thread->hasFlag(ScriptThread::kLoadEventFired)) << "a sprite of tags has had its load";
    init->clear();
    normal->clear();
}

// A movie arriving in pieces hears a data event (256) as its frames
// arrive and at its completion, and its load event once its frames are
// counted; the completion does not fire the load a second time.
TEST_F(ClipEventFiringTest, AnArrivingMovieHearsItsDataAndLoadEvents)
{
    player()->rootMovie()->setVersion(8);
    player()->rootMovie()->setTX3(false);
    TagStream tags;
    for (int i = 0; i < 3; ++i) {
        defineShape(tags, uint16_t(i + 1), 4000);
        tags.showFrame();
    }
    const Bytes bytes = movieBytes(tags, 8);
    ActionList* normal = player()->actionList(CorePlayer::kNormalQueue);
    for (const uint32_t event : { 0x100u, 0x1u }) {
        SCOPED_TRACE(event);
        normal->clear();
        auto movie = std::make_unique<ScriptPlayer>(player());
        movie->setDisplayList(player()->mainDisplayList());
        movie->setSecurityContext(SecurityContext::create(gc(), movie.get(), 8));
        player()->clipObject(movie.get())->setSecurityContext(movie->securityContext());
        static const std::vector<uint8_t> data = clipActions({ 0x100 });
        static const std::vector<uint8_t> load = clipActions({ 0x1 });
        const std::vector<uint8_t>& actions = event == 0x100 ? data : load;
        // The header first: the movie starts afresh with it.
        constexpr size_t kHeader = 40;
        movie->streamReceived(bytes.data(), int32_t(kHeader), false);
        ASSERT_TRUE(movie->headerParsed());
        ASSERT_LT(movie->framesLoaded(), 0);
        movie->clipEvents().addClipActions(actions.data(), int32_t(actions.size()), 8, 0);
        // Every frame but the last.
        deliverRest(*movie, Bytes(bytes.begin(), bytes.end() - 3), kHeader);
        const std::vector<int32_t> early = handlersQueuedFor(CorePlayer::kNormalQueue, movie.get());
        const int32_t arrived = movie->framesLoaded() + 1;
        deliverRest(*movie, bytes, bytes.size() - 3);
        movie->streamComplete(true, 8);
        const std::vector<int32_t> all = handlersQueuedFor(CorePlayer::kNormalQueue, movie.get());
        // The clip's actions run as code (-1), once until the clip's next
        // frame; the load also calls the legacy object's "onLoad" (0).
        const auto code
            = [](const std::vector<int32_t>& queued) { return std::count(queued.begin(), queued.end(), -1); };
        if (event == 0x100) {
            EXPECT_GT(arrived, 0);
            EXPECT_EQ(code(early), 1) << "the frames that arrived";
            EXPECT_EQ(code(all), 1);
        } else {
            EXPECT_EQ(code(early), 1) << "loaded once its frames were counted";
            EXPECT_EQ(all, (std::vector<int32_t> { -1, 0 })) << "and not again at its completion";
            EXPECT_TRUE(movie->loadEventFired());
        }
        normal->clear();
    }
    EXPECT_FALSE(player()->abortFlag());
}

// The construct-kind event 0x40000 run at once: its actions go in a list
// of their own, never in the player's queues, the frame current before is
// current again, and the player's pending actions have run (no session
// holds them). A clip without such actions changes nothing.
TEST_F(ClipEventFiringTest, TheDataEventRunsAtOnceInItsOwnFrame)
{
    auto movie = movieWithLabelledClip(8);
    ScriptThread* clip = clipTimeline(*movie);
    ASSERT_NE(clip, nullptr);
    ActionList* normal = player()->actionList(CorePlayer::kNormalQueue);
    ActionContext* outer = ActionContext::create(player(), 0);
    for (const bool withActions : { false, true }) {
        SCOPED_TRACE(withActions);
        if (withActions) {
            static const std::vector<uint8_t> actions = clipActions({ 0x40000 });
            clip->clipEvents().addClipActions(actions.data(), int32_t(actions.size()), 8, 0);
        }
        normal->clear();
        normal->queueAction(player(), nullptr, 0, clip, 0, nullptr, nullptr, 0x7FFFFFFF, nullptr);
        ASSERT_NE(normal->head(), nullptr);
        player()->setCurrentActionContext(outer);
        EXPECT_EQ(clip->fireDataEvent(), withActions);
        EXPECT_EQ(player()->currentActionContext(), outer);
        if (withActions) {
            for (int queue = 0; queue < 4; ++queue)
                EXPECT_TRUE(handlersQueuedFor(queue, clip).empty()) << "the pending actions ran " << queue;
        } else {
            EXPECT_EQ(handlersQueuedFor(CorePlayer::kNormalQueue, clip), std::vector<int32_t> { 0 });
        }
    }
    player()->setCurrentActionContext(nullptr);
}

TEST_F(ClipEventFiringTest, AnUnloadHandlerKeepsARemovedClip)
{
    auto movie = movieWithLabelledClip(8);
    ASSERT_NE(clipTimeline(*movie), nullptr);
    SObject* node = childAtDepth(movie->rootObject(), 1);
    player()->clipObject(node)->setMemberByName("onUnload", ScriptAtom::object(newObject()), 0);
    EXPECT_FALSE(player()->removeChildNode(node));
    EXPECT_EQ(node->depth, -2);
    EXPECT_EQ(handlersQueuedFor(CorePlayer::kNormalQueue, node->thread()), std::vector<int32_t> { 2 });
    player()->finishPendingUnloads();
    EXPECT_TRUE(node->isReleased());
}

// A removed clip's queued entries are cleared in place, except those that
// run its load and unload actions; a clip whose unload handling waits
// keeps everything until it goes.
TEST_F(ClipEventFiringTest, ARemovedClipKeepsOnlyItsLoadAndUnloadActions)
{
    player()->rootMovie()->setVersion(8);
    player()->rootMovie()->setTX3(false);
    static const int kDomain = 0;
    SecurityContext* context = SecurityContext::create(gc(), &kDomain, 8);
    static const uint8_t frameCode[] = { 0x07, 0x00 };
    ActionList* normal = player()->actionList(CorePlayer::kNormalQueue);
    ActionList* late = player()->actionList(CorePlayer::kLateQueue);
    const auto queue = [&](ActionList* list, ScriptThread* thread, const uint8_t* code, int32_t handler) {
        list->queueAction(
            player(), code, 0, thread, handler, context, nullptr, code ? 2 : 0x7FFFFFFF, nullptr);
        return list->tail();
    };

    // A loaded movie's root: the movie's own timeline outlives the node.
    auto loaded = std::make_unique<ScriptPlayer>(player());
    loaded->setVersion(8);
    SObject* root = addClip(level0(), "loaded", CharacterDefinition::kLoadedMovieRoot);
    root->setThread(loaded.get());
    loaded->setRootObject(root);
    player()->clipObject(loaded.get())->setSecurityContext(context);
    static const std::vector<uint8_t> onLoad = clipActions({ 0x1, 0x8 });
    loaded->clipEvents().addClipActions(onLoad.data(), int32_t(onLoad.size()), 8, 0);
    normal->clear();
    ASSERT_TRUE(loaded->clipEvents().queueEventActions(player(), loaded.get(), 0x1, 0, false, nullptr));
    ActionRecord* loadAction = normal->tail();
    ASSERT_TRUE(loaded->clipEvents().queueEventActions(player(), loaded.get(), 0x8, 0, false, nullptr));
    ActionRecord* mouseAction = normal->tail();
    ASSERT_NE(loadAction, nullptr);
    ASSERT_NE(loadAction, mouseAction);
    ActionRecord* frameAction = queue(normal, loaded.get(), frameCode, -1);
    ActionRecord* loadHandler = queue(normal, loaded.get(), nullptr, 0);
    ActionRecord* unloadHandler = queue(normal, loaded.get(), nullptr, 2);
    ActionRecord* pressHandler = queue(normal, loaded.get(), nullptr, 10);
    ActionRecord* lateAction = queue(late, loaded.get(), frameCode, -1);
    SObject* other = addClip(level0(), "other");
    ActionRecord* othersAction = queue(normal, other->thread(), frameCode, -1);

    EXPECT_TRUE(player()->removeChildNode(root));
    const std::set<ActionRecord*> kept { loadAction, loadHandler, unloadHandler };
    for (ActionRecord* record :
        { loadAction, mouseAction, frameAction, loadHandler, unloadHandler, pressHandler, lateAction }) {
        const bool keeps = kept.count(record) != 0;
        EXPECT_EQ(record->thread, keeps ? loaded.get() : nullptr);
        EXPECT_EQ(record->length == -1, !keeps);
    }
    EXPECT_EQ(othersAction->thread, other->thread());
    EXPECT_EQ(othersAction->code, frameCode);

    // Waiting for its unload actions, a clip keeps its frame action.
    static const std::vector<uint8_t> onUnload = clipActions({ 0x4 });
    SObject* waits = addClip(level0(), "waits");
    waits->thread()->clipEvents().addClipActions(onUnload.data(), int32_t(onUnload.size()), 8, 0);
    ActionRecord* waitingFrame = queue(normal, waits->thread(), frameCode, -1);
    EXPECT_FALSE(player()->removeChildNode(waits));
    EXPECT_EQ(waitingFrame->thread, waits->thread());
    player()->finishPendingUnloads();
    EXPECT_TRUE(waits->isReleased());
    EXPECT_EQ(waitingFrame->thread, nullptr) << "its timeline ended";
    EXPECT_FALSE(player()->abortFlag());
}

// An unloading legacy movie takes what it placed down through the unload
// walk: each clip's unload actions are queued, children first, and then
// cleared as its timeline ends with the movie's bytes. A level's clips go
// with their level.
TEST_F(ClipEventFiringTest, AnUnloadingMovieTakesItsClipsDownThroughTheirUnloadEvents)
{
    static const std::vector<uint8_t> onUnload = clipActions({ 0x4 });
    TagStream inner;
    inner.showFrame();
    TagStream outer;
    place(outer, 3, 1);
    outer.showFrame();
    TagStream tags;
    qmvwriter::appendDefineSprite(tags, 3, inner);
    qmvwriter::appendDefineSprite(tags, 2, outer);
    place(tags, 2, 1);
    tags.showFrame();
    auto movie = playMovie(player(), tags, 1, 8);
    SObject* outerNode = childAtDepth(movie->rootObject(), 1);
    ASSERT_NE(outerNode, nullptr);
    SObject* innerNode = childAtDepth(outerNode, 1);
    ASSERT_NE(innerNode, nullptr);
    // The unload records sit at movie positions 100 and 200.
    outerNode->thread()->clipEvents().addClipActions(onUnload.data(), int32_t(onUnload.size()), 8, 200);
    innerNode->thread()->clipEvents().addClipActions(onUnload.data(), int32_t(onUnload.size()), 8, 100);
    for (SObject* node : { outerNode, innerNode })
        player()->clipObject(node)->setSecurityContext(movie->securityContext());
    ThreadHandleRef outerTimeline(outerNode->thread());
    ThreadHandleRef innerTimeline(innerNode->thread());
    ActionList* normal = player()->actionList(CorePlayer::kNormalQueue);
    normal->clear();

    movie->reset();
    std::vector<uint32_t> positions;
    for (ActionRecord* r = normal->head(); r; r = r->next) {
        positions.push_back(r->start);
        EXPECT_EQ(r->thread, nullptr);
        EXPECT_EQ(r->code, nullptr);
    }
    EXPECT_EQ(positions, (std::vector<uint32_t> { 100 + 6 + 8, 200 + 6 + 8 })) << "children first";
    EXPECT_TRUE(outerTimeline.died());
    EXPECT_TRUE(innerTimeline.died());
    EXPECT_TRUE(outerNode->isReleased());
    EXPECT_TRUE(innerNode->isReleased());

    // A level: its clips fire their unload event and leave with it.
    ScriptPlayer* three = player()->getOrCreateLevel(3, false);
    three->setTX3(false); // as its legacy content's header made it
    SObject* clip = addClip(three->rootObject(), "c");
    clip->thread()->clipEvents().addClipActions(onUnload.data(), int32_t(onUnload.size()), 8, 300);
    player()->clipObject(clip)->setSecurityContext(movie->securityContext());
    normal->clear();
    player()->unloadLevel(3);
    ASSERT_NE(normal->head(), nullptr);
    EXPECT_EQ(normal->head()->start, 300u + 6 + 8);
    EXPECT_TRUE(clip->isReleased());
    EXPECT_FALSE(player()->abortFlag());
}

// The timelines a level's movie placed end with the level: none is left
// registered to read the movie's bytes once they are gone.
TEST_F(ClipEventFiringTest, ALevelsPlacedTimelinesEndWithIt)
{
    TagStream clip;
    clip.showFrame();
    clip.showFrame();
    TagStream tags;
    qmvwriter::appendDefineSprite(tags, 2, clip);
    place(tags, 2, 1);
    tags.showFrame();
    tags.showFrame();
    const Bytes bytes = movieBytes(tags, 8);
    ScriptPlayer* level = player()->getOrCreateLevel(3, false);
    level->setSecurityContext(SecurityContext::create(gc(), level, 8));
    level->streamReceived(bytes.data(), int32_t(bytes.size()), false);
    level->advanceFrame();
    SObject* node = childAtDepth(level->rootObject(), 1);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->thread(), level);
    ThreadHandleRef timeline(node->thread());

    player()->unloadLevel(3);
    EXPECT_TRUE(timeline.died());
    EXPECT_TRUE(node->isReleased());
    for (uint32_t slot = 1; slot < player()->threadRegistry().threadSlots(); ++slot)
        if (ScriptThread* thread = player()->threadRegistry().threadAt(slot))
            thread->advanceFrame();
    EXPECT_FALSE(player()->abortFlag());
}

} // namespace
