// player/core/vm/tests/SecurityClassTest.cpp: the Security class's members
// as movies of each sandbox call them: allowDomain and its refusals, the
// allow lists by content version, loadPolicyFile's fetch, exactSettings
// once used, and the legacy-load switch.
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Security.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/PolicyFileManager.h"
#include "net/access/security/SecurityContextTable.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <functional>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;
using platformlib::SecurityDispatch;

// Calls the Security class's members by dispatch id from code of movies at chosen URLs and
// versions, and checks the error raised or the state left behind. asMovie gives each call its own
// toplevel over a context from the player's security table, so what a call records can be read
// back from that context, its domain record or the player. PageDomainTest uses a player whose page
// context the test sets, since pageDomain depends on both page and caller. In both fixtures a code
// context frame has to be in place during the call to identify the caller.
class SecurityClassTest : public PlayerCoreFixture {
protected:
    // An id of 0 with empty strings means that work raised nothing; tests that expect success
    // compare the id with 0.
    struct Raised {
        std::string className;
        int32_t id = 0;
        std::string message;
    };
    // Runs work as code of a movie at url of that version (localKind as the
    // security table takes it), recording what it raised.
    Raised asMovie(const char* url, int version,
        const std::function<void(PlayerToplevel*, SecurityContext*)>& work, int localKind = 1)
    {
        SecurityContext* context = player()->securityTable().getContextForMovie(
            UrlResolution(url), version, true, localKind, nullptr);
        keep(context);
        PlayerToplevel* top = core()->newToplevel(context, 100);
        keep(top);
        // The guard sits outside the try, so the frame is still in place while the handler reads
        // the error's class, id and message.
        CodeContextFrameGuard frame(core(), top->codeContext());
        try {
            // A raise ends work at that point, so checks placed after the raising call in the
            // lambda don't run.
            work(top, context);
        } catch (const ScriptException& e) {
            return { textOf(atomPointer<ScriptObject>(e.atom())->traits()->name()), errorIdOf(e),
                messageOf(e) };
        }
        return {};
    }
    static ScriptObject* security(PlayerToplevel* top) { return top->platformClass(classes::Security); }
    // Makes a string atom from a C string. It hides the fixture's text, which goes the other way,
    // from atom to string.
    Atom text(const char* value) { return str(value)->toAtom(); }
    // Both flags have to match for an entry to count, so a result of 1 doesn't rule out entries
    // with other flags.
    static int allowEntries(const AllowedDomainList& list, bool any, bool insecure)
    {
        int count = 0;
        for (const AllowedDomainEntry* entry = list.head(); entry; entry = entry->next)
            count += entry->any == any && entry->allowsInsecure == insecure;
        return count;
    }
};

TEST_F(SecurityClassTest, AllowDomainRefusalsComeInTheirOrder)
{
    // Application content with no argument gets 3207 rather than 2001, which shows that the
    // sandbox is tested before the argument count.
    struct Case {
        const char* name;
        const char* url;
        uint32_t id;
        std::vector<const char*> args;
        std::string className;
        int32_t error;
    } cases[] = {
        { "no argument", "http://a.example.test/m.qmv", SecurityDispatch::class_allowDomain, {},
            "ArgumentError", 2001 },
        { "application content first", "app:/m.qmv", SecurityDispatch::class_allowDomain, {}, "SecurityError",
            3207 },
        { "application content, insecure", "app:/m.qmv", SecurityDispatch::class_allowInsecureDomain,
            { "b.test" }, "SecurityError", 3207 },
    };
    for (const Case& c : cases) {
        const Raised raised = asMovie(c.url, 10, [&](PlayerToplevel* top, SecurityContext*) {
            std::vector<Atom> args;
            for (const char* arg : c.args)
                args.push_back(text(arg));
            // Only the first argument is passed on. A row with an empty list makes a call with no
            // argument at all, which isn't the same as passing null.
            if (args.empty())
                callByDispatchId(top, security(top), c.id);
            else
                callByDispatchId(top, security(top), c.id, args[0]);
        });
        EXPECT_EQ(raised.className, c.className) << c.name;
        EXPECT_EQ(raised.id, c.error) << c.name;
    }
    const Raised application = asMovie("app:/m.qmv", 10, [&](PlayerToplevel* top, SecurityContext*) {
        callByDispatchId(top, security(top), SecurityDispatch::class_allowDomain);
    });
    EXPECT_EQ(application.message, "Error #3207: Application-sandbox content cannot access this feature.");

    const Raised nul = asMovie("http://a.example.test/m.qmv", 10, [&](PlayerToplevel* top, SecurityContext*) {
        // The length is given because the string holds a NUL: six characters, the NUL and x make
        // 8, where a plain C string would end after b.test.
        String* withNul = core()->newStringLatin1Len("b.test\0x", 8);
        callByDispatchId(top, security(top), SecurityDispatch::class_allowDomain, withNul->toAtom());
    });
    EXPECT_EQ(nul.id, 2052);
    EXPECT_EQ(asMovie("http://a.example.test/m.qmv", 10,
                  [&](PlayerToplevel* top, SecurityContext*) {
                      String* withNul = core()->newStringLatin1Len("b.test\0x", 8);
                      callByDispatchId(
                          top, security(top), SecurityDispatch::class_allowInsecureDomain, withNul->toAtom());
                  })
                  .id,
        0)
        << "allowInsecureDomain makes no such test";
}

