// media/stream/file/mp4/tests/Mp4DataMessagesTest.cpp: onMetaData,
// onTextData, onImageData and the XMP scan with onXMPData.
#include "media/stream/file/mp4/Mp4DataMessages.h"
#include "media/stream/file/mp4/XmpScanner.h"
#include "media/stream/file/mp4/tests/Mp4TestBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace mp4test;

namespace {

// A property name as it stands in a message: a two-byte length, then the characters. Searching
// with the length included keeps a name from matching the tail of a longer one.
Bytes key(const std::string& name)
{
    Bytes out;
    put(out, name.size(), 2);
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

// Steps on by one byte after each match, so overlapping matches count too: the needle 0 0 is found
// twice in 0 0 0.
size_t count(const Bytes& haystack, const Bytes& needle)
{
    size_t found = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++it)
        ++found;
    return found;
}

bool has(const Bytes& haystack, const Bytes& needle)
{
    return count(haystack, needle) > 0;
}

// The parser belongs to the caller, who can go on to build further messages from the same parsed
// tables. A failed parse is reported but does not stop the test.
Bytes parsedMetaData(const Bytes& file, bool zmf3, Mp4Parser& parser)
{
    Mp4MemorySource source(file);
    EXPECT_TRUE(parser.parse(source, &kGo, int64_t(file.size()), -1));
    return DataMessageWriter::buildMetaData(parser, zmf3);
}

Bytes oneTrack()
{
    return movie({ avcTrack() });
}

const Bytes kXmpUuid
    = { 0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC };

} // namespace

