// player/core/net/tests/URLQueueTest.cpp: the request queue's replacement
// rules, "asfunction:" calls, refusals and the sandbox's verdicts.
#include "player/core/net/tests/URLFixture.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/security/PolicyFileManager.h"
#include "net/access/security/SecurityPolicies.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/RemotingReply.h"
#include "player/core/platform/CTGlobals.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs URL requests through a test player and checks which ones load, which are dropped and who is
// told. Most tests build a request, hand it to queueURLRequest and then call doURLRequests,
// reading the outcome from loadedUrls, from a listener's notStarted count or from the script calls
// that recordCall adds to g_calls. Loads that need a policy file take a further step, where the
// test itself reports the file's result to the PolicyFileManager. Other tests call the player's
// check functions directly and compare their number codes. g_calls is shared by the tests, so
// those that read it clear it first.
class URLQueueTest : public URLFixture {
protected:
    SecurityContext* remote() { return context(0, "http://h.example/movie.qmv"); }
};

// Each request's listener tells one load that did not start; a final pass
// releases what is queued, so the count is what the queue kept.
int queuedAfter(URLQueueTest&, CorePlayer* player, std::vector<CountingListener>& listeners)
{
    // Passing true makes the pass let go of the queued requests instead of starting them, and each
    // one then tells its listener. A request that was replaced or refused earlier must leave its
    // listener at zero, or the sum would count it as kept.
    player->doURLRequests(true);
    int count = 0;
    for (const CountingListener& listener : listeners)
        count += listener.notStarted;
    return count;
}

TEST_F(URLQueueTest, ASecondLoadIntoOneObjectTakesTheFirstsPlace)
{
    // One object is the target of both the first and the last request, and that shared target is
    // what makes the last replace the first. The request between them names a level, so it matches
    // neither.
    LegacyScriptObject* clipObject = player()->newLegacyObject(0);
    URLRequest* first = request("http://h.example/a.qmv", nullptr, remote());
    first->setTargetObject(clipObject);
    URLRequest* between = request("http://h.example/c.qmv", "_level1", remote());
    URLRequest* second = request("http://h.example/b.qmv", nullptr, remote());
    second->setTargetObject(clipObject);
    // All three are queued before any pass runs, because replacement can only happen while the
    // earlier request is still waiting.
    for (URLRequest* each : { first, between, second })
        ASSERT_TRUE(player()->queueURLRequest(each));
    player()->doURLRequests(false);
    // The order matters as much as the contents. The b.qmv request was queued last but comes out
    // first, since it took the slot of a.qmv; had it been appended, c.qmv would lead.
    EXPECT_EQ(
        loadedUrls(), (std::vector<std::string> { "http://h.example/b.qmv", "http://h.example/c.qmv" }));
}

TEST_F(URLQueueTest, NavigationsToOneWindowNameReplaceByVersionAndFlags)
{
    struct Case {
        int version;
        int32_t flags;
        int kept;
    };
    // With version 9 the second navigation to "results" replaces the first, so one is kept. With
    // version 8 both stay unless flag 0x40 is set, and adding 0x1 to it (0x41) brings back two.
    const Case cases[] = { { 9, 0, 1 }, { 8, 0, 2 }, { 8, 0x40, 1 }, { 8, 0x41, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags);
        // The version that decides is the root movie's, set on the player before anything is
        // queued, not one given to the requester's context.
        player()->setRootMovieVersion(c.version);
        // The vector gets its full size at once, so the addresses given to the requests stay
        // valid. Each case also starts with an empty queue, because queuedAfter released the one
        // before.
        std::vector<CountingListener> listeners(2);
        for (CountingListener& listener : listeners) {
            URLRequest* navigation = request("http://h.example/page", "results", remote(), c.flags);
            navigation->loadListener = &listener;
            ASSERT_TRUE(player()->queueURLRequest(navigation));
        }
        EXPECT_EQ(queuedAfter(*this, player(), listeners), c.kept);
    }
}

