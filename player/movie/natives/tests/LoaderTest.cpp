// player/movie/natives/tests/LoaderTest.cpp: the Loader's loads as its
// contentLoaderInfo reports them: the event order of URL and bytes loads,
// failures by stage, close after completion, the refused child methods,
// the domain, reload and code-import rules, a requested parent that
// throws, and what unloadAndStop stops that unload leaves running (the
// content's timelines and sounds).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gen/builtin/ByteArray.h"
#include "gen/movienatives/PromiseTestBlocks.h"
#include "gen/platform/ApplicationDomain.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/Loader.h"
#include "gen/platform/LoaderContext.h"
#include "gen/platform/LoaderInfo.h"
#include "gen/platform/SecurityDomain.h"
#include "gen/platform/TVM1Movie.h"
#include "gen/platform/URLRequest.h"
#include "gen/playervm/PlayerTestBlocks.h"
#include "media/sound/SilentSoundMix.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityContextTable.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/BackgroundTasks.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/ImageDecodeJob.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/movie/ContentMovieBuilder.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/domains/ApplicationDomainObject.h"
#include "player/movie/domains/SecurityDomainObject.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/LoaderObject.h"
#include "player/movie/natives/LoaderStream.h"
#include "player/movie/natives/MovieErrorLoaders.h"
#include "player/movie/natives/MovieLoaderInfo.h"
#include "player/movie/natives/tests/LoadTestSupport.h"
#include "player/movie/tests/ContentSupport.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// A script function whose body is the test's.
class ScriptFunction final : public FunctionObject {
public:
    using Body = std::function<Atom(int32_t argc, Atom* argv)>;
    // FunctionObject receives callThrough as its native entry point, and the body is moved into
    // the object. A call made from script therefore ends up in a C++ lambda belonging to the test,
    // which decides the result.
    ScriptFunction(VTable* functionVTable, Body body)
        : FunctionObject(functionVTable, nullptr, &ScriptFunction::callThrough)
        , m_body(std::move(body))
    {
    }

private:
    // The cast holds because the constructor is what installs this entry point, so the function
    // passed in is a ScriptFunction. By the calling convention used throughout, argv[0] is the
    // receiver and script arguments start at argv[1]; the reader in makeStream relies on that.
    static Atom callThrough(FunctionObject* function, int32_t argc, Atom* argv)
    {
        return static_cast<ScriptFunction*>(function)->m_body(argc, argv);
    }
    // A body often captures locals or the fixture by reference. Script can call it for as long as
    // the function object is reachable, so whatever it captures has to live until the last such
    // call.
    Body m_body;
};
using platformlib::LoaderDispatch;

// Goes into the FileAttributes tag through the flags of movieBytes. The reload test loads one URL
// twice with this bit set and expects the second load to end in ioError 3764.
constexpr uint32_t kNoReload = 1u << 24;

// Fixture for Loader tests. Its listeners, the promise callbacks and some tests' own listeners
// append to one shared log, and most checks compare that log with an exact string, so both the
// order and the absence of events are tested. The log runs on across asCaller calls and table
// rows: a test that loops must clear it, or the events of one row show up in the next.
class LoaderTest : public LoadTestFixture {
protected:
    LoaderTest()
    {
        caller = SecurityContext::create(core()->gc(), this, 19);
        keep(caller);
        callerToplevel = core()->newToplevel(caller, 100);
        keep(callerToplevel);
    }
    // Runs work as code of content of version (the caller's context), of
    // the sandbox given (the context's own without one).
    void asCaller(int version, const std::function<void()>& work, int32_t sandboxType = -1)
    {
        // Each call makes a new context and a new toplevel but passes the fixture itself as the
        // domain identity, as the constructor does. Callers of versions 10 and 19 are thus
        // different contexts of one domain. A test that needs a stranger passes another address
        // instead, as the one on bubble listeners does.
        auto* context = SecurityContext::create(core()->gc(), this, version);
        // A negative value leaves the context's own sandbox in place; 0 counts as a real sandbox
        // type and is set.
        if (sandboxType >= 0)
            context->setSandboxType(sandboxType);
        keep(context);
        PlayerToplevel* top = core()->newToplevel(context, 100);
        keep(top);
        // The guard makes this context the running code while work executes and ends with the
        // scope. Helpers called inside work still build objects from the fixture's toplevel; what
        // a test varies here is who is calling, and that is what version and sandbox checks look
        // at.
        CodeContextFrameGuard running(core(), top->codeContext());
        work();
    }
    // Constructs through the class closure as script's new would. The argument count is 0, yet
    // argv needs its one slot because argv[0] carries the receiver. Listeners are attached before
    // the Loader is returned, so even the first event of a later load is logged. The Loader is
    // held for the test; unheldBytesLoad exists for the case where it must not be.
    LoaderObject* newLoader()
    {
        ClassClosure* type = platformClass(classes::Loader);
        Atom argv[1] = { type->toAtom() };
        auto* made = hold(static_cast<LoaderObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        listenTo(made);
        return made;
    }
    // Every event of the Loader's LoaderInfo, in order: the type, with the
    // error id of error events and the counts of progress events.
    void listenTo(LoaderObject* loader)
    {
        // The recorder captures the fixture and not the Loader. Holding the recorder therefore
        // does not keep the Loader alive, which the collection test depends on.
        auto* record = hold(listener([this](EventObject* e) { log += eventEntry(e, false) + ";"; }));
        // A type that is not in this list leaves no trace in log, so an exact comparison cannot
        // prove that such an event was absent. "allComplete", for example, is heard through a
        // listener of its own in the test that needs it.
        for (const char* type : { "open", "progress", "init", "httpStatus", "complete", "ioError",
                 "securityError", "asyncError", "unload" })
            loader->getContentLoaderInfo()->addEventListener(str(type), record, false, 0, false);
    }
    // Writes the URL straight into the request's slot and leaves everything else as the
    // constructor made it. Tests that need request headers use scriptRequest instead.
    ScriptObject* request(const char* url)
    {
        Atom argv[1] = { kUndefinedAtom };
        auto* made = atomPointer<ScriptObject>(platformlib::URLRequest_new(toplevel, 0, argv));
        platformlib::URLRequestSlotsAccess<>(made).setM_url(str(url));
        return hold(made);
    }
    // A context of the caller's current domain (or a child domain) with
    // allowCodeImport as given.
    ScriptObject* context(bool currentDomain = true, bool allowCodeImport = true)
    {
        // The domain is read through the static currentDomain getter, so call this inside asCaller
        // or asCallerAt when it should be that of the code under test. The two flags lead to
        // refusals: a child domain gives 3747 for movie URLs from version 19, and allowCodeImport
        // false gives 3226 or 3015 for movie bytes.
        Atom argv[1] = { kUndefinedAtom };
        auto* made = atomPointer<ScriptObject>(platformlib::LoaderContext_new(toplevel, 0, argv));
        platformlib::LoaderContextSlotsAccess<> slots(made);
        Atom domain = callByDispatchId(toplevel, platformlib::ApplicationDomain_class(toplevel),
            platformlib::ApplicationDomainDispatch::class_currentDomain_get);
        // Constructing an ApplicationDomain with the current domain as its single argument makes a
        // child of it. args[0] is the receiver slot, so the parent goes into args[1] while the
        // count passed is 1.
        if (!currentDomain) {
            Atom args[2] = { kUndefinedAtom, domain };
            domain = platformlib::ApplicationDomain_new(toplevel, 1, args);
        }
        slots.setApplicationDomain(atomPointer<ApplicationDomainObject>(domain));
        slots.setAllowCodeImport(allowCodeImport);
        return hold(made);
    }
    // Writing byte by byte leaves the array's position at its end. The bytes-load tests still
    // expect progress up to the full length, so the load must not start from the current position.
    ByteArrayObject* byteArray(const std::vector<uint8_t>& bytes)
    {
        Atom argv[1] = { kUndefinedAtom };
        auto* made = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, argv));
        for (uint8_t b : bytes)
            made->writeByte(b);
        return hold(made);
    }
    // A 100 by 50 pixel movie of empty frames; beforeFrames adds its tags
    // after the file attributes.
    static std::vector<uint8_t> movieBytes(uint32_t flags = 0, uint16_t frames = 1,
        const std::function<void(qmvwriter::TagStream&)>& beforeFrames = {})
    {
        // Tag order matters: file attributes first, then whatever beforeFrames adds, then the
        // frames and the end tag. With one frame the file is 29 bytes, the number seen in
        // "progress 29/0". Each further ShowFrame adds 2, so 20 frames give 29 + 19 * 2 = 67
        // bytes, which the projection test counts on.
        qmvwriter::TagStream tags;
        qmvwriter::appendFileAttributes(tags, flags);
        if (beforeFrames)
            beforeFrames(tags);
        for (uint16_t i = 0; i < frames; ++i)
            tags.showFrame();
        tags.end();
        qmvwriter::MovieHeader header;
        // Bounds are xmin, xmax, ymin, ymax in twips, 20 to the pixel: 2000 / 20 = 100 wide and
        // 1000 / 20 = 50 high. Tests that check width, height or the projection centre depend on
        // these numbers.
        header.frame = { 0, 2000, 0, 1000 };
        header.frameCount = frames;
        return qmvwriter::writeMovie(header, tags.bytes());
    }
    // Calls by dispatch id, so arguments pass through the same parameter checks as a call from
    // script, and an error leaves as a script exception that raised() can catch. The call only
    // sets the load up: a test then drives loadStream() by hand, or calls pump() to have the
    // stream sent.
    void load(LoaderObject* loader, const char* url, ScriptObject* with = nullptr)
    {
        callByDispatchId(toplevel, loader, LoaderDispatch::load, request(url)->toAtom(),
            with ? with->toAtom() : kNullObjectAtom);
    }
    // Unlike load, this delivers the data before it returns. Both progress events are already in
    // log by then and contentMovie() can be used at once, which is why many tests clear the log
    // right after calling it.
    void loadBytes(LoaderObject* loader, const std::vector<uint8_t>& bytes, ScriptObject* with = nullptr)
    {
        callByDispatchId(toplevel, loader, LoaderDispatch::loadBytes, byteArray(bytes)->toAtom(),
            with ? with->toAtom() : kNullObjectAtom);
    }
    // A bytes load of a Loader that nothing but its load holds, made out of
    // line so that no pointer to it stays in the test's frame: the weak
    // reference to the Loader.
    [[gnu::noinline]] VHgc::GCWeakRef* unheldBytesLoad()
    {
        // Repeats newLoader without hold(), since a held Loader would survive a collection
        // whatever the player does. The byte array and the context are held by their helpers, but
        // neither refers to the Loader.
        ClassClosure* type = platformClass(classes::Loader);
        Atom argv[1] = { type->toAtom() };
        auto* made = static_cast<LoaderObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
        listenTo(made);
        loadBytes(made, movieBytes(), context());
        return VHgc::GC::getWeakRef(made);
    }
    // A conservative scan of the stack could take a stale word for a live pointer, so the unused
    // stack is overwritten before collecting. Without that, the check that an unloaded Loader is
    // let go could fail on a leftover address.
    void collectTwice()
    {
        scrubStack();
        core()->gc()->collect();
        core()->gc()->collect();
    }
    // The content's first frame: its root object arrives and initialises.
    void showFirstFrame(LoaderObject* loader)
    {
        // Stands in for the movie's real first frame: content first, then init, because the events
        // and the return to kIdle follow from init. The content is a plain Sprite, not the movie's
        // root. Tests that care about the root call advanceFrame(1) and runQueuedFrameScripts()
        // instead.
        loader->contentReady(newSprite());
        loader->init();
    }
    // The class must stay one whose native object is a container: the requested-parent test casts
    // the result to ContainerObject.
    DisplayObjectObject* newSprite()
    {
        ClassClosure* type = platformClass(classes::Sprite);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<DisplayObjectObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }

    // Builds a function object by hand on the builtin Function class's vtable, so that script sees
    // an ordinary function while calls land in body.
    ScriptFunction* function(ScriptFunction::Body body)
    {
        VTable* functionVTable = toplevel->builtinClass(builtinlib::classes::Function)->ivtable();
        const uint32_t size = functionVTable->traits()->totalSize();
        // The traits may ask for more room than the C++ object has, and the difference is
        // allocated behind it. With a total size of 120 and an object of 96 bytes that is 24; with
        // a total of 80 it is 0. The comparison is needed because the unsigned subtraction would
        // wrap to a huge size in the second case.
        const size_t extra = size > sizeof(ScriptFunction) ? size - sizeof(ScriptFunction) : 0;
        return hold(new (core()->gc(), ScriptObject::kObjectFlags, extra)
                ScriptFunction(functionVTable, std::move(body)));
    }
    void set(ScriptObject* object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object->toAtom(), str(name), value);
    }

    // A file promise's stream: bytesAvailable, and readBytes, which records
    // each block it hands out.
    struct PromiseStream {
        // Filled by makeStream, so it is null until promise() has run.
        ScriptObject* object = nullptr;
        // Set this before calling promise(), which copies it into the script object. The reader
        // works from this field and not from the script property, so a test may change it between
        // events, as the asynchronous test does when it assigns 500.
        uint32_t available = 0;
        // Lengths in the order they were read. An empty list proves that the load never asked for
        // data.
        std::vector<uint32_t> blocks;
    };
    // A class of the test's script block of file promises and their stream.
    ClassClosure* promiseBlockClass(const char* name)
    {
        // promise() comes here twice, once for the stream class and once for the promise class.
        // The flag makes the block run on the first visit only, so both classes come from a single
        // execution.
        if (!m_promiseBlockRun) {
            core()->executeBytecodeBlock(
                promiseblocks::kFilePromiseBlock, sizeof promiseblocks::kFilePromiseBlock, &movie, true);
            // Runs what the block left deferred, so that its classes are defined before the lookup
            // below asks for them by name.
            core()->runDeferredInitialisers();
            m_promiseBlockRun = true;
        }
        // The lookup runs as code of the fixture's toplevel even when the test is inside asCaller,
        // whose own toplevel is a different one.
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        return atomPointer<ClassClosure>(toplevel->getDefinitionByName(nullptr, str(name)));
    }
    // Passes no constructor arguments; whatever the test wants to configure is set afterwards as
    // public properties.
    ScriptObject* newOf(ClassClosure* type)
    {
        Atom argv[1] = { type->toAtom() };
        return hold(atomPointer<ScriptObject>(type->construct(0, argv)));
    }
    // The reader keeps a reference to stream, so the PromiseStream must stay at its address until
    // the load has finished with it. The tests declare it before asCaller for that reason.
    void makeStream(PromiseStream& stream)
    {
        stream.object = newOf(promiseBlockClass("TestPromiseStream"));
        set(stream.object, "available", uintToAtom(stream.available));
        set(stream.object, "reader", function([this, &stream](int32_t argc, Atom* argv) {
            // Arguments follow readBytes: argv[1] is the target array, argv[2] the offset to write
            // at and argv[3] the length.
            auto* into = atomPointer<ByteArrayObject>(argv[1]);
            uint32_t count = uint32_t(core()->atomToInt32(argv[3]));
            // A length of 0 means everything available, the usual convention of readBytes.
            if (count == 0)
                count = stream.available;
            // Moving to the offset first puts the block where the caller asked for it. The filler
            // byte 0x41 is the same one the garbage test uses; it forms no content type the intake
            // knows, so these loads end in 2124 once all the data is in.
            into->setPosition(uint32_t(core()->atomToInt32(argv[2])));
            for (uint32_t i = 0; i < count; ++i)
                into->writeByte(0x41);
            // The count must not exceed what is available, since the value is unsigned. For 450000
            // bytes read in blocks of 200000 it goes 250000, 50000, 0. The script property is then
            // updated to match, so that the next look at bytesAvailable sees the remainder.
            stream.available -= count;
            stream.blocks.push_back(count);
            set(stream.object, "available", uintToAtom(stream.available));
            return kUndefinedAtom;
        })->toAtom());
    }
    // A promise whose open gives stream; asynchronous promises are event
    // dispatchers.
    ScriptObject* promise(PromiseStream& stream, bool async)
    {
        // The stream object has to exist before the promise is given it. The closed callback
        // writes to the shared log, which shows where the close falls among the Loader's events.
        // In the tests it appears when a load is unloaded midway and not when the promise runs to
        // its end.
        makeStream(stream);
        ScriptObject* made = newOf(promiseBlockClass(async ? "TestAsyncFilePromise" : "TestFilePromise"));
        set(made, "stream", stream.object->toAtom());
        set(made, "closed", function([this](int32_t, Atom*) {
            log += "promise closed;";
            return kUndefinedAtom;
        })->toAtom());
        return made;
    }
    // Always passes a context of the current domain that allows code import, so that neither of
    // those rules can refuse the load. A null promise is passed on as a null argument in order to
    // reach the load's own null check.
    void loadFilePromise(LoaderObject* loader, ScriptObject* from)
    {
        callByDispatchId(toplevel, loader, LoaderDispatch::loadFilePromise,
            from ? from->toAtom() : kNullObjectAtom, context()->toAtom());
    }
    // The cast is valid only for promises made with async true, which are event dispatchers.
    // Dispatch is synchronous: the Loader's listeners have run, and any block has been read, when
    // this returns.
    void promiseEvent(ScriptObject* from, const char* type)
    {
        dispatchEvent(static_cast<EventDispatcherObject*>(from), newEvent(type));
    }

    // The movie's loaded-movie root character, whose first instance is the
    // movie's root.
    CharacterDefinition* loadedRootCharacter(ScriptPlayer& movie)
    {
        // The movie needs its toplevel before its root character is defined. The first instance is
        // made here and set as the root, so each later placeInstance call creates an additional
        // instance and never the movie's own root.
        core()->setMovieToplevel(&movie, toplevel);
        CharacterDefinition* character = movie.defineCharacter(
            CharacterDefinition::kLoadedMovieRootId, CharacterDefinition::kLoadedMovieRoot);
        if (character) {
            SObject* first = SObject::create(core()->gc(), character);
            keep(first);
            movie.setRootNode(first);
        }
        return character;
    }
    // Another instance of character, placed at depth 1 as a root; null when
    // refused.
    SObject* placeInstance(CharacterDefinition* character)
    {
        // The parent passed on is null, which places the instance as a root. The flags tell
        // placeObject which fields of the info count, so the character and matrix set here would
        // mean nothing without their bits.
        PlaceInfo info;
        info.character = character;
        info.matrix.setIdentity(player());
        info.depth = 1;
        info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix;
        SObject* placed = player()->placeObject(nullptr, info);
        if (placed)
            keep(placed);
        return placed;
    }

    SecurityContext* caller = nullptr;
    PlayerToplevel* callerToplevel = nullptr;

