// Unloading ends a movie's downloads, end to end: the main program plays a
// movie (HostHoldLoader, tests/script/HostScript.decl) that loads a remote
// movie from a server on 127.0.0.1; that movie (HostHoldChild, tests/
// childscript/HostChild.decl) opens two responses the server holds open,
// sending a little of each every 20 ms, one with a URLStream and one with
// a Loader, and keeps both objects reachable. When the loading movie
// unloads it with unloadAndStop, or when that movie is the root and
// another root movie replaces it, both downloads end: the progress both
// reported before is heard no more in the frames that follow, and the
// server sees both connections go.
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace linuxhost::holdprogram {
namespace {

// Serves the folder; "/hold" and "/hold-image" answer with a body that
// does not end, a little every 20 ms, until the client goes ("ended PATH"
// in the log).
constexpr const char* kServer = R"(import http.server, sys, time
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        path = self.path
        if path not in ('/hold', '/hold-image'):
            return super().do_GET()
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Content-Length', '100000000')
        self.end_headers()
        first = b'\xff\xd8\xff\xe0' if path == '/hold-image' else b''
        try:
            self.wfile.write(first + b'\0' * 60)
            for _ in range(3000):
                time.sleep(0.02)
                self.wfile.write(b'\0' * 64)
                self.wfile.flush()
        except OSError:
            self.log_line('ended ' + path)
    def log_line(self, text):
        sys.stderr.write(text + '\n')
        sys.stderr.flush()
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer.daemon_threads = True
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print('port', server.server_address[1], flush=True)
server.serve_forever()
)";

// The holding server above, run in the folder it serves.
class HoldServer : public linuxhost::folderserver::PythonServer {
public:
    HoldServer(const std::string& script, const std::string& folder)
        : PythonServer({ script }, folder, folder)
    {
    }
};

class HoldProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sub : { "/bundle", "/movies" })
            std::filesystem::create_directories(m_dir + sub);
        std::filesystem::copy_file(VH_HOLD_LOADER_MOVIE, m_dir + "/bundle/hold-loader.qmv");
        std::filesystem::copy_file(VH_HOLD_CHILD_MOVIE, m_dir + "/movies/hold-child.qmv");
        std::filesystem::copy_file(VH_SANDBOX_CHILD_MOVIE, m_dir + "/movies/sandbox-child.qmv");
        std::ofstream(m_dir + "/hold_server.py") << kServer;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // What the main program traced after marker (which it must trace): the
    // held movie's progress was heard before it and both held responses
    // ended.
    std::string tracedAfter(HoldServer& server, const std::string& arguments, const char* marker)
    {
        const ProgramRun run = runProgramAt(VH_PARLOUR, arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        const size_t at = run.output.find(marker);
        EXPECT_NE(at, std::string::npos) << run.output;
        if (at == std::string::npos)
            return std::string();
        const std::string before = run.output.substr(0, at);
        for (const char* heard : { "HostHoldChild stream progress\n", "HostHoldChild loader progress\n" })
            EXPECT_NE(before.find(heard), std::string::npos) << heard << run.output;
        const std::string log = server.log();
        for (const char* ended : { "ended /hold\n", "ended /hold-image\n" })
            EXPECT_NE(log.find(ended), std::string::npos) << ended << log;
        return run.output.substr(at);
    }

    const std::string m_dir = "/tmp/vh-hold-test-" + std::to_string(getpid());
};

TEST_F(HoldProgramTest, AMovieUnloadedWithStopEndsItsURLStreamsAndLoadersDownloads)
{
    HoldServer server(m_dir + "/hold_server.py", m_dir + "/movies");
    ASSERT_GT(server.port(), 0) << server.log();
    std::ofstream(m_dir + "/bundle/hold-child.txt")
        << "http://127.0.0.1:" << server.port() << "/hold-child.qmv\n";
    const std::string after = tracedAfter(server,
        "--frames 400 --png-every 0 " + m_dir + "/bundle/hold-loader.qmv", "HostHoldLoader unloaded\n");
    EXPECT_EQ(after.find("HostHoldChild"), std::string::npos) << after;
}

// The held movie is the root (after a movie without code), replaced by
// another root movie: the reset of the level ends the old root's downloads.
TEST_F(HoldProgramTest, ARootMovieReplacedByAnotherEndsItsDownloads)
{
    HoldServer server(m_dir + "/hold_server.py", m_dir + "/movies");
    ASSERT_GT(server.port(), 0) << server.log();
    const std::string site = "http://127.0.0.1:" + std::to_string(server.port());
    std::ofstream(m_dir + "/input.txt") << "5 load-movie " << site << "/hold-child.qmv\n"
                                        << "60 load-movie " << site << "/sandbox-child.qmv\n";
    const std::string after = tracedAfter(server,
        std::string("--frames 400 --png-every 0 --input ") + m_dir + "/input.txt " + VH_RATE_30_MOVIE,
        "HostSandboxChild sandboxType remote\n");
    EXPECT_EQ(after.find("HostHoldChild"), std::string::npos) << after;
}

} // namespace
} // namespace linuxhost::holdprogram
