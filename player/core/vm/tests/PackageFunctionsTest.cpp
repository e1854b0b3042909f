// player/core/vm/tests/PackageFunctionsTest.cpp: the platform API's
// functions outside any class: trace, the multi-byte escapes, definitions by
// name, navigation with its sandbox errors, and the authoring commands.
#include "player/core/vm/PackageFunctions.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestHeader.h"
#include "net/access/URLStream.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "player/core/net/URLRequest.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// Collects what the core writes to its console stream. Writes are appended and nothing here clears
// them, so a test sees all the output since the fixture was built.
class CapturingConsole : public TextOutputStream {
public:
    // The length bounds the copy, so the bytes need no terminator and a zero among them is kept.
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

// Stands in for a player that opens windows: the override only notes each navigation, so tests can
// compare what would have been opened, and in which order.
class NavigatingPlayer : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    void navigateWindow(URLRequest* request) override
    {
        // URL and target are joined by one space. A null target leaves the space at the end, so it
        // could not pass for "_blank" in a comparison.
        navigations.push_back(
            std::string(request->url()) + " " + (request->target() ? request->target() : ""));
    }
    std::vector<std::string> navigations;
};

// Builds the core around a NavigatingPlayer with the debugger on, and sends console output to a
// member. Tests set up the caller through callerContext(), run a platform function inside
// raised(), then look at the console, the recorded navigations or the open streams.
class PackageFunctionsTest : public PlayerCoreFixture {
protected:
    PackageFunctionsTest()
        : PlayerCoreFixture(true, [](VHgc::GC* gc) -> CorePlayer* { return new NavigatingPlayer(gc); })
        , toplevel(newToplevel())
    {
        core()->setConsoleStream(&console);
    }
    // The console is a member here and dies before the PlayerCoreFixture part does, so the core
    // must let go of it first or it would hold a dangling pointer during the rest of the teardown.
    ~PackageFunctionsTest() override { core()->setConsoleStream(nullptr); }

    // The cast holds because the factory given to the fixture's constructor makes a
    // NavigatingPlayer.
    NavigatingPlayer* navigator() { return static_cast<NavigatingPlayer*>(player()); }
    // This belongs to the same code context that raised() enters, so a URL or sandbox type set
    // here is the caller's for work run there.
    SecurityContext* callerContext() { return toplevel->codeContext()->securityContext(); }

    // The default value, an empty class name and id 0, means that nothing was raised; tests
    // compare the id with 0 to assert success.
    struct Raised {
        std::string className;
        int32_t id = 0;
    };
    // What work raised, inside a frame of the toplevel's code context.
    Raised raised(const std::function<void()>& work)
    {
        // The guard lives until the function returns, so the thrown object's name and id are read
        // inside the frame as well.
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        try {
            work();
        } catch (const ScriptException& e) {
            // The thrown atom is read as an object with traits, so work passed here has to throw
            // error objects, not bare strings or numbers. Other C++ exception types are not caught
            // and reach the test.
            return { textOf(atomPointer<ScriptObject>(e.atom())->traits()->name()), errorIdOf(e) };
        }
        return {};
    }
    // Makes a request with its URL filled in and its other fields as the constructor left them;
    // tests then write further slots themselves.
    ScriptObject* newRequest(const char* url)
    {
        // Element 0 is the receiver and is not counted, which is why the array has one element
        // while the argument count passed to construct is 0.
        Atom argv[1] = { kUndefinedAtom };
        ScriptObject* request = atomPointer<ScriptObject>(toplevel->platformClass(245)->construct(0, argv));
        keep(request);
        platformlib::URLRequestSlotsAccess<>(request).setM_url(str(url));
        return request;
    }
    // Runs a function from string to string on plain C text. A null text goes in as a null String,
    // not as an empty one, so the null case can be tested through the same helper.
    std::string call(String* (*function)(Toplevel*, String*), const char* text)
    {
        return textOf(function(toplevel, text ? core()->newStringUTF8OrEmpty(text) : nullptr));
    }

    PlayerToplevel* toplevel;
    CapturingConsole console;
};

TEST_F(PackageFunctionsTest, TraceWritesOneLineOfTheValues)
{
    const Atom values[3] = { core()->intToAtom(1), str("a")->toAtom(), kNullAtom };
    PackageFunctions::trace(toplevel, values, 3);
    PackageFunctions::trace(toplevel, nullptr, 0);
    // Values are separated by one space and each call ends its own line: three values give "1 a
    // null\n", and the call with no values still adds "\n".
    EXPECT_EQ(console.text, "1 a null\n\n");
}