private:
    // Belongs to the fixture, and Google Test builds a new fixture for each test, so the block
    // runs again in every test that uses promises.
    bool m_promiseBlockRun = false;
};

// Drives the stream by hand to pin down the order. Completing the stream does not complete the
// load: init, httpStatus and complete wait for the content's first frame, and only then is the
// stream gone.
TEST_F(LoaderTest, AURLLoadReportsOpenProgressInitStatusAndComplete)
{
    const std::vector<uint8_t> bytes = movieBytes();
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        load(loader, "http://a.example/m.qmv");
        LoaderStream* stream = loader->loadStream();
        ASSERT_NE(stream, nullptr);
        stream->opened();
        // This step produces "progress 0/n" and supplies the total. Tests that leave it out hear a
        // single progress event with total 0, such as "progress 64/0".
        stream->contentLengthKnown(int64_t(bytes.size()));
        stream->dataReceived(bytes.data(), int32_t(bytes.size()));
        // Set before completed() because the Loader takes the status over from the stream and
        // reports it later, between init and complete.
        stream->request.status = 200;
        stream->completed(10);
        const std::string n = std::to_string(bytes.size());
        EXPECT_EQ(log, "open;progress 0/" + n + ";progress " + n + "/" + n + ";");
        log.clear();
        showFirstFrame(loader);
        EXPECT_EQ(log, "init;httpStatus;complete;");
        EXPECT_EQ(loader->loadStream(), nullptr);
        EXPECT_EQ(raised([&] { callByDispatchId(toplevel, loader, LoaderDispatch::close); }), 2029)
            << "a completed load has no stream to close";
    });
}

// No stream is driven here, since loadBytes does all its work inside the call. The state stays at
// kDataEnded until the content has initialised and only then returns to kIdle, so a Loader between
// the two still counts as loading.
TEST_F(LoaderTest, ABytesLoadReportsBothProgressEventsInsideTheCall)
{
    const std::vector<uint8_t> bytes = movieBytes();
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        loadBytes(loader, bytes, context());
        const std::string n = std::to_string(bytes.size());
        EXPECT_EQ(log, "progress 0/" + n + ";progress " + n + "/" + n + ";");
        EXPECT_EQ(loader->loadState(), LoaderObject::kDataEnded);
        log.clear();
        showFirstFrame(loader);
        EXPECT_EQ(log, "init;complete;") << "no status is known, no stream opened";
        EXPECT_EQ(loader->loadState(), LoaderObject::kIdle);
    });
}

// Bytes that end before the content's first frame leave the Loader owing
// its init: the player holds it meanwhile, so a Loader only its load refers
// to outlives a collection and still reports init and complete, then the
// all-complete notice. Unloaded meanwhile, it is let go.
TEST_F(LoaderTest, ALoaderOwingItsInitOutlivesACollection)
{
    // The two passes share their setup and differ in how the pending load ends: by the first
    // frame, or by unload before any content arrived.
    for (bool unload : { false, true }) {
        SCOPED_TRACE(unload);
        asCaller(10, [&] {
            DisplayObjectObject* notified = newSprite();
            // The Sprite stands for an object waiting for the all-complete notice. Its listener
            // writes to the same log, so the check also proves that the notice follows complete.
            core()->addCompleteListener(notified);
            notified->addEventListener(str("allComplete"),
                hold(listener([this](EventObject*) { log += "allComplete;"; })), false, 0, false);
            VHgc::GCWeakRef* weak = unheldBytesLoad();
            collectTwice();
            // From here on a strong pointer to the Loader lies on the stack, so this local has to
            // be cleared before the later collection can prove anything.
            auto* loader = weak->getAs<LoaderObject>();
            ASSERT_NE(loader, nullptr) << "collected before its init";
            EXPECT_EQ(core()->pendingLoadCount(), 1u);
            log.clear();
            if (unload)
                callByDispatchId(toplevel, loader, LoaderDispatch::unload);
            else
                showFirstFrame(loader);
            // The unload pass expects nothing at all: no "unload" because there was no content to
            // remove, and no all-complete notice, although the pending count drops to 0 in both
            // passes.
            EXPECT_EQ(log, unload ? "" : "init;complete;allComplete;");
            EXPECT_EQ(core()->pendingLoadCount(), 0u);
            if (unload) {
                // Clearing the local removes the test's own reference; with it in place the weak
                // reference could stay alive for a reason that has nothing to do with the player.
                loader = nullptr;
                collectTwice();
                EXPECT_EQ(weak->get(), nullptr) << "the list let it go";
            }
        });
    }
}

