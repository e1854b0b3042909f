// The policy document reader: which documents are valid, what their grants
// admit (domains, ports, headers, secure requesters) and what the
// meta-policy header and site-control do to the host's meta-policy.
#include "net/access/security/PolicyFile.h"
#include "net/access/security/tests/PolicyFileHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses small policy documents with PolicyFile and then asks it for its grants, its logged
// messages and the meta-policy on its host record. The two helpers build files on one host record
// of a shared manager, so a meta-policy stored through one file is still there for the next file
// of the same test. Tests whose result depends on a fresh record or an empty log make their own
// host and manager. Reading a document and applying the meta-policy are separate steps: parse
// fills grants and record, and applyMetaPolicy afterwards may turn a valid file invalid.
class PolicyFileTest : public testing::Test {
protected:
    // The host record is looked up under a fixed name whatever the url argument says, so a caller
    // may change the scheme or the path but has to keep h.example.test. The default path is the
    // one that makes the file a master.
    PolicyFile httpFile(const std::string& url = "http://h.example.test/crossdomain.xml")
    {
        return PolicyFile(&manager, manager.hostRecord("h.example.test"), url, false, false);
    }
    // The port goes into the address text and into the port argument alike, so the two cannot
    // disagree. It is the port the file comes from, and it decides whether ports below 1024 can be
    // granted.
    PolicyFile socketFile(int32_t port)
    {
        return PolicyFile(&manager, manager.hostRecord("h.example.test"),
            "xmlsocket://h.example.test:" + std::to_string(port), "h.example.test", port, "127.0.0.1", false);
    }
    // Closes what it opens, so cases about an unclosed or self-closing root have to spell out
    // their whole text instead.
    static std::string root(const std::string& body)
    {
        return "<cross-domain-policy>" + body + "</cross-domain-policy>";
    }

    // Has to stay declared before manager: the manager takes its address, and members are
    // destroyed in reverse order, so the host outlives it.
    PolicyTestHost host;
    PolicyFileManager manager { &host };
};

TEST_F(PolicyFileTest, DocumentsAreValidOnlyInTheirOneShape)
{
    // Valid by itself, so a case that contains it can fail only through the markup around it.
    const std::string grant = "<allow-access-from domain=\"*\"/>";
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        { "byte-order mark, declaration and comment before the root",
            "\xEF\xBB\xBF\n<?xml version=\"1.0\"?>\n<!-- policy -->\n" + root(grant), true },
        { "empty root element", "<cross-domain-policy/>", true },
        { "comment inside the root", "<cross-domain-policy><!-- c -->" + grant + "</cross-domain-policy>",
            false },
        { "comment after the root", root(grant) + "<!-- c -->", false },
        { "unknown element skipped with its content", root("<x><y a=\"1\"/></x>" + grant), true },
        { "unknown element left open", root("<x>" + grant), false },
        { "root never closed", "<cross-domain-policy>" + grant, false },
        { "second root", root("<cross-domain-policy/>"), false },
        { "element after the root", root("") + "<x/>", false },
        { "other root", "<policy/>", false },
        { "text inside the root", root("words"), false },
        { "end tag of a grant that is not open", root("</allow-access-from>"), false },
        { "grant left open", root("<allow-access-from domain=\"*\">"), false },
        { "grant closed by its end tag", root("<allow-access-from domain=\"*\"></allow-access-from>"), true },
        { "site-control that is not empty",
            root("<site-control permitted-cross-domain-policies=\"all\"></site-control>"), false },
        { "two site-controls",
            root("<site-control permitted-cross-domain-policies=\"all\"/>"
                 "<site-control permitted-cross-domain-policies=\"all\"/>"),
            false },
        { "broken markup", "<cross-domain-policy><allow-access-from domain=*/>", false },
        { "empty text", "", false },
    };
    // The file is new for each case, so no grants carry over from the case before. The name is
    // printed because the markup alone would not say which rule broke.
    for (const Case& c : cases) {
        PolicyFile file = httpFile();
        EXPECT_EQ(file.parse(c.text.c_str()), c.valid) << c.name;
        // Several broken texts, such as the one with a comment after the root, hold a complete
        // grant before the error. They show that a failed parse leaves none of the grants it had
        // already met. Valid cases are not checked the other way, since an empty root is valid and
        // grants nothing.
        if (!c.valid) {
            EXPECT_FALSE(file.hasGrants()) << c.name;
        }
    }
}

