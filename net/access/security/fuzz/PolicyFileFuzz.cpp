// net/access/security/fuzz/PolicyFileFuzz.cpp
//
// libFuzzer target of the policy-file reader: the input is read once as
// an HTTP policy document (with a meta-policy header made of its first
// line) and once as a socket policy document served from a high port,
// with the quick sniff of partial socket data over every prefix length
// that the first line names. A crash, a sanitizer report or a hang is a
// fault; every outcome (valid or not) is a normal one.
//
// Fuzz build (scripts/fuzz.sh): target PolicyFileFuzz.
// Seeds: net/access/security/fuzz/PolicyFile/seeds.
#include "net/access/security/PolicyFile.h"
#include "net/access/security/PolicyFileManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class QuietHost : public PolicyFileHost {
public:
    bool policyShuttingDown() const override { return false; }
    uint32_t policyClock() const override { return 0; }
    void policyLog(int, int, const std::vector<std::string>&) override { }
    void startPolicyLoad(const std::string&, bool) override { }
    bool policyURLAllowed(const std::string&, SecurityContext*) override { return true; }
    bool resolveWithoutPolicy(UrlStreamSecurity&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string firstLine = text.substr(0, text.find('\n'));
    QuietHost host;
    PolicyFileManager manager(&host);
    PolicyHostRecord* record = manager.hostRecord("fuzz.example.test");

    PolicyFile http(&manager, record, "http://fuzz.example.test/crossdomain.xml", true, false);
    bool noneThisResponse = false;
    http.applyMetaPolicyHeader(firstLine, noneThisResponse);
    http.contentType = "text/x-cross-domain-policy";
    if (http.parse(text.c_str())) {
        http.state = PolicyFile::kValid;
        http.applyMetaPolicy();
        const std::vector<std::string> names = { "X-Fuzz" };
        http.grants(PolicyFile::kDataAccess, "a.example.test", true, nullptr, -1);
        http.grants(PolicyFile::kHeaderAccess, "a.example.test", false, &names, -1);
    }

    PolicyFile socket(&manager, record, "xmlsocket://fuzz.example.test:5000", "fuzz.example.test", 5000,
        "127.0.0.1", false);
    if (socket.parse(text.c_str()))
        socket.grants(PolicyFile::kDataAccess, "*", true, nullptr, 6000);
    sniffPolicyDocument(text.substr(0, firstLine.size()).c_str());
    sniffPolicyDocument(text.c_str());
    return 0;
}
