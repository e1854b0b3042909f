// player/core/net/tests/UploadBodyTest.cpp: the upload body with the
// player's URL decoder for its variables: the parts made of a variables
// text, the boundary, the lengths of encoded and unencoded bodies, and the
// upload of a file too large to send.
#include "net/access/url/UploadBody.h"
#include "net/access/url/FileReferenceEngine.h"
#include "net/access/url/FileReferenceManager.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/net/URLDecoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The name="..." values of the prefix's parts, with the values that follow.
std::vector<std::string> parts(const UploadBody& body)
{
    std::vector<std::string> out;
    const std::string& text = body.prefix();
    const std::string key = "Content-Disposition: form-data; name=\"";
    // Each round starts one character past the last match, so every part is visited once and in
    // the order of the body.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t nameEnd = text.find('"', at + key.size());
        std::string part = text.substr(at + key.size(), nameEnd - at - key.size());
        // The blank line that ends a part's headers is four characters long, and the value starts
        // right after it.
        const size_t value = text.find("\r\n\r\n", nameEnd) + 4;
        // If no line end follows the value, find gives npos and the length reaches to the end of
        // the prefix, so the last part needs no special case.
        part += "=" + text.substr(value, text.find("\r\n", value) - value);
        out.push_back(part);
    }
    return out;
}

std::vector<std::string> partsFor(const std::string& variables)
{
    CTFileManager files;
    UploadBody body(files);
    // The boundary has to exist before the prefix is built, because the delimiter lines between
    // the parts carry it.
    body.makeBoundary();
    body.buildPrefix("f.txt", "Filedata", variables, 10, false);
    return parts(body);
}

TEST(UploadBody, VariablesBecomePartsDecodedByThePlayersRules)
{
    // The decoder is set for the class as a whole, not for one body, and must be in place before
    // partsFor builds a prefix.
    UploadBody::setVariableDecoder(&decodeUploadVariable);
    struct Case {
        std::string variables;
        std::vector<std::string> parts;
    };
    // A pair without a name or without a value makes no part, so "a=&=b&c=3" leaves only c. The
    // text splits at the first equals sign, which gives x the value "1=2", and the bare "y" is
    // dropped. The file name always comes first and the file last.
    const Case cases[] = {
        { "", { "Filename=f.txt", "Filedata" } },
        { "a=&=b&c=3", { "Filename=f.txt", "c=3", "Filedata" } },
        { "q=a+b%21", { "Filename=f.txt", "q=a b!", "Filedata" } },
        { "a=1&b=", { "Filename=f.txt", "a=1", "Filedata" } },
        { "x=1=2&&y", { "Filename=f.txt", "x=1=2", "Filedata" } },
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = partsFor(c.variables);
        // The file part's name ends at its own quote: "Filedata" then the
        // file's head.
        if (!got.empty())
            got.back() = got.back().substr(0, got.back().find('='));
        EXPECT_EQ(got, c.parts) << c.variables;
    }
}

TEST(UploadBody, TheBoundaryIsMadeOnceAndFramesEveryDelimiter)
{
    CTFileManager files;
    UploadBody body(files);
    body.makeBoundary();
    const std::string first = body.boundary();
    // A second call must keep the first boundary, since a content type or prefix made earlier may
    // already quote it.
    body.makeBoundary();
    EXPECT_EQ(body.boundary(), first);
    // Forty characters are ten dashes and ten groups of three, so the loop below steps through
    // offsets 10, 13 and on to 37.
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(first.substr(0, 10), std::string(10, '-'));
    static const char* const kGroups[] = { "ae0", "Ef1", "cH2", "GI3", "ei4", "Ij5", "gL6", "KM7" };
    for (size_t i = 10; i < 40; i += 3)
        EXPECT_NE(std::find(std::begin(kGroups), std::end(kGroups), first.substr(i, 3)), std::end(kGroups));
    body.setMultipartContentType();
    body.appendContentType({ { "X-One", "1" } });
    EXPECT_EQ(body.contentType(), "multipart/form-data; boundary=" + first + "\r\nX-One: 1");
    body.buildTrailer();
    // The trailer begins with a line break because it directly follows the file's bytes. The two
    // dashes after the last boundary mark the end of the multipart body.
    EXPECT_EQ(body.trailer(),
        "\r\n--" + first + "\r\nContent-Disposition: form-data; name=\"Upload\"\r\n\r\nSubmit Query\r\n--"
            + first + "--");
}