TEST_F(URLQueueTest, HeaderTextOf8192BytesDropsTheRequest)
{
    // The two lengths sit on either side of the limit: 8191 bytes of header text still pass and
    // 8192 do not.
    for (size_t length : { size_t(8191), size_t(8192) }) {
        std::vector<CountingListener> listeners(1);
        URLRequest* load = request("http://h.example/a.txt", "_level0", remote());
        load->setHeaders(std::string(length, 'h').c_str());
        load->loadListener = &listeners[0];
        EXPECT_EQ(player()->queueURLRequest(load), length == 8191);
        // For 8192 bytes the count is 0, so a request refused for its headers does not reach its
        // listener either. The false result of queueURLRequest is the only sign of it.
        EXPECT_EQ(queuedAfter(*this, player(), listeners), length == 8191 ? 1 : 0);
    }
}

TEST_F(URLQueueTest, CleanupReleasesTheQueueAndRefusesLaterRequests)
{
    std::vector<CountingListener> listeners(2);
    URLRequest* early = request("http://h.example/a.qmv", "_level1", remote());
    early->loadListener = &listeners[0];
    ASSERT_TRUE(player()->queueURLRequest(early));
    // No doURLRequests call follows, so the listener's count of one must come from cleanup itself
    // releasing the queue.
    player()->cleanup();
    EXPECT_EQ(listeners[0].notStarted, 1);
    // A request can still be built after cleanup; it is queueURLRequest that turns it down, and no
    // stream may be left open.
    URLRequest* late = request("http://h.example/b.qmv", "_level1", remote());
    late->loadListener = &listeners[1];
    EXPECT_FALSE(player()->queueURLRequest(late));
    EXPECT_TRUE(player()->urlStreams().empty());
}

TEST_F(URLQueueTest, HostsAndImmediatePolicyChecks)
{
    // The last argument asks for an exact host. With false, a.h.example and b.h.example match
    // through their shared h.example; with true they do not. Scheme, letter case and port play no
    // part, as the pair with port 81 shows.
    EXPECT_TRUE(player()->isSameHost("http://a.h.example/x", "https://b.h.example/", false));
    EXPECT_FALSE(player()->isSameHost("http://a.h.example/x", "https://b.h.example/", true));
    EXPECT_TRUE(player()->isSameHost("HTTP://A.h.example/x", "http://a.H.example:81/y", true));
    // The network form also matches a file URL that names a server with an http URL of that
    // server. A mailto URL has no host, so it fails even against itself.
    EXPECT_TRUE(player()->isSameHostForNetworkURL("file://server/a", "http://server/", true));
    EXPECT_FALSE(player()->isSameHostForNetworkURL("mailto:a", "mailto:a", true));
    struct Case {
        int32_t sandbox;
        const char* url;
        int32_t verdict;
    };
    // Verdict 4 marks the loads that have to wait for a policy file. Sandbox 1 gets 1 even for
    // http on another host, although checkURLScheme answers 6 for its http URLs, so a 1 here does
    // not by itself mean that the load will go ahead.
    const Case cases[] = {
        { 0, "http://h.example/vars.txt", 1 },
        { 0, "vars.txt", 1 },
        { 0, "http://other.example/vars.txt", 4 },
        { 0, "https://h.example/vars.txt", 4 }, // from http to https needs a policy file
        { 1, "http://other.example/vars.txt", 1 },
        { 2, "http://other.example/vars.txt", 4 },
        { 2, "file:///vars.txt", 1 },
        { 5, "http://other.example/vars.txt", 1 },
    };
    for (const Case& c : cases) {
        // Sandbox 0 gets an http address and the others a file address. The relative "vars.txt" is
        // therefore judged as a URL on h.example and needs no policy file.
        SecurityContext* requester
            = context(c.sandbox, c.sandbox == 0 ? "http://h.example/m.qmv" : "file:///m.qmv");
        EXPECT_EQ(player()->checkRequestNow(requester, c.url), c.verdict) << c.sandbox << " " << c.url;
    }
}

