// player/movie/natives/tests/URLStreamTest.cpp: a script URLStream's load
// as its listeners hear it: sent by the player's network pump after the
// request-policy check, progress per delivery, data held during a
// redirect's check and released as one progress, refusals by the check,
// the readers and close, and silence once the core has shut down.
#include <functional>
#include <string>
#include <vector>

#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestHeader.h"
#include "gen/platform/URLStream.h"
#include "net/access/SecurityContext.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/SignedLibraryCache.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/movie/natives/URLStreamObject.h"
#include "player/movie/natives/tests/LoadTestSupport.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::URLStreamDispatch;

// Tests run their work inside asCaller, collect what the listeners hear in log, and compare it as
// one string, so the order of events is checked along with their values. log keeps growing over
// the streams of one test; a test that compares it case by case clears it first.
class URLStreamTest : public LoadTestFixture {
protected:
    // The tests give the caller's url and sandbox, 1 with a file: caller and 0 with an http: one;
    // the last argument of asCallerAt stays the same for all of them.
    void asCaller(const char* url, int32_t sandbox, const std::function<void()>& work)
    {
        asCallerAt(url, sandbox, work, 19);
    }
    // Constructs the object through its class, as script would. construct is told of 0 arguments,
    // yet argv still needs its one entry, the class itself, in the receiver's place.
    URLStreamObject* newStream()
    {
        ClassClosure* type = platformClass(classes::URLStream);
        Atom argv[1] = { type->toAtom() };
        auto* made = hold(static_cast<URLStreamObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        // One listener serves all six events and adds an entry such as "progress 13/13;" or
        // "httpStatus 0;" to log. With true, eventEntry adds the event's numbers; with false, as
        // used further down for httpResponseStatus, the name stands alone.
        auto* record = hold(listener([this](EventObject* e) { log += eventEntry(e, true) + ";"; }));
        // httpResponseStatus is left out on purpose: whether it has a listener when load runs
        // changes what is dispatched, so the test concerned with it adds its own. The loop's type
        // is an event name and hides the class above it.
        for (const char* type : { "open", "progress", "httpStatus", "complete", "ioError", "securityError" })
            made->addEventListener(str(type), record, false, 0, false);
        return made;
    }
    ScriptObject* request(
        const std::string& url, const std::vector<std::pair<const char*, const char*>>& headers = {})
    {
        return scriptRequest(url, headers);
    }
    // Calls load by its dispatch id instead of the C++ method. An error that load throws passes
    // through here, which lets tests wrap this helper in raised to get the error's number.
    void load(URLStreamObject* stream, ScriptObject* with)
    {
        callByDispatchId(toplevel, stream, URLStreamDispatch::load, with->toAtom());
    }
};

TEST_F(URLStreamTest, APumpedLoadOfALocalFileIsCheckedSentAndRead)
{
    const std::string url = fileWith("hello, stream");
    asCaller("file:///app/game.qmv", 1, [&] {
        URLStreamObject* stream = newStream();
        load(stream, request(url));
        EXPECT_TRUE(log.empty()) << "nothing is sent before the pump's frame step";
        // The object counts as connected from load on, before the pump has sent anything.
        EXPECT_TRUE(callByDispatchId(toplevel, stream, URLStreamDispatch::connected_get) == kTrueAtom);
        pump();
        EXPECT_EQ(log, "open;progress 13/13;httpStatus 0;complete;");
        EXPECT_EQ(stream->getBytesAvailable(), 13u);
        EXPECT_EQ(textOf(stream->readUTFBytes(5)), "hello");
        EXPECT_EQ(stream->readByte(), ',');
        // The text has 13 bytes; readUTFBytes took 5 and readByte the comma, which leaves 7.
        EXPECT_EQ(stream->getBytesAvailable(), 7u);
        callByDispatchId(toplevel, stream, URLStreamDispatch::close);
        EXPECT_EQ(callByDispatchId(toplevel, stream, URLStreamDispatch::connected_get), kFalseAtom);
        // Closing drops the buffer with its 7 unread bytes, so a reader now raises the error an
        // object without a load gives, and so does a second close.
        EXPECT_EQ(raised([&] { stream->readByte(); }), 2029);
        EXPECT_EQ(raised([&] { callByDispatchId(toplevel, stream, URLStreamDispatch::close); }), 2029);
    });
}

TEST_F(URLStreamTest, AnHttpLoadIsHeardAsOpenProgressStatusWithItsHeadersAndComplete)
{
    LoopbackHttpServer server([](const HttpRequestSeen&, int) {
        return LoopbackHttpServer::response(200, "OK", "hello", "X-Thing: one\r\n");
    });
    // The caller's own url is on the same server as the data, so the load stays on the caller's
    // site.
    asCaller(server.url("/game.qmv").c_str(), 0, [&] {
        URLStreamObject* stream = newStream();
        std::string headers;
        // Runs beside the recording listener and walks responseHeaders through public properties,
        // as script would, joining each header as "name=value;".
        auto* status = hold(listener([&](EventObject* e) {
            const Atom list = toplevel->getPublicProperty(e->toAtom(), str("responseHeaders"));
            auto* array = atomPointer<ArrayObject>(list);
            for (uint32_t i = 0; array && i < array->getLength(); ++i) {
                const Atom header = array->getUintProperty(i);
                headers += textOf(core()->atomToString(toplevel->getPublicProperty(header, str("name"))))
                    + "=" + textOf(core()->atomToString(toplevel->getPublicProperty(header, str("value"))))
                    + ";";
            }
        }));
        stream->addEventListener(str("httpStatus"), status, false, 0, false);
        load(stream, request(server.url("/data.txt")));
        pump();
        EXPECT_EQ(log, "open;progress 5/5;httpStatus 200;complete;");
        // The header is searched for, not compared with the whole list, so other headers in the
        // response don't matter here.
        EXPECT_NE(headers.find("X-Thing=one;"), std::string::npos) << headers;
        EXPECT_EQ(textOf(stream->readUTFBytes(5)), "hello");
        EXPECT_EQ(server.requests().back().path, "/data.txt");
    });
}

TEST_F(URLStreamTest, AClosedPortIsAnIOErrorAndTheResponseStatusComesFirstOnlyWhenHeardBeforeLoad)
{
    int closedPort;
    {
        // This server exists just to obtain a port number. It is destroyed at the end of the
        // block, so the first load below finds nobody listening on that port.
        LoopbackHttpServer gone([](const HttpRequestSeen&, int) { return std::string(); });
        closedPort = gone.port();
    }
    LoopbackHttpServer server(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", "abc"); });
    asCaller(server.url("/game.qmv").c_str(), 0, [&] {
        URLStreamObject* stream = newStream();
        load(stream, request("http://127.0.0.1:" + std::to_string(closedPort) + "/data"));
        pump();
        // A connection that is never made gives no open event, and the status is -1 because no
        // response supplied one.
        EXPECT_EQ(log, "httpStatus -1;ioError 2032;");
    });
    // In both rounds the listener is in place before the pump sends the load. The difference is
    // whether it was there when load was called: added afterwards, it hears nothing, even though
    // the response has yet to arrive.
    for (bool before : { true, false }) {
        SCOPED_TRACE(before ? "heard before load" : "heard after load");
        log.clear();
        asCaller(server.url("/game.qmv").c_str(), 0, [&] {
            URLStreamObject* stream = newStream();
            auto* record = hold(listener([this](EventObject* e) { log += eventEntry(e, false) + ";"; }));
            if (before)
                stream->addEventListener(str("httpResponseStatus"), record, false, 0, false);
            load(stream, request(server.url("/data")));
            if (!before)
                stream->addEventListener(str("httpResponseStatus"), record, false, 0, false);
            pump();
            EXPECT_EQ(log,
                before ? "open;httpResponseStatus;progress 3/3;httpStatus 200;complete;"
                       : "open;progress 3/3;httpStatus 200;complete;");
        });
    }
}

TEST_F(URLStreamTest, AListenerThatClosesTheLoadDuringADeliveryEndsIt)
{
    // Two deliveries: the stream must outlive the close its first causes.
    const std::string url = fileWith(std::string(70000, 'x'));
    asCaller("file:///app/game.qmv", 1, [&] {
        URLStreamObject* stream = newStream();
        auto* closer = hold(listener([stream](EventObject*) { stream->close(); }));
        // The closer is added after the recording listener at the same priority, so the progress
        // reaches log before the close happens.
        stream->addEventListener(str("progress"), closer, false, 0, false);
        load(stream, request(url));
        pump();
        // The 70000 bytes come as 65536 and then 4464. After the close in the first progress the
        // rest stays silent: no second progress, no httpStatus and no complete.
        EXPECT_EQ(log, "open;progress 65536/70000;");
        EXPECT_EQ(stream->stream(), nullptr);
    });
}

TEST_F(URLStreamTest, MissingFilesFailAndASecondLoadClosesTheFirst)
{
    asCaller("file:///app/game.qmv", 1, [&] {
        URLStreamObject* stream = newStream();
        load(stream, request("file:///nowhere/at/all.bin"));
        pump();
        EXPECT_EQ(log, "httpStatus -1;ioError 2032;");
        // The same object is used again after its failure; a failed load doesn't stop a new one.
        log.clear();
        // The first load goes without a word; only the second is sent.
        load(stream, request(fileWith("a")));
        load(stream, request(fileWith("bc")));
        pump();
        // The total of 2 shows that the bytes are those of "bc"; the one-byte file of the first
        // load would have given 1/1.
        EXPECT_EQ(log, "open;progress 2/2;httpStatus 0;complete;");
    });
}

TEST_F(URLStreamTest, TheRequestPolicyCheckRefusesAnotherSiteWith2048Or2170)
{
    // b.example has to be known as a host without a policy before the loads below, since their
    // check asks about that host.
    hostPublishesNoPolicy("b.example");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> headers;
        std::string heard;
    };
    // The two cases differ only in the custom header, and that alone turns error 2048 into 2170.
    // Neither hears open, because the check refuses the load before it is sent.
    const Case cases[] = {
        { "a plain load", {}, "httpStatus -1;securityError 2048;" },
        { "a load with a custom header", { { "X-Token", "7" } }, "httpStatus -1;securityError 2170;" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        asCaller("http://a.example/game.qmv", 0, [&] {
            URLStreamObject* stream = newStream();
            load(stream, request("http://b.example/data", c.headers));
            pump();
            EXPECT_EQ(log, c.heard);
            EXPECT_EQ(stream->stream(), nullptr) << "a refused load is closed";
            // The refusal leaves the object as it was before any load, so even asking for the
            // available bytes raises.
            EXPECT_EQ(raised([&] { stream->getBytesAvailable(); }), 2029);
        });
    }
}

TEST_F(URLStreamTest, RefusedHeadersRaiseAtLoadAndLeaveTheObjectIdle)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> headers;
        int32_t error;
    };
    // The cases hold plain character pointers, so this string must live as long as the array does.
    // Its 8200 characters are just past the 8192 limit.
    const std::string longValue(8200, 'v');
    const Case cases[] = {
        { "a header the transport sets", { { "Content-Length", "3" } }, 2096 },
        { "an underscore written for a dash", { { "user_agent", "probe" } }, 2096 },
        { "a Sec- header", { { "Sec-Fetch-Site", "none" } }, 2096 },
        { "a value that would start a new line", { { "X-A", "1\r\nHost: b" } }, 2096 },
        { "a control byte in a value", { { "X-A", "a\x01b" } }, 2096 },
        { "a text of 8192 characters or more", { { "X-Long", longValue.c_str() } }, 2145 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asCaller("file:///app/game.qmv", 1, [&] {
            URLStreamObject* stream = newStream();
            // There is no pump here: the headers are judged inside load itself, which throws to
            // its caller instead of dispatching an error event.
            EXPECT_EQ(raised([&] { load(stream, request("file:///app/data.bin", c.headers)); }), c.error);
            if (c.error) {
                // The throw must leave no half-made load behind, or the object would report itself
                // connected to something that is never sent.
                EXPECT_EQ(stream->stream(), nullptr);
                EXPECT_FALSE(stream->getConnected());
            }
        });
    }
    asCaller("file:///app/game.qmv", 1, [&] {
        URLStreamObject* stream = newStream();
        load(stream, request("file:///app/data.bin", { { "X-B", "2" }, { "X-A", "1" } }));
        ASSERT_NE(stream->stream(), nullptr);
        // The content type comes first, then the headers sorted by name: X-B was given before X-A
        // but is written after it. Lines are joined by CR LF, with none after the last.
        EXPECT_EQ(
            stream->stream()->request.headerText, "application/x-www-form-urlencoded\r\nX-A: 1\r\nX-B: 2");
    });
}

TEST_F(URLStreamTest, CodeHoldingHttpAllIsHeldToItsRequestsFilterNotToTheRefusedNames)
{
    struct Case {
        const char* name;
        bool httpAll;
        std::pair<const char*, const char*> header;
        int32_t error;
    };
    // The first two cases send the same Referer and differ only in httpAll, which lifts the ban on
    // the name. The last shows that it doesn't lift the ban on line breaks, which would let a
    // value add a header of its own.
    const Case cases[] = {
        { "a refused name without httpAll", false, { "Referer", "http://a.example/" }, 2096 },
        { "the same name with httpAll", true, { "Referer", "http://a.example/" }, 0 },
        { "a Sec- header with httpAll", true, { "Sec-Fetch-Site", "none" }, 0 },
        { "a value that would start a new line, even with httpAll", true, { "X-A", "1\r\nHost: b" }, 2096 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asCaller("file:///app/game.qmv", 1, [&] {
            URLStreamObject* stream = newStream();
            ScriptObject* req = request("file:///app/data.bin", { c.header });
            // The flag is written straight into the request's slot and must be set before load,
            // which reads it when it judges the headers.
            platformlib::URLRequestSlotsAccess<>(req).setM_httpAll(c.httpAll);
            EXPECT_EQ(raised([&] { load(stream, req); }), c.error);
            if (c.error == 0) {
                ASSERT_NE(stream->stream(), nullptr);
                EXPECT_EQ(stream->stream()->request.headerText,
                    std::string("application/x-www-form-urlencoded\r\n") + c.header.first + ": "
                        + c.header.second);
            }
        });
    }
}

TEST_F(URLStreamTest, ASignedLibraryInTheCacheLoadsFromThereUnchecked)
{
    hostPublishesNoPolicy("b.example");
    player()->setSignedLibraryCache(std::make_unique<SignedLibraryCache>(player(), "URLStreamTestCache"));
    SignedLibraryCache* cache = player()->signedLibraryCache();
    ASSERT_FALSE(cache->directory().isEmpty());
    cache->setFixedLimit(1 << 20);
    std::string digest;
    // Builds the hex text of the 32 bytes 0xA0 to 0xBF, two lower-case digits per byte: "a0a1a2"
    // and so on up to "bf", 64 characters in all.
    for (int i = 0; i < 32; ++i)
        digest += std::string(1, "0123456789abcdef"[(0xA0 + i) >> 4]) + "0123456789abcdef"[(0xA0 + i) & 15];
    // The cache's file name is the first 40 characters of the digest in upper case, that is bytes
    // A0 to B3, followed by the extension. The request carries the lower-case digest, so the
    // lookup must bring both to the same form.
    std::string upperName = digest.substr(0, 40);
    for (char& c : upperName)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string path = cache->directory().utf8() + "/" + upperName + ".qmz";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("library bytes", file);
    std::fclose(file);
    struct Case {
        const char* name;
        std::string digest;
        std::string heard;
    };
    // The second digest starts with 00 instead of a0 and so names no file in the cache. The third
    // has 63 characters and is no digest at all. Both fall back to an ordinary load, which the
    // check of b.example refuses.
    const Case cases[] = {
        { "cached", digest, "httpStatus -1;complete;" },
        { "not cached", "00" + digest.substr(2), "httpStatus -1;securityError 2048;" },
        { "not a digest", digest.substr(1), "httpStatus -1;securityError 2048;" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        asCaller(
            "http://a.example/game.qmv", 0, [&] {
                URLStreamObject* stream = newStream();
                ScriptObject* req = request("http://b.example/lib.qmz");
                // The digest is what sends load to the cache; the url still names the other site
                // in all three cases.
                platformlib::URLRequestSlotsAccess<>(req).setM_digest(str(c.digest.c_str()));
                load(stream, req);
                pump();
                EXPECT_EQ(log, c.heard)
                    << "a cached library needs no check of another site, and its bytes are not offered";
            });
    }
    // The file is removed and the cache detached, so that neither is left for a later run or for
    // the rest of this player's life.
    std::remove(path.c_str());
    player()->setSignedLibraryCache(nullptr);
}

// A load whose stream the test drives as the network would.
class DrivenStream {
public:
    // load must have been called on the object first, since the stream is taken from it here. From
    // then on a policy check is stored instead of performed, and waits until the test answers it.
    // The callback captures this, so the DrivenStream has to stay in place while the stream may
    // still ask for a check.
    explicit DrivenStream(URLStreamObject* object)
        : stream(object->stream())
    {
        stream->setPolicyCheck(
            [this](std::unique_ptr<UrlStreamSecurity> check, bool) { checks.push_back(std::move(check)); });
    }
    // Borrowed from the URLStreamObject, which lets go of it when the load closes; it must not be
    // used after that.
    ScriptURLStream* stream;
    // Owns the checks the stream handed over, in the order they were asked for.
    std::vector<std::unique_ptr<UrlStreamSecurity>> checks;
};

TEST_F(URLStreamTest, EveryNonEmptyDeliveryIsOneProgressAndAnUnknownLengthIsZero)
{
    asCaller("http://a.example/game.qmv", 0, [&] {
        URLStreamObject* object = newStream();
        load(object, request("http://a.example/data"));
        DrivenStream driven(object);
        const uint8_t bytes[4] = { 1, 2, 3, 4 };
        driven.stream->opened();
        // A length of -1 means unknown and reaches the listeners as a total of 0.
        driven.stream->contentLengthKnown(-1);
        driven.stream->dataReceived(bytes, 3);
        driven.stream->dataReceived(bytes, 0);
        driven.stream->dataReceived(bytes, 1);
        // A length learnt late is itself announced with a progress event: 4/4 is heard though no
        // byte arrives with it. The empty delivery above is heard by nobody.
        driven.stream->contentLengthKnown(4);
        EXPECT_EQ(log, "open;progress 3/0;progress 4/0;progress 4/4;");
        EXPECT_EQ(object->bytesTotal(), 4u);
    });
}

TEST_F(URLStreamTest, DataHeldDuringARedirectCheckArrivesAsOneProgress)
{
    struct Case {
        const char* name;
        bool completes;
        int32_t verdict;
        std::string heard;
    };
    // In these cases verdict 1 lets the redirect go on and 4 refuses it. When refused, the 5 held
    // bytes are never announced, but the status of the redirecting response still comes before the
    // error.
    const Case cases[] = {
        { "allowed while loading", false, 1, "progress 5/0;" },
        { "allowed after the load completed", true, 1, "progress 5/0;httpStatus 302;complete;" },
        { "refused", true, 4, "httpStatus 302;securityError 2048;" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        asCaller("http://a.example/game.qmv", 0, [&] {
            URLStreamObject* object = newStream();
            load(object, request("http://a.example/data"));
            DrivenStream driven(object);
            // The status is set before the redirect because httpStatus later reports this value,
            // 302, and not one from the new address.
            driven.stream->request.status = 302;
            // True means the stream goes on while the answer is outstanding; the check sits in
            // checks, unanswered.
            EXPECT_TRUE(driven.stream->redirect("http://a.example/moved"));
            ASSERT_EQ(driven.checks.size(), 1u);
            const uint8_t bytes[5] = {};
            driven.stream->dataReceived(bytes, 2);
            driven.stream->dataReceived(bytes, 3);
            EXPECT_EQ(object->getBytesAvailable(), 0u) << "held bytes are not offered";
            // Completion is held back like the data: nothing is heard until the verdict, which
            // then releases the progress, the status and complete in that order.
            if (c.completes)
                driven.stream->completed();
            EXPECT_TRUE(log.empty());
            // The answer acts at once, inside this call, so log can be compared right after it
            // without a pump.
            driven.checks[0]->answer(c.verdict);
            EXPECT_EQ(log, c.heard);
        });
    }
}

TEST_F(URLStreamTest, TheRequestPolicyCheckDecidesARedirectBySite)
{
    hostPublishesNoPolicy("b.example");
    const struct {
        const char* target;
        std::string heard;
    } cases[] = {
        { "http://a.example/moved", "progress 1/0;" },
        { "http://b.example/moved", "httpStatus 302;securityError 2048;" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        log.clear();
        asCaller("http://a.example/game.qmv", 0, [&] {
            URLStreamObject* object = newStream();
            load(object, request("http://a.example/data"));
            // No DrivenStream is used here, so the real check runs and its verdict is in effect by
            // the time redirect returns.
            ScriptURLStream* stream = object->stream();
            const uint8_t byte = 7;
            stream->request.status = 302;
            stream->dataReceived(&byte, 1);
            // Clears whatever the byte's arrival caused, so that log holds just the effect of the
            // redirect. The allowed one offers that earlier byte as 1/0, since no length is known.
            log.clear();
            stream->redirect(c.target);
            EXPECT_EQ(log, c.heard);
        });
    }
}

TEST_F(URLStreamTest, ARedirectATransportMeetsIsRefusedWith2170OnlyWithCustomHeaders)
{
    hostPublishesNoPolicy("b.example");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> headers;
        std::string heard;
    };
    const Case cases[] = {
        { "a plain load", {}, "open;httpStatus 302;securityError 2048;" },
        { "a load with a custom header", { { "X-Token", "7" } }, "open;httpStatus 302;securityError 2170;" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        asCaller("http://a.example/game.qmv", 0, [&] {
            URLStreamObject* object = newStream();
            load(object, request("http://a.example/data", c.headers));
            // The load's own site passes its check; then a transport answers
            // with a redirect to another site.
            pump();
            ScriptURLStream* stream = object->stream();
            ASSERT_NE(stream, nullptr);
            ASSERT_TRUE(stream->sent());
            // The calls below go through the hooks interface, the way a transport reports to the
            // stream, in contrast to the direct redirect calls of the tests above.
            URLStreamHooks& transport = *stream;
            stream->bytesTotal = -1;
            // The headers' arrival is what dispatches open. It therefore precedes the refusal in
            // log, unlike a load refused before it was sent.
            ASSERT_TRUE(transport.streamHeadersReceived(stream));
            stream->request.status = 302;
            // False tells the transport not to follow the redirect.
            EXPECT_FALSE(transport.streamRedirected(stream, "http://b.example/moved"));
            EXPECT_EQ(log, c.heard);
            EXPECT_EQ(object->stream(), nullptr) << "a refused redirect closes the load";
        });
    }
}

TEST_F(URLStreamTest, ARedirectWithAnEscapedDotDotFailsWithoutACheck)
{
    asCaller("http://a.example/game.qmv", 0, [&] {
        URLStreamObject* object = newStream();
        load(object, request("http://a.example/data"));
        DrivenStream driven(object);
        // The target is on the load's own site, so a check by site would let it pass. The escaped
        // "..", with its hex digits in mixed case, is caught before any check is asked for, and
        // the load ends as an I/O error, not a security one.
        EXPECT_FALSE(driven.stream->redirect("http://a.example/x/%2e%2E/secret"));
        EXPECT_TRUE(driven.checks.empty());
        EXPECT_EQ(log, "httpStatus -1;ioError 2032;");
    });
}

TEST_F(URLStreamTest, NothingIsDispatchedAfterTheCoreShutsDown)
{
    asCaller("http://a.example/game.qmv", 0, [&] {
        URLStreamObject* object = newStream();
        load(object, request("http://a.example/data"));
        DrivenStream driven(object);
        // Dropped after load, so a live stream meets the shutdown while its network callbacks are
        // still to come.
        core()->dropLivenessToken();
        const uint8_t bytes[2] = {};
        driven.stream->opened();
        driven.stream->dataReceived(bytes, 2);
        driven.stream->completed();
        EXPECT_EQ(log, "");
        // The two bytes aren't even counted, so the delivery is turned away before it touches the
        // object's state.
        EXPECT_EQ(object->bytesLoaded(), 0u);
        // Failure needs a stream of its own, because the first has already been told that it
        // completed. Creating and loading it after the shutdown must not raise either.
        URLStreamObject* other = newStream();
        load(other, request("http://a.example/more"));
        DrivenStream failing(other);
        failing.stream->failed();
        EXPECT_EQ(log, "");
    });
}

TEST_F(URLStreamTest, TheReadersSettingsAndTheirRefusals)
{
    asCaller("file:///app/game.qmv", 1, [&] {
        URLStreamObject* stream = newStream();
        EXPECT_EQ(raised([&] { stream->readUnsignedByte(); }), 2029) << "no load, no buffer";
        EXPECT_EQ(raised([&] { stream->setEndian(str("middleEndian")); }), 2008);
        EXPECT_EQ(raised([&] { stream->setObjectEncoding(1); }), 2008);
        // Set while the object is idle; the buffer that the later load creates must take this
        // order over.
        stream->setEndian(str("littleEndian"));
        EXPECT_EQ(textOf(stream->getEndian()), "littleEndian");
        load(stream, request(fileWith(std::string("\x01\x02\x03\x04\x05", 5))));
        pump();
        EXPECT_EQ(stream->readUnsignedShort(), 0x0201u) << "the buffer takes the stream's byte order";
        // Changing the order in the middle of a load affects the buffer in use: bytes 01 02 were
        // read as 0x0201, and 03 04 are now read as 0x0304.
        stream->setEndian(str("bigEndian"));
        EXPECT_EQ(stream->readUnsignedShort(), 0x0304u);
        EXPECT_EQ(raised([&] { stream->readUnsignedShort(); }), 2030) << "one byte left";
        // Position and length stay 0 although four bytes have been read and one is still waiting.
        EXPECT_EQ(stream->getPosition(), 0);
        EXPECT_EQ(stream->getLength(), 0);
        EXPECT_FALSE(stream->getDiskCacheEnabled());
    });
}

TEST_F(URLStreamTest, EncodingZeroValuesAreReadOneAtATimeAndACutValueConsumesNothing)
{
    asCaller("file:///app/game.qmv", 1, [&] {
        URLStreamObject* stream = newStream();
        stream->setObjectEncoding(0);
        // 1.5, "ok", then a number cut after three of its bytes.
        const std::string bytes("\x00\x3f\xf8\x00\x00\x00\x00\x00\x00"
                                "\x02\x00\x02ok"
                                "\x00\x40\x00\x00",
            18);
        load(stream, request(fileWith(bytes)));
        pump();
        EXPECT_EQ(core()->atomToNumber(stream->readObject()), 1.5);
        EXPECT_EQ(text(stream->readObject()), "ok");
        // 18 bytes less 9 and 5 leave the marker and three of the eight bytes of the last number.
        EXPECT_EQ(stream->getBytesAvailable(), 4u);
        EXPECT_EQ(raised([&] { stream->readObject(); }), 2030);
        // A failed read puts the position back to the start of the value, so a script can try
        // again once more data has arrived.
        EXPECT_EQ(stream->getBytesAvailable(), 4u) << "nothing consumed";
    });
}

} // namespace
} // namespace tvmplus::player_vm_test

namespace tvmplus::player_vm_test {
namespace {

TEST_F(URLStreamTest, AURLLoaderKeepsWhatItsSlotsHoldAcrossACollection)
{
    ClassClosure* type = platformClass(classes::URLLoader);
    Atom argv[1] = { type->toAtom() };
    auto* loader = hold(static_cast<URLLoaderObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    platformlib::URLLoaderSlotsAccess<> slots(loader);
    // A new loader starts with the format "text" and a stream of its own, both set by its
    // construction.
    EXPECT_EQ(textOf(slots.dataFormat()), "text");
    EXPECT_NE(slots.stream(), nullptr);
    EXPECT_EQ(slots.bytesLoaded(), 0u);
    // Replaces those defaults. The test keeps no pointer to the two new strings, so the loader's
    // slots are what has to keep them alive through the collections.
    slots.setStream(newStream());
    slots.setDataFormat(core()->newStringUTF8OrEmpty("binary"));
    slots.setData(core()->newStringUTF8OrEmpty("response")->toAtom());
    core()->gc()->collect();
    core()->gc()->collect();
    EXPECT_EQ(textOf(slots.dataFormat()), "binary");
    EXPECT_EQ(textOf(core()->atomToString(slots.data())), "response");
    EXPECT_EQ(slots.stream()->getConnected(), false);
}

} // namespace
} // namespace tvmplus::player_vm_test