// A loaded movie's first frame gives the Loader its content at the frame's
// constructions: a legacy movie's root is seen through a TVM1Movie object,
// a newer movie's through its own root object; init and complete follow.
TEST_F(LoaderTest, TheFirstFrameOfALoadedMovieBecomesTheContent)
{
    // Both rows expect the same events and the same node as content. They differ in the wrapping
    // class and in whether the root carries the weak script-object flag.
    const struct {
        const char* name;
        uint32_t flags;
        bool legacy;
    } cases[] = {
        { "legacy movie", 0, true },
        { "newer movie", ScriptPlayer::kAttributeTX3, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asCaller(10, [&] {
            LoaderObject* loader = newLoader();
            loadBytes(loader, movieBytes(c.flags), context());
            log.clear();
            ScriptPlayer* movie = loader->contentMovie();
            ASSERT_NE(movie, nullptr);
            SObject* root = movie->rootObject();
            ASSERT_NE(root, nullptr);
            // The real path to the content: advancing the movie queues the frame's work and
            // runQueuedFrameScripts carries it out. Init and complete are expected after both
            // calls, without showFirstFrame.
            movie->advanceFrame(1);
            core()->runQueuedFrameScripts();
            EXPECT_EQ(log, "init;complete;");
            DisplayObjectObject* content = loader->getContent();
            ASSERT_NE(content, nullptr);
            EXPECT_EQ(content->node(), root);
            EXPECT_EQ(root->parent(), loader->node());
            EXPECT_EQ(platformClass(classes::TVM1Movie)->isInstance(content->toAtom()), c.legacy);
            EXPECT_EQ(root->hasFlag(SObject::kWeakScriptObject), c.legacy);
            EXPECT_NE(content->securityContext(), nullptr) << "made as code of the movie's toplevel";
            // A later frame makes no second object.
            movie->advanceFrame(1);
            core()->runQueuedFrameScripts();
            EXPECT_EQ(loader->getContent(), content);
        });
    }
}

// A loaded movie's first frame constructs its root as the movie's document
// class, runs the frame script that constructor added for the frame, and
// only then tells the Loader's LoaderInfo "init", with that root as the
// content.
TEST_F(LoaderTest, ALoadedMoviesRootClassRunsBeforeItsFirstFrameScriptAndInit)
{
    // The symbol entry with id 0 names the class of the movie's root, OrderRoot. The class itself
    // is not in these bytes; its code is run by hand further down.
    const std::vector<uint8_t> bytes
        = movieBytes(ScriptPlayer::kAttributeTX3, 1, [](qmvwriter::TagStream& tags) {
              qmvwriter::appendSymbolClass(tags, { { 0, "OrderRoot" } });
          });
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        // Declared ahead of the order lambda, which captures it by reference. That lambda may be
        // called only after the load has set the pointer.
        ScriptPlayer* movie = nullptr;
        // Reads the variable "order" that the content's code fills. It has to be looked up as code
        // of the content's toplevel, because that is where the block's definitions live.
        auto order = [&] {
            PlayerToplevel* content = core()->getToplevel(movie);
            CodeContextFrameGuard frame(core(), content->codeContext());
            return text(content->getDefinitionByName(nullptr, str("order")));
        };
        std::string atInit;
        DisplayObjectObject* contentAtInit = nullptr;
        // The variable is read while init is being dispatched. Reading it after the frame would
        // show the same text even if init had come first, so the snapshot is what proves the
        // order.
        auto* onInit = hold(listener([&](EventObject*) {
            contentAtInit = loader->getContent();
            atInit = order();
        }));
        loader->getContentLoaderInfo()->addEventListener(str("init"), onInit, false, 0, false);
        loadBytes(loader, bytes, context());
        movie = loader->contentMovie();
        ASSERT_NE(movie, nullptr);
        SObject* root = movie->rootObject();
        ASSERT_NE(root, nullptr);
        // The movie's own code, as its bytecode tag would hand it over.
        core()->executeBytecodeBlock(
            playerblocks::kOrderBlock, sizeof playerblocks::kOrderBlock, movie, false);
        movie->advanceFrame(1);
        core()->runQueuedFrameScripts();
        EXPECT_EQ(atInit, "construct;frame1;");
        ASSERT_NE(contentAtInit, nullptr);
        EXPECT_EQ(contentAtInit->node(), root);
        // A later frame constructs nothing more and has no script.
        movie->advanceFrame(1);
        core()->runQueuedFrameScripts();
        EXPECT_EQ(order(), "construct;frame1;");
        EXPECT_EQ(loader->getContent(), contentAtInit);
    });
}

// The stage decides the error id. A failure before the stream opened is 2035 and one after it is
// 2036, while data that arrived whole but is no known content is 2124. In each case the Loader is
// idle afterwards and its stream is gone.
TEST_F(LoaderTest, FailuresEndTheLoadByStage)
{
    const std::vector<uint8_t> garbage(64, 0x41);
    const struct {
        const char* name;
        bool open;
        bool complete;
        std::string heard;
    } cases[] = {
        { "fails after open", true, false, "open;ioError 2036;" },
        { "fails before open", false, false, "ioError 2035;" },
        { "completes with unknown content", true, true, "open;progress 64/0;ioError 2124;" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asCaller(10, [&] {
            LoaderObject* loader = newLoader();
            load(loader, "http://a.example/page");
            LoaderStream* stream = loader->loadStream();
            if (c.open)
                stream->opened();
            // The 64 bytes are taken without complaint and reported as "progress 64/0", with total
            // 0 because no length was announced. The failure comes after that progress entry.
            if (c.complete) {
                stream->dataReceived(garbage.data(), int32_t(garbage.size()));
                stream->completed(10);
            } else
                stream->failed();
            EXPECT_EQ(log, c.heard);
            EXPECT_EQ(loader->loadState(), LoaderObject::kIdle);
            EXPECT_EQ(loader->loadStream(), nullptr);
        });
        log.clear();
    }
}

// Loader inherits these methods from its container base but must refuse them. The calls use
// Loader's own dispatch ids with otherwise plausible arguments, and each must give 2069.
// removeChildAt(0) on an empty Loader does too, so the refusal comes before any range check.
TEST_F(LoaderTest, TheChildMethodsAreRefused)
{
    LoaderObject* loader = newLoader();
    DisplayObjectObject* child = newSprite();
    const Atom object = child->toAtom();
    const struct {
        const char* name;
        std::function<Atom()> call;
    } methods[] = {
        { "addChild", [&] { return callByDispatchId(toplevel, loader, LoaderDispatch::addChild, object); } },
        { "addChildAt",
            [&] {
                return callByDispatchId(toplevel, loader, LoaderDispatch::addChildAt, object, intToAtom(0));
            } },
        { "removeChild",
            [&] { return callByDispatchId(toplevel, loader, LoaderDispatch::removeChild, object); } },
        { "removeChildAt",
            [&] { return callByDispatchId(toplevel, loader, LoaderDispatch::removeChildAt, intToAtom(0)); } },
        { "setChildIndex",
            [&] {
                return callByDispatchId(
                    toplevel, loader, LoaderDispatch::setChildIndex, object, intToAtom(0));
            } },
    };
    for (const auto& method : methods) {
        SCOPED_TRACE(method.name);
        EXPECT_EQ(raised([&] { method.call(); }), 2069);
    }
    // The refusals must also leave nothing behind: addChild and addChildAt may not have attached
    // the Sprite before raising.
    EXPECT_EQ(loader->getNumChildren(), 0);
}

// The check happens inside load() and looks at the URL, so no data is delivered. An error needs
// three things together: a movie extension in any case, a domain other than the current one, and a
// caller of version 19. Version 18, a .png, or the current domain each lift it, and raised() then
// gives 0.
TEST_F(LoaderTest, MovieURLsLoadOnlyIntoTheCurrentDomainWhateverTheirCase)
{
    const struct {
        const char* url;
        bool currentDomain;
        int version;
        int32_t raisedId;
    } cases[] = {
        { "http://a.example/m.QMV", false, 19, 3747 },
        { "http://a.example/m.qmv", false, 19, 3747 },
        { "http://a.example/m.qmv", true, 19, 0 },
        { "http://a.example/m.qmv", false, 18, 0 },
        { "http://a.example/m.png", false, 19, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + std::to_string(c.version));
        asCaller(c.version, [&] {
            LoaderObject* loader = newLoader();
            EXPECT_EQ(raised([&] { load(loader, c.url, context(c.currentDomain)); }), c.raisedId);
        });
    }
}

// Each attempt uses a new Loader, so the memory of the first load cannot sit in the Loader.
// Handing over the bytes is enough, without completed(), because the refusal comes once the
// movie's attributes have been read.
TEST_F(LoaderTest, AReloadOfAMovieThatForbidsItFails)
{
    const std::vector<uint8_t> bytes = movieBytes(kNoReload);
    const char* url = "http://a.example/once-only.qmv";
    asCaller(19, [&] {
        for (int attempt = 0; attempt < 2; ++attempt) {
            LoaderObject* loader = newLoader();
            load(loader, url, context());
            LoaderStream* stream = loader->loadStream();
            stream->opened();
            stream->dataReceived(bytes.data(), int32_t(bytes.size()));
        }
    });
    EXPECT_NE(log.find("ioError 3764;"), std::string::npos) << log;
    // The first and last positions of the entry are equal only when it occurs once, so this proves
    // that one of the two loads failed and the other did not.
    EXPECT_EQ(log.find("ioError 3764;"), log.rfind("ioError 3764;")) << "only the second load fails: " << log;
}

// A legacy movie a Loader loads is refused (2111) by the configuration's
// switch for content other than the application's, and by the script's
// switch unless the configuration says false for content that is not the
// application's.
TEST_F(LoaderTest, TheLegacyLoadingSwitchesRefuseALegacyMovieBy2111)
{
    constexpr int32_t kApplicationSandbox = 5;
    // The rows follow from two tests. Setting 1 refuses non-application content by itself: { 1,
    // false, false } is refused, { 1, false, true } is not. The script switch refuses everyone,
    // except that setting 2 overrides it for non-application content: { 2, true, false } loads
    // while { 2, true, true } is refused.
    const struct {
        uint8_t configured;
        bool scriptSwitch;
        bool application;
        bool refused;
    } cases[] = {
        { 0, false, false, false },
        { 0, true, false, true },
        { 0, true, true, true },
        { 1, false, false, true },
        { 1, false, true, false },
        { 1, true, true, true },
        { 2, true, false, false },
        { 2, true, true, true },
    };
    // The sandbox is fixed when the caller's context is made, so the table is walked once for each
    // kind of caller and rows of the other kind are skipped.
    for (bool application : { false, true })
        asCaller(
            19,
            [&] {
                for (const auto& c : cases) {
                    if (c.application != application)
                        continue;
                    SCOPED_TRACE(testing::Message() << int(c.configured) << c.scriptSwitch << c.application);
                    // Both switches live on the player and persist, so each row sets both, even to
                    // their neutral values.
                    player()->setTVM1LoadingConfig(c.configured);
                    player()->setDisableTVM1Loading(c.scriptSwitch);
                    // Each row is tried with a legacy and a newer movie. The newer one must load
                    // under every setting, which shows that the switches look at the content's
                    // kind and not just at the caller.
                    for (bool tx3 : { false, true }) {
                        const std::vector<uint8_t> bytes = movieBytes(tx3 ? ScriptPlayer::kAttributeTX3 : 0);
                        log.clear();
                        LoaderObject* loader = newLoader();
                        load(loader, "http://a.example/old.qmv", context());
                        LoaderStream* stream = loader->loadStream();
                        ASSERT_NE(stream, nullptr);
                        stream->opened();
                        stream->dataReceived(bytes.data(), int32_t(bytes.size()));
                        // Searches for the entry instead of comparing the whole log, because rows
                        // that are not refused go on to log other events.
                        EXPECT_EQ(log.find("securityError 2111;") != std::string::npos, c.refused && !tx3)
                            << (tx3 ? "newer content is never refused: " : "") << log;
                    }
                }
            },
            application ? kApplicationSandbox : -1);
}

// The refusal reports 2190, and the stream's failure that follows must stay silent. Without that
// suppression the log would end with an ioError as well. The stream still belongs to the Loader
// after the refusal, which is why failed() can be called on it here.
TEST_F(LoaderTest, AnAttachmentIsASecurityErrorAndNoIOError)
{
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        load(loader, "http://a.example/m.qmv");
        loader->loadStream()->opened();
        loader->attachmentRefused("http://a.example/m.qmv");
        loader->loadStream()->failed();
    });
    EXPECT_EQ(log, "open;securityError 2190;");
}

