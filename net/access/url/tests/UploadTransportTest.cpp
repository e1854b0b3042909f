// net/access/url/tests/UploadTransportTest.cpp: file uploads from the engine
// through the send step to a server on 127.0.0.1, and the events the poll
// makes of the answer.
#include "net/access/SecurityContext.h"
#include "net/access/url/FileReferenceEngine.h"
#include "net/access/url/FileReferenceManager.h"
#include "net/access/url/UploadBody.h"
#include "net/access/url/tests/LoopbackHttpServer.h"
#include "platform/ios/CTFileManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The recorder turns each event an engine delivers into one line of text, and the tests compare
// the whole list, so order and absence count as much as presence. The fixture installs sendUpload
// as the transport for the length of a test and keeps its files in a directory named after the
// process. Its upload() builds a manager and an engine, starts the operation, polls until the
// engine is idle and returns the lines. The last test leaves all this aside and drives UploadBody
// directly.
struct UploadRecorder final : FileReferenceTarget {
    std::vector<std::string>* log;
    int holds = 0;
    explicit UploadRecorder(std::vector<std::string>* log)
        : log(log)
    {
    }
    bool resolves() const override { return true; }
    void hold() override { ++holds; }
    void release() override { --holds; }
    void holdTransfer() override { ++holds; }
    void releaseTransfer() override { --holds; }
    void deliver(FileReferenceEngine& engine, int32_t kind, int32_t code) override
    {
        switch (kind) {
        case FileReferenceEngine::kUploadOpen:
            log->push_back("open");
            break;
        case FileReferenceEngine::kHttpResponseStatus:
            log->push_back("httpResponseStatus " + std::to_string(code));
            break;
        case FileReferenceEngine::kHttpStatus:
            log->push_back("httpStatus " + std::to_string(code));
            break;
        case FileReferenceEngine::kUploadCompleteData:
            // The text is not part of the event: it is read from the engine at the moment of
            // delivery.
            log->push_back("uploadCompleteData " + engine.uploadResponse);
            break;
        case FileReferenceEngine::kUploadFailedData:
            break; // no listener of "httpResponseStatus" here
        case FileReferenceEngine::kComplete:
            log->push_back("complete");
            break;
        case FileReferenceEngine::kError:
            // The number is fixed text; the delivered code is not looked at, so the tests do not
            // check it.
            log->push_back("ioError 2038");
            break;
        default:
            // An unexpected kind still leaves a line, which makes the comparison of the lists
            // fail.
            log->push_back("kind " + std::to_string(kind));
        }
    }
    // Progress leaves no line, so the expected lists hold however often it is delivered.
    void deliverProgress(FileReferenceEngine&, uint64_t, uint64_t) override { }
};

class UploadTransportTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The transport is a static setting shared by the process, so TearDown has to put null
        // back for the tests that follow.
        CTFileReference::setUploadTransport(&sendUpload);
        m_dir = std::filesystem::temp_directory_path() / ("vh-upload-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        CTFileReference::setUploadTransport(nullptr);
        std::filesystem::remove_all(m_dir);
    }

    std::string file(const char* name, size_t size)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream out(path, std::ios::binary);
        // The letters repeat every 26 bytes, so a lost or shifted piece of the file shows in a
        // comparison of the bodies.
        for (size_t i = 0; i < size; ++i)
            out.put(char('a' + i % 26));
        return path;
    }
    // Starts an upload of path to url and polls until it has ended.
    std::vector<std::string> upload(const std::string& path, const std::string& url,
        const std::string& variables, const std::function<void(FileReferenceEngine&)>& whileRunning = nullptr)
    {
        // Each call has its own manager, engine and log, so one test can run several uploads
        // without mixing their events.
        FileReferenceManager manager(nullptr);
        std::vector<std::string> log;
        FileReferenceEngine* e = manager.createEngine(std::make_unique<UploadRecorder>(&log));
        // The engine is handed a pointer to the context, which is a member of the fixture and so
        // outlives the manager of this call.
        e->captureCaller(&m_caller, nullptr);
        e->setPath(path);
        e->setName(std::filesystem::path(path).filename().string());
        e->requestUrl = url;
        e->urlVariables = variables;
        e->uploadDataFieldName = "Filedata";
        EXPECT_TRUE(e->beginOperation(FileReferenceEngine::kBrowseOrUpload));
        e->beginUploadCheck("");
        // The callback runs after the check has begun but before the first poll below, so it can
        // act on an upload whose answer has not been polled yet.
        if (whileRunning)
            whileRunning(*e);
        // 3000 rounds of 2 ms bound the wait at a little over 6 seconds; an upload still busy then
        // fails the expectation after the loop.
        for (int i = 0; i < 3000 && e->busyOperation() != FileReferenceEngine::kNoOperation; ++i) {
            manager.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One more poll picks up events that were still waiting when the engine became idle.
        manager.poll();
        EXPECT_EQ(e->busyOperation(), FileReferenceEngine::kNoOperation);
        return log;
    }

    std::filesystem::path m_dir;
    SecurityContext m_caller { nullptr, 10 };
};