TEST_F(PolicyFileTest, GrantDomainsMatchTheirRequesters)
{
    // Five elements give four grants: the name with two dots in a row costs its own element, while
    // parse still succeeds and keeps the others.
    PolicyFile file = httpFile();
    ASSERT_TRUE(file.parse(root("<allow-access-from domain=\"*.example.test\"/>"
                                "<allow-access-from domain=\"exact.other.test\"/>"
                                "<allow-access-from domain=\"127.000.0.1\"/>"
                                "<allow-access-from domain=\"::1\"/>"
                                "<allow-access-from domain=\"bad..name\"/>")
                               .c_str()));
    EXPECT_EQ(file.dataGrants().size(), 4u);
    EXPECT_TRUE(host.logged(2, 86)) << "the refused grant is a warning";
    struct Case {
        const char* requester;
        bool granted;
    } cases[] = {
        { "example.test", true },
        { "a.example.test", true },
        { "A.B.EXAMPLE.TEST", true },
        { "badexample.test", false },
        { "exact.other.test", true },
        { "sub.exact.other.test", false },
        { "127.0.0.1", true },
        { "[::1]", true },
        { "*", false },
    };
    // The null and the -1 mean that no header names and no port are being asked about.
    for (const Case& c : cases)
        EXPECT_EQ(file.grants(PolicyFile::kDataAccess, c.requester, false, nullptr, -1), c.granted)
            << c.requester;
    // As a requester, "*" stands for local content. The named domains above did not admit it, and
    // a grant for "*" does, so the same text has to be told apart as pattern and as requester.
    PolicyFile any = httpFile();
    ASSERT_TRUE(any.parse(root("<allow-access-from domain=\"*\"/>").c_str()));
    EXPECT_TRUE(any.grants(PolicyFile::kDataAccess, "*", true, nullptr, -1))
        << "local content only through *";
}

TEST_F(PolicyFileTest, SocketPortsBelow1024AreForFilesFromLowPortsOnly)
{
    PolicyFile high = socketFile(5000);
    // From port 5000 the range 80-6000 is cut to 1024-6000, the single 80 disappears and 7000
    // stays, which leaves two ranges out of three items.
    ASSERT_TRUE(high.parse(root("<allow-access-from domain=\"*\" to-ports=\"80-6000,80,7000\"/>").c_str()));
    ASSERT_EQ(high.dataGrants().size(), 1u);
    const std::vector<PortRange>& ports = high.dataGrants()[0].ports;
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].from, 1024u);
    EXPECT_EQ(ports[0].to, 6000u);
    EXPECT_TRUE(host.logged(2, 85)) << "80 is dropped with a warning";
    EXPECT_FALSE(high.grants(PolicyFile::kDataAccess, "a.test", true, nullptr, 80));
    EXPECT_TRUE(high.grants(PolicyFile::kDataAccess, "a.test", true, nullptr, 1024));
    EXPECT_TRUE(high.grants(PolicyFile::kDataAccess, "a.test", true, nullptr, 7000));
    // 6500 lies in the gap between the two ranges, so this would fail if 1024-6000 and 7000 were
    // merged into one span.
    EXPECT_FALSE(high.grants(PolicyFile::kDataAccess, "a.test", true, nullptr, 6500));

    // 843 is itself below 1024, so the same port 80 that was dropped above is kept here.
    PolicyFile low = socketFile(843);
    ASSERT_TRUE(low.parse(root("<allow-access-from domain=\"*\" to-ports=\"80\"/>").c_str()));
    EXPECT_TRUE(low.grants(PolicyFile::kDataAccess, "a.test", true, nullptr, 80));
    EXPECT_FALSE(httpFile().grants(PolicyFile::kDataAccess, "a.test", true, nullptr, 80))
        << "HTTP files grant no port";

    // One malformed item refuses the whole grant, not just the item: "80,,81" does not leave 80
    // and 81 behind. The files come from port 843 so that the rule on low ports cannot be what
    // removes them.
    struct Refused {
        const char* ports;
    } refused[] = { { "" }, { "80-" }, { "-80" }, { "80,,81" }, { "x" }, { "0" } };
    for (const Refused& r : refused) {
        PolicyFile file = socketFile(843);
        file.parse(
            root(std::string("<allow-access-from domain=\"*\" to-ports=\"") + r.ports + "\"/>").c_str());
        EXPECT_TRUE(file.dataGrants().empty()) << r.ports;
    }
}