TEST_F(URLQueueTest, CrossSchemeSocketLoadsOnOneHostGoToTheDomainRecord)
{
    using State = UrlStreamSecurity::State;
    struct Case {
        int32_t sandbox;
        const char* target;
        int32_t socketKind;
        int32_t mode; // the domain record's
        bool answer;
        State state;
        const char* settingsTarget; // for mode 0
        const char* settingsSource;
    };
    // For sandbox 0, socket kind 2 and a target under the requester's own domain, the record's
    // mode decides: 2 refuses, 3 allows at once, and 0, 1 and 4 leave the check pending. Only mode
    // 0 fills in the settings names, with hosts cut to h.example and the scheme put in front when
    // the two schemes differ. Another domain, socket kind 1 or sandbox 2 is refused even in mode
    // 3.
    const Case cases[] = {
        { 0, "https://www.h.example:8443/", 2, 0, true, State::Pending, "https:h.example", "http:h.example" },
        { 0, "http://www.h.example/x", 2, 0, true, State::Pending, "h.example", "h.example" },
        { 0, "https://h.example/", 2, 1, true, State::Pending, "", "" },
        { 0, "https://h.example/", 2, 2, false, State::Refused, "", "" },
        { 0, "https://h.example/", 2, 3, true, State::Allowed, "", "" },
        { 0, "https://h.example/", 2, 4, true, State::Pending, "", "" },
        { 0, "https://other.example/", 2, 3, false, State::Refused, "", "" },
        { 0, "https://h.example/", 1, 3, false, State::Refused, "", "" },
        { 2, "https://h.example/", 2, 3, false, State::Refused, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " mode " << c.mode);
        SecurityContext* requester = context(c.sandbox, "http://a.h.example/m.qmv");
        requester->setDomainRecordMode(c.mode);
        UrlStreamSecurity check(requester, requester->getUrl(), c.target);
        check.socketKind = c.socketKind;
        check.loadInfo = true;
        // The answer is true for Pending as well as for Allowed, so a caller has to read the state
        // to know whether the load may start now.
        EXPECT_EQ(player()->checkCrossSchemeLoad(check), c.answer);
        EXPECT_EQ(check.state(), c.state);
        EXPECT_EQ(check.settingsTarget, c.settingsTarget);
        EXPECT_EQ(check.settingsSource, c.settingsSource);
    }
    // This is a check that would otherwise get past the refusals, but loadInfo is left unset, and
    // that alone makes the answer false.
    UrlStreamSecurity withoutInfo(context(0, "http://h.example/"), "http://h.example/", "https://h.example/");
    withoutInfo.socketKind = 2;
    EXPECT_FALSE(player()->checkCrossSchemeLoad(withoutInfo));
    // Cleanup comes last because the player does not recover from it. A complete check made
    // afterwards ends as Cancelled rather than Refused, which keeps a closing player apart from a
    // security decision.
    player()->cleanup();
    UrlStreamSecurity late(context(0, "http://h.example/"), "http://h.example/", "https://h.example/");
    late.socketKind = 2;
    late.loadInfo = true;
    EXPECT_FALSE(player()->checkCrossSchemeLoad(late));
    EXPECT_EQ(late.state(), State::Cancelled);
}

// Holds one line for each recorded call, in call order. It is a global because recordCall is a
// plain function and has no object of its own to write to.
std::vector<std::string> g_calls;

void recordCall(LegacyNativeCall& call)
{
    // A line is the argument count followed by each argument's text, so a call with "word" gives
    // "1 word" and a call without arguments gives "0".
    std::string line = std::to_string(call.argumentCount);
    for (int32_t i = 0; i < call.argumentCount; ++i) {
        // The converted text belongs to this loop and is given back with std::free; a null result
        // is written as empty text. The "(undefined)" mark tells a real undefined value from a
        // string that merely reads "undefined".
        char* bytes = call.player->valueToString16(call.arguments[i])->toUtf8();
        line += std::string(" ") + (bytes ? bytes : "")
            + (call.arguments[i].isUndefined() ? "(undefined)" : "");
        std::free(bytes);
    }
    g_calls.push_back(line);
}

