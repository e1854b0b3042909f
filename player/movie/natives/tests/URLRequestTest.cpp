// player/movie/natives/tests/URLRequestTest.cpp: a script URLRequest's
// checks of its method, digest and privileged options, the defaults it
// copies and their sandbox rule, the login a load takes from the player's
// table by host, and the response URL a load leaves for useRedirectedURL.
#include <array>
#include <functional>
#include <string>

#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestDefaults.h"
#include "gen/platform/URLRequestHeader.h"
#include "gen/platform/URLStream.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/core/vm/URLRequestFields.h"
#include "player/movie/natives/URLStreamObject.h"
#include "player/movie/natives/tests/LoadTestSupport.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::URLRequestDefaultsDispatch;
using platformlib::URLRequestDispatch;
using platformlib::URLStreamDispatch;

// Sandbox values for the caller frame. The tests below get at URLRequestDefaults from the
// application one and are refused from the local one.
constexpr int32_t kApplicationSandbox = 5;
constexpr int32_t kLocalSandbox = 1;

// A runtime policy that grants every request, or refuses each with the
// object it is given.
class Policy final : public RuntimeServices {
public:
    // Null is the grant; a returned object is the refusal.
    ScriptObject* checkRequest(Atom, ClassClosure*) override { return refusal; }
    String* mapUrl(String*) override { return nullptr; }
    String* resolveUrl(String*, String*) override { return nullptr; }
    ScriptObject* refusal = nullptr;
};

// Requests and streams are made by constructing their script classes, so the native constructors
// run with the caller frame's sandbox in force. That matters because a request's privileges are
// settled while it is constructed.
class URLRequestTest : public LoadTestFixture {
protected:
    void asCaller(int32_t sandbox, const std::function<void()>& work)
    {
        asCallerAt("file:///app/game.qmv", sandbox, work, 19);
    }
    // Requests and streams stay reachable through one held list: the
    // fixture holds few objects itself.
    template <class T> T* keepListed(T* object)
    {
        // The list is made on first use and is the one object held in the fixture; whatever is
        // pushed to it stays reachable through it.
        if (!m_listed)
            m_listed = hold(arrayClassOf(toplevel)->newArray(0));
        m_listed->push(object->toAtom());
        return object;
    }
    ScriptObject* newRequest(const char* url = nullptr)
    {
        ClassClosure* type = platformClass(classes::URLRequest);
        // Entry 0 is the class itself and is not counted. Without a URL the count is 0, so the
        // constructor sees a missing argument rather than the null placed in entry 1.
        Atom argv[2] = { type->toAtom(), url ? str(url)->toAtom() : kNullStringAtom };
        return keepListed(atomPointer<ScriptObject>(type->construct(url ? 1 : 0, argv)));
    }
    URLStreamObject* newStream()
    {
        Atom argv[1] = { platformClass(classes::URLStream)->toAtom() };
        return keepListed(static_cast<URLStreamObject*>(
            atomPointer<ScriptObject>(platformClass(classes::URLStream)->construct(0, argv))));
    }
    Atom call(ScriptObject* request, uint32_t id, std::initializer_list<Atom> args = {})
    {
        return callByDispatchIdList(request, id, args);
    }
    Atom callByDispatchIdList(ScriptObject* receiver, uint32_t id, std::initializer_list<Atom> args)
    {
        // callByDispatchId takes its arguments one by one, so the list is unpacked by size. Two is
        // the most this helper passes on; the login call below, with three, goes to
        // callByDispatchId directly.
        switch (args.size()) {
        case 0:
            return callByDispatchId(toplevel, receiver, id);
        case 1:
            return callByDispatchId(toplevel, receiver, id, *args.begin());
        default:
            return callByDispatchId(toplevel, receiver, id, args.begin()[0], args.begin()[1]);
        }
    }
    // The defaults are static members, so the class object is the receiver of their calls.
    ClassClosure* defaults() { return platformClass(classes::URLRequestDefaults); }
    std::string text(Atom value)
    {
        // Null gets its own text here, which lets a case tell a cleared digest from an empty one.
        return atomIsNull(value) ? std::string("null") : textOf(core()->atomToString(value));
    }
    static std::string hex(char digit, size_t count) { return std::string(count, digit); }

    ArrayObject* m_listed = nullptr;
};

