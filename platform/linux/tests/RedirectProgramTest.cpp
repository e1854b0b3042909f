// Redirected loads end to end: the main program plays a local movie that
// loads a remote movie from an HTTP server on 127.0.0.1. That movie loads
// two movies of its own server, which sends one on to a second server
// (reached as "localhost", another site to the sandbox) and the other to
// a place of its own. The one that came from the other site is that
// site's content: its LoaderInfo names only the site, says so, is not of
// the loader's domain and keeps its content out of reach; the other hides
// nothing.
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace linuxhost::redirectprogram {
namespace {

std::string fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RedirectProgramTest, AMovieSentOnToAnotherSiteIsThatSitesContent)
{
    const std::string dir = "/tmp/vh-redirect-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/bundle");
    std::filesystem::copy_file(VH_POLICY_LOADER_MOVIE, dir + "/bundle/policy-loader.qmv");
    const std::string parent = fileBytes(VH_REDIRECT_PARENT_MOVIE);
    const std::string child = fileBytes(VH_SANDBOX_CHILD_MOVIE);
    const auto ok = [](const std::string& body) { return LoopbackHttpServer::response(200, "OK", body); };
    const auto movedTo = [](const std::string& to) {
        return LoopbackHttpServer::response(302, "Found", "", "Location: " + to + "\r\n");
    };
    LoopbackHttpServer second([&](const HttpRequestSeen&, int) { return ok(child); });
    const std::string elsewhere = "http://localhost:" + std::to_string(second.port());
    int firstPort = 0;
    LoopbackHttpServer first([&](const HttpRequestSeen& seen, int) {
        const std::string own = "http://127.0.0.1:" + std::to_string(firstPort);
        if (seen.path == "/redirect-parent.qmv")
            return ok(parent);
        if (seen.path == "/redirect-targets.txt")
            return ok(own + "/away.qmv\n" + own + "/near.qmv\n");
        if (seen.path == "/away.qmv")
            return movedTo(elsewhere + "/child.qmv");
        if (seen.path == "/near.qmv")
            return movedTo("/moved/child.qmv");
        if (seen.path == "/moved/child.qmv")
            return ok(child);
        return LoopbackHttpServer::response(404, "Not Found", "");
    });
    firstPort = first.port();
    std::ofstream(dir + "/bundle/policy-child.txt") << first.url("/redirect-parent.qmv") << "\n";

    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 300 --png-every 0 " + dir + "/bundle/policy-loader.qmv");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const std::string& line : {
             std::string(
                 "HostRedirectParent http://localhost/ inaccessible true sameDomain false content 2193\n"),
             "HostRedirectParent " + first.url("/moved/child.qmv")
                 + " inaccessible false sameDomain true content read\n",
         })
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    EXPECT_EQ(second.requests().size(), 1u);
}

} // namespace
} // namespace linuxhost::redirectprogram