TEST_F(SecurityClassTest, AllowDomainFillsTheListOfTheCallersVersion)
{
    // In a version 9 movie a lone * becomes one entry in the caller's own list, and the null next
    // shows that nothing else was added.
    EXPECT_EQ(asMovie("http://a.example.test/m9.qmv", 9,
                  [&](PlayerToplevel* top, SecurityContext* caller) {
                      callByDispatchId(top, security(top), SecurityDispatch::class_allowDomain, text("*"));
                      EXPECT_EQ(allowEntries(caller->allowList(), true, false), 1) << "one any entry";
                      EXPECT_EQ(caller->allowList().head()->next, nullptr);
                  })
                  .id,
        0);
    // Versions 6 and 7 are looked up in the list of domain record 2 instead of the context's own.
    // The version 6 entry has allowsInsecure set, the version 7 entry doesn't.
    struct Case {
        int version;
        bool insecure;
    } cases[] = { { 6, true }, { 7, false } };
    for (const Case& c : cases) {
        // Each version has a host of its own, so the two rows don't ask the shared security table
        // for the same movie.
        const std::string url = "http://v" + std::to_string(c.version) + ".example.test/m.qmv";
        EXPECT_EQ(
            asMovie(url.c_str(), c.version,
                [&](PlayerToplevel* top, SecurityContext* caller) {
                    callByDispatchId(top, security(top), SecurityDispatch::class_allowDomain, text("b.test"));
                    const AllowedDomainList& list = caller->domainRecord(2)->allowList();
                    EXPECT_EQ(allowEntries(list, false, c.insecure), 1) << c.version;
                    EXPECT_EQ(list.head()->urlText.rfind("http://b.test", 0), 0u) << list.head()->urlText;
                })
                .id,
            0);
    }
}

TEST_F(SecurityClassTest, LoadPolicyFileAsksForOneMoreFile)
{
    // A null URL raises 2007 and the message has to name the parameter, while an empty string
    // passes silently.
    const Raised null
        = asMovie("http://a.example.test/m.qmv", 10, [&](PlayerToplevel* top, SecurityContext*) {
              callByDispatchId(top, security(top), SecurityDispatch::class_loadPolicyFile, kNullStringAtom);
          });
    EXPECT_EQ(null.id, 2007);
    EXPECT_NE(null.message.find("url"), std::string::npos) << null.message;
    EXPECT_EQ(asMovie("http://a.example.test/m.qmv", 10,
                  [&](PlayerToplevel* top, SecurityContext*) {
                      callByDispatchId(top, security(top), SecurityDispatch::class_loadPolicyFile, text(""));
                      // This also shows that the null call above left no file behind, as both run
                      // against the same player.
                      EXPECT_TRUE(player()->policyFiles().policyFileManager()->files().empty())
                          << "empty asks for nothing";
                      callByDispatchId(top, security(top), SecurityDispatch::class_loadPolicyFile,
                          text("http://b.example.test/api/policy.xml"));
                  })
                  .id,
        0);
    // The list belongs to the player's manager, so it can still be read after the movie's call has
    // returned.
    const auto& files = player()->policyFiles().policyFileManager()->files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->requestedURL, "http://b.example.test/api/policy.xml");
    EXPECT_TRUE(files[0]->logErrors);
}