TEST_F(PolicyFileTest, HeaderListsAreCommaSeparatedNamesWithOptionalWildcards)
{
    // A bad list grants nothing at all, even for its well-formed names: the space in "X-A, X-B", a
    // colon or a trailing comma each lose X-A too. In a good list names match without regard to
    // case, and a final "*" matches by prefix, so X-B* admits X-B-Extra.
    struct Case {
        const char* headers;
        const char* asked;
        bool granted;
    } cases[] = {
        { "X-A, X-B", "X-A", false },
        { "X-A,X-B*", "X-B-Extra", true },
        { "X-A,X-B*", "x-a", true },
        { "X-A,X-B*", "X-C", false },
        { "*", "Anything", true },
        { "X-A:", "X-A", false },
        { "X-A,", "X-A", false },
    };
    for (const Case& c : cases) {
        PolicyFile file = httpFile();
        file.parse(
            root(std::string("<allow-http-request-headers-from domain=\"*\" headers=\"") + c.headers + "\"/>")
                .c_str());
        const std::vector<std::string> names = { c.asked };
        EXPECT_EQ(file.grants(PolicyFile::kHeaderAccess, "a.test", true, &names, -1), c.granted)
            << c.headers << " / " << c.asked;
    }
}

TEST_F(PolicyFileTest, TheSecureAttributeCountsOnlyOverHttpsAndSockets)
{
    // The third argument of grants is true for an insecure requester. Over http the attribute is
    // dropped with a warning and the grant itself stays, so that requester is still admitted.
    PolicyFile http = httpFile();
    ASSERT_TRUE(http.parse(root("<allow-access-from domain=\"*\" secure=\"true\"/>").c_str()));
    EXPECT_TRUE(host.logged(2, 91));
    EXPECT_TRUE(http.grants(PolicyFile::kDataAccess, "a.test", true, nullptr, -1)) << "ignored over http";

    // With no attribute given, the scheme of the file's own URL sets the default: the same
    // document that admits an insecure requester over http refuses it here.
    PolicyFile https = httpFile("https://h.example.test/crossdomain.xml");
    ASSERT_TRUE(https.parse(root("<allow-access-from domain=\"*\"/>").c_str()));
    EXPECT_FALSE(https.grants(PolicyFile::kDataAccess, "a.test", true, nullptr, -1))
        << "https defaults to secure";
    EXPECT_TRUE(https.grants(PolicyFile::kDataAccess, "a.test", false, nullptr, -1));

    // A value other than true or false drops the grant instead of falling back to the default.
    PolicyFile odd = httpFile("https://h.example.test/crossdomain.xml");
    odd.parse(root("<allow-access-from domain=\"*\" secure=\"yes\"/>").c_str());
    EXPECT_TRUE(odd.dataGrants().empty());
}

TEST_F(PolicyFileTest, TheMetaPolicyHeaderTakesTheStrictestValue)
{
    // An error of 0 means that nothing at all may be logged. For "all, none" the stricter word is
    // stored and the conflict is reported as 69. A word that is known but not accepted here gets
    // 68, an unknown one 67, and both leave the stored value unknown.
    struct Case {
        const char* header;
        int32_t stored;
        bool noneThisResponse;
        int error;
    } cases[] = {
        { "all, none", kMetaNone, false, 69 }, { "master-only,none-this-response", kMetaMasterOnly, true, 0 },
        { "by-ftp-filename", kMetaUnknown, false, 68 }, { "sometimes", kMetaUnknown, false, 67 },
        { "all ", kMetaUnknown, false, 67 }, // the trailing space is part of the token
    };
    for (const Case& c : cases) {
        // The stored value lives on the host record and the log only grows, so sharing either
        // would let one case decide the next.
        PolicyTestHost caseHost;
        PolicyFileManager caseManager(&caseHost);
        PolicyFile file(
            &caseManager, caseManager.hostRecord("h.test"), "http://h.test/crossdomain.xml", false, false);
        bool none = false;
        file.applyMetaPolicyHeader(c.header, none);
        EXPECT_EQ(file.hostRecord->httpMeta, c.stored) << c.header;
        // none-this-response comes back through the out parameter alone; the record keeps the
        // other word of the header, master-only.
        EXPECT_EQ(none, c.noneThisResponse) << c.header;
        if (c.error) {
            EXPECT_TRUE(caseHost.logged(3, c.error)) << c.header;
        } else {
            EXPECT_TRUE(caseHost.lines.empty()) << c.header;
        }
    }
}

