// player/movie/tests/MovieIntakeTest.cpp: the container header, the three
// bodies under any split of the deliveries, the text check, header
// processing and frame counting, and the buffer's size.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/MovieDecompressor.h"
#include "player/movie/tests/MovieTestSupport.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <cstring>
#include <random>
#include <string>

namespace {

using movietest::deliverInPieces;
using movietest::makeMovie;
using movietest::MovieSpec;
using qmvwriter::Compression;

// Feeds movies built by makeMovie into ScriptPlayer and reads back what the intake made of them:
// status, buffer contents, header flags and frame count. Bytes go in through streamData, or
// through streamReceived where a test also covers telemetry or the TX3 decision, and a movie keeps
// its place between deliveries. A test's movies belong to the fixture's one player, so whatever
// sits outside the movie (abort flag, telemetry session, levels, the static buffer allocator) is
// put back or cleared by the test that changes it. The last fixture swaps in a player with startup
// variables to check which movie takes them.
class MovieIntakeTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<ScriptPlayer> newMovie() { return std::make_unique<ScriptPlayer>(player()); }
    // The bytes the movie's buffer holds, as far as they have arrived.
    static std::vector<uint8_t> loadedBytes(ScriptPlayer& movie)
    {
        // There is no buffer until the eight header bytes are in, nor after a refused header; an
        // empty vector stands for both. The loaded length counts the header, so the result
        // compares directly with a whole uncompressed file.
        const uint8_t* data = movie.reader().buffer() ? movie.reader().buffer()->data() : nullptr;
        return data ? std::vector<uint8_t>(data, data + movie.loadedLength()) : std::vector<uint8_t>();
    }
};

TEST_F(MovieIntakeTest, FiveThenThreeBytesCompleteTheHeader)
{
    const std::vector<uint8_t> bytes = makeMovie({});
    auto movie = newMovie();
    // Five bytes cover the signature, the version and one of the four length bytes, so the length
    // is still unknown and nothing can be allocated.
    movie->streamData(bytes.data(), 5);
    EXPECT_LT(movie->declaredLength(), 0);
    EXPECT_EQ(movie->reader().buffer(), nullptr);
    movie->streamData(bytes.data() + 5, 3);
    EXPECT_EQ(movie->declaredLength(), int32_t(bytes.size()));
    EXPECT_EQ(movie->loadedLength(), 8);
    // The block length is the whole declared size from the start, though only the 8 header bytes
    // are loaded; readers must bound themselves by the loaded length.
    EXPECT_EQ(movie->reader().blockLength(), int32_t(bytes.size()));
    EXPECT_FALSE(movie->headerParsed());
    EXPECT_FALSE(movie->headerProcessed());
    EXPECT_EQ(movie->status(), 0);
}