// A movie loaded by URL takes its context from the player's security
// table once its header is read: local content of one local sandbox may
// not load content of the other (2140); the same sandbox loads.
TEST_F(LoaderTest, ALocalMovieOfTheOtherLocalSandboxIsRefusedWith2140)
{
    // The caller has to come from the player's own table, because the loaded movie's context is
    // taken from the same table and the two are compared. asCaller makes its contexts outside the
    // table and would not do.
    SecurityContextTable& table = player()->securityTable();
    SecurityContext* local
        = table.getContextForMovie(UrlResolution("file:///games/a.qmv"), 10, true, 1, nullptr);
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(local->sandboxType(), 1);
    keep(local);
    PlayerToplevel* top = core()->newToplevel(local, 100);
    keep(top);
    // The files lie in the same folder and differ in the use-network attribute. That bit puts the
    // first movie into the other local sandbox, while the second stays in the caller's sandbox 1.
    const struct {
        const char* url;
        uint32_t flags;
        bool refused;
    } cases[] = {
        { "file:///games/b.qmv", ScriptPlayer::kAttributeTX3 | ScriptPlayer::kAttributeUseNetwork, true },
        { "file:///games/c.qmv", ScriptPlayer::kAttributeTX3, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        log.clear();
        CodeContextFrameGuard running(core(), top->codeContext());
        LoaderObject* loader = newLoader();
        load(loader, c.url, context());
        LoaderStream* stream = loader->loadStream();
        ASSERT_NE(stream, nullptr);
        const std::vector<uint8_t> bytes = movieBytes(c.flags);
        stream->opened();
        stream->dataReceived(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(log.find("securityError 2140;") != std::string::npos, c.refused) << log;
        // A refusal here is a security error only; the stream must not add an ioError to it.
        EXPECT_EQ(log.find("ioError"), std::string::npos) << log;
        if (!c.refused) {
            ASSERT_NE(loader->contentMovie(), nullptr);
            ASSERT_NE(loader->contentMovie()->securityContext(), nullptr);
            EXPECT_EQ(loader->contentMovie()->securityContext()->sandboxType(), 1);
        }
    }
}

// Movie bytes are executable content, so a context that does not allow code import refuses them
// inside the call. The id depends on the core's API version: 8 gives 3226 and 7 gives 3015. The
// exception must leave the Loader idle and not stuck halfway through a load.
TEST_F(LoaderTest, MovieBytesWithoutCodeImportAreRefused)
{
    const std::vector<uint8_t> bytes = movieBytes();
    const struct {
        int32_t apiVersion;
        int32_t raisedId;
    } cases[] = { { 8, 3226 }, { 7, 3015 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apiVersion);
        core()->setApiVersion(c.apiVersion);
        asCaller(10, [&] {
            LoaderObject* loader = newLoader();
            EXPECT_EQ(raised([&] { loadBytes(loader, bytes, context(true, false)); }), c.raisedId);
            EXPECT_EQ(loader->loadState(), LoaderObject::kIdle);
        });
    }
}

// The load asks for its content to be placed in another parent, and the content refuses to move.
// The exception must not escape from contentReady: it becomes an asyncError event, and the content
// stays as the Loader's single child.
TEST_F(LoaderTest, ARequestedParentThatThrowsLeavesTheContentToTheLoader)
{
    asCaller(11, [&] {
        LoaderObject* loader = newLoader();
        ScriptObject* with = context();
        platformlib::LoaderContextSlotsAccess<>(with).setRequestedContentParent(
            static_cast<ContainerObject*>(newSprite()));
        loadBytes(loader, movieBytes(), with);
        log.clear();
        // Legacy content may not move to another parent: 2180, caught.
        ClassClosure* type = platformClass(classes::TVM1Movie);
        Atom argv[1] = { type->toAtom() };
        auto* legacy
            = hold(static_cast<DisplayObjectObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        loader->contentReady(legacy);
        // The event carries the caught error (2180); its text is 2195's.
        EXPECT_EQ(log, "asyncError 2180;");
        EXPECT_EQ(loader->getNumChildren(), 1);
        EXPECT_EQ(loader->getContent(), legacy);
    });
}

// Both ways of unloading detach the content and send "unload". They differ in what goes on
// running, so the test sets up a playing timeline, an enterFrame listener and a sound, and checks
// each after both calls.
TEST_F(LoaderTest, UnloadAndStopStopsTheContentsTimelinesUnloadDoesNot)
{
    for (bool stop : { false, true }) {
        SCOPED_TRACE(stop);
        asCaller(10, [&] {
            LoaderObject* loader = newLoader();
            loadBytes(loader, movieBytes(), context());
            ScriptPlayer* movie = loader->contentMovie();
            ASSERT_NE(movie, nullptr);
            SObject* root = movie->rootObject();
            ASSERT_NE(root, nullptr);
            // The movie's root is put one level below the content object, so stopping has to walk
            // down the content's tree to find the timeline.
            DisplayObjectObject* content = newSprite();
            content->node()->appendChild(root);
            movie->play();
            std::string message;
            ASSERT_EQ(raised([&] { loader->contentReady(content); }, &message), 0) << message;
            ASSERT_EQ(raised([&] { loader->init(); }, &message), 0) << message;
            ASSERT_TRUE(movie->isPlaying());
            // A frame listener on the content's root.
            NodeDispatcher* rootObject = bind(root);
            DisplayListEvents& frames = player()->mainDisplayList()->events();
            // Empties the lists first, so that the length checks below count only the listener
            // this test adds.
            frames.clearBroadcastLists();
            rootObject->addEventListener(str("enterFrame"), logging("frame"), false, 0, false);
            ASSERT_EQ(frames.enterFrame.length(), 1u);
            // An event sound of the content and one of another movie.
            processSoundMix().stopAll();
            // Only its address matters: it serves as the owner of a sound that does not belong to
            // the content.
            const int otherMovie = 0;
            const uint8_t silence[64] = {};
            SoundDefinition sounds[2];
            const void* owners[] = { movie, &otherMovie };
            for (int i = 0; i < 2; ++i) {
                sounds[i].owner = owners[i];
                sounds[i].setData(silence, sizeof silence);
                sounds[i].sampleCount = sizeof silence;
                // The channel starts with the test's reference, and the release below gives that
                // up, leaving the mix to keep the channel alive. It points at an entry of the
                // local sounds array, so the stopAll at the end has to run before the array goes
                // out of scope.
                auto* channel = new CSoundChannel();
                channel->sound = &sounds[i];
                ASSERT_TRUE(processSoundMix().addChannel(channel, 10));
                channel->release();
            }
            log.clear();
            ASSERT_EQ(raised(
                          [&] {
                              if (stop)
                                  callByDispatchId(
                                      toplevel, loader, LoaderDispatch::unloadAndStop, kFalseAtom);
                              else
                                  callByDispatchId(toplevel, loader, LoaderDispatch::unload);
                          },
                          &message),
                0)
                << message;
            EXPECT_EQ(log, "unload;");
            EXPECT_EQ(movie->isPlaying(), !stop);
            EXPECT_EQ(frames.enterFrame.length(), stop ? 0u : 1u) << "the content's listeners go";
            frames.clearBroadcastLists();
            // After unloadAndStop one of the two channels is left. The next check tells which:
            // with plain unload the first channel is the content's, added first, and after a stop
            // it is the other movie's.
            ASSERT_EQ(processSoundMix().channelCount(), stop ? 1 : 2);
            EXPECT_EQ(processSoundMix().firstChannel()->sound->owner == movie, !stop)
                << "only the content's sounds stop";
            processSoundMix().stopAll();
            EXPECT_EQ(loader->getNumChildren(), 0);
            EXPECT_EQ(loader->getContent(), nullptr);
        });
    }
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// The whole promise is read during the call: 450000 bytes arrive as 200000, 200000 and a rest of
// 50000, each with its own progress event. The total stays 0 since a promise announces no length.
// No "promise closed" entry is expected on this path.
TEST_F(LoaderTest, ASynchronousPromiseArrivesInBlocksOf200000Bytes)
{
    PromiseStream stream;
    stream.available = 450000;
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        loadFilePromise(loader, promise(stream, false));
    });
    EXPECT_EQ(stream.blocks, (std::vector<uint32_t> { 200000, 200000, 50000 }));
    EXPECT_EQ(log, "open;progress 200000/0;progress 400000/0;progress 450000/0;ioError 2124;")
        << "the data is no content the intake knows";
}

// Data is read when the promise's events come. "progress" takes the 1000 bytes and "socketData"
// the next 500, which brings the count to 1500. After "close" the 700 bytes are offered in vain,
// and "complete" then ends the load, here in 2124 because the data is no known content.
TEST_F(LoaderTest, AnAsynchronousPromiseTakesNoBlockAfterItCloses)
{
    PromiseStream stream;
    stream.available = 1000;
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        ScriptObject* from = promise(stream, true);
        loadFilePromise(loader, from);
        EXPECT_TRUE(stream.blocks.empty()) << "an asynchronous promise waits for its events";
        promiseEvent(from, "progress");
        stream.available = 500;
        promiseEvent(from, "socketData");
        promiseEvent(from, "close");
        stream.available = 700;
        promiseEvent(from, "progress");
        promiseEvent(from, "complete");
    });
    EXPECT_EQ(stream.blocks, (std::vector<uint32_t> { 1000, 500 }));
    EXPECT_EQ(log, "open;progress 1000/0;progress 1500/0;ioError 2124;");
}

// The listeners the Loader puts on the promise have to go with the load. Otherwise later events of
// the promise would feed data into a load that no longer exists. The log shows that the promise is
// closed and that no "unload" is sent, as no content had arrived.
TEST_F(LoaderTest, UnloadDuringAnAsynchronousPromiseLoadRemovesItsListeners)
{
    PromiseStream stream;
    stream.available = 1000;
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        ScriptObject* from = promise(stream, true);
        loadFilePromise(loader, from);
        auto* dispatcher = static_cast<EventDispatcherObject*>(from);
        EXPECT_TRUE(dispatcher->hasEventListener(str("complete")));
        callByDispatchId(toplevel, loader, LoaderDispatch::unload);
        for (const char* type : { "complete", "progress", "socketData", "close", "ioError" })
            EXPECT_FALSE(dispatcher->hasEventListener(str(type))) << type;
        promiseEvent(from, "progress");
        promiseEvent(from, "complete");
    });
    EXPECT_TRUE(stream.blocks.empty());
    EXPECT_EQ(log, "open;promise closed;");
}

