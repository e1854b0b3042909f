// player/movie/natives/tests/LoaderInfoTest.cpp: LoaderInfo of content
// loaded without a Loader: the header facts once init has come, the
// checks before it, fresh parameter copies, the bridges across reset and
// attach, and what script may not do with the class.
#include <functional>
#include <memory>
#include <string>

#include "gen/platform/LoaderInfo.h"
#include "gen/platform/Sprite.h"
#include "gen/playervm/PlayerTestBlocks.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/SObject.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/MovieLoaderInfo.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

namespace tvmplus::player_vm_test {
namespace {

using platformlib::LoaderInfoDispatch;

constexpr uint32_t kTX3Attribute = 1u << 3;

class LoaderInfoTest : public RaisingFixture {
protected:
    int contentSite = 0;
    LoaderInfoObject* newInfo() { return hold(LoaderInfoObject::create(toplevel)); }
    // A whole movie of version (10 unless given) whose frame runs from
    // (100, 0) to (12000, 8000) twips, with a FileAttributes tag of flags,
    // loaded from url when one is given.
    std::unique_ptr<ScriptPlayer> loadMovie(
        uint32_t flags, const std::string& url = "", uint32_t version = 10)
    {
        qmvwriter::TagStream tags;
        qmvwriter::appendFileAttributes(tags, flags);
        tags.showFrame();
        tags.end();
        qmvwriter::MovieHeader header;
        header.frame = { 100, 12000, 0, 8000 };
        header.rate = 30 * 256;
        header.frameCount = 1;
        header.version = version;
        bytes = qmvwriter::writeMovie(header, tags.bytes());
        auto made = std::make_unique<ScriptPlayer>(player());
        made->setURL(url);
        made->setSecurityContext(toplevel->codeContext()->securityContext());
        made->streamReceived(bytes.data(), int32_t(bytes.size()), false);
        return made;
    }
    // Runs work as code of content of version in another security context
    // of the same site.
    void asCallerOfVersion(int version, const std::function<void()>& work)
    {
        auto* context = SecurityContext::create(core()->gc(), this, version);
        keep(context);
        PlayerToplevel* caller = core()->newToplevel(context, 100);
        keep(caller);
        CodeContextFrameGuard running(core(), caller->codeContext());
        work();
    }
    Atom read(LoaderInfoObject* info, uint32_t dispatchId)
    {
        return callByDispatchId(toplevel, info, dispatchId);
    }

