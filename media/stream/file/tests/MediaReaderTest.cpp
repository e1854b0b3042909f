// media/stream/file/tests/MediaReaderTest.cpp
#include "media/stream/file/MediaReader.h"

#include "platform/ios/CTFileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks how the media readers handle positions, lengths, short reads and writes, and how
// MediaDataProvider queues bytes over a scratch file. The second argument of seek is the origin: 1
// counts from the start, 0 from the current position and 2 from the end, which differs from fseek.
// The root and faults of CTFileManager are static, so each case sets them up afresh and clears
// them afterwards.
class MediaReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = CTFileManager::makeSessionRoot();
        CTFileManager::setHostRoot(root.c_str());
        CTFileManager::clearFaults();
    }
    void TearDown() override
    {
        CTFileManager::clearFaults();
        CTFileManager::setHostRoot(nullptr);
        std::string command = "rm -rf '" + root + "'";
        (void)std::system(command.c_str());
    }
    std::string root;
    CTFileManager files;
};

TEST_F(MediaReaderTest, MemorySeeksClampToTheLengthAndANegativePositionReadsNothing)
{
    MemoryMediaReader reader;
    // Starts at a value no correct call returns, so the check proves that seek wrote it. The odd
    // starting values of done serve the same purpose.
    int64_t at = -7;
    EXPECT_TRUE(reader.seek(10, 1, &at));
    EXPECT_EQ(at, 0);
    const std::vector<uint8_t> bytes(1000, 0x5A);
    ASSERT_TRUE(reader.write(bytes.data(), bytes.size()));
    // A write ends the data at its own end.
    reader.seek(10, 1, &at);
    // Written at position 10, the four bytes make the length 14, and the other 986 of the 1000
    // bytes are gone.
    ASSERT_TRUE(reader.write(bytes.data(), 4));
    int64_t length = 0;
    reader.length(&length);
    EXPECT_EQ(length, 14);
    reader.seek(3, 1, &at);
    // 3 - 5 gives -2, which is kept: only the upper end is clamped. From there a read succeeds
    // with zero bytes, while tell fails.
    reader.seek(-5, 0, &at);
    EXPECT_EQ(at, -2);
    uint8_t buffer[8];
    uint64_t done = 9;
    EXPECT_TRUE(reader.read(buffer, sizeof buffer, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(reader.tell(&at));
}

TEST_F(MediaReaderTest, MemoryGrowsByChunksAndReadsAcrossThem)
{
    MemoryMediaReader reader;
    std::vector<uint8_t> bytes(300000);
    // The pattern repeats every 256 bytes, so a read shifted by a few bytes would not match.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    ASSERT_TRUE(reader.write(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.chunkCount(), 2u);
    int64_t at = 0;
    reader.seek(100, 1, &at);
    std::vector<uint8_t> out(300000);
    uint64_t done = 0;
    ASSERT_TRUE(reader.read(out.data(), out.size(), &done));
    // Starting at 100 leaves 299900 of the 300000 bytes asked for. A short read still succeeds and
    // reports its size.
    ASSERT_EQ(done, 299900u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 299900, bytes.begin() + 100));
}

TEST_F(MediaReaderTest, AcquireRestoresThePositionTheLastSavingReleaseLeft)
{
    MemoryMediaReader reader;
    const std::vector<uint8_t> bytes(100, 1);
    reader.write(bytes.data(), bytes.size());
    int64_t at = 0;
    reader.seek(20, 1, &at);
    reader.acquire(true);
    EXPECT_EQ(reader.savedPosition(), 20);
    reader.seek(30, 1, &at);
    // Saves 30 for the next acquire(true). The pair with false below moves the position to 100 but
    // leaves the saved value alone.
    reader.release(true);
    // Another user moves the position in between.
    reader.acquire(false);
    reader.seek(0, 2, &at);
    reader.release(false);
    reader.acquire(true);
    reader.tell(&at);
    EXPECT_EQ(at, 30);
    reader.release(false);
}

TEST_F(MediaReaderTest, FileReaderNeverWritesAndReadsNothingBeforeOpen)
{
    VexaFileString path;
    ASSERT_TRUE(files.createTempFile(path));
    auto out = files.openForWriting(path, CTFileManager::kTruncate);
    ASSERT_TRUE(out->writeAll("abcdef", 6));
    // Destroys the writer before the reader opens the same file.
    out.reset();
    FileMediaReader reader(path, &files);
    uint8_t buffer[4];
    uint64_t done = 5;
    EXPECT_FALSE(reader.read(buffer, 4, &done));
    EXPECT_EQ(done, 0u);
    ASSERT_TRUE(reader.open());
    EXPECT_FALSE(reader.write("x", 1));
    int64_t at = 0;
    ASSERT_TRUE(reader.seek(-2, 2, &at));
    ASSERT_TRUE(reader.read(buffer, 4, &done));
    // Two bytes before the end of "abcdef" only "ef" is left, so four requested bytes give two.
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(buffer[0], 'e');
}

TEST_F(MediaReaderTest, ProviderQueuesBytesOverAScratchFile)
{
    MediaDataProvider provider(&files);
    const uint8_t bytes[] = { 1, 2, 3, 4, 5, 6 };
    ASSERT_TRUE(provider.append(bytes, 6));
    uint8_t out[3] = {};
    // With true the read only peeks and the position stays 0; with false the same two bytes are
    // consumed.
    ASSERT_TRUE(provider.read(out, 2, true));
    EXPECT_EQ(provider.readPosition(), 0u);
    ASSERT_TRUE(provider.read(out, 2, false));
    EXPECT_EQ(provider.readPosition(), 2u);
    // 9 lies beyond the 6 bytes written, so the call changes nothing. skip, by contrast, stops at
    // 6 and does not count as an overread.
    provider.setReadPosition(9);
    EXPECT_EQ(provider.readPosition(), 2u);
    provider.skip(100);
    EXPECT_EQ(provider.readPosition(), 6u);
    EXPECT_FALSE(provider.isOverread());
    ASSERT_TRUE(provider.reset());
    EXPECT_EQ(provider.writePosition(), 0u);
    EXPECT_EQ(provider.available(), 0u);
    // The new scratch file holds nothing of the old one.
    int64_t length = -1;
    ASSERT_TRUE(provider.reader().length(&length));
    EXPECT_EQ(length, 0);
}

TEST_F(MediaReaderTest, AScratchWriteFailsWhileTheVolumeHasNoMoreThanItsReserveFree)
{
    ScratchFileMediaReader reader(&files);
    ASSERT_TRUE(reader.open());
    const uint8_t byte = 7;
    // The two values sit on either side of the limit: exactly the reserve fails, one byte more
    // succeeds. One reader serves both, so a refused write must not block later ones.
    for (const auto& [freeBytes, writes] :
        std::vector<std::pair<int64_t, bool>> { { 104857600, false }, { 104857601, true } }) {
        CTFileManager::faults().freeBytes = freeBytes;
        EXPECT_EQ(reader.write(&byte, 1), writes) << freeBytes;
    }
}

} // namespace