// Only a promise is loaded: an object that does not implement the promise
// interface fails the parameter's type, null the load's own check, and
// neither opens a load.
TEST_F(LoaderTest, AnythingButAPromiseIsRefusedBeforeTheLoadOpens)
{
    // An ordinary Object is stopped by the type of the parameter (1034), while null fits any class
    // type and reaches the load itself (2007). Both leave the Loader idle and the log empty.
    const struct {
        const char* name;
        bool plainObject;
        int32_t raisedId;
    } cases[] = {
        { "an object that is no promise", true, 1034 },
        { "null", false, 2007 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        asCaller(10, [&] {
            LoaderObject* loader = newLoader();
            ScriptObject* from
                = c.plainObject ? newOf(toplevel->builtinClass(builtinlib::classes::Object)) : nullptr;
            EXPECT_EQ(raised([&] { loadFilePromise(loader, from); }), c.raisedId);
            EXPECT_EQ(loader->loadState(), LoaderObject::kIdle);
        });
        EXPECT_EQ(log, "");
    }
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// A runner that keeps its tasks until the test runs and completes them.
class HeldTasks final : public BackgroundTaskRunner {
public:
    // Accepts the task without running it. The test then plays the background thread and the main
    // thread in turn by calling run() and complete() itself, so it can look at the state in
    // between.
    bool submit(std::shared_ptr<BackgroundTask> task) override
    {
        tasks.push_back(std::move(task));
        return true;
    }
    std::vector<std::shared_ptr<BackgroundTask>> tasks;
};

// A decode with no work in it. The job around it still goes through its stages, and those are what
// the Loader waits for.
class InstantWork final : public ImageDecodeWork {
public:
    void run() override { }
    void complete() override { }
    void cancel() override { }
    void abandon() override { }
};

// Has the signature the decode factory expects and ignores its arguments, so no bitmap data is
// touched.
std::unique_ptr<ImageDecodeWork> instantWork(SBitmapCore*, CorePlayer*, ScriptPlayer*)
{
    return std::make_unique<InstantWork>();
}

TEST_F(LoaderTest, DecodingOnLoadHoldsTheContentBackThenInitAndCompleteFollowAtOnce)
{
    HeldTasks runner;
    // Both hooks outlive this test unless they are reset, and the runner is a local, so they are
    // set back to null below. A failed ASSERT inside the lambda returns from the lambda only, so
    // the reset still happens.
    setBackgroundTaskRunner(&runner);
    setImageDecodeWorkFactory(instantWork);
    // From here on the name core means this bitmap and hides the fixture's core().
    SBitmapCore core;
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        ScriptObject* with = context();
        platformlib::LoaderContextSlotsAccess<>(with).setImageDecodingPolicy(str("onLoad"));
        loadBytes(loader, movieBytes(), with);
        ClassClosure* type = platformClass(classes::Bitmap);
        Atom argv[1] = { type->toAtom() };
        auto* bitmap = hold(static_cast<BitmapObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        bitmap->showBitmap(&core, nullptr);
        log.clear();
        loader->contentReady(bitmap);
        // The call to init arrives while the decode is pending. It has to be remembered, not
        // dropped or carried out, because the checks after the task completes expect init and
        // complete without a second call.
        loader->init();
        EXPECT_EQ(loader->loadState(), LoaderObject::kDecoding);
        EXPECT_EQ(loader->getContent(), nullptr) << "not before the decode ends";
        EXPECT_EQ(log, "") << "init waits for the decode";
        ASSERT_EQ(runner.tasks.size(), 1u);
        // run() stands for the worker's part and complete() for the return to the player. They
        // must come in this order, and the Loader goes on after the second.
        runner.tasks[0]->run();
        runner.tasks[0]->complete();
        EXPECT_EQ(log, "init;complete;");
        EXPECT_EQ(loader->getContent(), bitmap);
    });
    setImageDecodeWorkFactory(nullptr);
    setBackgroundTaskRunner(nullptr);
}

// Uses a real file and the player's own network step instead of driving the stream by hand. load()
// only queues the request; pump() opens it, reads it and ends it, which gives the same entries as
// the hand-driven test.
TEST_F(LoaderTest, TheNetworkPumpSendsAURLLoadOnItsFrameStep)
{
    const std::vector<uint8_t> bytes = movieBytes();
    const std::string url = fileWith(std::string(bytes.begin(), bytes.end()));
    asCallerAt("file:///app/game.qmv", 1, [&] {
        LoaderObject* loader = newLoader();
        load(loader, url.c_str());
        EXPECT_EQ(log, "") << "nothing is sent before the frame step";
        pump();
        const std::string n = std::to_string(bytes.size());
        EXPECT_EQ(log, "open;progress 0/" + n + ";progress " + n + "/" + n + ";");
        EXPECT_EQ(loader->loadState(), LoaderObject::kDataEnded);
        log.clear();
        showFirstFrame(loader);
        EXPECT_EQ(log, "init;httpStatus;complete;");
        // A file that is not there was never found.
        log.clear();
        // The same Loader still has content from the first load, so starting another one removes
        // it first, and "unload" precedes the failure. The id is 2035 because the file was never
        // opened.
        load(loader, "file:///nowhere/at/all.qmv");
        pump();
        EXPECT_EQ(log, "unload;ioError 2035;");
    });
}

// A listener may close the load while the stream is in the middle of delivering to it. The
// delivery must notice this and stop, although the file is large enough to need another round.
TEST_F(LoaderTest, AListenerThatClosesTheLoadDuringADeliveryEndsIt)
{
    std::vector<uint8_t> bytes = movieBytes();
    bytes.resize(70000, 0); // two deliveries
    const std::string url = fileWith(std::string(bytes.begin(), bytes.end()));
    asCallerAt("file:///app/game.qmv", 1, [&] {
        LoaderObject* loader = newLoader();
        bool closed = false;
        auto* closer = hold(listener([&](EventObject*) {
            // Close is called once and only while a stream exists, since closing without one
            // raises 2029.
            if (!closed && loader->loadStream()) {
                closed = true;
                callByDispatchId(toplevel, loader, LoaderDispatch::close);
            }
        }));
        loader->getContentLoaderInfo()->addEventListener(str("progress"), closer, false, 0, false);
        load(loader, url.c_str());
        pump();
        EXPECT_TRUE(closed);
        EXPECT_EQ(loader->loadStream(), nullptr);
        // The entry with 0 bytes comes from the announced length, so the load was closed before
        // any data was reported. It is in the log at all because newLoader's recorder was added
        // before the closing listener.
        EXPECT_EQ(log, "open;progress 0/70000;") << "nothing arrives after the close";
    });
}

TEST_F(LoaderTest, TheRequestPolicyCheckOfAURLLoadRefusesBy2049Then2048Then2170)
{
    struct Case {
        const char* name;
        int32_t loadMode;
        bool customHeaders;
        bool upload;
        int32_t verdict;
        std::string heard;
    };
    // loadMode 4 marks a load into a security domain. In the fourth row all three reasons are
    // present and 2049 wins; the rows above it have one reason each, or none. Verdict 0 means that
    // no check is expected, 1 allows the request and 4 refuses it.
    const Case cases[] = {
        { "no check without a reason", 2, false, false, 0, "" },
        { "a security domain", 4, false, false, 4, "securityError 2048;" },
        { "custom headers", 2, true, false, 4, "securityError 2170;" },
        { "an upload type that needs permission", 4, true, true, 4, "securityError 2049;" },
        { "allowed: the request is sent", 4, true, true, 1, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        asCallerAt("http://a.example/game.qmv", 0, [&] {
            LoaderObject* loader = newLoader();
            load(loader, "http://a.example/m.qmv");
            LoaderStream* stream = loader->loadStream();
            ASSERT_NE(stream, nullptr);
            // These fields are changed after load() and before pump(), because the decision to ask
            // for a check is made when the stream is about to be sent.
            stream->loadMode = c.loadMode;
            if (c.customHeaders)
                stream->customHeaderNames = { "X-Token" };
            stream->uploadNeedsPermission = c.upload;
            std::vector<std::unique_ptr<UrlStreamSecurity>> checks;
            // The hook takes ownership of each check instead of letting it go out, so the test can
            // look at its URLs and answer it when it likes.
            stream->setPolicyCheck(
                [&](std::unique_ptr<UrlStreamSecurity> check) { checks.push_back(std::move(check)); });
            pump();
            ASSERT_EQ(checks.size(), c.verdict ? 1u : 0u);
            if (c.verdict) {
                EXPECT_EQ(checks[0]->targetUrl(), "http://a.example/m.qmv");
                EXPECT_EQ(checks[0]->requesterUrl, "http://a.example/game.qmv");
                checks[0]->answer(c.verdict);
            }
            EXPECT_EQ(log, c.heard);
            // The comparison must come first: after a refusal the Loader has dropped its stream
            // and the old pointer may no longer be used, and the short circuit keeps sent() from
            // being called on it.
            EXPECT_EQ(stream == loader->loadStream() && stream->sent(), c.verdict != 4);
            if (c.verdict == 4) {
                // The refusal was reported: the stream's failure adds nothing.
                EXPECT_EQ(loader->loadStream(), nullptr);
                EXPECT_EQ(loader->loadState(), LoaderObject::kIdle);
            }
        });
    }
}

// A security-domain load sent on elsewhere joins the requester's domain
// only by the new place's permission: what arrives meanwhile waits, and
// goes to the content once granted, or the load ends in 2048. A place
// whose path climbs out of its folder fails any load.
TEST_F(LoaderTest, ALoadSentOnElsewhereWaitsForThatPlacesPermission)
{
    struct Case {
        const char* name;
        int32_t loadMode;
        const char* to;
        int32_t verdict; // of the redirect's check; 0: none asked
        bool follows;
        bool delivered;
        std::string heard;
    };
    // In a row with a security domain two checks are asked in all, one for the first address and
    // one for the new one. Without a domain none is asked and the redirect is simply followed. In
    // the last row %2e%2e is an encoded "..", and it has to be recognised in that form.
    const Case cases[] = {
        { "granted", 4, "http://b.example/m.qmv", 1, true, true, "open;" },
        { "refused", 4, "http://b.example/m.qmv", 4, true, false, "open;securityError 2048;" },
        { "no security domain", 2, "http://b.example/m.qmv", 0, true, true, "open;" },
        { "out of its folder", 2, "http://b.example/x/%2e%2e/m.qmv", 0, false, false, "ioError 2035;" },
    };
    const std::vector<uint8_t> bytes = movieBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        asCallerAt("http://a.example/game.qmv", 0, [&] {
            LoaderObject* loader = newLoader();
            load(loader, "http://a.example/m.qmv");
            LoaderStream* stream = loader->loadStream();
            ASSERT_NE(stream, nullptr);
            stream->loadMode = c.loadMode;
            std::vector<std::unique_ptr<UrlStreamSecurity>> checks;
            stream->setPolicyCheck(
                [&](std::unique_ptr<UrlStreamSecurity> check) { checks.push_back(std::move(check)); });
            pump();
            // The first address must be allowed before the request goes out at all; the redirect
            // can only come after that.
            if (c.loadMode == 4) {
                ASSERT_EQ(checks.size(), 1u);
                checks[0]->answer(1);
            }
            // Remembering the count separates the redirect's check from the earlier one: 1 becomes
            // 2 in the rows with a domain and stays 0 in the others.
            const size_t asked = checks.size();
            EXPECT_EQ(stream->streamRedirected(stream, c.to), c.follows);
            ASSERT_EQ(checks.size(), asked + (c.verdict ? 1 : 0));
            // A redirect that is not followed fails the load on the spot. The stream had not
            // opened yet, hence 2035, and nothing more may be delivered to it.
            if (!c.follows) {
                EXPECT_EQ(log, c.heard);
                return;
            }
            // The reported address has to be in place before the stream opens, so that what
            // follows is treated as coming from there.
            stream->request.responseUrl = c.to;
            stream->opened();
            stream->dataReceived(bytes.data(), int32_t(bytes.size()));
            stream->completed(10);
            ScriptPlayer* movie = loader->contentMovie();
            ASSERT_NE(movie, nullptr);
            if (c.verdict) {
                EXPECT_EQ(checks.back()->targetUrl(), c.to);
                // By now the stream has delivered everything and even completed, yet the movie has
                // received 0 bytes. Data and completion are both kept back until the answer
                // decides whether they are passed on or dropped.
                EXPECT_EQ(movie->bytesReceived(), 0) << "held until the answer";
                checks.back()->answer(c.verdict);
            }
            EXPECT_EQ(movie->bytesReceived(), c.delivered ? int64_t(bytes.size()) : 0);
            // Compares the beginning only, since a delivered movie goes on to log further events.
            EXPECT_EQ(log.substr(0, c.heard.size()), c.heard);
        });
    }
}

// The caller's own host needs no policy file and gives verdict 1; the other host publishes none
// and gives 4. Even a refusal does not stop the load: the stream is queued either way, and the
// verdict matters later, when script asks for the content's bytes.
TEST_F(LoaderTest, APolicyFileCheckGivesTheVerdictBeforeTheStreamIsQueued)
{
    hostPublishesNoPolicy("b.example");
    const struct {
        const char* target;
        int32_t verdict;
    } cases[] = { { "http://a.example/photo.png", 1 }, { "http://b.example/photo.png", 4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        asCallerAt("http://a.example/game.qmv", 0, [&] {
            LoaderObject* loader = newLoader();
            ScriptObject* with = context();
            platformlib::LoaderContextSlotsAccess<>(with).setCheckPolicyFile(true);
            load(loader, c.target, with);
            EXPECT_EQ(loader->policyVerdict(), c.verdict);
            ASSERT_NE(loader->loadStream(), nullptr);
            EXPECT_TRUE(loader->loadStream()->queuedToStart);
        });
    }
}

// The status is set before the headers are refused, and so it is reported first. The refusal then
// ends the load with one security error, and the stream is dropped.
TEST_F(LoaderTest, RefusedHeadersSend2170NamingTheHeader)
{
    asCallerAt("http://a.example/game.qmv", 0, [&] {
        LoaderObject* loader = newLoader();
        load(loader, "http://a.example/m.qmv");
        loader->loadStream()->request.status = 403;
        loader->loadStream()->headersRefused("X-Token");
        EXPECT_EQ(log, "httpStatus;securityError 2170;");
        EXPECT_EQ(loader->loadStream(), nullptr);
    });
}

// The headers are given as X-B, X-A and expected as X-A, X-B, so the text does not depend on the
// order in which script added them. The first line is the bare content type, the others follow
// with CRLF between them and none at the end. The list of names is what a policy check would
// carry.
TEST_F(LoaderTest, AURLLoadSendsItsCheckedHeaderTextAndACheckWithItsNames)
{
    asCallerAt("http://a.example/game.qmv", 0, [&] {
        LoaderObject* loader = newLoader();
        callByDispatchId(toplevel, loader, LoaderDispatch::load,
            scriptRequest("http://a.example/m.qmv", { { "X-B", "2" }, { "X-A", "1" } })->toAtom(),
            kNullObjectAtom);
        LoaderStream* stream = loader->loadStream();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->request.headerText, "application/x-www-form-urlencoded\r\nX-A: 1\r\nX-B: 2");
        EXPECT_EQ(stream->customHeaderNames, (std::vector<std::string> { "X-A", "X-B" }));
        // A header script code may not send refuses the load before it starts.
        EXPECT_EQ(raised([&] {
            callByDispatchId(toplevel, loader, LoaderDispatch::load,
                scriptRequest("http://a.example/m.qmv", { { "Content-Length", "3" } })->toAtom(),
                kNullObjectAtom);
        }),
            2096);
        // The load started above is gone too, so the failed call had already dropped the earlier
        // load when it raised.
        EXPECT_EQ(loader->loadStream(), nullptr);
    });
}

TEST_F(LoaderTest, HttpStatusCarriesTheResponseURLTheRequestsOwnWhenNoneWasReported)
{
    struct Case {
        const char* name;
        std::string reported;
        std::string heard;
    };
    // "redirected" is about the place and not the query: another path gives true, while v=2
    // instead of v=1 gives false even though responseURL shows the new text. With nothing
    // reported, the request's own URL is used.
    const Case cases[] = {
        { "none reported", "", "http://a.example/m.qmv?v=1 false;" },
        { "moved", "http://a.example/moved/m.qmv", "http://a.example/moved/m.qmv true;" },
        { "only the query differs", "http://a.example/m.qmv?v=2", "http://a.example/m.qmv?v=2 false;" },
    };
    const std::vector<uint8_t> bytes = movieBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asCaller(10, [&] {
            LoaderObject* loader = newLoader();
            std::string heard;
            auto* status = hold(listener([&](EventObject* e) {
                const Atom url = toplevel->getPublicProperty(e->toAtom(), str("responseURL"));
                const Atom redirected = toplevel->getPublicProperty(e->toAtom(), str("redirected"));
                heard
                    += (atomIsNullOrUndefined(url) ? std::string("null") : textOf(core()->atomToString(url)))
                    + (redirected == kTrueAtom ? " true;" : " false;");
            }));
            loader->getContentLoaderInfo()->addEventListener(str("httpStatus"), status, false, 0, false);
            load(loader, "http://a.example/m.qmv?v=1");
            LoaderStream* stream = loader->loadStream();
            ASSERT_NE(stream, nullptr);
            stream->opened();
            // Status and response URL are put on the request before completed(). The event is sent
            // only after the first frame, when the stream is no longer the Loader's, so the values
            // must have been copied by then.
            stream->request.status = 200;
            stream->request.responseUrl = c.reported;
            stream->dataReceived(bytes.data(), int32_t(bytes.size()));
            stream->completed(10);
            showFirstFrame(loader);
            EXPECT_EQ(heard, c.heard) << "the stream had detached: the Loader kept what it reported";
        });
    }
}