TEST_F(URLQueueTest, FunctionURLsCallTheClipsFunctionWithTheTextAfterTheComma)
{
    g_calls.clear();
    SObject* origin = addClip(level0(), "menu");
    // The function is set on the "menu" clip alone, so a call is recorded only if the name is
    // looked up on the request's origin clip.
    clip(origin)->setMemberByName("f", ScriptAtom::object(nativeFunction(recordCall)), 0);
    // The first URL passes "word" as its one argument. The second shows that leading spaces and
    // capitals are accepted and that without a comma there are no arguments. The third names a
    // function that does not exist: it is queued like the others and then calls nothing.
    for (const char* url : { "asfunction:f,word", "  ASFUNCTION:f", "asfunction:missing,x" }) {
        URLRequest* call = request(url, nullptr, remote());
        call->setOriginClip(origin->thread());
        ASSERT_TRUE(player()->queueURLRequest(call));
    }
    player()->doURLRequests(false);
    EXPECT_EQ(g_calls, (std::vector<std::string> { "1 word", "0" }));
    // A function call must not open a stream, not even when its function is missing.
    EXPECT_TRUE(loadedUrls().empty());
}

TEST_F(URLQueueTest, RefusedLoadsTellTheRequester)
{
    g_calls.clear();
    SecurityContext* localWithFile = context(1, "file:///movies/m.qmv");
    // Both loader kinds hear of a refusal in the same way, through onData with a single undefined
    // argument, which is how a script tells it from an empty file.
    for (uint8_t kind : { uint8_t(10), uint8_t(25) }) {
        LegacyScriptObject* loader = player()->newLegacyObject(0);
        loader->setKind(kind);
        loader->setMemberByName("onData", ScriptAtom::object(nativeFunction(recordCall)), 0);
        URLRequest* load = request("http://h.example/vars.txt", nullptr, localWithFile, 0x80);
        load->setTargetObject(loader);
        // The queue accepts these loads although sandbox 1 may not reach http. The refusal shows
        // up in the script calls and the listener, not in this result.
        ASSERT_TRUE(player()->queueURLRequest(load));
    }
    CountingListener listener;
    // A movie load reports through its listener's object instead: onLoadError gets three
    // arguments, and the listener also counts one load that did not start.
    listener.object = player()->newLegacyObject(0);
    listener.object->setMemberByName("onLoadError", ScriptAtom::object(nativeFunction(recordCall)), 0);
    URLRequest* movie = request("http://h.example/a.qmv", "_level0", localWithFile);
    movie->loadListener = &listener;
    ASSERT_TRUE(player()->queueURLRequest(movie));
    player()->doURLRequests(false);
    // The calls follow the order of queueing, the two loaders first and the movie's listener last.
    EXPECT_EQ(g_calls,
        (std::vector<std::string> {
            "1 undefined(undefined)", "1 undefined(undefined)", "3 IllegalRequest 0 [type Object]" }))
        << "the clip _level0 names";
    EXPECT_EQ(listener.notStarted, 1);
    EXPECT_TRUE(loadedUrls().empty());
}

