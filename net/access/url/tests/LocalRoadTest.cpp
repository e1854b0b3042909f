// net/access/url/tests/LocalRoadTest.cpp: local files through the provider:
// the size that moves the read to the reader thread, empty files, read
// errors, and "app:/" paths that may not leave their folder.
#include "net/access/url/LocalFilePath.h"
#include "net/access/url/tests/ProviderHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder tree: "app" and "store" stand for the two application folders, and
// files written straight into m_dir lie outside both.
class LocalRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's files.
        m_dir = fs::temp_directory_path() / ("vh-localroad-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "app" / "sub");
        fs::create_directories(m_dir / "store");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The name is relative to m_dir and its folder must already exist. The stream is closed on
    // return, so the content is on disk before the caller loads it.
    std::string writeFile(const std::string& name, size_t size)
    {
        const fs::path path = m_dir / name;
        std::ofstream out(path, std::ios::binary);
        // Bytes run 0, 7, 14 and so on, wrapping at 256, so neighbours differ and a read shifted
        // by a few bytes fails the comparison.
        for (size_t i = 0; i < size; ++i)
            out.put(char(i * 7));
        return path.string();
    }

    fs::path m_dir;
};

// 65536 bytes is the largest file read inside start(); one byte more goes to the reader thread
// unless the request is synchronous.
TEST_F(LocalRoadTest, FilesUpToSixtyFourKiBAreReadInsideStartLargerOnesByTheReader)
{
    struct Case {
        size_t size;
        bool synchronous;
        bool reader;
        // Reads are cut at 65536 bytes, so 65537 arrives as 65536 and 1. A read inside start()
        // also reports the final empty read as "data 0", while the reader thread does not. An
        // empty file has a total of -1.
        std::vector<std::string> events;
    } cases[] = {
        { 65536, false, false, { "headers 65536", "data 65536", "data 0", "complete" } },
        { 65537, false, true, { "headers 65537", "data 65536", "data 1", "complete" } },
        { 65537, true, false, { "headers 65537", "data 65536", "data 1", "data 0", "complete" } },
        { 0, false, false, { "headers -1", "data 0", "complete" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.synchronous ? " synchronous" : ""));
        ProviderHarness harness;
        const std::string path = writeFile("f" + std::to_string(c.size), c.size);
        CocoaURLStreamProvider& provider = harness.make("file://" + path);
        provider.request.synchronous = c.synchronous;
        EXPECT_TRUE(provider.start());
        EXPECT_EQ(provider.readerThreadStarted(), c.reader);
        // What the reader thread posts waits in the harness until it is pumped, so the stream
        // cannot have ended yet.
        EXPECT_EQ(harness.stream.ended(), !c.reader) << "a read inside start ends there";
        // Returns true at once for the files already read inside start().
        ASSERT_TRUE(harness.pumpUntilEnded());
        EXPECT_EQ(harness.stream.events, c.events);
        EXPECT_EQ(harness.stream.data.size(), c.size);
        EXPECT_EQ(harness.stream.data, [&] {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }());
    }
}

// When the failure happens inside start(), it returns false, and the stream has been told by then,
// without a pump.
TEST_F(LocalRoadTest, AMissingFileOrAFailedReadIsAnError)
{
    {
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make("file://" + (m_dir / "none").string());
        EXPECT_FALSE(provider.start());
        EXPECT_EQ(harness.stream.events, (std::vector<std::string> { "failed 0" }));
    }
    {
        // A directory opens but cannot be read as a file.
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make("file://" + m_dir.string());
        EXPECT_FALSE(provider.start());
        EXPECT_EQ(harness.stream.events, (std::vector<std::string> { "failed 0" }));
    }
    {
        // /proc/self/mem reads fail at offset 0: a read error, -36.
        ProviderHarness harness;
        CocoaURLStreamProvider& provider = harness.make("file:///proc/self/mem");
        EXPECT_FALSE(provider.start());
        EXPECT_EQ(provider.errorCode(), CocoaURLStreamProvider::kReadError);
        // Only the last event is checked, so what the stream hears before the failed read is left
        // open.
        EXPECT_EQ(harness.stream.events.back(), "failed 0");
    }
}

// "secret.txt" lies beside the two folders, one step above either root, which makes it the target
// of the climbing paths.
TEST_F(LocalRoadTest, ApplicationPathsStayInsideTheirFolder)
{
    writeFile("app/sub/in.txt", 3);
    writeFile("secret.txt", 5);
    writeFile("store/saved.txt", 4);
    const std::string app = (m_dir / "app").string();
    const std::string store = (m_dir / "store").string();
    // Climbing is judged on the decoded path: "%2e%2e" counts as ".." and "%2f" as a separator.
    // Going up is allowed while it stays inside, so "/sub/./x/../in.txt" is the same file as
    // "/sub/in.txt".
    struct Case {
        const char* url;
        // The files have 3, 4 and 5 bytes, so the size also tells which one was read.
        size_t size; // 0: refused
    } cases[] = {
        { "app:/sub/in.txt", 3 },
        { "app:/sub/./x/../in.txt", 3 },
        { "app-storage:/saved.txt", 4 },
        { "app:/../secret.txt", 0 },
        { "app:/sub/../../secret.txt", 0 },
        { "app:/sub/%2e%2e/%2e%2e/secret.txt", 0 },
        { "app:/sub/..%2f..%2fsecret.txt", 0 },
        { "app-storage:/../app/sub/in.txt", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ProviderHarness harness;
        harness.environment.applicationDirectory = app;
        harness.environment.storageDirectory = store;
        CocoaURLStreamProvider& provider = harness.make(c.url);
        // The URL itself must be valid, so that a refusal comes from the path rule and not from a
        // failed parse.
        ASSERT_TRUE(provider.request.url.isValid());
        EXPECT_EQ(provider.start(), c.size > 0);
        if (c.size > 0) {
            EXPECT_EQ(harness.stream.data.size(), c.size);
        } else {
            EXPECT_EQ(harness.stream.events, (std::vector<std::string> { "failed 0" }));
        }
    }
    std::string out;
    // ".." takes away the part before it: "a/b" goes back to "a", and "c" is added.
    EXPECT_TRUE(confinedRelativePath("a/b/../c", out));
    EXPECT_EQ(out, "a/c");
    // The depth goes 1, 0, then below 0 at the second "..", which is refused even though "c"
    // follows.
    EXPECT_FALSE(confinedRelativePath("a/../../c", out));
    // The length is given because a plain literal would end at the zero byte and test just "a".
    EXPECT_FALSE(confinedRelativePath(std::string("a\0b", 3), out));
}

TEST_F(LocalRoadTest, TheURLMappingReplacesThePath)
{
    const std::string real = writeFile("mapped.bin", 10);
    ProviderHarness harness;
    // Returning true puts the path in place of the URL's own; false leaves the URL as it is.
    harness.environment.mapUrl = [&](const std::string& url, std::string& path) {
        if (url.find("virtual") == std::string::npos)
            return false;
        path = real;
        return true;
    };
    CocoaURLStreamProvider& provider = harness.make("file:///virtual/thing.bin");
    EXPECT_TRUE(provider.start());
    EXPECT_EQ(harness.stream.data.size(), 10u);
    // The mapping changes where the bytes are read from, not the URL that is reported.
    EXPECT_EQ(provider.finalUrl(), "file:///virtual/thing.bin");
}

} // namespace