TEST_F(PolicyFileTest, SiteControlOfTheMasterFileSetsTheHostsMetaPolicy)
{
    PolicyFile master = httpFile();
    ASSERT_TRUE(master.isMaster);
    ASSERT_TRUE(master.parse(root("<site-control permitted-cross-domain-policies=\"none\"/>").c_str()));
    EXPECT_EQ(master.hostRecord->httpMeta, kMetaNone);
    EXPECT_EQ(master.hostRecord->httpSource, kMetaSourceSiteControl);
    // Set by hand, so that the change to invalid below can come from applyMetaPolicy and from
    // nothing else.
    master.state = PolicyFile::kValid;
    master.applyMetaPolicy();
    EXPECT_EQ(master.state, PolicyFile::kInvalid);
    // Has to come before the last part of this test, which logs a warning to the same host.
    EXPECT_TRUE(host.lines.empty()) << "a master without grants goes quietly";

    // A separate host starts with an empty log and no stored meta-policy. The document differs
    // from the one above by its grant, and losing that grant is what makes the refusal worth
    // message 84.
    PolicyTestHost grantHost;
    PolicyFileManager grantManager(&grantHost);
    PolicyFile withGrants(
        &grantManager, grantManager.hostRecord("h.test"), "http://h.test/crossdomain.xml", false, false);
    ASSERT_TRUE(withGrants.parse(root("<site-control permitted-cross-domain-policies=\"none\"/>"
                                      "<allow-access-from domain=\"*\"/>")
                                     .c_str()));
    withGrants.state = PolicyFile::kValid;
    withGrants.applyMetaPolicy();
    EXPECT_TRUE(grantHost.logged(3, 84));

    PolicyFile other = httpFile("http://h.example.test/dir/policy.xml");
    other.parse(root("<site-control permitted-cross-domain-policies=\"all\"/>").c_str());
    EXPECT_TRUE(host.logged(2, 72)) << "only the master file may say";
}

TEST_F(PolicyFileTest, SocketAddressesAndTheSniffOfPartialAnswers)
{
    // Host and port of the refused rows are placeholders and are not compared. A port is required
    // and must lie between 1 and 65535, nothing may follow it, and an IPv6 host keeps its
    // brackets.
    struct Case {
        const char* text;
        bool parses;
        const char* host;
        int32_t port;
    } cases[] = {
        { "xmlsocket://a.example.test:843", true, "a.example.test", 843 },
        { "tlssocket://[::1]:5000", true, "[::1]", 5000 },
        { "xmlsocket://127.0.0.1:80", true, "127.0.0.1", 80 },
        { "xmlsocket://a.test:0", false, "", 0 },
        { "xmlsocket://a.test:70000", false, "", 0 },
        { "xmlsocket://a.test:80/x", false, "", 0 },
        { "xmlsocket://a.test", false, "", 0 },
        { "http://a.test:80", false, "", 0 },
    };
    for (const Case& c : cases) {
        std::string hostName;
        int32_t port = 0;
        bool tls = false;
        EXPECT_EQ(parseSocketPolicyURL(c.text, hostName, port, tls), c.parses) << c.text;
        if (c.parses) {
            EXPECT_EQ(hostName, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
    EXPECT_TRUE(sniffPolicyDocument("<?xml version=\"1.0\"?><cross-domain-policy>"));
    // Data may arrive in pieces, so a start that could still grow into a policy is accepted. Text
    // that already differs, such as an HTTP status line or an html tag, is refused.
    EXPECT_TRUE(sniffPolicyDocument("<?xml vers"));
    EXPECT_FALSE(sniffPolicyDocument("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_FALSE(sniffPolicyDocument("<html><body>"));
}

} // namespace