TEST_F(URLRequestTest, TheNativesRefuseBadValuesAndGiveTheirForms)
{
    // Each case runs on a fresh request made by local (not application)
    // code, so the privileged options are refused; expect is the error id,
    // or 0 and then the text the getter reads.
    struct Case {
        const char* name;
        std::function<Atom(ScriptObject*)> act;
        int32_t error;
        const char* reads;
    };
    // 64 digits in all, 62 of them a, ending in both a decimal digit and a letter, so the
    // upper-casing is seen on letters while 0 stays as it is.
    const std::string lowerDigest = hex('a', 62) + "0f";
    const Case cases[] = {
        { "a listed method",
            [&](ScriptObject* r) {
                // All lower case is accepted and read back unchanged, not turned into POST.
                call(r, URLRequestDispatch::method_set, { str("post")->toAtom() });
                return call(r, URLRequestDispatch::method_get);
            },
            0, "post" },
        { "a mixed-case method",
            [&](ScriptObject* r) {
                return call(r, URLRequestDispatch::method_set, { str("Post")->toAtom() });
            },
            2008, nullptr },
        { "a token outside the list",
            [&](ScriptObject* r) {
                // Well formed, so it passes the check of its characters and fails only for not
                // being in the list: 2008, where a malformed method gives 2004.
                return call(r, URLRequestDispatch::method_set, { str("M-SEARCH")->toAtom() });
            },
            2008, nullptr },
        { "a method with a trailing blank",
            [&](ScriptObject* r) {
                // The blank is not trimmed: "GET " is malformed, not a spelling of GET.
                return call(r, URLRequestDispatch::method_set, { str("GET ")->toAtom() });
            },
            2004, nullptr },
        { "a method with a bar",
            [&](ScriptObject* r) {
                return call(r, URLRequestDispatch::method_set, { str("G|T")->toAtom() });
            },
            2004, nullptr },
        { "a null method",
            [&](ScriptObject* r) { return call(r, URLRequestDispatch::method_set, { kNullStringAtom }); },
            2007, nullptr },
        { "63 digest digits",
            [&](ScriptObject* r) {
                // With the 65 digits of the next case this brackets the only accepted length, 64.
                return call(r, URLRequestDispatch::digest_set, { str(hex('1', 63).c_str())->toAtom() });
            },
            2034, nullptr },
        { "65 digest digits",
            [&](ScriptObject* r) {
                return call(r, URLRequestDispatch::digest_set, { str(hex('1', 65).c_str())->toAtom() });
            },
            2034, nullptr },
        { "a digest with a non-digit",
            [&](ScriptObject* r) {
                // 63 digits and a g make 64 characters, so the length is right and only the
                // character can be the reason.
                return call(
                    r, URLRequestDispatch::digest_set, { str((hex('1', 63) + "g").c_str())->toAtom() });
            },
            2034, nullptr },
        { "a lower-case digest",
            [&](ScriptObject* r) {
                // Its expected text is left null in the table, which the loop below replaces by
                // the upper-case form of lowerDigest.
                call(r, URLRequestDispatch::digest_set, { str(lowerDigest.c_str())->toAtom() });
                return call(r, URLRequestDispatch::digest_get);
            },
            0, nullptr },
        { "a digest cleared by null",
            [&](ScriptObject* r) {
                // A valid digest is set first, so that null has something to clear.
                call(r, URLRequestDispatch::digest_set, { str(hex('1', 64).c_str())->toAtom() });
                call(r, URLRequestDispatch::digest_set, { kNullStringAtom });
                return call(r, URLRequestDispatch::digest_get);
            },
            0, "null" },
        { "followRedirects without httpAll",
            [&](ScriptObject* r) { return call(r, URLRequestDispatch::followRedirects_get); }, 3205,
            nullptr },
        { "userAgent without httpAll",
            [&](ScriptObject* r) {
                return call(r, URLRequestDispatch::userAgent_set, { str("x")->toAtom() });
            },
            3205, nullptr },
        { "a negative idle time-out",
            [&](ScriptObject* r) {
                // The same local request that is refused followRedirects with 3205 gets the range
                // error here, so the idle time-out is not one of the options needing httpAll.
                return call(r, URLRequestDispatch::idleTimeout_set, { core()->doubleToAtom(-1) });
            },
            2006, nullptr },
        { "a redirect from a request never loaded",
            [&](ScriptObject* r) {
                // The source request is valid but has no response URL, since only a load records
                // one.
                return call(r, URLRequestDispatch::useRedirectedURL,
                    { newRequest("http://h.example/a")->toAtom(), kTrueAtom });
            },
            2037, nullptr },
        { "a redirect for a request without URL",
            [&](ScriptObject* r) {
                // The request's own missing URL is the error here. The null source is not: the
                // last test passes null to a request that has a URL, and there it clears the
                // redirect.
                call(r, URLRequestDispatch::url_set, { kNullStringAtom });
                return call(r, URLRequestDispatch::useRedirectedURL, { kNullObjectAtom, kTrueAtom });
            },
            2007, nullptr },
    };
    asCaller(kLocalSandbox, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ScriptObject* request = newRequest("http://h.example/data");
            // Stays undefined if the case raises, which is why the loop goes on to the next case
            // before reading it when an error is expected.
            Atom read = kUndefinedAtom;
            EXPECT_EQ(raised([&] { read = c.act(request); }), c.error);
            if (c.error != 0)
                continue;
            const std::string expected = c.reads ? c.reads : hex('A', 62) + "0F"; // upper case
            EXPECT_EQ(text(read), expected);
        }
    });
}