TEST_F(PackageFunctionsTest, MultiByteEscapes)
{
    // Escaping works on the UTF-8 bytes, so the one character C3 A9 becomes two escapes, %C3%A9.
    // The slash is escaped too, while the letters stay.
    EXPECT_EQ(call(PackageFunctions::escapeMultiByte, "a b/\xC3\xA9"), "a%20b%2F%C3%A9");
    EXPECT_EQ(call(PackageFunctions::escapeMultiByte, nullptr), "null");
    // The malformed rows fit one rule: the percent sign is dropped with what follows, up to and
    // including the first character that is no hex digit. In "%41%zzB" the first escape gives A,
    // "%z" is dropped and "zB" stays. In "%4z1" the part "%4z" goes and 1 stays. In "a%%41" the
    // second percent sign is the bad character, so 41 stays as plain text. An escape cut off by
    // the end of the text yields nothing.
    const std::pair<const char*, const char*> unescapes[] = {
        { "%41%zzB", "AzB" },
        { "%4z1", "1" },
        { "%C3%A9!", "\xC3\xA9!" },
        { "a%", "a" },
        { "a%4", "a" },
        { "a%%41", "a41" },
    };
    for (const auto& [text, expected] : unescapes)
        EXPECT_EQ(call(PackageFunctions::unescapeMultiByte, text), expected) << text;
    EXPECT_EQ(call(PackageFunctions::unescapeMultiByte, nullptr), "null");
}

TEST_F(PackageFunctionsTest, UnknownDefinitionsAreReferenceErrors)
{
    const Raised unknown
        = raised([&] { PackageFunctions::getDefinitionByName(toplevel, str("no.such.Thing")); });
    EXPECT_EQ(unknown.className, "ReferenceError");
    EXPECT_EQ(unknown.id, 1065);
    Atom point = kUndefinedAtom;
    // The lookup runs inside raised() for the code context's frame, and id 0 shows that it
    // returned normally before its result is compared.
    EXPECT_EQ(
        raised([&] { point = PackageFunctions::getDefinitionByName(toplevel, str("vexa.geom.Point")); }).id,
        0);
    // Identity is tested, not just the name: looking the class up by name must give the very
    // closure that the toplevel holds under number 80.
    EXPECT_EQ(point, toplevel->platformClass(80)->toAtom());
}