// A load sent on elsewhere is content of the place its data came from:
// sent to another site, its LoaderInfo names only that site to the caller,
// which may not reach its content; sent on within the site, or not at
// all, nothing is hidden.
TEST_F(LoaderTest, ARedirectedLoadIsJudgedByWhereItsDataCameFrom)
{
    struct Case {
        const char* name;
        std::string reported;
        bool hidden;
        std::string url;
    };
    const Case cases[] = {
        { "not sent on", "", false, "http://a.example/m.qmv" },
        { "within the site", "http://a.example/moved/m.qmv", false, "http://a.example/moved/m.qmv" },
        { "to another site", "http://b.example/m.qmv", true, "http://b.example/" },
    };
    const std::vector<uint8_t> bytes = movieBytes(ScriptPlayer::kAttributeTX3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asCallerAt(
            "http://a.example/game.qmv", 1,
            [&] {
                LoaderObject* loader = newLoader();
                load(loader, "http://a.example/m.qmv");
                LoaderStream* stream = loader->loadStream();
                ASSERT_NE(stream, nullptr);
                stream->request.status = 200;
                // Has to be set before the data arrives, because the movie's context is chosen
                // once its header has been read.
                stream->request.responseUrl = c.reported;
                stream->opened();
                stream->dataReceived(bytes.data(), int32_t(bytes.size()));
                stream->completed(10);
                showFirstFrame(loader);
                LoaderInfoObject* info = loader->getContentLoaderInfo();
                EXPECT_EQ(info->getIsURLInaccessible(), c.hidden);
                EXPECT_EQ(textOf(info->getUrl()), c.url);
                EXPECT_EQ(info->getSameDomain(), !c.hidden);
                // The LoaderInfo may be read in all rows, with less in it when the content is
                // foreign. The content itself is not handed over in that case and raises 2193.
                EXPECT_EQ(raised([&] { loader->getContent(); }), c.hidden ? 2193 : 0);
            },
            10, true);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// DisplayObject.loaderInfo: the content's objects answer their Loader's
// contentLoaderInfo, the player's own movie one LoaderInfo of its own.
TEST_F(LoaderTest, DisplayObjectsAnswerTheLoaderInfoOfTheirRootsMovie)
{
    auto loaderInfoOf = [&](ScriptObject* object) {
        return callByDispatchId(toplevel, object, platformlib::DisplayObjectDispatch::loaderInfo_get);
    };
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        // Advances the real movie instead of using showFirstFrame, because the content has to be
        // an object of the movie's own tree for its loaderInfo to lead back to the Loader.
        loadBytes(loader, movieBytes(ScriptPlayer::kAttributeTX3), context());
        ScriptPlayer* movie = loader->contentMovie();
        ASSERT_NE(movie, nullptr);
        movie->advanceFrame(1);
        core()->runQueuedFrameScripts();
        DisplayObjectObject* content = loader->getContent();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(loaderInfoOf(content), loader->getContentLoaderInfo()->toAtom());
        EXPECT_EQ(loaderInfoOf(loader), kNullObjectAtom) << "the Loader itself is in no movie's tree";
    });

    // The player's own movie: one LoaderInfo, made on the first request
    // (here before its bytes arrive), ready with "init" once the intake has
    // made and announced the root.
    ScriptPlayer* own = player()->rootMovie();
    // The movie needs a toplevel before its LoaderInfo can be asked for. The second request must
    // return the same object, since listeners added to one would never hear events sent to
    // another.
    core()->setMovieToplevel(own, toplevel);
    LoaderInfoObject* info = loaderInfoOfMovie(core(), own);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(loaderInfoOfMovie(core(), own), info);
    EXPECT_FALSE(info->ready());
    auto* heard = hold(listener([this](EventObject* e) { log += textOf(e->getType()) + ";"; }));
    // Added before the bytes are delivered: init is sent during streamReceived and would otherwise
    // be missed.
    info->addEventListener(str("init"), heard, false, 0, false);
    log.clear();
    const std::vector<uint8_t> bytes = movieBytes(ScriptPlayer::kAttributeTX3);
    own->streamReceived(bytes.data(), int32_t(bytes.size()), false);
    EXPECT_TRUE(info->ready());
    EXPECT_EQ(log, "init;");
    EXPECT_EQ(info->getWidth(), 100) << "the header's frame";
    SObject* root = own->rootObject();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->scriptObject(), nullptr);
    EXPECT_EQ(loaderInfoOf(root->scriptObject()), info->toAtom());

    // A movie whose root was announced before anyone asked: ready at once.
    ScriptPlayer late(player());
    core()->setMovieToplevel(&late, toplevel);
    late.streamReceived(bytes.data(), int32_t(bytes.size()), false);
    // Marks the root as announced, which leaves no later init to wait for. A LoaderInfo made after
    // that point has to start out ready, or its facts would stay locked for good.
    late.setRootAnnounced(true);
    LoaderInfoObject* lateInfo = loaderInfoOfMovie(core(), &late);
    ASSERT_NE(lateInfo, nullptr);
    EXPECT_TRUE(lateInfo->ready());
    EXPECT_EQ(lateInfo->getHeight(), 50);
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// The verdict alone decides; no data is delivered in either row. A refused read does not raise: it
// gives no object and sends securityError 2121 through the LoaderInfo. The log is cleared after
// load() so that only the read's own events are compared.
TEST_F(LoaderTest, TheBytesOfContentWhosePolicyRefusedAreASecurityError)
{
    const struct {
        const char* target;
        bool granted;
    } cases[] = { { "http://a.example/photo.png", true }, { "http://b.example/photo.png", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        log.clear();
        asCallerAt("http://a.example/game.qmv", 0, [&] {
            LoaderObject* loader = newLoader();
            ScriptObject* with = context();
            platformlib::LoaderContextSlotsAccess<>(with).setCheckPolicyFile(true);
            load(loader, c.target, with);
            log.clear();
            const Atom bytes = callByDispatchId(
                toplevel, loader->getContentLoaderInfo(), platformlib::LoaderInfoDispatch::bytes_get);
            EXPECT_EQ(atomIsObject(bytes), c.granted);
            EXPECT_EQ(log, c.granted ? "" : "securityError 2121;");
        });
    }
}

TEST_F(LoaderTest, AnImagesLoaderInfoTakesItsFactsFromTheLoadersContent)
{
    // The reader is a hook shared beyond this test and is reset to null at the end. The bytes are
    // just a PNG header, from which it gets the 100 by 50 that the LoaderInfo reports.
    content::setImageSizeReader(contenttest::readPngSize);
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        loadBytes(loader, contenttest::pngHeader(100, 50), context());
        ScriptPlayer* movie = loader->contentMovie();
        ASSERT_NE(movie, nullptr);
        movie->advanceFrame(1);
        core()->runQueuedFrameScripts();
        LoaderInfoObject* info = loader->getContentLoaderInfo();
        ASSERT_TRUE(info->ready());
        ASSERT_NE(loader->getContent(), nullptr);
        EXPECT_EQ(textOf(info->getContentType()), "image/png");
        EXPECT_EQ(info->getWidth(), 100);
        EXPECT_EQ(info->getHeight(), 50);
        // The LoaderInfo is ready at this point, so the error is 2098 for the wrong kind of
        // content and not 2099 for asking too early.
        EXPECT_EQ(raised([&] { info->getQmvVersion(); }), 2098) << "an image is no movie";
    });
    content::setImageSizeReader(nullptr);
}