TEST(Mp4DataMessages, TextDataSamples)
{
    Mp4Parser parser;
    // Only the filled parser matters here; the returned message is dropped. The file has one
    // track, so 0 is the only valid index below.
    parsedMetaData(oneTrack(), false, parser);
    // Each sample opens with a two-byte text length, and modifier boxes may follow the text. In
    // the UTF-16 case the length 6 covers the FE FF mark and two characters, which come out as the
    // two bytes "Hi". The undersized modifier declares 4 bytes, less than its own 8-byte header;
    // the short one holds one byte where the accepted hclr holds four. Either drops the whole
    // message, not just the modifier.
    struct Case {
        const char* name;
        Bytes sample;
        Bytes expected; // empty: dropped
    } cases[] = {
        { "empty text", { 0, 0 }, cat({ key("text"), { 2, 0, 0 } }) },
        { "UTF-16 text", { 0, 6, 0xFE, 0xFF, 0, 'H', 0, 'i' }, cat({ key("text"), { 2, 0, 2, 'H', 'i' } }) },
        { "modifier ending at the end", cat({ { 0, 1, 'a' }, box("hclr", { 0x11, 0x22, 0x33, 0x44 }) }),
            cat({ key("highlightcolor"), { 0 } }) },
        { "undersized modifier", { 0, 1, 'a', 0, 0, 0, 4, 'h', 'c', 'l', 'r' }, {} },
        { "short modifier field", cat({ { 0, 1, 'a' }, box("hclr", { 0x11 }) }), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes message
            = DataMessageWriter::buildTextData(parser, 0, c.sample.data(), uint32_t(c.sample.size()), false);
        if (c.expected.empty()) {
            EXPECT_TRUE(message.empty());
            continue;
        }
        ASSERT_FALSE(message.empty());
        EXPECT_TRUE(has(message, cat({ { 2 }, key("onTextData"), { 8, 0, 0, 0, 0 }, key("trackid") })));
        EXPECT_TRUE(has(message, c.expected));
        // The bytes 0 0 9 close the object, so nothing may be written after them.
        EXPECT_TRUE(std::equal(message.end() - 3, message.end(), Bytes { 0, 0, 9 }.begin()));
    }
    // A track index equal to the track count gives nothing.
    Bytes sample = { 0, 0 };
    EXPECT_TRUE(DataMessageWriter::buildTextData(parser, 1, sample.data(), 2, false).empty());
    EXPECT_TRUE(DataMessageWriter::buildImageData(parser, 1, sample.data(), 2, true).empty());
    // onImageData in ZMF0 holds only the track id; in ZMF3 the bytes too.
    Bytes zmf0 = DataMessageWriter::buildImageData(parser, 0, sample.data(), 2, false);
    // The whole message is compared, so an extra property would fail the test. The nine zero bytes
    // after trackid are the number marker 0 and the eight bytes of the double 0, the track index.
    Bytes expected = cat({ { 2 }, key("onImageData"), { 8, 0, 0, 0, 0 }, key("trackid"),
        { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 9 } });
    EXPECT_EQ(zmf0, expected);
    Bytes zmf3 = DataMessageWriter::buildImageData(parser, 0, sample.data(), 2, true);
    // 17 switches to the ZMF3 encoding and 12 marks a byte array. Its length header is 2 * 2 + 1 =
    // 5, followed by the two sample bytes.
    EXPECT_TRUE(has(zmf3, cat({ key("data"), { 17, 12, 5, 0, 0 } })));
}

TEST(Mp4DataMessages, MetaDataTagsCoversAndDownloadInfo)
{
    // Three covers of the CLI fixture: one array of three byte arrays in
    // ZMF3, each cover the number 0 in ZMF0.
    std::ifstream in(std::string(VH_MP4_FIXTURES) + "/covers.mp4", std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being read as a function
    // declaration.
    Bytes covers((std::istreambuf_iterator<char>(in)), {});
    Mp4Parser parser;
    Bytes zmf3 = parsedMetaData(covers, true, parser);
    EXPECT_EQ(zmf3[0], 0);
    EXPECT_EQ(count(zmf3, key("covr")), 1u);
    // 10 opens an array with a four-byte count, here 3, and 17 12 begins its first byte array.
    EXPECT_TRUE(has(zmf3, cat({ key("covr"), { 10, 0, 0, 0, 3, 17, 12 } })));
    Bytes zmf0 = DataMessageWriter::buildMetaData(parser, false);
    // Round brackets make Bytes(9, 0) nine zeros: a number marker and a zero double. The name is
    // repeated with each cover here, hence three matches against one in ZMF3.
    EXPECT_EQ(count(zmf0, cat({ key("covr"), Bytes(9, 0) })), 3u);
    EXPECT_TRUE(has(zmf0, cat({ { 2 }, key("onMetaData"), { 8, 0, 0, 0, 0 }, key("duration") })));

    // A 3GPP string with a language; a progressive-download box of two
    // entries.
    Bytes titl = cat({ full({}), { 0x15, 0xC7 }, { 'T', 'i', 't', 'l', 'e', 0 } });
    // The values are pairs of rate and initial delay, so four numbers make the two entries that
    // the array count 2 below expects.
    Bytes pdin = cat({ full({ 1000, 5, 2000, 3 }) });
    Bytes file = movie({ avcTrack() }, box("udta", box("titl", titl)));
    // Byte 20 has to be a boundary between top-level boxes; a cut elsewhere would put pdin inside
    // another box and break the parse.
    Bytes withPdin = cat(
        { Bytes(file.begin(), file.begin() + 20), box("pdin", pdin), Bytes(file.begin() + 20, file.end()) });
    // The pdin box moved the media data; the offsets are not read here.
    Mp4Parser tagged;
    Bytes message = parsedMetaData(withPdin, false, tagged);
    EXPECT_TRUE(has(message, cat({ key("titl-eng"), { 2, 0, 5, 'T', 'i', 't', 'l', 'e' } })));
    EXPECT_TRUE(has(message, cat({ key("progressivedownloadinfo"), { 10, 0, 0, 0, 2, 3 }, key("rate") })));
    EXPECT_TRUE(has(message, cat({ key("language"), { 2, 0, 3, 'e', 'n', 'g' } })));
    EXPECT_EQ(languageCodeToText(0x15C7), "eng");
}

TEST(Mp4DataMessages, U29Forms)
{
    // The values sit on both sides of each length step. Every byte but the last possible one
    // carries seven bits under a continuation bit, so 0x80 splits into 1 and 0 and gives 81 00. A
    // fourth byte carries eight full bits, which is why 0x200000 gives 80 C0 80 00 and 0x1FFFFFFF,
    // the largest 29-bit value, fills all four.
    struct Case {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        { 0x7F, { 0x7F } },
        { 0x80, { 0x81, 0x00 } },
        { 0x3FFF, { 0xFF, 0x7F } },
        { 0x4000, { 0x81, 0x80, 0x00 } },
        { 0x200000, { 0x80, 0xC0, 0x80, 0x00 } },
        { 0x1FFFFFFF, { 0xFF, 0xFF, 0xFF, 0xFF } },
    };
    for (const Case& c : cases) {
        DataMessageWriter w(true);
        w.writeU29(c.value);
        EXPECT_EQ(w.take(), c.bytes) << c.value;
    }
}

TEST(XmpScanner, FindsTheBoxOnlyBeforeTheMediaAfterTheMovie)
{
    Bytes xml = { '<', 'x', '/', '>' };
    Bytes xmp = box("uuid", cat({ kXmpUuid, xml }));
    Bytes tail = box("mdat", Bytes(32, 7));
    // The two files with an XMP box differ only in the order of xmp and tail. With tail first,
    // mdat is the first box after the movie that is not a uuid box, and the scan stops there
    // without reaching the XMP box.
    struct Case {
        const char* name;
        Bytes file;
        bool found;
    } cases[] = {
        { "right after the movie box", movie({ avcTrack() }, {}, cat({ xmp, tail })), true },
        { "after the media data that follows it", movie({ avcTrack() }, {}, cat({ tail, xmp })), false },
        { "none", movie({ avcTrack() }, {}, tail), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp4MemorySource source(c.file);
        XmpScanner scanner;
        EXPECT_EQ(scanner.scan(source, &kGo, int64_t(c.file.size()), -1), c.found);
        EXPECT_EQ(scanner.found(), c.found);
        // A complete file must always give a final answer; a scan that is neither found nor
        // finished would be waiting for bytes that never come.
        EXPECT_TRUE(scanner.found() || scanner.finished());
        if (c.found) {
            Bytes message = scanner.buildXmpMessage(false);
            // The length 4 is that of the XML alone, which shows that the zero bytes held after
            // the text stay out of the message.
            EXPECT_TRUE(has(message,
                cat({ { 2 }, key("onXMPData"), { 8, 0, 0, 0, 0 }, key("data"), { 2, 0, 4 }, xml,
                    { 0, 0, 9 } })));
        }
    }
    // An XMP box above 0x400000F bytes (identifier included) is passed over.
    Bytes big = box("uuid", cat({ kXmpUuid, Bytes(0x4000000, ' ') }));
    Bytes file = cat({ box("ftyp", { 'i', 's', 'o', 'm' }), big, box("moov", {}), tail });
    Mp4MemorySource source(file);
    XmpScanner scanner;
    EXPECT_FALSE(scanner.scan(source, &kGo, int64_t(file.size()), -1));
    EXPECT_TRUE(scanner.finished());
    // While the box is still arriving, the scan waits.
    Bytes arriving = movie({ avcTrack() }, {}, cat({ xmp }));
    Mp4MemorySource partial(arriving);
    // Two bytes short, the XMP box is visible by its header but not whole. The length is passed as
    // unknown, so nothing rules out that the rest will come.
    partial.setAvailable(int64_t(arriving.size()) - 2);
    XmpScanner waiting;
    EXPECT_FALSE(waiting.scan(partial, &kGo, -1, -1));
    EXPECT_FALSE(waiting.finished());
    partial.setAvailable(int64_t(arriving.size()));
    // The same scanner is used without a reset in between: a top-level call rewinds the source by
    // itself.
    EXPECT_TRUE(waiting.scan(partial, &kGo, -1, -1));
}