TEST(UploadBody, ContentLengthOfEmptyAndUnencodedFiles)
{
    CTFileManager files;
    UploadBody encoded(files);
    encoded.makeBoundary();
    encoded.buildPrefix("empty", "Filedata", "", 10, false);
    encoded.buildTrailer();
    encoded.setBufferSize(0);
    EXPECT_EQ(encoded.bufferSize(), 0u);
    // An empty file still has a body: the length is that of the prefix and trailer around it.
    EXPECT_EQ(encoded.contentLength(0), encoded.prefix().size() + encoded.trailer().size());
    // Without a boundary or prefix the file is the entire body, so the length is the file's own
    // size.
    UploadBody unencoded(files);
    unencoded.setContentType("application/octet-stream");
    EXPECT_TRUE(unencoded.prefix().empty());
    EXPECT_TRUE(unencoded.trailer().empty());
    EXPECT_EQ(unencoded.contentLength(1234), 1234u);
}

// A sparse file just above the 32-bit limit: the upload sends nothing and
// fails with "ioError".
TEST(UploadBody, AFileAboveFourGigabytesSendsNothing)
{
    const std::string path = testing::TempDir() + "vh-upload-huge.bin";
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // Seeking to 4294967296 and writing one byte gives a size of 4294967297, one more than
        // 2^32, without writing the gap before it.
        ASSERT_EQ(fseeko(out, off_t(4294967296LL), SEEK_SET), 0);
        std::fputc(0, out);
        std::fclose(out);
    }
    CTFileReference::setUploadTransport(&sendUpload);
    // Records each event as "kind:code" in order. The hold and release methods do nothing because
    // the engine owns this target outright.
    struct Log final : FileReferenceTarget {
        std::vector<std::string> events;
        bool resolves() const override { return true; }
        void hold() override { }
        void release() override { }
        void holdTransfer() override { }
        void releaseTransfer() override { }
        void deliver(FileReferenceEngine&, int32_t kind, int32_t code) override
        {
            events.push_back(std::to_string(kind) + ":" + std::to_string(code));
        }
        void deliverProgress(FileReferenceEngine&, uint64_t, uint64_t) override
        {
            events.push_back("progress");
        }
    };
    FileReferenceManager manager(nullptr);
    auto owned = std::make_unique<Log>();
    // Ownership moves to the engine, so a plain pointer is kept for reading the events. It is used
    // only while the manager is still in scope.
    Log* log = owned.get();
    FileReferenceEngine* e = manager.createEngine(std::move(owned));
    e->setPath(path);
    e->setName("huge.bin");
    // Nothing listens on the discard port: a request would fail differently.
    e->requestUrl = "http://127.0.0.1:9/u";
    ASSERT_TRUE(e->beginOperation(FileReferenceEngine::kBrowseOrUpload));
    // Gives the upload check a positive answer, so what stops the upload afterwards is the file
    // and not the check.
    e->onUploadCheckDone(true);
    // The engine moves on only when polled. The loop ends once it is idle, or after 2000 rounds of
    // 2 ms, about four seconds, so a stuck upload fails the comparison below instead of hanging.
    for (int i = 0; i < 2000 && e->busyOperation() != FileReferenceEngine::kNoOperation; ++i) {
        manager.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The transport is shared by all uploads, so it is taken out again. This and the removal of
    // the file come before the comparison, so they happen whatever its result.
    CTFileReference::setUploadTransport(nullptr);
    std::remove(path.c_str());
    // The list must match exactly: the open event and then the error. A single "progress" entry
    // would mean that bytes had been sent.
    EXPECT_EQ(log->events,
        (std::vector<std::string> { std::to_string(FileReferenceEngine::kUploadOpen) + ":0",
            std::to_string(FileReferenceEngine::kError) + ":"
                + std::to_string(FileReferenceEngine::kIOErrorCode) }));
}

} // namespace