    std::vector<uint8_t> bytes;
};

TEST_F(LoaderInfoTest, HeaderFactsAreReadAfterInit)
{
    const struct {
        uint32_t flags;
        uint32_t scriptVersion;
    } cases[] = { { 0, 2 }, { kTX3Attribute, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        auto movie = loadMovie(c.flags);
        LoaderInfoObject* info = newInfo();
        info->attach(movie.get(), nullptr, nullptr, nullptr, false);
        CodeContextFrameGuard running(core(), toplevel->codeContext());
        // Before init: the ready check, also inside the QMV check.
        EXPECT_EQ(raised([&] { info->getWidth(); }), 2099);
        EXPECT_EQ(raised([&] { info->getQmvVersion(); }), 2099);
        EXPECT_EQ(info->getContentType(), nullptr);

        info->setReady();
        EXPECT_EQ(info->getWidth(), 600) << "xmin is not subtracted";
        EXPECT_EQ(info->getHeight(), 400);
        EXPECT_EQ(info->getTessicVersion(), c.scriptVersion);
        EXPECT_EQ(info->getQmvVersion(), 10u);
        EXPECT_DOUBLE_EQ(info->getFrameRate(), 30.0);
        EXPECT_EQ(textOf(info->getContentType()), "application/x-pelmora-vexa");
        EXPECT_EQ(info->getBytesLoaded(), uint32_t(bytes.size()));
        EXPECT_TRUE(info->getSameDomain());
        ByteArrayObject* copy = info->getBytes();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getLength(), uint32_t(movie->loadedLength()));
        EXPECT_EQ(info->getBytes(), copy) << "one byte array, made on first use";
    }
}

// Without a movie there is nothing to count or copy, and a total the
// stream never gave reads as 0.
TEST_F(LoaderInfoTest, CountsNeverGoNegative)
{
    LoaderInfoObject* info = newInfo();
    CodeContextFrameGuard running(core(), toplevel->codeContext());
    EXPECT_EQ(info->getBytesTotal(), 0u);
    EXPECT_EQ(info->getBytes(), nullptr);
    EXPECT_TRUE(info->getIsURLInaccessible());

    ScriptPlayer movie(player());
    movie.setBytesTotalOnly(-1);
    info->attach(&movie, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(info->getBytesTotal(), 0u);
    movie.setBytesTotalOnly(5000);
    EXPECT_EQ(info->getBytesTotal(), 5000u);
    EXPECT_EQ(raised([&] { info->getQmvVersion(); }), 2098) << "no movie content";
}

// parameters is a new object on every read; newer callers see the loader
// context's parameters, older ones the movie's own (none here).
TEST_F(LoaderInfoTest, ParametersAreANewCopyOnEveryRead)
{
    LoaderInfoObject* info = newInfo();
    ScriptObject* given = hold(ObjectCreators::current()->newObject(toplevel));
    given->setAtomProperty(str("name")->toAtom(), str("value")->toAtom());
    info->setContextParameters(given);

    asCallerOfVersion(11, [&] {
        const Atom first = read(info, LoaderInfoDispatch::parameters_get);
        const Atom second = read(info, LoaderInfoDispatch::parameters_get);
        ASSERT_TRUE(atomIsObject(first));
        EXPECT_NE(first, second);
        EXPECT_NE(first, given->toAtom());
        atomPointer<ScriptObject>(first)->setAtomProperty(str("name")->toAtom(), str("changed")->toAtom());
        const Atom third = read(info, LoaderInfoDispatch::parameters_get);
        EXPECT_EQ(text(atomPointer<ScriptObject>(third)->getAtomProperty(str("name")->toAtom())), "value");
    });
    asCallerOfVersion(10, [&] {
        const Atom older = read(info, LoaderInfoDispatch::parameters_get);
        ASSERT_TRUE(atomIsObject(older));
        EXPECT_EQ(atomPointer<ScriptObject>(older)->nextNameIndex(0), 0) << "empty";
    });
}

// The movie's own parameters are its URL's query string, decoded, up to
// the fragment; a name given again takes the later value, and the player's
// resource-module names leave it (version 8 content keeps them).
TEST_F(LoaderInfoTest, TheMoviesParametersAreItsQueryString)
{
    const struct {
        const char* url;
        uint32_t version;
        std::vector<std::pair<std::string, std::string>> parameters;
    } cases[] = {
        { "http://site.test/a.qmv?x=1&y=two%20words&resourceModuleURLs=m.qmv&x=3#z=no", 10,
            { { "x", "3" }, { "y", "two words" } } },
        { "http://site.test/a.qmv?resourceModuleURLs=m.qmv&x=1", 8,
            { { "resourceModuleURLs", "m.qmv" }, { "x", "1" } } },
        { "http://site.test/a.qmv", 10, {} },
        { "http://site.test/a.qmv?=empty&flag", 10, { { "flag", "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto movie = loadMovie(0, c.url, c.version);
        EXPECT_EQ(movie->parameters(), c.parameters);
        LoaderInfoObject* info = newInfo();
        info->attach(movie.get(), nullptr, nullptr, nullptr, true);
        asCallerOfVersion(10, [&] {
            const Atom read = this->read(info, LoaderInfoDispatch::parameters_get);
            ASSERT_TRUE(atomIsObject(read));
            ScriptObject* object = atomPointer<ScriptObject>(read);
            size_t count = 0;
            for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i))
                ++count;
            EXPECT_EQ(count, c.parameters.size());
            for (const auto& [name, value] : c.parameters)
                EXPECT_EQ(text(object->getAtomProperty(str(name.c_str())->toAtom())), value) << name;
        });
    }
}

// A movie no Loader loaded tells its own LoaderInfo of its stream: the
// progress of each delivery, and, for the player's root movie, a stream
// that fails (2036).
TEST_F(LoaderInfoTest, AMoviesOwnLoaderInfoHearsItsStream)
{
    std::string log;
    auto* record = hold(listener([&](EventObject* e) {
        log += textOf(e->getType());
        if (textOf(e->getType()) == "progress")
            log += " "
                + std::to_string(int64_t(
                    core()->atomToNumber(toplevel->getPublicProperty(e->toAtom(), str("bytesLoaded")))));
        else
            log += " "
                + std::to_string(
                    core()->atomToInt32(toplevel->getPublicProperty(e->toAtom(), str("errorID"))));
        log += ";";
    }));
    const auto listenOn = [&](ScriptPlayer* movie) {
        core()->setMovieToplevel(movie, toplevel);
        LoaderInfoObject* info = loaderInfoOfMovie(core(), movie);
        ASSERT_NE(info, nullptr);
        for (const char* type : { "progress", "ioError" })
            info->addEventListener(str(type), record, false, 0, false);
    };

    auto movie = loadMovie(0);
    listenOn(movie.get());
    movie->streamReceived(bytes.data(), 10, false);
    movie->streamComplete(false, 10);
    EXPECT_EQ(log, "progress " + std::to_string(bytes.size() + 10) + ";") << "not the root: no ioError";

    log.clear();
    ScriptPlayer* root = player()->rootMovie();
    listenOn(root);
    root->streamReceived(bytes.data(), 12, false);
    root->streamComplete(false, 10);
    EXPECT_EQ(log, "progress 12;ioError 2036;");
}

// The parent bridge belongs to the loading side and survives a reset; a
// new attach drops both bridges. Only a Loader's LoaderInfo takes a parent
// bridge, and only objects or null.
TEST_F(LoaderInfoTest, ParentBridgeSurvivesResetNotAttach)
{
    auto movie = loadMovie(kTX3Attribute);
    Atom spriteArgs[1] = { kUndefinedAtom };
    auto* loader = hold(static_cast<ContainerObject*>(
        atomPointer<ScriptObject>(platformlib::Sprite_new(toplevel, 0, spriteArgs))));
    loader->setSecurityContext(toplevel->codeContext()->securityContext());
    ScriptObject* bridge = hold(ObjectCreators::current()->newObject(toplevel));
    LoaderInfoObject* info = newInfo();
    CodeContextFrameGuard running(core(), toplevel->codeContext());

    EXPECT_EQ(raised([&] { info->setParentSandboxBridge(bridge->toAtom()); }), 3206) << "no Loader";

    info->attach(movie.get(), loader, nullptr, nullptr, true);
    EXPECT_EQ(raised([&] { info->setParentSandboxBridge(intToAtom(3)); }), 2004);
    info->setParentSandboxBridge(bridge->toAtom());
    info->setChildSandboxBridge(bridge->toAtom());
    EXPECT_EQ(info->getLoader(), loader);

    info->reset();
    EXPECT_EQ(info->getParentSandboxBridge(), bridge->toAtom());
    EXPECT_EQ(info->getChildSandboxBridge(), kNullObjectAtom);
    EXPECT_FALSE(info->ready());

    info->attach(movie.get(), loader, nullptr, nullptr, true);
    EXPECT_EQ(info->getParentSandboxBridge(), kNullObjectAtom);
}

TEST_F(LoaderInfoTest, ScriptCannotMakeOrDispatchOnOne)
{
    std::string message;
    CodeContextFrameGuard running(core(), toplevel->codeContext());
    Atom argv[1] = { kUndefinedAtom };
    EXPECT_EQ(raised([&] { platformlib::LoaderInfo_new(toplevel, 0, argv); }, &message), 2012);
    EXPECT_NE(message.find("LoaderInfo class cannot be instantiated"), std::string::npos) << message;

    LoaderInfoObject* info = newInfo();
    EXPECT_EQ(
        raised([&] { callByDispatchId(toplevel, info, LoaderInfoDispatch::dispatchEvent, kNullObjectAtom); },
            &message),
        2118);
    EXPECT_EQ(info->getSharedEvents(), info->getSharedEvents());
    EXPECT_NE(info->getSharedEvents(), nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

// Under the debugger a local-trusted caller gets the LoaderInfo of the
// movie whose bytecode block defined an object's class (here the movie's
// own, as its root's objects answer it); a class no movie's block defined
// gives null, as does every call without the debugger.
TEST_F(LoaderInfoTest, ADefinitionsLoaderInfoIsThatOfTheMovieThatDefinedIt)
{
    std::unique_ptr<ScriptPlayer> movie = loadMovie(0);
    core()->setMovieToplevel(movie.get(), toplevel);
    SObject* root = SObject::create(core()->gc(),
        movie->defineCharacter(CharacterDefinition::kMovieRootId, CharacterDefinition::kMovieRoot));
    keep(root);
    movie->setRootNode(root);
    core()->executeBytecodeBlock(
        playerblocks::kSymbolBlock, sizeof playerblocks::kSymbolBlock, movie.get(), false);
    core()->runDeferredInitialisers();
    Atom plain = kUndefinedAtom;
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        ClassClosure* type = toplevel->getClassByName(str("Plain"));
        Atom argv[1] = { type->toAtom() };
        plain = type->construct(0, argv);
        keep(atomPointer<ScriptObject>(plain));
    }
    auto* type = platformlib::LoaderInfo_class<LoaderInfoClass>(toplevel);
    Atom spriteArgs[1] = { kUndefinedAtom };
    const Atom sprite = platformlib::Sprite_new(toplevel, 0, spriteArgs);
    keep(atomPointer<ScriptObject>(sprite));
    auto asCaller = [&](int32_t sandbox, const std::function<void()>& work) {
        auto* context = SecurityContext::create(core()->gc(), this, 10);
        context->setUrl("file:///tools/inspector.qmv");
        context->setSandboxType(sandbox);
        keep(context);
        PlayerToplevel* caller = core()->newToplevel(context, 100);
        keep(caller);
        CodeContextFrameGuard running(core(), caller->codeContext());
        work();
    };

    asCaller(3, [&] { EXPECT_EQ(type->getLoaderInfoByDefinition(plain), nullptr) << "no debugger"; });
    player()->debugger().setSessionActive(true);
    asCaller(3, [&] {
        LoaderInfoObject* found = type->getLoaderInfoByDefinition(plain);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, loaderInfoOfMovie(core(), movie.get()));
        EXPECT_EQ(type->getLoaderInfoByDefinition(sprite), nullptr) << "a platform class";
        EXPECT_EQ(raised([&] { type->getLoaderInfoByDefinition(intToAtom(5)); }), 1508);
    });
    asCaller(1, [&] { EXPECT_EQ(raised([&] { type->getLoaderInfoByDefinition(plain); }), 2119); });
    player()->debugger().setSessionActive(false);
}

// Without a Loader both sides are the caller's; only a preload movie of the
// player (load flag bit 3) calling under the debugger sees the content
// movie's context on both.
TEST_F(LoaderInfoTest, ADebuggedPreloadMovieSeesTheContentOnBothSides)
{
    auto* contentContext = SecurityContext::create(core()->gc(), &contentSite, 10);
    contentContext->setUrl("http://content.example/game.qmv");
    keep(contentContext);
    ScriptPlayer content(player());
    content.setSecurityContext(contentContext);
    LoaderInfoObject* info = newInfo();
    info->attach(&content, nullptr, nullptr, nullptr, true);

    auto* callerContext = SecurityContext::create(core()->gc(), this, 10);
    callerContext->setUrl("file:///player/preload.qmv");
    keep(callerContext);
    PlayerToplevel* caller = core()->newToplevel(callerContext, 100);
    keep(caller);
    ScriptPlayer callerMovie(player());
    core()->setMovieToplevel(&callerMovie, caller);
    const struct {
        bool debugger;
        uint32_t loadFlags;
        const char* loaderURL;
    } cases[] = {
        { false, 0, "file:///player/preload.qmv" },
        { false, ScriptPlayer::kLoadPreloadMovie, "file:///player/preload.qmv" },
        { true, 0, "file:///player/preload.qmv" },
        { true, ScriptPlayer::kLoadPreloadMovie, "http://content.example/game.qmv" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            std::string(c.debugger ? "debugger" : "no debugger") + ", flags " + std::to_string(c.loadFlags));
        player()->debugger().setSessionActive(c.debugger);
        callerMovie.setLoadFlags(c.loadFlags);
        CodeContextFrameGuard running(core(), caller->codeContext());
        EXPECT_EQ(textOf(info->getLoaderURL()), c.loaderURL);
        EXPECT_EQ(textOf(info->getUrl()), c.loaderURL) << "the content side follows";
    }
    player()->debugger().setSessionActive(false);
}

} // namespace
} // namespace tvmplus::player_vm_test