TEST_F(MovieIntakeTest, InvalidHeadersSetStateMinusOne)
{
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const std::vector<uint8_t> good = makeMovie({});
    for (const Case& c : { Case { "signature byte 0", 0, 'X' }, Case { "signature byte 1", 1, 'N' },
             Case { "signature byte 2", 2, 'R' }, Case { "version 0", 3, 0 },
             Case { "file length 7", 4, 7 } }) {
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        // The length is little-endian over bytes 4 to 7. Clearing the upper three makes it exactly
        // 7, one less than the header itself takes.
        if (c.at == 4)
            bytes[5] = bytes[6] = bytes[7] = 0;
        auto movie = newMovie();
        movie->streamData(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(movie->status(), ScriptPlayer::kStreamInvalid) << c.name;
        EXPECT_EQ(movie->reader().buffer(), nullptr) << c.name;
        // Nothing more is read.
        movie->streamData(good.data(), int32_t(good.size()));
        // The invalid state is final for this load: even a complete good movie delivered
        // afterwards leaves it as it was.
        EXPECT_EQ(movie->status(), ScriptPlayer::kStreamInvalid) << c.name;
        EXPECT_FALSE(movie->headerParsed()) << c.name;
    }
}

TEST_F(MovieIntakeTest, LzmaBelowVersion13FailsAtTheFirstBodyDelivery)
{
    std::vector<uint8_t> bytes = makeMovie({ .compression = Compression::Lzma, .version = 13 });
    // Byte 3 is the version. The movie is built as 13, the lowest version here whose LZMA body
    // decodes, and only then relabelled, so the body itself stays well formed.
    bytes[3] = 12;
    auto movie = newMovie();
    movie->streamData(bytes.data(), 8);
    EXPECT_EQ(movie->status(), 0) << "the header alone is accepted";
    movie->streamData(bytes.data() + 8, 20);
    EXPECT_EQ(movie->status(), ScriptPlayer::kStreamDecompressionFailed);
}

TEST_F(MovieIntakeTest, BytesPastTheFileLengthAreDropped)
{
    std::vector<uint8_t> bytes = makeMovie({});
    // Copied before the 300 extra bytes go on, as this is what the buffer must hold in the end.
    const std::vector<uint8_t> movieBytes = bytes;
    bytes.insert(bytes.end(), 300, 0xAB);
    auto movie = newMovie();
    // With pieces of 50 the file's end can fall inside a delivery, so the intake has to take part
    // of a piece and drop the rest.
    deliverInPieces(bytes, { 50 }, [&](const uint8_t* p, int32_t n) { movie->streamData(p, n); });
    EXPECT_EQ(movie->status(), 0);
    EXPECT_EQ(loadedBytes(*movie), movieBytes);
    EXPECT_EQ(movie->framesLoaded(), ScriptPlayer::kAllFramesLoaded);
}

// Compressed bodies land in the one buffer exactly as the uncompressed
// movie, however the deliveries are cut.
TEST_F(MovieIntakeTest, CompressedBodiesDecodeIntoTheOneBufferUnderAnySplit)
{
    const MovieSpec base { .version = 13, .frames = 40, .padding = 900 };
    const std::vector<uint8_t> plain = makeMovie(base);
    // A fixed seed gives the same splits on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (Compression kind : { Compression::Zlib, Compression::Lzma }) {
        MovieSpec spec = base;
        spec.compression = kind;
        const std::vector<uint8_t> bytes = makeMovie(spec);
        // The third split cuts at the format's own seams: 5 + 3 bytes complete the file header, 4
        // + 5 the nine LZMA header bytes, and then a single byte of data follows. The second
        // delivers everything byte by byte.
        std::vector<std::vector<size_t>> splits = { { bytes.size() }, { 1 }, { 5, 3, 4, 5, 1 }, { 4096 } };
        for (int i = 0; i < 4; ++i) {
            std::vector<size_t> sizes;
            for (int j = 0; j < 16; ++j)
                sizes.push_back(1 + random() % 700);
            splits.push_back(sizes);
        }
        for (const auto& sizes : splits) {
            auto movie = newMovie();
            deliverInPieces(bytes, sizes, [&](const uint8_t* p, int32_t n) { movie->streamData(p, n); });
            ASSERT_EQ(movie->status(), 0) << int(kind) << " split " << sizes[0];
            // The comparison includes the first eight bytes, so the buffer has to start with the
            // uncompressed movie's header and not with the compressed one that was delivered.
            EXPECT_EQ(loadedBytes(*movie), plain) << int(kind) << " split " << sizes[0];
            // The declared length is that of the decoded movie; the size of the compressed input
            // plays no part in it.
            EXPECT_EQ(movie->reader().blockLength(), int32_t(plain.size()));
            EXPECT_EQ(movie->framesLoaded(), ScriptPlayer::kAllFramesLoaded);
        }
    }
}

TEST_F(MovieIntakeTest, LzmaPropertiesMayArriveInPieces)
{
    const std::vector<uint8_t> bytes = makeMovie({ .compression = Compression::Lzma, .version = 13 });
    auto movie = newMovie();
    movie->streamData(bytes.data(), 8 + 4);
    EXPECT_EQ(movie->loadedLength(), 8) << "4 of the 9 LZMA header bytes: nothing decoded";
    // Resumes at byte 12, inside the nine LZMA header bytes, so the four already received must
    // have been kept.
    movie->streamData(bytes.data() + 12, int32_t(bytes.size() - 12));
    EXPECT_EQ(movie->status(), 0);
    EXPECT_EQ(movie->loadedLength(), movie->declaredLength());
}