// A remote movie's variables load from another host waits for that
// host's policy file: its grant starts the load, anything else (a grant to
// someone else, a file that is not one, none at all) tells the target.
TEST_F(URLQueueTest, VariablesLoadsOfAnotherHostWaitForItsPolicyFile)
{
    struct Case {
        const char* name;
        const char* policy; // null: the file's load fails
        bool loads;
    };
    const Case cases[] = {
        { "granted", "<cross-domain-policy><allow-access-from domain=\"h.example\"/></cross-domain-policy>",
            true },
        { "granted to another domain",
            "<cross-domain-policy><allow-access-from domain=\"x.example\"/></cross-domain-policy>", false },
        { "not a policy file", "<cross-domain-policy><allow-access-from domain=\"h.example\"", false },
        { "no policy file", nullptr, false },
    };
    int host = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        // Each case gets a host of its own (o1.example, o2.example and so on), so the policy file
        // decided in one case cannot answer for the next.
        const std::string origin = "http://o" + std::to_string(++host) + ".example";
        LegacyScriptObject* target = player()->newLegacyObject(0);
        target->setKind(25);
        target->setSecurityContext(remote());
        target->setMemberByName("onData", ScriptAtom::object(nativeFunction(recordCall)), 0);
        URLRequest* load = request((origin + "/vars.txt").c_str(), nullptr, remote(), 0xC0);
        load->setTargetObject(target);
        ASSERT_TRUE(player()->queueURLRequest(load));
        player()->doURLRequests(false);
        PolicyFileManager* files = player()->policyFiles().policyFileManager();
        // The frame's step sends for the file.
        files->poll();
        // Reads the list of loaded URLs again on each call, so the same question can be put before
        // and after the policy file arrives.
        const auto opened = [&](const std::string& url) {
            const std::vector<std::string> urls = loadedUrls();
            return std::find(urls.begin(), urls.end(), url) != urls.end();
        };
        // Nothing is decided before the file is in.
        EXPECT_TRUE(opened(origin + "/crossdomain.xml"));
        EXPECT_FALSE(opened(origin + "/vars.txt"));
        EXPECT_TRUE(g_calls.empty());
        const std::string file = origin + "/crossdomain.xml";
        // The test plays the network here and reports the file as finished. The third argument
        // says whether the load succeeded, which separates "no policy file" from a file whose text
        // is cut short.
        files->onPolicyFileLoaded(file, file, c.policy != nullptr, c.policy ? c.policy : "", std::string());
        // No further doURLRequests call is made: the waiting load has to start, or its target be
        // told, from within the file's arrival.
        EXPECT_EQ(opened(origin + "/vars.txt"), c.loads);
        EXPECT_EQ(g_calls,
            c.loads ? std::vector<std::string> {} : std::vector<std::string> { "1 undefined(undefined)" });
    }
}

// A load still waiting for its policy file when the player goes is
// refused with the files, and no script hears of it then.
TEST_F(URLQueueTest, AVariablesLoadStillWaitingWhenThePlayerGoesRunsNoScript)
{
    g_calls.clear();
    LegacyScriptObject* target = player()->newLegacyObject(0);
    target->setKind(10);
    target->setSecurityContext(remote());
    target->setMemberByName("onData", ScriptAtom::object(nativeFunction(recordCall)), 0);
    URLRequest* load = request("http://waiting.example/vars.txt", nullptr, remote(), 0xC0);
    load->setTargetObject(target);
    ASSERT_TRUE(player()->queueURLRequest(load));
    player()->doURLRequests(false);
    // One policy file on record shows that the load really is waiting. Without this check the test
    // would also pass for a load that had never got that far.
    ASSERT_EQ(player()->policyFiles().policyFileManager()->files().size(), 1u);
    player()->cleanup();
    // In the tests above a refusal calls onData. Here cleanup causes it, and the same handler must
    // stay quiet because the player is being taken down.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(player()->policyFiles().policyFileManagerIfAny(), nullptr);
}