// The type reflection of vexa.utils: the builtin functions, and
// describeType with the alias attribute of a registered class.
TEST_F(PackageFunctionsTest, TypeReflectionWithTheClassAlias)
{
    auto* pointClass = static_cast<ClassClosure*>(toplevel->platformClass(80));
    Atom argv[1] = { kNullObjectAtom };
    ScriptObject* point = atomPointer<ScriptObject>(pointClass->construct(0, argv));
    keep(point);
    // The alias has to be registered before describeType is called below, since the loop expects
    // it in both descriptions.
    toplevel->registerClassAlias(str("P"), pointClass);
    // The result separates package and class with "::", whereas the names given to
    // getDefinitionByName in these tests use a dot. A class outside any package, such as Object,
    // has no prefix.
    EXPECT_EQ(textOf(PackageFunctions::getQualifiedClassName(toplevel, point->toAtom())), "vexa.geom::Point");
    EXPECT_EQ(textOf(PackageFunctions::getQualifiedSuperclassName(toplevel, point->toAtom())), "Object");

    // Reads an attribute as a property whose name starts with "@". One that is absent comes back
    // as empty text, which the check of the unaliased int relies on.
    auto attribute = [&](XMLObject* x, const char* name) {
        return textOf(core()->atomToString(x->getAtomProperty(str(name)->toAtom())));
    };
    // The instance and its class are both described, because the alias must appear whichever of
    // the two is passed.
    for (const Atom value : { point->toAtom(), pointClass->toAtom() }) {
        XMLObject* x = nullptr;
        EXPECT_EQ(raised([&] { x = PackageFunctions::describeType(toplevel, value); }).id, 0);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(attribute(x, "@alias"), "P");
        EXPECT_NE(attribute(x, "@name").find("Point"), std::string::npos);
    }
    XMLObject* plain = PackageFunctions::describeType(toplevel, core()->intToAtom(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(attribute(plain, "@name"), "int");
    EXPECT_EQ(attribute(plain, "@alias"), "");

    // Script code reaches the three as package functions of vexa.utils.
    for (const char* name : { "vexa.utils.describeType", "vexa.utils.getQualifiedClassName",
             "vexa.utils.getQualifiedSuperclassName" }) {
        // Reset for each name, so a function found for an earlier name cannot satisfy the check
        // for a later one.
        Atom function = kUndefinedAtom;
        EXPECT_EQ(
            raised([&] { function = PackageFunctions::getDefinitionByName(toplevel, str(name)); }).id, 0)
            << name;
        EXPECT_TRUE(atomIsObject(function)) << name;
    }
}

TEST_F(PackageFunctionsTest, NavigationOpensANamedOrBlankWindow)
{
    callerContext()->setUrl("http://h.example/m.qmv");
    player()->setBaseURLOverride("."); // relative URLs resolve as on the device
    // Without an active user event a navigation like these raises 2193, as the "no user gesture"
    // row of NavigationErrors shows.
    player()->setUserEventActive(true);
    EXPECT_EQ(raised([&] {
        PackageFunctions::navigateToURL(toplevel, newRequest("http://h.example/page"), nullptr);
        PackageFunctions::navigateToURL(toplevel, newRequest("page2"), str("results"));
    }).id,
        0);
    // navigateToURL only queues; this call hands the queued navigations to navigateWindow, so the
    // list must not be compared before it.
    player()->doURLRequests(false);
    // A null window name arrives as "_blank", while a given name is passed through.
    EXPECT_EQ(navigator()->navigations,
        (std::vector<std::string> { "http://h.example/page _blank", "http://h.example/page2 results" }));
}

// No user event is made active in this test, so a request that passed the other checks would still
// end in 2193. Getting a different id therefore also shows that the check in question comes before
// the gesture check.
TEST_F(PackageFunctionsTest, NavigationErrors)
{
    struct Case {
        const char* name;
        int32_t sandbox;
        const char* callerUrl;
        const char* url;
        const char* className;
        int32_t id;
    };
    // The last two rows have the same caller and differ only in the port of the target: without a
    // port the answer is 2193, with :25 it is 2156, so the port is looked at first.
    const Case cases[] = {
        { "function URL", 5, "app:/m.qmv", "asfunction:foo", "SecurityError", 2157 },
        { "internet from local files", 1, "file:///m.qmv", "http://h.example/", "SecurityError", 2028 },
        { "no user gesture", 0, "http://h.example/m.qmv", "http://h.example/", "SecurityError", 2193 },
        { "blocked port", 0, "http://h.example/m.qmv", "http://h.example:25/", "SecurityError", 2156 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callerContext()->setSandboxType(c.sandbox);
        callerContext()->setUrl(c.callerUrl);
        const Raised error
            = raised([&] { PackageFunctions::navigateToURL(toplevel, newRequest(c.url), nullptr); });
        EXPECT_EQ(error.className, c.className);
        EXPECT_EQ(error.id, c.id);
    }
    // The caller still has the sandbox type and URL of the last row; a null request raises 2007
    // whatever they are about.
    const Raised noRequest = raised([&] { PackageFunctions::navigateToURL(toplevel, nullptr, nullptr); });
    EXPECT_EQ(noRequest.id, 2007);
    callerContext()->setSandboxType(5);
    ScriptObject* digested = newRequest("http://h.example/");
    // The URL is an ordinary one, so the digest is what sets this request apart and brings 2042.
    platformlib::URLRequestSlotsAccess<>(digested).setM_digest(str("abc"));
    EXPECT_EQ(raised([&] { PackageFunctions::navigateToURL(toplevel, digested, nullptr); }).id, 2042);
    // The queue is flushed before the check, so an empty list means that no refused call left a
    // navigation behind, not merely that none was delivered yet.
    player()->doURLRequests(false);
    EXPECT_TRUE(navigator()->navigations.empty());
}

// The request reaches a server on the loopback with its method and body.
TEST_F(PackageFunctionsTest, SendingOpensASendOnlyStream)
{
    LoopbackHttpServer server(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", "ignored"); });
    // Putting the caller on the loopback server makes the relative "ping?x=1" resolve to that
    // server's root, with the query string kept.
    callerContext()->setUrl(server.url("/m.qmv").c_str());
    ScriptObject* request = newRequest("ping?x=1");
    // Only the data is set, neither method nor content type; the server is still expected to see a
    // POST with the form content type.
    platformlib::URLRequestSlotsAccess<>(request).setM_data(str("a=1")->toAtom());
    EXPECT_EQ(raised([&] { PackageFunctions::sendToURL(toplevel, request); }).id, 0);
    // Asserted, not just expected, because the next line indexes the list. The stream is examined
    // before the loop below processes any messages, while it is still listed.
    ASSERT_EQ(player()->urlStreams().size(), 1u);
    const URLStream& stream = *player()->urlStreams()[0];
    EXPECT_EQ(stream.url, server.url("/ping?x=1"));
    EXPECT_EQ(stream.data, "a=1");
    EXPECT_TRUE(stream.sendOnly);
    // Pumps the message queue until the network is idle. The count bounds the wait, so a request
    // that never finishes ends in a failed assertion instead of a hang. The work is asked for
    // again before sleeping to save the last pause.
    for (int waited = 0; waited < 10000 && player()->hasNetworkWork(); ++waited) {
        player()->processMessageQueue(1000);
        if (player()->hasNetworkWork())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<HttpRequestSeen> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/ping?x=1");
    EXPECT_EQ(seen[0].body, "a=1");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(
        raised([&] { PackageFunctions::sendToURL(toplevel, newRequest("file:///etc/hosts")); }).id, 2148);
}

// A page is sent or opened with the headers a form could send and no
// others: any other header, or text that is no header line, raises 3769
// and nothing goes out.
TEST_F(PackageFunctionsTest, OnlySimpleHeadersAreSentOrNavigatedWith)
{
    LoopbackHttpServer server(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", "ignored"); });
    callerContext()->setUrl(server.url("/m.qmv").c_str());
    player()->setBaseURLOverride("."); // relative URLs resolve as on the device
    player()->setUserEventActive(true);
    struct Case {
        const char* path;
        const char* contentType; // null: none set
        std::vector<std::pair<const char*, const char*>> headers;
        // The id sendToURL must raise, with 0 for success. navigateToURL gives the same id except
        // where the missing user event alone stops it.
        int32_t raised;
        const char* sentType; // the Content-Type the server sees
        const char* sentHeader; // "Name: value" the server sees, or null
        const char* body = "a=1";
        // A body that may hold a file goes only from privileged content:
        // here, code run for the user's own action.
        bool userEvent = true;
    };
    // A complete multipart body for boundary x with one plain field and no file name. It passes
    // without a user event, while "a=1" under the same content type does not and raises 2176.
    const char* formFields = "--x\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--x--\r\n";
    // Neighbouring rows mark the limits. "accept-language" passes, so header names are matched
    // without regard to case. "text/plain; charset=utf-8" passes but "text/plainer" does not, so
    // the type is compared whole and its parameters apart. A Content-Type given as a header is
    // judged like the contentType field, and a line break inside a value is refused.
    const Case cases[] = {
        { "/accept", nullptr, { { "Accept", "text/plain" } }, 0, "application/x-www-form-urlencoded",
            "Accept: text/plain" },
        { "/languages", "text/plain; charset=utf-8",
            { { "accept-language", "en" }, { "Content-Language", "de" } }, 0, "text/plain; charset=utf-8",
            "accept-language: en" },
        { "/multipart", "multipart/form-data; boundary=x", {}, 0, "multipart/form-data; boundary=x", nullptr,
            formFields, false },
        { "/upload", "multipart/form-data; boundary=x", {}, 2176, nullptr, nullptr, "a=1", false },
        { "/upload by header", nullptr, { { "Content-Type", "multipart/form-data; boundary=x" } }, 2176,
            nullptr, nullptr, "a=1", false },
        { "/upload-in-a-click", "multipart/form-data; boundary=x", {}, 0, "multipart/form-data; boundary=x",
            nullptr },
        { "/json", "application/json", {}, 3769, nullptr, nullptr },
        { "/plainer", "text/plainer", {}, 3769, nullptr, nullptr },
        { "/typed by header", nullptr, { { "Content-Type", "application/xml" } }, 3769, nullptr, nullptr },
        { "/custom", nullptr, { { "X-Custom", "1" } }, 3769, nullptr, nullptr },
        { "/refused name", nullptr, { { "Referer", "http://elsewhere.example/" } }, 3769, nullptr, nullptr },
        { "/injected", nullptr, { { "Accept", "text/plain\r\nX-Custom: 1" } }, 3769, nullptr, nullptr },
        { "/spaced name", nullptr, { { "Accept Language", "en" } }, 3769, nullptr, nullptr },
    };
    std::vector<std::string> sent, navigated;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = [&] {
            ScriptObject* made = newRequest(c.path);
            platformlib::URLRequestSlotsAccess<> slots(made);
            slots.setM_data(str(c.body)->toAtom());
            slots.setM_method(str("POST"));
            if (c.contentType)
                slots.setM_contentType(str(c.contentType));
            ArrayObject* list = arrayClassOf(toplevel)->newArray(0);
            for (const auto& [name, value] : c.headers) {
                // As in newRequest, element 0 is the receiver: three elements, but an argument
                // count of 2.
                Atom args[3] = { kUndefinedAtom, str(name)->toAtom(), str(value)->toAtom() };
                list->push(platformlib::URLRequestHeader_new(toplevel, 2, args));
            }
            slots.setM_requestHeaders(list);
            return made;
        };
        ScriptObject* made = request();
        player()->setUserEventActive(c.userEvent);
        // One window each: a later navigation of a window replaces a queued one.
        const std::string window = "w" + std::to_string(&c - cases);
        // Without the user's action a window opens for nothing; an upload
        // is refused before that is asked.
        const int32_t navigationRaised = c.userEvent || c.raised != 0 ? c.raised : 2193;
        EXPECT_EQ(raised([&] { PackageFunctions::navigateToURL(toplevel, made, str(window.c_str())); }).id,
            navigationRaised);
        // The same request object goes to both functions. Sending does not ask for a user event,
        // so "/multipart" succeeds here right after its navigation was refused.
        EXPECT_EQ(raised([&] { PackageFunctions::sendToURL(toplevel, made); }).id, c.raised);
        // The paths that contain a space belong to rows that raise, so the path can be compared as
        // written, here and in the server's list.
        if (navigationRaised == 0)
            navigated.push_back(server.url(c.path) + " " + window);
        if (c.raised == 0)
            sent.push_back(c.path);
    }
    for (int waited = 0; waited < 10000 && player()->hasNetworkWork(); ++waited) {
        player()->processMessageQueue(1000);
        if (player()->hasNetworkWork())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    player()->doURLRequests(false);
    EXPECT_EQ(navigator()->navigations, navigated);
    const std::vector<HttpRequestSeen> seen = server.requests();
    // Navigations end in the recording override and never contact the server, so the count must
    // equal the successful sends alone; a refused request that went out anyway would show up here.
    ASSERT_EQ(seen.size(), sent.size());
    for (const Case& c : cases) {
        if (c.raised != 0)
            continue;
        SCOPED_TRACE(c.path);
        // Requests are looked up by path, not by position, so the order in which the server
        // received them does not matter. This needs the paths in the table to be distinct.
        const auto found = std::find_if(
            seen.begin(), seen.end(), [&](const HttpRequestSeen& r) { return r.path == c.path; });
        ASSERT_NE(found, seen.end());
        EXPECT_EQ(found->header("Content-Type"), c.sentType);
        if (c.sentHeader) {
            EXPECT_TRUE(found->hasHeader(c.sentHeader)) << found->head;
        }
        EXPECT_FALSE(found->hasHeader("X-Custom: 1")) << found->head;
    }
}

TEST_F(PackageFunctionsTest, AuthoringCommandsAndWatson)
{
    const Raised execute = raised([&] { PackageFunctions::VHExecute(toplevel, str("x")); });
    EXPECT_EQ(execute.className, "IllegalOperationError");
    EXPECT_EQ(execute.id, 2013);
    EXPECT_EQ(raised([&] { PackageFunctions::VHEndCommand(toplevel, nullptr, 0); }).id, 2013);
    bool answers[2] = {};
    // raised() serves here only to supply the frame, and its result is dropped. If the first call
    // threw, answers[0] would keep its initial false and the check below would fail.
    raised([&] {
        answers[0] = PackageFunctions::watson(toplevel, PackageFunctions::kWatsonKey);
        answers[1] = PackageFunctions::watson(toplevel, PackageFunctions::kWatsonKey + 1);
    });
    EXPECT_TRUE(answers[0]);
    EXPECT_FALSE(answers[1]);
    PackageFunctions::showRedrawRegions(toplevel, true, 0x123456);
    // The colour is given without alpha and kept as opaque: 0x123456 becomes 0xFF123456.
    EXPECT_EQ(player()->redrawRegionColor(), 0xFF123456u);
    EXPECT_TRUE(player()->redrawRegionsShown());
    // Turning them off redraws the display lists.
    SObject* top = player()->mainDisplayList()->top();
    // Cleared first, so that finding the flag set afterwards can only come from the call that
    // turns the regions off.
    top->setFlag(SObject::kContentChanged, false);
    PackageFunctions::showRedrawRegions(toplevel, false, 0);
    EXPECT_FALSE(player()->redrawRegionsShown());
    EXPECT_TRUE(top->hasFlag(SObject::kContentChanged));
}

} // namespace
} // namespace tvmplus::player_vm_test