// An image's content is its Bitmap, moved from the movie's root (on no
// display list) to the Loader; it names no timeline of the movie, which the
// next load frees while the Bitmap lives on.
TEST_F(LoaderTest, AnImagesBitmapBecomesTheContentAndOutlivesItsMovie)
{
    content::setImageSizeReader(contenttest::readPngSize);
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        loadBytes(loader, contenttest::pngHeader(100, 50), context());
        ScriptPlayer* movie = loader->contentMovie();
        ASSERT_NE(movie, nullptr);
        log.clear();
        movie->advanceFrame(1);
        core()->runQueuedFrameScripts();
        auto* bitmap = dynamic_cast<BitmapObject*>(loader->getContent());
        ASSERT_NE(bitmap, nullptr) << "the Bitmap, not the movie's root";
        // The second load below lets go of the content, so the test has to hold the Bitmap itself
        // to look at it afterwards.
        hold(bitmap);
        ASSERT_NE(bitmap->node(), nullptr);
        EXPECT_EQ(bitmap->node()->parent(), loader->node());
        // A node that still named the movie's timeline would point at freed memory after the next
        // load, so the link must already be gone now. The movie's root must likewise have no child
        // left.
        EXPECT_EQ(bitmap->node()->thread(), nullptr);
        EXPECT_EQ(bitmap->getRoot(), bitmap) << "the image's bitmap roots the loaded content";
        EXPECT_EQ(loader->getRoot(), nullptr);
        EXPECT_EQ(movie->rootObject()->firstChild(), nullptr);
        EXPECT_EQ(log, "init;complete;");
        // A second load frees the first movie; the Bitmap stays whole.
        loadBytes(loader, contenttest::pngHeader(20, 10), context());
        // Carries out the freeing of timelines that the second load has retired, so the checks
        // below run with the first movie gone. The earlier movie pointer must not be used after
        // this.
        player()->reapRetiredTimelines();
        EXPECT_EQ(bitmap->node()->parent(), nullptr);
        EXPECT_EQ(bitmap->node()->characterType(), CharacterDefinition::kBitmapShape);
    });
    content::setImageSizeReader(nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// Image content takes its context by the load's security mode: its URL's
// (content of another site then runs in a code domain of its own, that
// of its context's toplevel), the loader's import path when a security
// domain is given and the sites differ, or the Loader's own for bytes.
// Its LoaderInfo reports what that makes of the two sides and the domain.
TEST_F(LoaderTest, AnImagesContextAndDomainFollowTheLoadsSecurityMode)
{
    content::setImageSizeReader(contenttest::readPngSize);
    const std::vector<uint8_t> png = contenttest::pngHeader(100, 50);
    enum How { kByUrl, kIntoSecurityDomain, kFromBytes };
    // Only an image of another site loaded without a security domain gets a domain of its own.
    // With one given, the same image takes a URL under the loader's site,
    // a.example/[[IMPORT]]/b.example/photo.png, and therefore counts as the same domain. Bytes
    // have no URL and take the Loader's.
    const struct {
        How how;
        const char* url;
        const char* contentUrl;
        bool sameDomain;
        bool ownDomain;
    } cases[] = {
        { kByUrl, "http://a.example/photo.png", "http://a.example/photo.png", true, false },
        { kByUrl, "http://b.example/photo.png", "http://b.example/photo.png", false, true },
        { kIntoSecurityDomain, "http://a.example/photo.png", "http://a.example/photo.png", true, false },
        { kIntoSecurityDomain, "http://b.example/photo.png",
            "http://a.example/[[IMPORT]]/b.example/photo.png", true, false },
        { kFromBytes, nullptr, "http://a.example/game.qmv", true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url ? c.url : "bytes") + (c.how == kIntoSecurityDomain ? " into" : ""));
        log.clear();
        asCallerAt(
            "http://a.example/game.qmv", 1,
            [&] {
                LoaderObject* loader = newLoader();
                ScriptObject* with = context();
                if (c.how == kIntoSecurityDomain) {
                    auto* domains = platformlib::SecurityDomain_class<SecurityDomainClass>(toplevel);
                    platformlib::LoaderContextSlotsAccess<>(with).setSecurityDomain(
                        hold(domains->getCurrentDomain()));
                }
                if (c.how == kFromBytes)
                    loadBytes(loader, png, with);
                else {
                    load(loader, c.url, with);
                    LoaderStream* stream = loader->loadStream();
                    ASSERT_NE(stream, nullptr);
                    stream->opened();
                    stream->dataReceived(png.data(), int32_t(png.size()));
                    stream->completed(19);
                }
                ScriptPlayer* movie = loader->contentMovie();
                ASSERT_NE(movie, nullptr);
                ASSERT_NE(movie->securityContext(), nullptr);
                EXPECT_EQ(std::string(movie->securityContext()->getUrl()), c.contentUrl);
                // An image carries no version of its own, so its movie takes the 19 of the calling
                // code.
                EXPECT_EQ(movie->version(), 19) << "the requester's version";
                movie->advanceFrame(1);
                core()->runQueuedFrameScripts();
                LoaderInfoObject* info = loader->getContentLoaderInfo();
                ASSERT_TRUE(info->ready());
                EXPECT_EQ(info->getSameDomain(), c.sameDomain);
                EXPECT_TRUE(info->getChildAllowsParent()) << "an image's context stays open to its loader";
                auto* loaderToplevel = static_cast<PlayerToplevel*>(loader->toplevel());
                PlayerToplevel* contentToplevel = core()->movieToplevel(movie);
                // When the sites match, the content shares the Loader's toplevel; otherwise the
                // domain, its context and its environment must all belong to the new toplevel,
                // which the checks below compare one by one.
                EXPECT_EQ(contentToplevel != loaderToplevel, c.ownDomain);
                ApplicationDomainObject* domain = info->getApplicationDomain();
                ASSERT_NE(domain, nullptr);
                EXPECT_EQ(domain->domainToplevel(), contentToplevel);
                if (c.ownDomain) {
                    EXPECT_EQ(domain->securityContext(), movie->securityContext());
                    EXPECT_EQ(domain->domainEnv(), contentToplevel->codeContext()->domainEnv());
                }
            },
            19, true);
        // Matches the end of ioError, securityError and asyncError alike, so one search rules out
        // all three.
        EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    }
    content::setImageSizeReader(nullptr);
}

// A movie a Loader loads by URL from another domain runs in a toplevel of
// its own context, from its first frame: its root object is made under
// that context and its LoaderInfo reports that toplevel's domain. A movie
// of the loader's domain, or loaded into the loader's security domain
// (under its import path), shares the loader's toplevel.
TEST_F(LoaderTest, AMovieOfAnotherDomainRunsInAToplevelOfItsOwn)
{
    // Differs from the image table in that a movie brings code. The second row runs in a toplevel
    // of its own; the third has the same source but is loaded into the loader's security domain
    // and shares the loader's toplevel.
    const struct {
        const char* url;
        bool intoSecurityDomain;
        const char* contentUrl;
        bool ownToplevel;
    } cases[] = {
        { "http://a.example/other.qmv", false, "http://a.example/other.qmv", false },
        { "http://b.example/other.qmv", false, "http://b.example/other.qmv", true },
        { "http://b.example/other.qmv", true, "http://a.example/[[IMPORT]]/b.example/other.qmv", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.intoSecurityDomain ? " into" : ""));
        log.clear();
        asCallerAt(
            "http://a.example/game.qmv", 1,
            [&] {
                LoaderObject* loader = newLoader();
                ScriptObject* with = context();
                if (c.intoSecurityDomain) {
                    auto* domains = platformlib::SecurityDomain_class<SecurityDomainClass>(toplevel);
                    platformlib::LoaderContextSlotsAccess<>(with).setSecurityDomain(
                        hold(domains->getCurrentDomain()));
                }
                load(loader, c.url, with);
                LoaderStream* stream = loader->loadStream();
                ASSERT_NE(stream, nullptr);
                stream->opened();
                const std::vector<uint8_t> bytes = movieBytes(ScriptPlayer::kAttributeTX3);
                stream->dataReceived(bytes.data(), int32_t(bytes.size()));
                stream->completed(19);
                ScriptPlayer* movie = loader->contentMovie();
                ASSERT_NE(movie, nullptr);
                ASSERT_NE(movie->securityContext(), nullptr);
                EXPECT_EQ(std::string(movie->securityContext()->getUrl()), c.contentUrl);
                movie->advanceFrame(1);
                core()->runQueuedFrameScripts();
                auto* loaderToplevel = static_cast<PlayerToplevel*>(loader->toplevel());
                PlayerToplevel* contentToplevel = core()->movieToplevel(movie);
                ASSERT_NE(contentToplevel, nullptr);
                EXPECT_EQ(contentToplevel != loaderToplevel, c.ownToplevel);
                if (c.ownToplevel) {
                    // The root object must carry the movie's context as well. If it had been made
                    // before the new toplevel was in place, it would carry the loader's.
                    EXPECT_EQ(contentToplevel->codeContext()->securityContext(), movie->securityContext());
                    auto* root = DisplayObjectObject::of(movie->rootObject()->scriptObject());
                    ASSERT_NE(root, nullptr);
                    EXPECT_EQ(root->securityContext(), movie->securityContext());
                }
                LoaderInfoObject* info = loader->getContentLoaderInfo();
                ASSERT_TRUE(info->ready());
                EXPECT_EQ(info->getSameDomain(), !c.ownToplevel);
                // Foreign content's domain is read as that content's code:
                // the loader may not reach it.
                std::optional<CodeContextFrameGuard> asContent;
                if (c.ownToplevel)
                    asContent.emplace(core(), contentToplevel->codeContext());
                ApplicationDomainObject* domain = info->getApplicationDomain();
                ASSERT_NE(domain, nullptr);
                EXPECT_EQ(domain->domainToplevel(), contentToplevel);
            },
            19, true);
        // All rows give the same events. The movie has 29 bytes, and the total is 0 because no
        // content length was announced.
        EXPECT_EQ(log, "open;progress 29/0;init;complete;");
    }
}

