// media/sound/tests/Id3ReaderTest.cpp: the version 2 tag reader's frames,
// compressed frames held to their declared length, and the tags it only
// measures.
#include "media/sound/Id3Reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// A version 2.3 tag of one frame with the given format flags; compressed
// frames carry their decoded length in front of the body.
std::vector<uint8_t> tagOf(const std::string& id, const std::vector<uint8_t>& body, uint8_t format = 0)
{
    std::vector<uint8_t> frame(id.begin(), id.end());
    const uint32_t size = uint32_t(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(uint8_t(size >> shift));
    frame.push_back(0);
    frame.push_back(format);
    frame.insert(frame.end(), body.begin(), body.end());
    std::vector<uint8_t> tag = { 'I', 'D', '3', 3, 0, 0 };
    const uint32_t tagSize = uint32_t(frame.size());
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(uint8_t((tagSize >> shift) & 0x7F));
    tag.insert(tag.end(), frame.begin(), frame.end());
    return tag;
}

std::vector<uint8_t> compressed(const std::vector<uint8_t>& text, uint32_t declared)
{
    uLongf length = compressBound(uLong(text.size()));
    std::vector<uint8_t> deflated(length);
    compress(deflated.data(), &length, text.data(), uLong(text.size()));
    deflated.resize(length);
    std::vector<uint8_t> body
        = { uint8_t(declared >> 24), uint8_t(declared >> 16), uint8_t(declared >> 8), uint8_t(declared) };
    body.insert(body.end(), deflated.begin(), deflated.end());
    return body;
}

TEST(Id3Reader, ACompressedFrameInflatesOnlyToItsDeclaredLength)
{
    const std::vector<uint8_t> text = { 0, 'H', 'e', 'l', 'l', 'o' };
    struct Case {
        uint32_t declared;
        bool read;
    };
    // A tiny frame claiming 4 GB decoded is malformed, not an allocation;
    // so is one that inflates to more, or less, than it declares.
    for (const Case c :
        { Case { 6, true }, Case { 0xFFFFFFFFu, false }, Case { 5, false }, Case { 7, false } }) {
        const std::vector<uint8_t> tag = tagOf("TIT2", compressed(text, c.declared), 0x80);
        Id3Reader reader(tag.data(), uint32_t(tag.size()));
        ASSERT_EQ(reader.parseHeader(), int32_t(tag.size()));
        std::string id, value;
        EXPECT_EQ(reader.nextFrame(id, value), c.read) << c.declared;
        if (c.read) {
            EXPECT_EQ(id, "TIT2");
            EXPECT_EQ(value, "Hello");
        }
    }
}

TEST(Id3Reader, HeadersAreMeasuredAndOnlyTextFramesRead)
{
    // Version 2.2: its size is honoured, but it yields no frames.
    std::vector<uint8_t> old = { 'I', 'D', '3', 2, 0, 0, 0, 0, 0, 6, 'T', 'T', '2', 0, 0, 2 };
    Id3Reader reader(old.data(), uint32_t(old.size()));
    EXPECT_EQ(reader.parseHeader(), 16);
    std::string id, text;
    EXPECT_FALSE(reader.nextFrame(id, text));
    // Not yet all here, an unknown flag, not a tag.
    EXPECT_EQ(Id3Reader::tagSize(old.data(), 12), 0);
    old[5] = 0x20;
    EXPECT_EQ(Id3Reader::tagSize(old.data(), uint32_t(old.size())), -1);
    EXPECT_EQ(Id3Reader::tagSize(reinterpret_cast<const uint8_t*>("MP3 data.."), 10), -1);

    // A picture frame is passed over; an ISO-8859-1 title becomes UTF-8.
    std::vector<uint8_t> tag = tagOf("APIC", { 0, 1, 2, 3 });
    const std::vector<uint8_t> title = tagOf("TIT2", { 0, 'C', 0xE9 });
    tag.insert(tag.end(), title.begin() + 10, title.end());
    tag[9] = uint8_t(tag.size() - 10);
    Id3Reader frames(tag.data(), uint32_t(tag.size()));
    ASSERT_GT(frames.parseHeader(), 0);
    ASSERT_TRUE(frames.nextFrame(id, text));
    EXPECT_EQ(id, "TIT2");
    EXPECT_EQ(text, "C\xC3\xA9");
    EXPECT_FALSE(frames.nextFrame(id, text));
}

TEST(Id3Reader, Utf16PairsSurrogatesAndDropsBrokenOnes)
{
    size_t used = 0;
    const uint8_t pair[] = { 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x41 };
    EXPECT_EQ(id3text::decode(2, pair, sizeof pair, used),
        "\xF0\x9F\x98\x80"
        "A");
    const uint8_t broken[] = { 0xD8, 0x3D, 0x00, 0x41, 0x00, 0x42 };
    EXPECT_EQ(id3text::decode(2, broken, sizeof broken, used), "B");
    const uint8_t lone[] = { 0xDC, 0x00 };
    EXPECT_EQ(id3text::decode(2, lone, sizeof lone, used), "\xED\xB0\x80");
    std::string spaced = "text \t\r\n";
    trimTrailingSpace(spaced);
    EXPECT_EQ(spaced, "text");
}

} // namespace