TEST_F(UploadTransportTest, AFileGoesOutAsAWellFormedMultipartBody)
{
    LoopbackHttpServer server(
        [](const HttpRequestSeen&, int) { return LoopbackHttpServer::response(200, "OK", "thanks"); });
    // 40000 bytes are more than the 32768 that one chunk of UploadBody holds, so the file cannot
    // go out in a single chunk.
    const std::string path = file("photo.bin", 40000);
    const std::vector<std::string> log = upload(path, server.url("/up?x=1"), "a=1&b=");
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "open", "httpResponseStatus 200", "complete", "uploadCompleteData thanks" }));
    ASSERT_EQ(server.requests().size(), 1u);
    const HttpRequestSeen seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/up?x=1");
    const std::string type = seen.header("Content-Type");
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
    // 30 is the length of "multipart/form-data; boundary=", whose presence at the start was
    // asserted just above.
    const std::string boundary = type.substr(30);
    EXPECT_EQ(boundary.size(), 40u);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // In the body two hyphens precede the boundary; the closing delimiter has two more after it
    // and no line break.
    const std::string d = "--" + boundary + "\r\n";
    // The parts come in a fixed order: Filename, the URL variables, the file, then Upload. The
    // variables were "a=1&b=", and only a has a part: b, with no value, is left out.
    const std::string expected = d + "Content-Disposition: form-data; name=\"Filename\"\r\n\r\nphoto.bin\r\n"
        + d + "Content-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n" + d
        + "Content-Disposition: form-data; name=\"Filedata\"; filename=\"photo.bin\"\r\n"
          "Content-Type: application/octet-stream\r\n\r\n"
        + bytes + "\r\n" + d + "Content-Disposition: form-data; name=\"Upload\"\r\n\r\nSubmit Query\r\n--"
        + boundary + "--";
    EXPECT_EQ(seen.body, expected);
    // The length covers the whole multipart body, not the file alone.
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(seen.header("Connection"), "Close");
    EXPECT_EQ(seen.header("x-vexa-version"), "32,0,0,100");
}

TEST_F(UploadTransportTest, TheServersStatusDecidesTheEvents)
{
    struct Case {
        std::string reply;
        std::vector<std::string> events;
    };
    // A redirect is not followed but ends as an error, just as a 404 does, with both status events
    // before it. A 200 with an empty body completes without uploadCompleteData.
    const Case cases[] = {
        { LoopbackHttpServer::response(302, "Found", "", "Location: /elsewhere\r\n"),
            { "open", "httpResponseStatus 302", "httpStatus 302", "ioError 2038" } },
        { LoopbackHttpServer::response(404, "Not Found", "gone"),
            { "open", "httpResponseStatus 404", "httpStatus 404", "ioError 2038" } },
        { LoopbackHttpServer::response(200, "OK", ""), { "open", "httpResponseStatus 200", "complete" } },
        { "", { "open", "ioError 2038" } }, // the connection closes without a status
    };
    const std::string path = file("f.txt", 100);
    for (const Case& c : cases) {
        // A new server for each case answers with that case's reply; c is captured by reference,
        // which holds because the server ends with the iteration.
        LoopbackHttpServer server([&](const HttpRequestSeen&, int) { return c.reply; });
        EXPECT_EQ(upload(path, server.url("/u"), ""), c.events) << c.reply;
    }
}

TEST_F(UploadTransportTest, NothingIsSentForAMissingFileAndACancelledFailureIsSilent)
{
    LoopbackHttpServer server([](const HttpRequestSeen&, int) { return std::string(); });
    // The "open" event comes even though the file does not exist; the failure follows without a
    // request reaching the server.
    EXPECT_EQ(upload((m_dir / "none").string(), server.url("/u"), ""),
        (std::vector<std::string> { "open", "ioError 2038" }));
    EXPECT_TRUE(server.requests().empty());
    const std::string path = file("f.txt", 10);
    // Left to run, the upload would end in ioError 2038, since this server's empty reply carries
    // no status. After the cancel only "open" may have been logged, and whether it was is left
    // open.
    const std::vector<std::string> log = upload(path, server.url("/u"), "", [](FileReferenceEngine& e) {
        e.setCancelled(true);
        e.cancelTransfer();
    });
    EXPECT_TRUE(log.empty() || log == std::vector<std::string> { "open" });
}

TEST(UploadBody, TheFileIsReadInChunksOfAtMost32KiB)
{
    const std::string path = testing::TempDir() + "vh-upload-chunks.bin";
    {
        // The block closes the stream, so all bytes are written out before the body opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << std::string(40000, 'z');
    }
    CTFileManager files;
    UploadBody body(files);
    ASSERT_TRUE(body.open(path));
    // The size asked for is the whole file, yet the first chunk below is 32768 bytes: larger sizes
    // are capped.
    body.setBufferSize(40000);
    std::vector<size_t> chunks;
    for (uint64_t remaining = 40000; remaining > 0;) {
        const size_t n = body.readChunk(remaining);
        // A chunk of 0 bytes would leave remaining as it is and the loop would never end.
        ASSERT_GT(n, 0u);
        // A chunk not yet sent is offered again.
        EXPECT_EQ(body.readChunk(remaining), n);
        // Only advance() moves past the chunk; until then readChunk keeps offering the same one.
        body.advance(n);
        chunks.push_back(n);
        remaining -= n;
    }
    // 40000 - 32768 = 7232 bytes are left for the second chunk.
    EXPECT_EQ(chunks, (std::vector<size_t> { 32768, 7232 }));
    std::filesystem::remove(path);
}

} // namespace