// A loaded-movie root placed again (a second instance of the movie's root):
// the movie's own timeline, which may still be reading the movie, is left
// alone; the instance plays a timeline of its own once the movie is whole.
TEST_F(LoaderTest, PlacingALoadedMovieRootNeverResetsTheMoviesOwnTimeline)
{
    // The 29 bytes are delivered as 14 and 15, and an instance is placed after each part. The
    // first finds a movie that is incomplete and gets no timeline; the second finds it whole and
    // gets one of its own.
    const std::vector<uint8_t> bytes = movieBytes(ScriptPlayer::kAttributeTX3);
    ScriptPlayer movie(player());
    CharacterDefinition* character = loadedRootCharacter(movie);
    ASSERT_NE(character, nullptr);
    SObject* first = movie.rootObject();
    auto place = [&] { return placeInstance(character); };
    const size_t half = bytes.size() / 2;
    movie.streamReceived(bytes.data(), int32_t(half), false);
    ASSERT_FALSE(movie.completelyLoaded());
    // Taken while the movie is half read. An instance that reset the movie's timeline would change
    // this limit and so disturb the reading of the second half.
    const int32_t limitMidLoad = movie.limit();
    SObject* early = place();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->thread(), nullptr) << "no timeline over a movie still arriving";
    EXPECT_EQ(movie.rootObject(), first);
    EXPECT_EQ(movie.limit(), limitMidLoad) << "the movie's reader is untouched";
    movie.streamReceived(bytes.data() + half, int32_t(bytes.size() - half), false);
    ASSERT_TRUE(movie.completelyLoaded());
    SObject* later = place();
    ASSERT_NE(later, nullptr);
    ASSERT_NE(later->thread(), nullptr);
    // A ScriptPlayer is itself a ScriptThread, so it is cast to that base to compare like with
    // like. The new timeline must be another object, although its movie() is this player.
    EXPECT_NE(later->thread(), static_cast<ScriptThread*>(&movie));
    EXPECT_EQ(later->thread()->movie(), &movie);
    EXPECT_EQ(later->thread()->rootObject(), later);
    EXPECT_EQ(later->thread()->currentFrame(), 0) << "its first frame is shown at once";
    EXPECT_EQ(movie.rootObject(), first) << "the movie keeps its own root";
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// Each placed instance of a loaded movie's root gets a projection of its
// own once the movie's stage is known, whether the rest is still arriving
// or not: 55 degrees, centred on the movie's 100 by 50 pixel stage rather
// than the default viewport. Before that nothing is fixed.
TEST_F(LoaderTest, APlacedLoadedMovieRootProjectsAroundTheMoviesStage)
{
    // Twenty frames: 67 bytes, whose stage the intake reads once more than
    // 34 have arrived.
    const std::vector<uint8_t> bytes = movieBytes(ScriptPlayer::kAttributeTX3, 20);
    ScriptPlayer movie(player());
    CharacterDefinition* character = loadedRootCharacter(movie);
    ASSERT_NE(character, nullptr);
    struct Step {
        size_t upTo;
        const char* what;
        bool projected;
    };
    // The cuts lie on either side of the 34-byte mark: 30 is short of it, 40 is past it with the
    // movie still incomplete, and 67 is the whole file. The middle step shows that the projection
    // needs the stage and not the complete movie.
    const Step steps[] = { { 30, "before the stage is read", false }, { 40, "arriving", true },
        { bytes.size(), "whole", true } };
    size_t received = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Sends only what is new since the last step: 30 bytes, then 10, then 27. The stream
        // expects each byte once, in order.
        movie.streamReceived(bytes.data() + received, int32_t(step.upTo - received), false);
        received = step.upTo;
        EXPECT_EQ(movie.completelyLoaded(), step.upTo == bytes.size());
        SObject* placed = placeInstance(character);
        ASSERT_NE(placed, nullptr);
        const PerspectiveProjection* own = placed->ownProjection();
        ASSERT_EQ(own != nullptr, step.projected);
        if (!own)
            continue;
        EXPECT_DOUBLE_EQ(own->fieldOfView, 55 * PerspectiveProjection::kDegreesToRadians);
        // Half of the stage in pixels: 100 / 2 = 50 and 50 / 2 = 25.
        EXPECT_FLOAT_EQ(own->centreX, 50);
        EXPECT_FLOAT_EQ(own->centreY, 25);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// Follows one error through the real objects: it goes down past the Loader's uncaughtErrorEvents,
// reaches those of the LoaderInfo as its target, and comes back up past the Loader.
TEST_F(LoaderTest, AnErrorOfALoadedMovieTravelsTheRealLoaderChain)
{
    MovieErrorLoaders loaders(core());
    // The dispatcher is given the address of a local, so it must be set back to null before the
    // test returns. The reset stands outside the lambda, and a failed ASSERT inside does not skip
    // it.
    dispatch.setLoaders(&loaders);
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        loadBytes(loader, movieBytes(ScriptPlayer::kAttributeTX3), context());
        ScriptPlayer* movie = loader->contentMovie();
        ASSERT_NE(movie, nullptr);
        movie->advanceFrame(1);
        core()->runQueuedFrameScripts();
        DisplayObjectObject* content = loader->getContent();
        ASSERT_NE(content, nullptr);
        LoaderInfoObject* info = loader->getContentLoaderInfo();
        // The objects' own uncaughtErrorEvents, as script reaches them.
        EventDispatcherObject* loaderEvents = loaders.uncaughtErrorEvents(loader, true);
        EventDispatcherObject* infoEvents = loaders.uncaughtErrorEvents(info, true);
        ASSERT_NE(loaderEvents, nullptr);
        ASSERT_NE(infoEvents, nullptr);
        EXPECT_EQ(loaders.uncaughtErrorEvents(loader, false), loaderEvents) << "made once";
        EXPECT_TRUE(loaders.isMovieRoot(movie->rootObject()));
        EXPECT_EQ(loaders.nodeOf(loader), loader->node());

        std::string heard;
        auto trace = [&](const char* name) {
            return hold(listener([&heard, name](EventObject* e) {
                heard += std::string(name) + ":" + std::to_string(e->getEventPhase()) + ";";
            }));
        };
        // Registered once for capture and once for bubbling, since one registration covers only
        // one of them. The numbers in the text are event phases: 1 capturing, 2 at the target, 3
        // bubbling.
        loaderEvents->addEventListener(str("uncaughtError"), trace("loader"), true, 0, false);
        loaderEvents->addEventListener(str("uncaughtError"), trace("loader"), false, 0, false);
        bool prevent = false;
        infoEvents->addEventListener(str("uncaughtError"), hold(listener([&](EventObject* e) {
            heard += "info:" + std::to_string(e->getEventPhase()) + ";";
            // The listener sits on the uncaughtErrorEvents object, yet the event's target is the
            // LoaderInfo itself.
            EXPECT_EQ(e->target(), info);
            if (prevent)
                e->preventDefault();
        })),
            false, 0, false);

        // Raises a fresh RangeError each time and clears both records, so the two reports can be
        // compared directly. The content object and its movie are passed along so that the report
        // starts from the loaded movie.
        auto report = [&] {
            heard.clear();
            console.text.clear();
            ClassClosure* rangeError = toplevel->builtinClass(kClassRangeError);
            Atom argv[2] = { rangeError->toAtom(), str("loaded failure")->toAtom() };
            core()->reportUncaughtErrorForMovie(
                Exception::create(core(), rangeError->construct(1, argv)), content, toplevel, movie);
        };
        report();
        EXPECT_EQ(heard, "loader:1;info:2;loader:3;");
        EXPECT_EQ(console.text, "RangeError: loaded failure\n") << "nobody prevented the report";
        prevent = true;
        report();
        // Preventing the default does not stop the event: the path is the same as before,
        // including the Loader's bubble listener after the LoaderInfo's. What changes is that the
        // console stays empty.
        EXPECT_EQ(heard, "loader:1;info:2;loader:3;");
        EXPECT_EQ(console.text, "") << "the LoaderInfo's listener kept the player quiet";
    });
    dispatch.setLoaders(nullptr);
}

TEST_F(LoaderTest, ALoaderInfosBubbleListenersCountOnlyForCodeThatReachesThem)
{
    // Used after asCaller has returned. The pointer stays good because newLoader holds the Loader
    // for the whole test.
    LoaderInfoObject* info = nullptr;
    asCaller(10, [&] {
        LoaderObject* loader = newLoader();
        info = loader->getContentLoaderInfo();
    });
    // The Loader's own listeners (the fixture's) were added by its code.
    EXPECT_TRUE(info->hasListeners(str("init"), false));
    // The address of this local serves as a domain identity that differs from the fixture's, which
    // makes the new context a stranger to the code that added the listeners.
    int otherDomain = 0;
    auto* stranger = SecurityContext::create(core()->gc(), &otherDomain, 10);
    keep(stranger);
    PlayerToplevel* strangerTop = core()->newToplevel(stranger, 100);
    keep(strangerTop);
    {
        CodeContextFrameGuard running(core(), strangerTop->codeContext());
        // The second argument turns the access check on. The listeners do exist, as the next line
        // shows, but for this caller they do not count.
        EXPECT_FALSE(info->hasListeners(str("init"), true)) << "another domain's code";
        EXPECT_TRUE(info->hasListeners(str("init"), false)) << "without the check";
    }
    // This is a newly made context, not the one that added the listeners; sharing the domain
    // identity is enough for them to count.
    asCaller(10, [&] { EXPECT_TRUE(info->hasListeners(str("init"), true)); });
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// A movie loaded from bytes by code of a listed context runs under a
// context made for it: it delegates to the caller's (its identity and its
// domain record), carries the movie's own TX3 bit, and every load makes a
// new one. The caller reaches that content as its own.
TEST_F(LoaderTest, AMovieFromBytesTakesADynamicContextOfItsCaller)
{
    const char* const site = "http://a.example/game.qmv";
    asCallerAt(
        site, 1,
        [&] {
            // Looks up the listed context for the same site and settings as the caller above. The
            // parent check below compares pointers, so it holds only if the table returns the very
            // context the load was made from. The name hides the fixture's member.
            SecurityContext* caller
                = player()->securityTable().getContextForMovie(UrlResolution(site), 10, true, 1, nullptr);
            ASSERT_NE(caller, nullptr);
            LoaderObject* loader = newLoader();
            std::vector<std::string> urls;
            // Both loads use one Loader and differ in the TX3 bit alone. The context has to follow
            // the movie's bit: it may not inherit the caller's, which was asked for with true.
            for (const uint32_t flags : { 0u, uint32_t(ScriptPlayer::kAttributeTX3) }) {
                SCOPED_TRACE(flags);
                loadBytes(loader, movieBytes(flags), context());
                ScriptPlayer* movie = loader->contentMovie();
                ASSERT_NE(movie, nullptr);
                SecurityContext* own = movie->securityContext();
                ASSERT_NE(own, nullptr);
                EXPECT_TRUE(own->isDelegating());
                EXPECT_EQ(own->parent(), caller);
                // The context answers two URLs: the identity is the caller's site unchanged, while
                // getUrl, collected below, has a part of its own added.
                EXPECT_STREQ(own->getIdentityUrl(), site);
                EXPECT_EQ(own->isTX3(), flags != 0);
                EXPECT_EQ(own->getDomainRecord(2), caller->getDomainRecord(2));
                urls.push_back(own->getUrl());
                showFirstFrame(loader);
                // Content under a delegating context must count as the caller's own, so reading it
                // raises nothing. For foreign content the same call gives 2193.
                EXPECT_EQ(raised([&] { loader->getContent(); }), 0);
            }
            ASSERT_EQ(urls.size(), 2u);
            // Two loads by the same caller through the same Loader must still get different URLs.
            // The next check shows that the difference comes after the common beginning, the site
            // followed by /[[DYNAMIC]]/.
            EXPECT_NE(urls[0], urls[1]);
            EXPECT_EQ(urls[0].rfind(std::string(site) + "/[[DYNAMIC]]/", 0), 0u) << urls[0];
        },
        10, true);
}

} // namespace
} // namespace tvmplus::player_vm_test