TEST_F(URLRequestTest, OnlyCodeTheRuntimeGrantsHttpAllGetsThePrivilegedForms)
{
    Policy policy;
    asCaller(kApplicationSandbox, [&] {
        for (const bool granted : { true, false }) {
            SCOPED_TRACE(granted ? "granted" : "refused");
            // An empty Array stands for the refusal; what counts is that it is not null.
            policy.refusal = granted ? nullptr : arrayClassOf(toplevel)->newArray(0);
            // The policy is installed only while the request is constructed. The setters below run
            // without it and still succeed or fail by its answer, which shows that the grant is
            // taken once and kept with the request.
            core()->setRuntimeServices(&policy);
            ScriptObject* request = newRequest("http://h.example/put");
            // Also needed for lifetime: the policy is a local of this test, and the core must not
            // keep a pointer to it.
            core()->setRuntimeServices(nullptr);
            policy.refusal = nullptr;
            const int32_t privileged = granted ? 0 : 3205;
            // Without the grant PUT gives 2008, the same error as a method outside the list, and
            // not the 3205 of the privileged options.
            EXPECT_EQ(
                raised([&] { call(request, URLRequestDispatch::method_set, { str("PUT")->toAtom() }); }),
                granted ? 0 : 2008);
            EXPECT_EQ(raised([&] { call(request, URLRequestDispatch::followRedirects_get); }), privileged);
            EXPECT_EQ(raised([&] { call(request, URLRequestDispatch::userAgent_set, { kNullStringAtom }); }),
                privileged);
            // In the refused pass method_set raised, so the request is not a PUT and the same data
            // gives an empty body.
            call(request, URLRequestDispatch::data_set, { str("a=1")->toAtom() });
            EXPECT_EQ(requestBody(toplevel, request), granted ? "a=1" : "") << "a PUT body needs httpAll";
            if (granted) {
                const std::string agent = text(call(request, URLRequestDispatch::userAgent_get));
                // rfind from position 0 can match only at the start, so this is a prefix test.
                EXPECT_EQ(agent.rfind("Mozilla/5.0", 0), 0u) << "null gives the default user agent";
            }
        }
    });
}

TEST_F(URLRequestTest, ConstructionTakesTheURLAndTheDefaultsAreForApplicationCodeOnly)
{
    asCaller(kLocalSandbox, [&] {
        ScriptObject* request = newRequest("http://h.example/p");
        EXPECT_EQ(text(call(request, URLRequestDispatch::url_get)), "http://h.example/p");
        EXPECT_EQ(text(call(request, URLRequestDispatch::method_get)), "GET");
        // A new request already has a header Array of its own, empty rather than null.
        auto* headers = atomPointer<ArrayObject>(call(request, URLRequestDispatch::requestHeaders_get));
        ASSERT_NE(headers, nullptr);
        EXPECT_EQ(headers->getLength(), 0u);
        // A User-Agent header set by code without httpAll stays in the list.
        ArrayObject* list = arrayClassOf(toplevel)->newArray(0);
        // Entry 0 is again the receiver's place; the count of 2 covers the name and the value.
        Atom args[3] = { kUndefinedAtom, str("user-AGENT")->toAtom(), str("bot")->toAtom() };
        list->push(platformlib::URLRequestHeader_new(toplevel, 2, args));
        // An entry that is no URLRequestHeader is not dropped either: two go in and two are
        // counted below.
        list->push(str("not a header")->toAtom());
        call(request, URLRequestDispatch::requestHeaders_set, { list->toAtom() });
        // Read again because the setter replaces the stored Array; the one fetched earlier is
        // still the empty one.
        headers = atomPointer<ArrayObject>(call(request, URLRequestDispatch::requestHeaders_get));
        EXPECT_EQ(headers->getLength(), 2u);
        EXPECT_NE(headers, list) << "the setter stores a filtered copy";
        EXPECT_EQ(raised([&] {
            // Even reading a default is refused to local code.
            callByDispatchId(toplevel, defaults(), URLRequestDefaultsDispatch::class_followRedirects_get);
        }),
            3205);
    });
    // No runtime policy is installed in this test, so the application sandbox alone opens the
    // defaults.
    asCaller(kApplicationSandbox, [&] {
        EXPECT_EQ(
            callByDispatchId(toplevel, defaults(), URLRequestDefaultsDispatch::class_followRedirects_get),
            kTrueAtom);
        EXPECT_EQ(raised([&] {
            callByDispatchId(toplevel, defaults(), URLRequestDefaultsDispatch::class_idleTimeout_set,
                core()->doubleToAtom(-1));
        }),
            2006);
        const std::string agent
            = text(callByDispatchId(toplevel, defaults(), URLRequestDefaultsDispatch::class_userAgent_get));
        // Only the start of the text and a later run of it are compared; what lies between them is
        // left open.
        EXPECT_EQ(agent.rfind("Mozilla/5.0 (iOS; U; ", 0), 0u) << agent;
        EXPECT_NE(
            agent.find(") AppleWebKit/533.19.4 (KHTML, like Gecko) KorvathZarn/32.0"), std::string::npos);
    });
}