TEST_F(SecurityClassTest, ExactSettingsAndTheLegacyLoadSwitch)
{
    // exactSettings can be changed until it has been used: after markExactSettingsUsed it still
    // reads false, and setting it raises 2054.
    const Raised used
        = asMovie("http://a.example.test/m.qmv", 10, [&](PlayerToplevel* top, SecurityContext* caller) {
              callByDispatchId(top, security(top), SecurityDispatch::class_exactSettings_set, kFalseAtom);
              EXPECT_EQ(callByDispatchId(top, security(top), SecurityDispatch::class_exactSettings_get),
                  kFalseAtom);
              caller->markExactSettingsUsed(); // as a shared object naming its domain does
              EXPECT_EQ(callByDispatchId(top, security(top), SecurityDispatch::class_exactSettings_get),
                  kFalseAtom);
              callByDispatchId(top, security(top), SecurityDispatch::class_exactSettings_set, kTrueAtom);
          });
    EXPECT_EQ(used.id, 2054);

    // Reading the switch is allowed here; only the set raises, and it leaves the player's value
    // false.
    const Raised refused
        = asMovie("http://a.example.test/m.qmv", 10, [&](PlayerToplevel* top, SecurityContext*) {
              EXPECT_EQ(callByDispatchId(top, security(top), SecurityDispatch::class_disableTVM1Loading_get),
                  kFalseAtom);
              callByDispatchId(top, security(top), SecurityDispatch::class_disableTVM1Loading_set, kTrueAtom);
          });
    EXPECT_EQ(refused.id, 2110) << "no stage this caller may reach";
    EXPECT_FALSE(player()->disableTVM1Loading());
}

// A player a page hosts: the page's context, a placeholder for its URL.
class HostedPlayer : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    // Answers 0 with the test's page, or 1 and a null context when there is none, which stands for
    // a player with no page.
    int securityContextForURL(SecurityContext** context, bool) override
    {
        *context = page;
        return page ? 0 : 1;
    }
    SecurityContext* page = nullptr;
};

class PageDomainTest : public PlayerCoreFixture {
protected:
    // The factory makes the fixture's player a HostedPlayer, which is what makes the cast in
    // hosted() valid.
    PageDomainTest()
        : PlayerCoreFixture(true, [](VHgc::GC* gc) -> CorePlayer* { return new HostedPlayer(gc); })
    {
    }
    HostedPlayer* hosted() { return static_cast<HostedPlayer*>(player()); }
    SecurityContext* kept(const char* url)
    {
        SecurityContext* context
            = player()->securityTable().getContextForMovie(UrlResolution(url), 10, true, 1, nullptr);
        keep(context);
        return context;
    }
};

// pageDomain: the page URL's scheme and authority, only for an http page
// of the caller's own security (https or not).
TEST_F(PageDomainTest, IsThePagesOriginWhenBothOrNeitherAreSecure)
{
    // The port stays while the path, query and fragment go, leaving a trailing slash. A file page
    // or an http URL with no host gives null, as does a mix of http and https.
    struct Case {
        const char* page; // null: no page
        bool secureCaller;
        const char* domain; // null: null
    } cases[] = {
        { nullptr, false, nullptr },
        { "http://page.example.test:8080/dir/p.html?q#f", false, "http://page.example.test:8080/" },
        { "https://page.example.test/p.html", true, "https://page.example.test/" },
        { "https://page.example.test/p.html", false, nullptr },
        { "http://page.example.test/p.html", true, nullptr },
        { "file:///pages/p.html", false, nullptr },
        { "http:///p.html", false, nullptr },
    };
    // Indexed by secureCaller: 0 is the http movie, 1 the https one.
    PlayerToplevel* callers[2];
    for (bool secure : { false, true }) {
        callers[secure] = core()->newToplevel(
            kept(secure ? "https://a.example.test/m.qmv" : "http://a.example.test/m.qmv"), 100);
        keep(callers[secure]);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page ? c.page : "(no page)");
        hosted()->page = c.page ? kept(c.page) : nullptr;
        PlayerToplevel* top = callers[c.secureCaller];
        CodeContextFrameGuard frame(core(), top->codeContext());
        const Atom domain = callByDispatchId(
            top, top->platformClass(classes::Security), SecurityDispatch::class_pageDomain_get);
        if (c.domain) {
            ASSERT_TRUE(atomIsString(domain));
            EXPECT_EQ(textOf(atomPointer<String>(domain)), c.domain);
        } else {
            EXPECT_TRUE(atomIsNullOrUndefined(domain));
        }
    }
    hosted()->page = nullptr;
}

} // namespace
} // namespace tvmplus::player_vm_test