// Where a refused remoting call goes: content of version 7 or later tells
// the call's connection; older content's call ends silently.
TEST_F(URLQueueTest, ARefusedRemotingCallTellsItsConnectionFromVersion7)
{
    // Only callRefused records anything. The reply methods do nothing, since no reply arrives in
    // this test, and there is no connection object to give.
    struct Receiver : RemotingReplyReceiver {
        void appendReply(const uint8_t*, size_t) override { }
        void finishReply() override { }
        LegacyScriptObject* connection() const override { return nullptr; }
        void callRefused(const char* url, const char* requesterUrl) override
        {
            heard.push_back(std::string(url) + " " + requesterUrl);
        }
        std::vector<std::string> heard;
    };
    for (int version : { 6, 7 }) {
        SCOPED_TRACE(version);
        Receiver receiver;
        // The version is that of the calling content's context; the root movie's version is not
        // touched here.
        SecurityContext* caller = context(0, "http://h.example/movie.qmv", version);
        LegacyScriptObject* loader = player()->newLegacyObject(0);
        loader->setKind(kKindRemotingLoader);
        loader->setSecurityContext(caller);
        // The cast stores the address of the base class part, the interface through which the
        // refusal is delivered.
        loader->setNativeData(static_cast<RemotingReplyReceiver*>(&receiver));
        const std::string origin = "http://gateway" + std::to_string(version) + ".example";
        URLRequest* call = request((origin + "/gateway").c_str(), nullptr, caller, 0x282);
        call->setTargetObject(loader);
        ASSERT_TRUE(player()->queueURLRequest(call));
        player()->doURLRequests(false);
        PolicyFileManager* files = player()->policyFiles().policyFileManager();
        files->poll();
        EXPECT_TRUE(receiver.heard.empty());
        const std::string file = origin + "/crossdomain.xml";
        // The policy file fails to load, which refuses the waiting call. Until then the receiver
        // must have heard nothing.
        files->onPolicyFileLoaded(file, file, false, "", std::string());
        EXPECT_EQ(receiver.heard,
            version >= 7 ? std::vector<std::string> { origin + "/gateway http://h.example/movie.qmv" }
                         : std::vector<std::string> {});
        // The receiver lives on the stack for one round of the loop, while the loader belongs to
        // the player and may outlive it. Clearing the pointer keeps the loader from holding a dead
        // address.
        loader->setNativeData(nullptr);
    }
}

