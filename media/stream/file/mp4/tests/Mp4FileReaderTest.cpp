// media/stream/file/mp4/tests/Mp4FileReaderTest.cpp: the file player's MP4
// half: messages in tag form, and the seek with what must precede the
// first picture after it.
#include "media/stream/file/mp4/Mp4FileReader.h"
#include "media/stream/file/mp4/tests/Mp4TestBoxes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Drives Mp4FileReader directly over a fixture held in memory, without a player or a thread. Each
// test opens the reader, then calls readNext repeatedly; it adds messages to the vector passed in
// and returns false at the end. The tests therefore clear that vector after a seek before reading
// again. Messages are recognised by their type and the first bytes of their payload, which
// startsWith compares after checking the length.
bool startsWith(const std::vector<uint8_t>& payload, std::initializer_list<uint8_t> head)
{
    return payload.size() >= head.size() && std::equal(head.begin(), head.end(), payload.begin());
}

} // namespace

TEST(Mp4FileReader, ReadsMessagesInTagForm)
{
    std::vector<uint8_t> bytes = mp4test::readFixture("faststart.mp4");
    Mp4MemorySource source(bytes);
    Mp4FileReader reader(false);
    ASSERT_EQ(reader.open(source, &mp4test::kGo, int64_t(bytes.size())), Mp4FileReader::Open::Ready);
    std::vector<Mp4Message> messages;
    // The loop body is empty because the messages gather in the vector; the counts below cover the
    // whole file.
    while (reader.readNext(source, messages)) { }
    EXPECT_TRUE(reader.endReached());
    ASSERT_GT(messages.size(), 3u);
    EXPECT_EQ(messages[0].type, 18);
    // An AMF0 string: marker 2, a 16-bit length of 10, then the ten letters of the name.
    EXPECT_TRUE(
        startsWith(messages[0].payload, { 2, 0, 10, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a' }));
    size_t avcConfigs = 0, aacConfigs = 0, pictures = 0, texts = 0, ends = 0;
    for (const Mp4Message& m : messages) {
        // Each comparison adds 0 or 1 to its counter. The size test guards the read of payload[1]
        // on the next line.
        avcConfigs += m.type == 9 && startsWith(m.payload, { 0x17, 0 });
        // The first byte is not looked at, so key frames and other pictures are counted together
        // and must add up to 30.
        pictures += m.type == 9 && m.payload.size() > 1 && m.payload[1] == 1;
        ends += m.type == 9 && startsWith(m.payload, { 0x17, 2 });
        aacConfigs += m.type == 8 && startsWith(m.payload, { 0xAF, 0 });
        // Seven letters of the name are enough to tell onTextData from onMetaData, which has the
        // same length of 10.
        texts += m.type == 18 && startsWith(m.payload, { 2, 0, 10, 'o', 'n', 'T', 'e', 'x', 't', 'D' });
    }
    EXPECT_EQ(avcConfigs, 1u);
    EXPECT_EQ(aacConfigs, 1u);
    EXPECT_EQ(pictures, 30u);
    EXPECT_EQ(ends, 1u);
    EXPECT_GE(texts, 2u);
}

TEST(Mp4FileReader, SeekResumesAtTheSyncSampleBehindTheConfigurations)
{
    std::vector<uint8_t> bytes = mp4test::readFixture("faststart.mp4");
    Mp4MemorySource source(bytes);
    Mp4FileReader reader(false);
    ASSERT_EQ(reader.open(source, &mp4test::kGo, int64_t(bytes.size())), Mp4FileReader::Open::Ready);
    std::vector<Mp4Message> messages;
    ASSERT_TRUE(reader.readNext(source, messages));

    for (int32_t target : { 1550, 2000 }) {
        SCOPED_TRACE(target);
        // The expected time is worked out from the reader's own index: the latest AVC sync entry
        // not after the target. With sync pictures 700 ms apart, both 1550 and 2000 give 1400, as
        // the next one is at 2100.
        int32_t expected = 0;
        for (const Mp4IndexEntry& entry : reader.index())
            if (entry.kind == uint8_t(Mp4SampleKind::Avc) && entry.syncKind() == 1 && entry.time <= target)
                expected = std::max(expected, entry.time);
        ASSERT_EQ(reader.seek(source, target), Mp4FileReader::Seek::Done);
        messages.clear();
        // Four messages are enough for a subtitle, the two configurations and the first picture.
        while (messages.size() < 4 && reader.readNext(source, messages)) { }
        ASSERT_GE(messages.size(), 3u);
        size_t at = 0;
        // The subtitle in force comes first once the seek passed one.
        if (expected >= 200) {
            EXPECT_EQ(messages[at].type, 18);
            EXPECT_TRUE(startsWith(messages[at].payload, { 2, 0, 10, 'o', 'n', 'T', 'e', 'x', 't', 'D' }));
            // The subtitle carries the time playback resumes at, as do the configurations and the
            // picture after it.
            EXPECT_EQ(int32_t(messages[at].timestamp), expected);
            ++at;
        }
        EXPECT_EQ(messages[at].type, 9);
        EXPECT_TRUE(startsWith(messages[at].payload, { 0x17, 0, 0, 0, 0 }));
        EXPECT_EQ(int32_t(messages[at].timestamp), expected);
        EXPECT_EQ(messages[at + 1].type, 8);
        EXPECT_TRUE(startsWith(messages[at + 1].payload, { 0xAF, 0 }));
        EXPECT_EQ(int32_t(messages[at + 1].timestamp), expected);
        EXPECT_EQ(messages[at + 2].type, 9);
        EXPECT_TRUE(startsWith(messages[at + 2].payload, { 0x17, 1 }));
        EXPECT_EQ(int32_t(messages[at + 2].timestamp), expected);
    }

    // Near the start the playback resumes with the file's own first
    // records: the configuration, then the first picture.
    ASSERT_EQ(reader.seek(source, 350), Mp4FileReader::Seek::Done);
    // The last sync picture before 350 ms is the one at 0, so these two messages carry no subtitle
    // and no repeated AAC configuration.
    messages.clear();
    while (messages.size() < 2 && reader.readNext(source, messages)) { }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(startsWith(messages[0].payload, { 0x17, 0, 0, 0, 0 }));
    EXPECT_TRUE(startsWith(messages[1].payload, { 0x17, 1 }));
    EXPECT_EQ(messages[1].timestamp, 0u);

    // Beyond the last sample: the invalid time, and nothing more is read.
    EXPECT_EQ(reader.seek(source, 60000), Mp4FileReader::Seek::InvalidTime);
    // Cleared so that the vector holds nothing from the earlier seek when readNext is expected to
    // return false.
    messages.clear();
    EXPECT_FALSE(reader.readNext(source, messages));
    EXPECT_TRUE(reader.endReached());
}