TEST_F(URLRequestTest, ALoadTakesTheHostsLoginAndLeavesItsResponseURL)
{
    asCaller(kApplicationSandbox, [&] {
        const auto login = [&](const char* host, const char* user, const char* password) {
            callByDispatchId(toplevel, defaults(),
                URLRequestDefaultsDispatch::class_setLoginCredentialsForHost, str(host)->toAtom(),
                str(user)->toAtom(), str(password)->toAtom());
        };
        // The two entries differ only in the port, so the table must keep "h.example" and
        // "h.example:8080" apart.
        login("h.example", "ann", "secret-1");
        login("h.example:8080", "bob", "secret-2");
        struct Case {
            const char* url;
            const char* user;
            const char* password;
        };
        const Case cases[] = {
            { "http://h.example/data", "ann", "secret-1" }, // port 80 falls back to the host
            { "https://h.example/data", "ann", "secret-1" },
            { "http://h.example:8080/data", "bob", "secret-2" },
            { "http://h.example:81/data", "", "" }, // another port has no fallback
            { "http://other.example/data", "", "" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.url);
            auto* stream = newStream();
            callByDispatchId(toplevel, stream, URLStreamDispatch::load, newRequest(c.url)->toAtom());
            // The login is put into the stream's request by load() itself, so it can be read at
            // once, with no pump() and no answer from the host.
            ASSERT_NE(stream->stream(), nullptr);
            EXPECT_EQ(stream->stream()->request.loginUser, c.user);
            EXPECT_EQ(stream->stream()->request.loginPassword, c.password);
            // Each load is closed before the next case, so that the pump() further down has just
            // the file load to deal with.
            stream->close();
        }
    });
    asCaller(kLocalSandbox, [&] {
        // A completed load records where it ended; another request builds
        // its URL from that one's folder.
        const std::string file = fileWith("payload");
        ScriptObject* loaded = newRequest(file.c_str());
        auto* stream = newStream();
        callByDispatchId(toplevel, stream, URLStreamDispatch::load, loaded->toAtom());
        pump();
        // Read only after pump(), as the response URL is recorded by the load's completion.
        // Nothing redirects a file, so it equals the URL asked for.
        String* response = platformlib::URLRequestSlotsAccess<>(loaded).m_responseURL();
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(textOf(response), file);
        // Only the last part of this URL is used. With a load that ended at dir/file,
        // "other/next.bin" becomes dir/next.bin and the "other" folder is dropped.
        ScriptObject* next = newRequest("other/next.bin");
        call(next, URLRequestDispatch::useRedirectedURL, { loaded->toAtom(), kTrueAtom });
        // Cut just before the last slash, so the expected URL adds the slash back.
        const std::string folder = file.substr(0, file.rfind('/'));
        EXPECT_EQ(textOf(platformlib::URLRequestSlotsAccess<>(next).m_redirectedURL()), folder + "/next.bin");
        // A null source takes the redirect away again, whatever the second argument says here.
        call(next, URLRequestDispatch::useRedirectedURL, { kNullObjectAtom, kTrueAtom });
        EXPECT_EQ(platformlib::URLRequestSlotsAccess<>(next).m_redirectedURL(), nullptr);
    });
}

} // namespace
} // namespace tvmplus::player_vm_test