TEST_F(URLQueueTest, SchemeChecksGiveTheSandboxesVerdicts)
{
    struct Case {
        int32_t sandbox;
        const char* url;
        int32_t kind;
        int32_t code;
        int lastTrace; // -1: none
    };
    const Case cases[] = {
        { 1, "http://h.example/a.txt", 2, 6, 50 },
        { 1, "file:///movies/link.URL?x", 2, 6, 50 },
        { 1, "file:///movies/notes.txt", 2, 1, -1 },
        { 1, "telnet:h.example", 5, 6, 3 },
        { 0, "ht[tp://h.example/", 2, 7, 3 },
        { 0, "my-scheme:x", 2, 1, -1 },
        { 0, "jscript:alert(1)", 2, 10, 95 },
        { 0, "jscript:alert(1)", 5, 1, -1 },
        { 0, "http://h.example:21/", 2, 9, -1 },
        { 0, "ftp://h.example:21/", 2, 1, -1 },
        { 0, "file:///etc/hosts", 2, 5, 51 },
        { 2, "file:///a.txt", 1, 5, 3 },
        { 2, "file:///a.txt", 2, 1, -1 },
        { 2, "file:///a.txt", 4, 0, -1 },
        { 3, "file:///a.txt", 1, 1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        SecurityContext* requester
            = context(c.sandbox, c.sandbox == 0 ? "http://h.example/m.qmv" : "file:///movies/m.qmv");
        // Traces pile up on the player, so they are cleared before each check; otherwise a case
        // that expects none would see the trace of an earlier one.
        player()->traces.clear();
        EXPECT_EQ(player()->checkURLScheme(c.url, requester, c.kind, false), c.code);
        EXPECT_EQ(player()->traces.empty() ? -1 : player()->traces.back(), c.lastTrace);
    }
    // Networking mode 2 stays set on the player, so this check comes after the table. Even an http
    // URL on the requester's own host now gets 8.
    player()->setNetworkingMode(2);
    EXPECT_EQ(
        player()->checkURLScheme("http://h.example/", context(0, "http://h.example/m.qmv"), 2, false), 8);
}

TEST_F(URLQueueTest, TheSandboxesPoliciesAnswerBeforeTheirRules)
{
    // A file load (kind 1) by each sandbox given its policy: the runtime's
    // and the application's allow it, local content keeps its own rules and
    // remote content, with no policy, is refused.
    struct Case {
        int32_t sandbox;
        const char* url;
        int32_t code;
    };
    const Case cases[] = {
        { 0, "file:///bundle/picture.png", 5 },
        { 1, "file:///bundle/picture.png", 1 },
        { 2, "file:///bundle/picture.png", 5 },
        { 3, "file:///bundle/picture.png", 1 },
        { 4, "file:///bundle/picture.png", 1 },
        { 5, "file:///bundle/picture.png", 1 },
        { 5, "http://h.example:21/a.png", 1 },
        // A script URL is refused before any policy is asked.
        { 5, "jscript:alert(1)", 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sandbox << " " << c.url);
        // The context starts in sandbox 0 and is moved to the wanted sandbox together with its
        // policy. The sandboxType check confirms the move before any verdict is read.
        SecurityContext* requester
            = context(0, c.sandbox == 0 ? "http://h.example/m.qmv" : "file:///bundle/m.qmv");
        setSandboxWithPolicy(requester, c.sandbox);
        EXPECT_EQ(requester->sandboxType(), c.sandbox);
        // Only the script URL begins with 'j', and it is checked as kind 2, since the scheme test
        // above expects kind 5 to let such a URL pass. All other rows are kind 1.
        EXPECT_EQ(player()->checkURLScheme(c.url, requester, c.url[0] == 'j' ? 2 : 1, false), c.code);
    }
    // Application content without its policy: the sandbox rule alone
    // refuses a file URL.
    EXPECT_EQ(
        player()->checkURLScheme("file:///bundle/picture.png", context(5, "file:///bundle/m.qmv"), 1, false),
        5);
}

// A player whose configuration the test sets.
class URLSwitchTest : public URLFixture {
protected:
    // The player gets the address of the fixture's globals, so a test can change the configuration
    // while the player is already running.
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<URLTestPlayer>(&globals, gc);
    }
    CTGlobals globals;
};

// "LocalFileReadDisable" keeps content other than the application's from
// loading local files, whether queued or sent at once; other URLs and the
// application's own loads go as before.
TEST_F(URLSwitchTest, LocalFileReadDisableRefusesFileLoadsOfContentItAppliesTo)
{
    struct Case {
        bool disabled;
        int32_t sandbox;
        const char* url;
        bool goes;
    };
    const Case cases[] = {
        { false, 0, "file:///vars.txt", true },
        { true, 0, "file:///vars.txt", false },
        { true, 2, "file:///vars.txt", false },
        { true, 0, "http://h.example/vars.txt", true },
        { true, 5, "file:///vars.txt", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.url) + " sandbox " + std::to_string(c.sandbox) + (c.disabled ? " disabled" : ""));
        // The switch is changed between cases on one and the same player, so it has to be read at
        // each request and not once at start.
        globals.config().localFileReadDisable = c.disabled;
        SecurityContext* requester
            = context(c.sandbox, c.sandbox == 0 ? "http://h.example/m.qmv" : "file:///m.qmv");
        EXPECT_EQ(player()->queueURLRequest(request(c.url, "_level1", requester)), c.goes);
        // This path skips the queue, so the switch has to be applied here as well. The request
        // stays the test's own and is freed by the unique_ptr, unlike the queued one, which the
        // test hands over.
        std::unique_ptr<URLRequest> sent(request(c.url, "_level2", requester));
        EXPECT_EQ(player()->processURLRequest(sent.get(), 0, false) != nullptr, c.goes);
    }
}

} // namespace