// The properties may ask for a dictionary of 4 GB; the decoder makes one
// no larger than the body and decodes as before.
TEST_F(MovieIntakeTest, AnLzmaDictionaryLargerThanTheBodyIsCut)
{
    std::vector<uint8_t> bytes
        = makeMovie({ .compression = Compression::Lzma, .version = 13, .padding = 500 });
    const std::vector<uint8_t> plain = makeMovie({ .version = 13, .padding = 500 });
    // Bytes 13 to 16 are the dictionary size: before them come the 8 header bytes, 4 more and the
    // one byte that opens the LZMA properties. All ones ask for 4 GB less one byte.
    for (size_t i = 13; i < 17; ++i)
        bytes[i] = 0xFF;
    auto movie = newMovie();
    movie->streamData(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(movie->status(), 0);
    EXPECT_EQ(loadedBytes(*movie), plain);
}

TEST_F(MovieIntakeTest, CorruptCompressedDataFails)
{
    for (Compression kind : { Compression::Zlib, Compression::Lzma }) {
        std::vector<uint8_t> bytes = makeMovie({ .compression = kind, .version = 13, .padding = 100 });
        // Offset 30 lies past the file header and the LZMA header, which end at byte 17, so both
        // still read well and the damage is met by the decoder. XOR with a nonzero value changes
        // every byte it touches.
        for (size_t i = 30; i < bytes.size(); ++i)
            bytes[i] ^= 0x5A;
        auto movie = newMovie();
        movie->setResponseHeaders("Content-Type: application/x-pelmora-vexa\r\n");
        movie->streamData(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(movie->status(), ScriptPlayer::kStreamDecompressionFailed) << int(kind);
        // A compressed stream with input past its end is no movie either.
        std::vector<uint8_t> longer = makeMovie({ .compression = kind, .version = 13 });
        // The declared length counts decoded bytes, so it does not cut surplus compressed input as
        // it cuts the tail of an uncompressed file. What becomes of these 64 bytes depends on the
        // decoder.
        longer.insert(longer.end(), 64, 0);
        auto trailing = newMovie();
        trailing->setResponseHeaders("Content-Type: application/x-pelmora-vexa\r\n");
        trailing->streamData(longer.data(), int32_t(longer.size()));
        if (kind == Compression::Lzma)
            EXPECT_EQ(trailing->status(), ScriptPlayer::kStreamDecompressionFailed);
        else
            EXPECT_EQ(trailing->status(), 0) << "zlib ignores input after its stream's end";
    }
}

TEST_F(MovieIntakeTest, CompressedTextAbortsThePlayerUnlessServedAsAMovie)
{
    // "CMQ", a version and a length, then plain text.
    std::string text = "CMQ\x0a\x40\x00\x00\x00";
    // The literal is read as a C string and ends at its first zero byte, leaving 5 characters; the
    // resize adds the three zeros that complete the header.
    text.resize(8);
    // With the three zeros after it, 0x40 states a length of 64, well above the header's own 8
    // bytes.
    text[4] = 0x40;
    // The text check needs 4096 bytes of text before it decides, so the page is made longer than
    // that.
    while (text.size() < 5000)
        text += "This is a page of text, not a movie. ";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (const char* type : { "text/html", ScriptPlayer::kMovieContentType }) {
        // The flag belongs to the player and would carry over from the turn before.
        player()->setAbortFlag(false);
        auto movie = newMovie();
        movie->setResponseHeaders(std::string("Content-Type: ") + type + "\r\n");
        movie->streamData(bytes, int32_t(text.size()));
        movie->streamComplete(true, 10);
        // This compares pointers, not characters. It works because the loop's second entry is the
        // constant itself; a literal with the same text would not do.
        EXPECT_EQ(player()->abortFlag(), type != ScriptPlayer::kMovieContentType) << type;
    }
    // A genuine compressed movie turns the check off at its first byte that
    // is no UTF-8.
    player()->setAbortFlag(false);
    const std::vector<uint8_t> movieBytes = makeMovie({ .compression = Compression::Zlib, .padding = 50 });
    auto movie = newMovie();
    movie->streamData(movieBytes.data(), int32_t(movieBytes.size()));
    movie->streamComplete(true, 10);
    EXPECT_FALSE(player()->abortFlag());
}

TEST(MovieTextCheckTest, SevenBitTextFor4096BytesIsText)
{
    const std::vector<uint8_t> ascii(4096, 'a');
    MovieTextCheck check;
    check.arm();
    // The count runs on across calls: 4095 bytes leave the question open, and one more in a
    // separate call settles it. A false result therefore means undecided, and active() tells
    // whether the check is still on.
    EXPECT_FALSE(check.examine(ascii.data(), 4095));
    EXPECT_TRUE(check.examine(ascii.data(), 1)) << "the 4096th byte decides";

    // Well-formed sequences, split across calls, keep the check on; a
    // stray continuation byte or 0xFE switches it off.
    const uint8_t euro[] = { 0xE2, 0x82, 0xAC };
    // Arming again starts the check afresh, so each case below is judged without the bytes of the
    // one before.
    check.arm();
    // 0xE2 announces a three-byte sequence. Cutting after it makes the check remember, between
    // calls, that two continuation bytes are still due.
    check.examine(euro, 1);
    check.examine(euro + 1, 2);
    EXPECT_TRUE(check.active());
    for (const uint8_t bad : { uint8_t(0x80), uint8_t(0xFE) }) {
        check.arm();
        check.examine(&bad, 1);
        EXPECT_FALSE(check.active()) << int(bad);
    }
    // 0xC3 opens a two-byte sequence, but 'a' (0x61) is no continuation byte, so the sequence
    // breaks off even though both bytes could occur in valid text.
    const uint8_t broken[] = { 0xC3, 'a' };
    check.arm();
    check.examine(broken, 2);
    EXPECT_FALSE(check.active());
}

TEST_F(MovieIntakeTest, HeaderIsProcessedFrom35Bytes)
{
    // A 100-byte movie: FileAttributes first, padding after.
    MovieSpec spec { .frames = 1, .padding = 60 };
    std::vector<uint8_t> bytes = makeMovie(spec);
    // The first build only measures: if it came to 90 bytes, the padding would grow from 60 to 70.
    // The subtraction is unsigned, so the first build must not exceed 100 bytes; the assertion
    // after the second build confirms the total.
    spec.padding += 100 - bytes.size();
    bytes = makeMovie(spec);
    ASSERT_EQ(bytes.size(), 100u);
    auto movie = newMovie();
    movie->streamData(bytes.data(), 30);
    EXPECT_FALSE(movie->headerProcessed());
    EXPECT_FALSE(movie->headerParsed());
    // 30 + 5 reaches the threshold of 35, with 65 bytes of the movie still to come. Parsing and
    // processing both happen within this one delivery.
    movie->streamData(bytes.data() + 30, 5);
    EXPECT_TRUE(movie->headerProcessed());
    EXPECT_TRUE(movie->headerParsed());
    EXPECT_EQ(movie->fileAttributes() & ScriptPlayer::kAttributeProcessed, ScriptPlayer::kAttributeProcessed);
    int32_t width = 0;
    int32_t height = 0;
    // The stage size is readable as soon as the header is parsed; 550 by 400 is what makeMovie
    // writes when the spec names no size.
    ASSERT_TRUE(movie->getStageSize(&width, &height));
    EXPECT_EQ(width, 550);
    EXPECT_EQ(height, 400);
}

TEST_F(MovieIntakeTest, FrameRateAndInterval)
{
    struct Case {
        // The rate is fixed point with 8 fraction bits: 12 * 256 + 128 = 3200, and 3200 / 256 =
        // 12.5 frames a second, or 1000 / 12.5 = 80 ms a frame. A rate of 0 gives an interval of 1
        // instead of a division by zero.
        uint32_t rate;
        double fps, interval;
    };
    for (const Case& c :
        { Case { 0, 0, 1 }, Case { 12 * 256 + 128, 12.5, 80 }, Case { 24 * 256, 24, 1000.0 / 24 } }) {
        const std::vector<uint8_t> bytes = makeMovie({ .rate = c.rate });
        auto movie = newMovie();
        movie->streamData(bytes.data(), int32_t(bytes.size()));
        EXPECT_EQ(movie->frameRate(), c.fps) << c.rate;
        EXPECT_EQ(movie->frameInterval(), c.interval) << c.rate;
        EXPECT_EQ(movie->totalFrames(), 3);
    }
}

// Frames loaded is the index of the last frame whose tags have all
// arrived, counted from -1.
TEST_F(MovieIntakeTest, FramesLoadedCountsCompleteShowFrames)
{
    const std::vector<uint8_t> bytes = makeMovie({ .frames = 3, .padding = 200 });
    // The second ShowFrame ends where the third frame's padding tag starts.
    auto full = newMovie();
    std::vector<int32_t> seen;
    deliverInPieces(bytes, { 1 }, [&](const uint8_t* p, int32_t n) {
        full->streamData(p, n);
        // Values before the header is parsed are skipped, and a value is noted only when it
        // changes, so thousands of one-byte deliveries shrink to the sequence of steps.
        if (full->headerParsed() && (seen.empty() || seen.back() != full->framesLoaded()))
            seen.push_back(full->framesLoaded());
    });
    // -1 stands for a parsed header with no frame complete. The count reaches 2 with the third
    // ShowFrame, while the End tag is still on its way, and only then turns into the all-loaded
    // value.
    EXPECT_EQ(seen, (std::vector<int32_t> { -1, 0, 1, 2, ScriptPlayer::kAllFramesLoaded }));

    // A ShowFrame whose header has not wholly arrived is not counted.
    auto cut = newMovie();
    // Counted back from the end: 2 for End, 2 for ShowFrame and 212 for the third frame's padding
    // tag, 216 bytes in all.
    const size_t secondEnd = bytes.size() - 2 /*End*/ - 2 /*ShowFrame*/ - (200 + 6 + 6);
    // One byte short, the second ShowFrame has half of its two-byte header, so only the first
    // frame (index 0) counts.
    cut->streamData(bytes.data(), int32_t(secondEnd - 1));
    EXPECT_EQ(cut->framesLoaded(), 0);
    cut->streamData(bytes.data() + secondEnd - 1, 1);
    EXPECT_EQ(cut->framesLoaded(), 1);
}

// While telemetry records, each delivery of a movie is timed (the received
// bytes with their count, the parse of each delivery) and the buffer's
// declared length is reported once.
TEST_F(MovieIntakeTest, DeliveriesAreTimedWhileTelemetryRecords)
{
    struct Records final : VHgc::TelemetrySession {
        bool isRecording() const override { return true; }
        uint64_t spanStartValue() override { return 0; }
        void emitSpan(const char* name, uint64_t, uint64_t value) override
        {
            emitted += std::string(name) + "=" + std::to_string(value) + ";";
        }
        void emitValue(const char* name, double value) override
        {
            emitted += std::string(name) + "=" + std::to_string(int64_t(value)) + ";";
        }
        std::string emitted;
    } records;
    const std::vector<uint8_t> bytes = makeMovie({ .frames = 1 });
    const int32_t half = int32_t(bytes.size() / 2);
    auto movie = newMovie();
    player()->gc()->setTelemetry(&records);
    movie->streamReceived(bytes.data(), half, false);
    movie->streamReceived(bytes.data() + half, int32_t(bytes.size()) - half, false);
    // The collector outlives this local session, so it must let go of it before the test returns.
    player()->gc()->setTelemetry(nullptr);
    const std::string size = std::to_string(movie->loadedLength());
    // The parse runs inside the receive, so its span closes and is reported first. The size comes
    // before both, as it is known once the header is read, and the second delivery does not repeat
    // it. The received spans carry byte counts, which differ by one when the file's size is odd.
    EXPECT_EQ(records.emitted,
        ".qmv.size=" + size + ";.qmv.parse=0;.network.qmv.received=" + std::to_string(half)
            + ";.qmv.parse=0;.network.qmv.received=" + std::to_string(bytes.size() - size_t(half)) + ";");
}

TEST_F(MovieIntakeTest, FileAttributesMarkTX3AndOldVersionsWithTX3Abort)
{
    struct Case {
        uint32_t version;
        bool attributes;
        uint32_t flags;
        bool tx3, abort;
    };
    // Version 9 is the lowest here that may declare TX3 without trouble. At 8 the declaration
    // still marks the movie but aborts the player, while without the flag, or with no attributes
    // tag at all, the movie is plain legacy content.
    for (const Case& c : { Case { 9, true, ScriptPlayer::kAttributeTX3, true, false },
             Case { 8, true, ScriptPlayer::kAttributeTX3, true, true }, Case { 8, true, 0, false, false },
             Case { 10, false, 0, false, false } }) {
        player()->setAbortFlag(false);
        const std::vector<uint8_t> bytes
            = makeMovie({ .version = c.version, .attributes = c.attributes, .flags = c.flags });
        // A Loader's content: a movie that none loaded runs as legacy.
        movietest::RecordingLoader loader;
        auto movie = newMovie();
        movie->setLoader(&loader);
        movie->streamReceived(bytes.data(), int32_t(bytes.size()), false);
        EXPECT_EQ(movie->isTX3(), c.tx3) << c.version << " " << c.flags;
        EXPECT_EQ(player()->abortFlag(), c.abort) << c.version << " " << c.flags;
        movie->setLoader(nullptr);
    }
}

TEST_F(MovieIntakeTest, TheTX3DeclarationIsIgnoredWhereLegacyModeIsForced)
{
    // One set of bytes serves all cases; only the movie's surroundings differ. ownLevel is merely
    // a number given to the movie under test, while scriptLevel makes a real level in the player.
    struct Case {
        const char* name;
        bool byLoader;
        uint32_t loadFlags;
        int32_t ownLevel;
        int32_t scriptLevel; // a level in the player's chain, 0 for none
        bool tx3;
    };
    const std::vector<uint8_t> bytes
        = makeMovie({ .version = 10, .attributes = true, .flags = ScriptPlayer::kAttributeTX3 });
    for (const Case& c : {
             Case { "a Loader's content", true, 0, 0, 0, true },
             Case { "a movie no Loader brought in", false, 0, 0, 0, false },
             Case { "a preload movie", false, ScriptPlayer::kLoadPreloadMovie, 0, 0, true },
             Case { "a movie in a numbered level", true, 0, 3, 0, false },
             Case { "once script has loaded a level", true, 0, 0, 2, false },
             Case { "beside the global object's level", true, 0, 0, ScriptPlayer::kGlobalLevel, true },
             Case { "beside an internal level", true, 0, 0, ScriptPlayer::kFirstInternalLevel + 2, true },
         }) {
        SCOPED_TRACE(c.name);
        if (c.scriptLevel) {
            ASSERT_NE(player()->getOrCreateLevel(c.scriptLevel, true), nullptr);
        }
        movietest::RecordingLoader loader;
        auto movie = newMovie();
        // Flags, level and loader go in before any bytes, as the choice between TX3 and legacy
        // falls while the header is processed during the delivery.
        movie->setLoadFlags(c.loadFlags);
        movie->setLevelNumber(c.ownLevel);
        if (c.byLoader)
            movie->setLoader(&loader);
        movie->streamReceived(bytes.data(), int32_t(bytes.size()), false);
        ASSERT_TRUE(movie->headerProcessed());
        EXPECT_EQ(movie->isTX3(), c.tx3);
        // Once script loads into a numbered level the root runs as legacy
        // too; until then it never does.
        EXPECT_EQ(player()->rootMovie()->forcesLegacyMode(), c.scriptLevel == 2);
        movie->setLoader(nullptr);
        // The player is shared by the cases, so a level 2 left behind would force legacy mode on
        // the two cases after it.
        if (c.scriptLevel)
            player()->unloadLevel(c.scriptLevel);
    }
}

TEST_F(MovieIntakeTest, TheBufferIsSizedIn64BitsAndARefusalSetsStateMinusTwo)
{
    // Static, so that the allocator lambdas can reach it without a capture. It also outlives the
    // test body, hence the clear before use.
    static std::vector<size_t> asked;
    asked.clear();
    ScriptPlayer::setBufferAllocator([](size_t size) -> void* {
        asked.push_back(size);
        return nullptr;
    });
    // The largest length a header can state: + 17 passes 2^31.
    const uint8_t header[] = { 'V', 'M', 'Q', 10, 0xFF, 0xFF, 0xFF, 0x7F };
    auto movie = newMovie();
    movie->streamData(header, 8);
    // The allocator is a static setting shared by all movies; left in place, it would refuse the
    // buffers of later ones.
    ScriptPlayer::setBufferAllocator(nullptr);
    EXPECT_EQ(movie->status(), ScriptPlayer::kStreamOutOfMemory);
    // 2147483647 + 17 = 2147483664, which a signed 32-bit sum could not hold. The single entry
    // also shows that a refusal is not followed by a second, smaller request.
    EXPECT_EQ(asked, std::vector<size_t> { size_t(0x7FFFFFFF) + 17 });

    // The allocation is the declared length + 17 for every movie.
    const std::vector<uint8_t> bytes = makeMovie({});
    asked.clear();
    // This one records too but hands out real memory, so the load can run to its end.
    ScriptPlayer::setBufferAllocator([](size_t size) -> void* {
        asked.push_back(size);
        return VHgc::systemAlloc(size);
    });
    auto small = newMovie();
    small->streamData(bytes.data(), int32_t(bytes.size()));
    ScriptPlayer::setBufferAllocator(nullptr);
    // One request for the full size: the buffer is not grown as deliveries come in.
    EXPECT_EQ(asked, std::vector<size_t> { bytes.size() + 17 });
    EXPECT_EQ(small->status(), 0);
}

TEST_F(MovieIntakeTest, ResetEmptiesTheMovieForANewLoad)
{
    const std::vector<uint8_t> bytes = makeMovie({ .compression = Compression::Zlib });
    auto movie = newMovie();
    // Stopping halfway leaves the decompressor in the middle of its stream, which is the state
    // that reset has to throw away.
    movie->streamData(bytes.data(), int32_t(bytes.size() / 2));
    // An entry with a null value still counts, so the table is not empty when reset is called.
    movie->decodedCodeTags().put(40, nullptr);
    movie->reset();
    EXPECT_EQ(movie->declaredLength(), -1);
    EXPECT_EQ(movie->framesLoaded(), -1);
    EXPECT_EQ(movie->reader().buffer(), nullptr);
    EXPECT_EQ(movie->loadedLength(), 0);
    EXPECT_EQ(movie->currentFrame(), -1);
    EXPECT_EQ(movie->decodedCodeTags().count(), 0);
    EXPECT_FALSE(movie->headerParsed());
    // The same movie object is fed from byte 0 again; any header bytes or decoder state kept from
    // the first load would spoil this one.
    movie->streamData(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(movie->status(), 0);
    EXPECT_EQ(movie->framesLoaded(), ScriptPlayer::kAllFramesLoaded);
}

TEST_F(MovieIntakeTest, ResetAfterPlayingLeavesNoNodeOnAFreedRecord)
{
    // The root node names the movie's root record; resetting frees the
    // records, so the node must go first, and the movie can still end or
    // load again.
    const std::vector<uint8_t> bytes = makeMovie({});
    auto movie = newMovie();
    movie->streamData(bytes.data(), int32_t(bytes.size()));
    // The first advance is what creates the root node, so without it there would be nothing for
    // reset to take down.
    movie->advanceFrame();
    ASSERT_NE(movie->rootObject(), nullptr);
    movie->reset();
    EXPECT_EQ(movie->rootObject(), nullptr);
    movie->streamData(bytes.data(), int32_t(bytes.size()));
    movie->advanceFrame();
    EXPECT_NE(movie->rootObject(), nullptr);
    // This resets the smart pointer and so destroys the movie, unlike the movie's own reset called
    // above. It checks that a movie reset and played again can also be torn down.
    movie.reset();
}

// A player started with variables for its root movie.
class StartedPlayer final : public NoticePlayer {
public:
    explicit StartedPlayer(VHgc::GC* gc)
        : NoticePlayer(gc)
    {
    }
    std::string startupVariables() const override { return variables; }
    void clearStartupVariables() override { variables.clear(); }
    std::string variables;
};

// Derives from the intake fixture only for its helpers; googletest does not run the base fixture's
// tests again for it.
class StartupVariablesTest : public MovieIntakeTest {
protected:
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<StartedPlayer>(gc);
    }
    // The cast is valid only because makePlayer above creates this very type.
    StartedPlayer& started() { return static_cast<StartedPlayer&>(*player()); }
};

// The root movie takes them as its parameters, reported to telemetry, and
// the player forgets them; a preloaded root and any other movie leave them.
TEST_F(StartupVariablesTest, TheRootMovieTakesThePlayersStartupVariablesOnce)
{
    struct Records final : VHgc::TelemetrySession {
        bool isRecording() const override { return true; }
        uint64_t spanStartValue() override { return 0; }
        void emitSpan(const char*, uint64_t, uint64_t) override { }
        void emitText(const char* name, const char* text) override
        {
            emitted += std::string(name) + "=" + text + ";";
        }
        std::string emitted;
    } records;
    const std::vector<uint8_t> bytes = makeMovie({ .frames = 1 });
    // The last value carries %20 to tell the two forms apart: telemetry is to report the text as
    // given, while the parameters hold it decoded, "two words".
    const char* given = "flavour=mint&scoops=2&note=two%20words";
    const struct {
        bool root;
        uint32_t loadFlags;
        bool takes;
    } cases[] = { { true, 0, true }, { true, ScriptPlayer::kLoadPreloadMovie, false }, { false, 0, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.root << " " << c.loadFlags);
        started().variables = given;
        records.emitted.clear();
        std::unique_ptr<ScriptPlayer> other;
        ScriptPlayer* movie = player()->rootMovie();
        if (c.root) {
            // The root movie belongs to the player and serves more than one case, so its earlier
            // content and parameters must go before the next load.
            movie->reset();
        } else {
            other = newMovie();
            movie = other.get();
        }
        movie->setLoadFlags(c.loadFlags);
        // Recording covers just the load, so what is emitted can only stem from it, and the local
        // session is detached again straight after.
        player()->gc()->setTelemetry(&records);
        movie->streamData(bytes.data(), int32_t(bytes.size()));
        player()->gc()->setTelemetry(nullptr);
        ASSERT_TRUE(movie->headerProcessed());
        const ScriptPlayer::Parameters expected = c.takes
            ? ScriptPlayer::Parameters { { "flavour", "mint" }, { "scoops", "2" }, { "note", "two words" } }
            : ScriptPlayer::Parameters {};
        EXPECT_EQ(movie->parameters(), expected);
        EXPECT_EQ(started().variables, c.takes ? "" : given);
        // The search must succeed exactly when the variables are taken; a movie that leaves them
        // must not report them either.
        EXPECT_EQ(
            records.emitted.find(std::string(".qmv.vexavars=") + given + ";") != std::string::npos, c.takes);
        // The root outlives the case, so the preload flag is not left on it.
        movie->setLoadFlags(0);
    }
}

} // namespace
