// tools/movie/tests/DescriptionTest.cpp: the movie tool: descriptions to
// bytes, goldens, errors that name their line, fonts through FreeType, and
// the stub the build puts into its movies.
#include "tools/movie/tests/TestShapeReader.h"

#include "tools/movie/DebugInfo.h"
#include "tools/movie/Tone.h"
#include "tools/movie/description/Description.h"
#include "tools/movie/description/MovieTool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qmvwriter {
namespace {

using testing::ReadTag;
using testing::readTags;
using testing::ShapeReader;
using testing::TestBitReader;
using Bytes = std::vector<uint8_t>;

// Runs description texts through compileDescription or runMovieTool and compares the bytes with
// golden files, hand-written byte lists or values read back field by field. movieTags splits an
// uncompressed movie into tags, whose codes and bodies the tests then check. Error cases go
// through expectError, which looks at both the line number and a piece of the message. Tests that
// write files of their own use the ScratchDir fixture, which gives them a directory and removes it
// afterwards. The font tests draw on DejaVu Sans, so they depend on that font being installed.
const std::filesystem::path kGolden = VH_MOVIE_GOLDEN_DIR;

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file is recorded as a failure but does not stop the caller, which goes on with an
    // empty vector. Callers that index into the result therefore check its size first or compare
    // it whole.
    EXPECT_TRUE(in.good()) << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readText(const std::filesystem::path& path)
{
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The tags of an uncompressed movie (after the rectangle, rate and count).
std::vector<ReadTag> movieTags(const Bytes& movie)
{
    // Reading starts at byte 8, past the signature, version and length. The rectangle has no fixed
    // size, so the start of the tags is known only after it has been read. A compressed movie has
    // no readable rectangle here and would give nonsense.
    TestBitReader r(movie, 8);
    r.rect();
    r.u16();
    r.u16();
    return readTags(movie, r.position());
}

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name together keep tests that run at the same time, in one
        // process or several, out of each other's files.
        m_dir = std::filesystem::temp_directory_path()
            / ("vh_movie_test_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Returns the full path of the new file. The stream is a temporary that closes at the end of
    // its statement, so the text is on disk before the path is handed out. Writing a name again
    // replaces the old content, which the debug test uses to rebuild a movie from a changed
    // description.
    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        const auto path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path m_dir;
};

// The golden movie is the committed output of its description; any change
// to the writer that moves a byte shows here.
TEST(DescriptionTest, GoldenMovie)
{
    // The options are empty, so the golden description can hold no block statement: without a stub
    // under its name, that is an error.
    const Bytes movie = compileDescription(readText(kGolden / "Basic.qmvd"), {});
    EXPECT_EQ(movie, readFile(kGolden / "Basic.qmv"));
    std::vector<uint16_t> codes;
    for (const ReadTag& t : movieTags(movie))
        codes.push_back(t.code);
    // These are the tag codes in file order. The closing 0 is the End tag. The list is checked
    // apart from the bytes so that a missing or moved tag can be read from the failure.
    const std::vector<uint16_t> expected
        = { 69, 9, 86, 32, 83, 84, 78, 87, 33, 37, 37, 39, 26, 70, 4, 1, 43, 26, 28, 1, 0 };
    EXPECT_EQ(codes, expected);
    // The offsets hold only while this movie's rectangle packs into nine bytes: 8 + 9 = 17 for the
    // rate and 19 for the count. A golden movie with a much smaller or larger stage would need
    // other offsets.
    EXPECT_EQ(movie[17] | movie[18] << 8, 30 * 256); // rate
    EXPECT_EQ(movie[19] | movie[20] << 8, 2); // two frames
}

// Fonts, bitmaps and both compressions included: the same description gives
// the same bytes on every run.
TEST(DescriptionTest, SameDescriptionSameBytes)
{
    for (const char* signature : { "VMQ", "CMQ", "ZMQ" }) {
        SCOPED_TRACE(signature);
        // The golden description is cut from its first "background" on and put behind a new movie
        // line, since a description has one movie line at its start. Version 13 is needed for ZMQ.
        // The added characters use ids 20 and 21, which must stay unused in the golden text,
        // because a repeated id is an error.
        const std::string text = std::string("movie signature=") + signature + " version=13 size=20,20\n"
            + "font 20 \"Sans\" face=DejaVuSans chars=\"Ag\"\n"
            + "bitmap 21 alpha size=2,1\n  row #FF000080 #00FF00FF\nend\n"
            + readText(kGolden / "Basic.qmvd").substr(readText(kGolden / "Basic.qmvd").find("background"));
        EXPECT_EQ(compileDescription(text, {}), compileDescription(text, {}));
    }
}

// One faulty description and what its error must report. line counts from 1, and message is only a
// piece of the full text, so the wording around it may change.
struct ErrorCase {
    const char* name;
    const char* text;
    int line;
    const char* message;
};

void expectError(const ErrorCase& c)
{
    SCOPED_TRACE(c.name);
    try {
        compileDescription(c.text, {});
        // Reached only when the description compiled without an error. An exception of another
        // type is not caught below and fails the test by itself.
        ADD_FAILURE() << "no error";
    } catch (const DescriptionError& e) {
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

TEST(DescriptionTest, ErrorsNameTheirLine)
{
    // The line depends on when a fault can be known. A bad statement reports its own line, as the
    // short pixel row does with 3. The bitmap that lacks a row reports 4, its end line, because
    // only there is the count final. A block that is never closed reports 2, the line that opened
    // it, and morph edges that differ also point to the opening line. Characters outside ASCII are
    // written as UTF-8 bytes: EF BF BF is U+FFFF and C3 A5 is U+00E5.
    const ErrorCase cases[] = {
        { "no movie line", "\n# nothing\n", 2, "no movie line" },
        { "statement before the movie", "frame\n", 1, "starts with a movie line" },
        { "unknown statement", "movie version=10 size=1,1\nfrobnicate\n", 2, "unknown statement" },
        { "unknown option", "movie version=10 size=1,1 colour=red\n", 1, "unknown option colour=" },
        { "option twice", "movie version=10 version=11 size=1,1\n", 1, "given twice" },
        { "stray word", "movie version=10 size=1,1\nframe now\n", 2, "unexpected \"now\"" },
        { "ZMQ before 13", "movie signature=ZMQ version=12 size=1,1\n", 1, "version 13 or more" },
        { "bad colour", "movie version=10 size=1,1\n\nbackground #12345\n", 3, "#RRGGBB" },
        { "background with alpha", "movie version=10 size=1,1\nbackground #11223344\n", 2, "no alpha" },
        { "unclosed quote", "movie version=10 size=1,1\nlabel \"open\n", 2, "not closed" },
        { "attributes late", "movie version=10 size=1,1\nframe\nattributes tx3\n", 3,
            "before every other tag" },
        { "unclosed block", "movie version=10 size=1,1\nshape 1 bounds=0,0,1,1\nmove 0 0\n", 2,
            "no end line" },
        { "end outside a block", "movie version=10 size=1,1\nend\n", 2, "closes no block" },
        { "duplicate id", "movie version=10 size=1,1\nbinary 3 text=\"a\"\nbinary 3 text=\"b\"\n", 3,
            "already defined on line 2" },
        { "style index too high",
            "movie version=10 size=1,1\nshape 1 bounds=0,0,1,1\nfill solid #000000\nmove 0 0 fill0=2\nend\n",
            4, "fill style 2 is not among the 1" },
        { "alpha in DefineShape2",
            "movie version=10 size=1,1\nshape 1 version=2 bounds=0,0,1,1\nfill solid #00000080\nend\n", 2,
            "no alpha" },
        { "edge too long", "movie version=10 size=1,1\nshape 1 bounds=0,0,1,1\nedge 70000 0\nend\n", 3,
            "edge delta" },
        { "style after records",
            "movie version=10 size=1,1\nshape 1 bounds=0,0,1,1\nmove 0 0\nfill solid #000000\nend\n", 4,
            "before the records" },
        { "line style 2 fields in DefineShape3",
            "movie version=10 size=1,1\nshape 1 bounds=0,0,1,1\nline 20 #000000FF cap=none\nend\n", 2,
            "DefineShape4" },
        { "morph edges differ",
            "movie version=10 size=1,1\nmorph 1 bounds=0,0,1,1 endbounds=0,0,1,1\nedge 1 1\nendshape\nend\n",
            2, "same number of edges" },
        { "bitmap short of rows", "movie version=10 size=1,1\nbitmap 1 size=1,2\nrow #FFFFFF\nend\n", 4,
            "2 rows" },
        { "bitmap row too short", "movie version=10 size=1,1\nbitmap 1 size=2,1\nrow #FFFFFF\nend\n", 3,
            "pixel for each column" },
        { "opaque bitmap with alpha", "movie version=10 size=1,1\nbitmap 1 size=1,1\nrow #FFFFFF80\nend\n", 2,
            "opaque" },
        { "definition in a sprite", "movie version=10 size=1,1\nsprite 1\nbinary 2 text=\"x\"\nend\n", 3,
            "a sprite holds" },
        { "blend needs version 3", "movie version=10 size=1,1\nplace 1 id=1 blend=add version=2\n", 2,
            "PlaceObject3" },
        { "unknown blend", "movie version=10 size=1,1\nplace 1 id=1 blend=mix\n", 2,
            "a blend mode is one of" },
        { "unknown filter", "movie version=10 size=1,1\nplace 1 id=1 filters=bevel:1:1\n", 2,
            "a filter is blur, shadow, glow or matrix" },
        { "short blur", "movie version=10 size=1,1\nplace 1 id=1 filters=blur:4\n", 2,
            "takes 2 to 3 fields" },
        { "depth out of range", "movie version=10 size=1,1\nremove 70000\n", 2, "0..65535" },
        { "image needs version 3", "movie version=10 size=1,1\nplace 1 id=1 image version=2\n", 2,
            "PlaceObject3" },
        { "bitmap placement without bounds", "movie version=10 size=1,1\nplacebitmap 1 id=2\n", 2,
            "bounds=" },
        { "block without a stub", "movie version=10 size=1,1\nblock game\n", 2, "no stub was given" },
        { "text without a font", "movie version=10 size=1,1\ntext 1 bounds=0,0,1,1\nrun \"Hi\"\nend\n", 3,
            "needs a font=" },
        { "font face outside the folder", "movie version=10 size=1,1\nfont 1 \"F\" face=../x chars=\"a\"\n",
            2, "face= names" },
        { "font without the glyph",
            "movie version=10 size=1,1\nfont 1 \"F\" face=DejaVuSans chars=\"\xEF\xBF\xBF\"\n", 2,
            "no glyph for U+FFFF" },
        { "missing font file", "movie version=10 size=1,1\nfont 1 \"F\" face=NoSuchFace chars=\"a\"\n", 2,
            "could not read" },
        { "pixels not whole twips", "movie version=10 size=1.01px,1\n", 1, "whole number of twips" },
        { "button without records", "movie version=10 size=1,1\nbutton 1\nend\n", 3, "a record line" },
        { "unknown button state",
            "movie version=10 size=1,1\nbutton 1\nrecord up,pressed id=2 depth=1\nend\n", 3,
            "a state is one of" },
        { "place in a button", "movie version=10 size=1,1\nbutton 1\nplace 1 id=2\nend\n", 3,
            "a button holds record lines" },
        { "unknown clip event", "movie version=6 size=1,1\nplace 1 id=1 events=mousedown,tap\n", 2,
            "an event is" },
        { "key press without its key", "movie version=6 size=1,1\nplace 1 id=1 events=keypress\n", 2,
            "names one key" },
        { "key on another event", "movie version=6 size=1,1\nplace 1 id=1 events=keydown:A\n", 2,
            "names one key" },
        { "key press in a version-5 movie", "movie version=5 size=1,1\nplace 1 id=1 events=keypress:A\n", 2,
            "version 6" },
        { "font file outside the folder", "movie version=10 size=1,1\nfontfile 1 \"F\" face=../x\n", 2,
            "face= names" },
        { "missing whole font file", "movie version=10 size=1,1\nfontfile 1 \"F\" face=NoSuchFace\n", 2,
            "could not read" },
        { "Japanese font without the character",
            "movie version=10 size=1,1\nfont 1 \"F\" face=DejaVuSans chars=\"\xC3\xA5\" shiftjis\n", 2,
            "no code in code page 932" },
    };
    for (const ErrorCase& c : cases)
        expectError(c);
}

// A tone sound, a StartSound with its options and a tone stream whose
// blocks ride on the frames after it.
// Bitmaps the timeline places: by tag 85 with its rectangle, and by
// PlaceObject3's image flag with an id or a class name.
TEST(DescriptionTest, TimelineBitmapPlacements)
{
    const Bytes movie = compileDescription("movie version=10 size=20,20\n"
                                           "placebitmap 2 id=7 bounds=0,0,80,40\n"
                                           "place 3 id=7 image at=1px,2px\n"
                                           "place 4 class=\"Pic\" image\n"
                                           "frame\n",
        {});
    const std::vector<ReadTag> tags = movieTags(movie);
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(tags[0].code, 85);
    TestBitReader tag85(tags[0].body);
    // The description names the depth first and the character as id=, but the tag stores the
    // character, 7, before the depth, 2.
    EXPECT_EQ(tag85.u16(), 7u);
    EXPECT_EQ(tag85.u16(), 2u);
    // bounds= is given as left, top, right, bottom, while Rect takes xmin, xmax, ymin, ymax, so
    // 0,0,80,40 becomes 0, 80, 0, 40.
    EXPECT_EQ(tag85.rect(), (Rect { 0, 80, 0, 40 }));
    EXPECT_EQ(tags[1].code, 70);
    EXPECT_EQ(tags[1].body[0], 0x06); // matrix, character
    EXPECT_EQ(tags[1].body[1], 0x10); // image
    EXPECT_EQ(tags[2].code, 70);
    // The class name bit is 0x08 and the image bit 0x10, which make 0x18 together. The placement
    // by id above must leave 0x08 clear, or a reader would look for a name where the id's bytes
    // stand.
    EXPECT_EQ(tags[2].body[1], 0x18); // image, class name
}

// textsettings asks for advanced anti-aliasing (flag bits 6-7 = 1) with a
// grid fitting in bits 3-5, thickness and sharpness 0.
TEST(DescriptionTest, TextSettingsAskForAdvancedAntiAliasing)
{
    // The base value is 1 << 6 = 0x40, and the grid fitting adds its number times 8. With no
    // option it is 1, giving 0x48; none is 0, giving 0x40; subpixel is 2, giving 0x50.
    const struct {
        const char* options;
        uint8_t flags;
    } cases[] = { { "", 0x48 }, { " grid=none", 0x40 }, { " grid=subpixel", 0x50 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Bytes movie = compileDescription(
            std::string("movie version=10 size=20,20\ntextsettings 9") + c.options + "\nframe\n", {});
        const std::vector<ReadTag> tags = movieTags(movie);
        ASSERT_GE(tags.size(), 1u);
        EXPECT_EQ(tags[0].code, 74);
        // The body is 12 bytes: the text's id 9 as a 16-bit word, the flags, four bytes each for
        // thickness and sharpness, and a closing reserved byte.
        EXPECT_EQ(tags[0].body, (Bytes { 9, 0, c.flags, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    }
}

// The telemetry tag: two reserved bytes, then the password's SHA-256 when
// one is given (the digest of "abc" is the standard's first test vector).
TEST(DescriptionTest, TelemetryTagCarriesThePasswordDigest)
{
    const Bytes abc = { 0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae,
        0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15,
        0xad };
    // With a password the body is 2 + 32 = 34 bytes. Without one it ends after the two reserved
    // bytes, so only its length tells a reader whether a digest is there.
    Bytes withDigest = { 0, 0 };
    withDigest.insert(withDigest.end(), abc.begin(), abc.end());
    const struct {
        const char* options;
        Bytes body;
    } cases[] = { { "", Bytes { 0, 0 } }, { " password=abc", withDigest } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Bytes movie = compileDescription(
            std::string("movie version=10 size=20,20\ntelemetry") + c.options + "\nframe\n", {});
        const std::vector<ReadTag> tags = movieTags(movie);
        ASSERT_GE(tags.size(), 1u);
        EXPECT_EQ(tags[0].code, 93);
        EXPECT_EQ(tags[0].body, c.body);
    }
}

// A button block is DefineButton2 of its records in order: the states as
// flag bits (hit 0x08), character, depth, matrix and colour transform,
// the record end byte, and no condition actions.
TEST(DescriptionTest, ButtonRecords)
{
    const Bytes movie = compileDescription("movie version=10 size=20,20\n"
                                           "button 5 trackasmenu\n"
                                           "record up,over,down id=1 depth=1\n"
                                           "record hit id=2 depth=2 at=1px,2px\n"
                                           "end\n"
                                           "frame\n",
        {});
    const std::vector<ReadTag> tags = movieTags(movie);
    ASSERT_GE(tags.size(), 1u);
    EXPECT_EQ(tags[0].code, 34);
    // The states up, over and down are bits 0x01, 0x02 and 0x04, which make 0x07. The first record
    // sets neither depth nor matrix and relies on ButtonRecord's defaults to equal depth=1 and an
    // unmoved placement.
    std::vector<ButtonRecord> records(2);
    records[0].states = 0x07;
    records[0].characterId = 1;
    records[1].states = 0x08;
    records[1].characterId = 2;
    records[1].depth = 2;
    // The scale is 16.16 fixed point, so 0x10000 is 1. The translation is in twips: 1px,2px
    // becomes 20, 40.
    records[1].matrix = Matrix { 0x10000, 0, 0, 0x10000, 20, 40 };
    TagStream expected;
    // The expected bytes come from the same tag writer the tool can use, so this test is about how
    // record lines turn into ButtonRecord values, not about the byte layout of the tag.
    appendDefineButton2(expected, 5, true, records, {});
    const std::vector<ReadTag> written = readTags(expected.bytes(), 0);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(tags[0].body, written[0].body);
}

// A legacy clip's actions: the reserved word, every event the records
// answer, each record with its size (a key press's key first) and code
// that pushes the record's place in the list, and the closing empty set;
// event sets are 4 bytes from version 6 on, 2 before.
// A placement's filters end its PlaceObject3 record: a count, then each
// kind's type byte and record (16.16 blurs, 8.8 strength, the flag bits and
// quality in a byte).
TEST(DescriptionTest, FiltersOfAPlacement)
{
    const Bytes movie
        = compileDescription("movie version=10 size=1,1\nplace 1 id=1 filters=blur:6:6/glow:#FF0000FF:6:6:2\n"
                             "frame\n",
            {});
    const std::vector<ReadTag> tags = movieTags(movie);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0].code, 70);
    // The first byte is the count, 2. The blur is type 1 with two blurs of 6.0, stored as 00 00 06
    // 00. Its quality was left out and is 1, held above the three low bits, so 1 << 3 = 0x08. The
    // glow is type 2: the colour, two blurs, the strength 2.0 as 00 02, then 0x21, which is the
    // composite flag 0x20 with quality 1.
    const Bytes filters
        = { 2, 1, 0, 0, 6, 0, 0, 0, 6, 0, 0x08, 2, 0xFF, 0, 0, 0xFF, 0, 0, 6, 0, 0, 0, 6, 0, 0, 2, 0x21 };
    ASSERT_GE(tags[0].body.size(), filters.size());
    // Filters are the last thing in this record, so they are compared from the end. The fields
    // before them can change length without touching this test.
    EXPECT_EQ(Bytes(tags[0].body.end() - std::ptrdiff_t(filters.size()), tags[0].body.end()), filters);
}

TEST(DescriptionTest, ClipActionsOfAPlacement)
{
    // Compiles a movie with one placement and returns its first tag. The lambda returns a value,
    // so it cannot use ASSERT; it records a failure and returns an empty tag instead of reading
    // past an empty list.
    const auto placeTag = [](const std::string& movieLine, const std::string& events) {
        const Bytes movie
            = compileDescription(movieLine + "\nplace 1 id=1 events=" + events + "\nframe\n", {});
        const std::vector<ReadTag> tags = movieTags(movie);
        EXPECT_FALSE(tags.empty());
        return tags.empty() ? ReadTag {} : tags[0];
    };
    // Push (0x96) with five bytes of data: type 7, a 32-bit integer, and the value. Then pop
    // (0x17) and the end of the actions. That is 10 bytes in all, the size the records below
    // state.
    const Bytes code1 = { 0x96, 0x05, 0x00, 0x07, 1, 0, 0, 0, 0x17, 0x00 };
    const Bytes code2 = { 0x96, 0x05, 0x00, 0x07, 2, 0, 0, 0, 0x17, 0x00 };
    const Bytes code3 = { 0x96, 0x05, 0x00, 0x07, 3, 0, 0, 0, 0x17, 0x00 };
    // 0x82 says that clip actions (0x80) and a character (0x02) follow. Next come depth 1,
    // character 1, the reserved word and the union of the events: mouse down 0x10 and key down
    // 0x40 give 0x50, and key press sets 0x02 in the third byte.
    Bytes v6 = { 0x82, 1, 0, 1, 0, 0, 0, 0x50, 0x00, 0x02, 0x00 };
    const auto append = [](Bytes& to, std::initializer_list<uint8_t> head, const Bytes& code) {
        to.insert(to.end(), head);
        to.insert(to.end(), code.begin(), code.end());
    };
    append(v6, { 0x10, 0, 0, 0, 10, 0, 0, 0 }, code1);
    append(v6, { 0x40, 0, 0, 0, 10, 0, 0, 0 }, code2);
    // The key counts towards the record's size, so the same 10 bytes of code give 11 here. A
    // reader that skips by this size would otherwise land one byte short of the next record.
    append(v6, { 0x00, 0, 2, 0, 11, 0, 0, 0, 'A' }, code3);
    v6.insert(v6.end(), { 0, 0, 0, 0 });
    const ReadTag six = placeTag("movie version=6 size=1,1", "mousedown,keydown,keypress:A");
    EXPECT_EQ(six.code, 26);
    EXPECT_EQ(six.body, v6);

    // The same layout with two-byte event sets: load 0x01 and mouse down 0x10 give 0x11, and the
    // closing empty set is two bytes too. The records' sizes stay four bytes wide.
    Bytes v5 = { 0x82, 1, 0, 1, 0, 0, 0, 0x11, 0x00 };
    append(v5, { 0x01, 0x00, 10, 0, 0, 0 }, code1);
    append(v5, { 0x10, 0x00, 10, 0, 0, 0 }, code2);
    v5.insert(v5.end(), { 0, 0 });
    EXPECT_EQ(placeTag("movie version=5 size=1,1", "load,mousedown").body, v5);
}

TEST(DescriptionTest, SoundsStartSoundsAndToneStreams)
{
    const Bytes movie = compileDescription("movie version=10 size=10,10 rate=10\n"
                                           "sound 1 format=pcm rate=22050 tone=441,10\n"
                                           "startsound 1 loops=3 in=5 nomultiple stop\n"
                                           "frame\n"
                                           "stream rate=11025 bits=16 stereo tone=100,150,1\n"
                                           "frame\nframe\n",
        {});
    const std::vector<ReadTag> tags = movieTags(movie);
    std::vector<uint16_t> codes;
    for (const ReadTag& t : tags)
        codes.push_back(t.code);
    // A stream's head (18) and first block (19) stand before the ShowFrame (1) that ends their
    // frame, and the second block before the next one. The final 0 is the End tag, which the
    // description does not ask for.
    EXPECT_EQ(codes, (std::vector<uint16_t> { 14, 15, 1, 18, 19, 1, 19, 1, 0 }));
    // DefineSound: id, format (codec 3, 22 kHz, 8-bit mono), 220 samples.
    const Bytes& define = tags[0].body;
    // Seven bytes come before the samples: the id (2), the format (1) and the count (4). 10 ms at
    // 22050 Hz is 220.5 samples, cut to 220, at one byte each.
    ASSERT_EQ(define.size(), 7u + 220u);
    EXPECT_EQ(define[2], 0x38);
    EXPECT_EQ(define[3] | define[4] << 8, 220);
    EXPECT_EQ(define[7], 128) << "a sine starts at silence";
    // The description gives no third tone value, so its default must match the 0.5 passed here.
    EXPECT_EQ(Bytes(define.begin() + 7, define.end()), toneSamples({ 22050, false, false }, 441, 10, 0.5));
    // StartSound: sync bits, then loops and in point flags.
    EXPECT_EQ(tags[1].body[2], 0x30 | 0x04 | 0x01);
    // The head: 11 kHz 16-bit stereo, 1,103 samples a frame (at 10 fps);
    // each block takes a frame's samples, the last what is left.
    EXPECT_EQ(tags[3].body[1], 0x37);
    // 11025 / 10 is 1102.5 samples a frame, rounded up to 1103.
    EXPECT_EQ(tags[3].body[2] | tags[3].body[3] << 8, 1103);
    EXPECT_EQ(tags[4].body.size(), 1103u * 4u);
    // 150 ms at 11025 Hz is 1653.75 samples, cut to 1653. The first block takes 1103, which leaves
    // 550. A 16-bit stereo sample is four bytes, so this block has 2200 bytes and is not padded to
    // a full frame.
    EXPECT_EQ(tags[6].body.size(), (1653u - 1103u) * 4u);
    // The format byte has two bits for the rate, which name 5512, 11025, 22050 and 44100 Hz. 8000
    // is not among them, so it is refused rather than changed to a near one.
    EXPECT_THROW(
        compileDescription("movie version=10 size=10,10\nsound 1 format=pcm rate=8000 tone=1,1\n", {}),
        DescriptionError);
}

TEST_F(ScratchDir, ToolWritesTheMovieOrNothing)
{
    const auto good = write("good.qmvd", "movie version=10 size=20,20\nframe\n");
    const auto bad = write("bad.qmvd", "movie version=10 size=20,20\nframe\nplace 1\n");
    const auto out = m_dir / "out.qmv";
    std::ostringstream err;
    const std::vector<std::string> badArgs = { "-o", out.string(), bad.string() };
    EXPECT_EQ(runMovieTool(badArgs, err), 1);
    // The tool reports the path, the line and the message in one line, and nothing else may be
    // written to err. This has to be checked before the next run, since err is shared and keeps
    // its text.
    EXPECT_EQ(err.str(), bad.string() + ":3: a placement that does not move needs a character\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::vector<std::string> goodArgs = { "-o", out.string(), good.string() };
    EXPECT_EQ(runMovieTool(goodArgs, err), 0);
    EXPECT_EQ(readFile(out), compileDescription(readText(good), {}));
    // The three files are the two descriptions and out.qmv.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 3); // no temporary left

    // These argument lists must fail before a movie is written: the first has no -o, the second no
    // input file, the third a --stub but no -o, and the last an unknown option.
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { good.string() }, std::vector<std::string> { "-o", out.string() },
            std::vector<std::string> { "--stub", "x", good.string() },
            std::vector<std::string> { "--bogus", "-o", out.string(), good.string() } })
        EXPECT_EQ(runMovieTool(args, err), 1);
}

// A movie built for debugging: its modules, lines and breakpoints go into
// the debug-information block written beside it ("x.qmd" for "x.qmv"), in
// the order described; a rebuild without them removes the stale block.
TEST_F(ScratchDir, DebugLinesWriteTheDebugInformationBesideTheMovie)
{
    // The description sees \n as two characters inside the quotes and turns them into one line
    // feed, which the expected source text below contains.
    const auto described = write("debug.qmvd",
        "movie version=10 size=20,20\n"
        "debugmodule 3 \"Main.as\" source=\"trace(1)\\n\"\n"
        "debugline 3 1 offset=12\n"
        "debugbreak 3 1\n"
        "frame\n");
    const auto out = m_dir / "debug.qmv";
    std::ostringstream err;
    ASSERT_EQ(runMovieTool(std::vector<std::string> { "-o", out.string(), described.string() }, err), 0)
        << err.str();
    Bytes expected = { 'V', 'M', 'D', 6 };
    // Words are 32-bit and little-endian; strings end with a 0 byte. That is why a source holding
    // a 0 byte is refused in the cases below: it would end the string early.
    const auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            expected.push_back(uint8_t(v >> (8 * i)));
    };
    const auto text = [&](const std::string& v) {
        expected.insert(expected.end(), v.begin(), v.end());
        expected.push_back(0);
    };
    // Each record opens with its kind: 0 for the module, 1 for the line with its module, number
    // and offset, 2 for the breakpoint.
    word(0), word(3), word(0), text("Main.as"), text("trace(1)\n");
    word(1), word(3), word(1), word(12);
    word(2), word(3 | 1u << 16);
    EXPECT_EQ(readFile(m_dir / "debug.qmd"), expected);
    // A path that does not end in .qmv keeps its own ending and has .qmd added to it.
    EXPECT_EQ(debugInfoPathFor("a/b.swf"), "a/b.swf.qmd");

    write("debug.qmvd", "movie version=10 size=20,20\nframe\n");
    ASSERT_EQ(runMovieTool(std::vector<std::string> { "-o", out.string(), described.string() }, err), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "debug.qmd"));

    const ErrorCase cases[] = {
        { "line of no module", "movie version=10 size=1,1\ndebugline 2 1\n", 2, "no debugmodule line" },
        { "module twice", "movie version=10 size=1,1\ndebugmodule 1 \"a\"\ndebugmodule 1 \"b\"\n", 3,
            "already described on line 2" },
        { "line too wide", "movie version=10 size=1,1\ndebugmodule 1 \"a\"\ndebugline 1 65536\n", 3,
            "a line" },
        { "a 0 byte in a source", "movie version=10 size=1,1\ndebugmodule 1 \"a\" source=\"x\\x00\"\n", 2,
            "no 0 byte" },
    };
    for (const ErrorCase& c : cases)
        expectError(c);
}

TEST_F(ScratchDir, StubsComeFromTheirFiles)
{
    // A stub is 24 bytes, the first four of them zero. The other twenty get distinct nonzero
    // values, from 28 up to 161, so that a shifted or cut copy cannot compare equal.
    Bytes stub(24, 0);
    for (size_t i = 4; i < 24; ++i)
        stub[i] = uint8_t(i * 7);
    const auto stubFile = write("Lib.stub", std::string(stub.begin(), stub.end()));
    const auto shortFile = write("Short.stub", std::string(20, '\0'));
    DescriptionOptions options;
    options.stubs["lib"] = stubFile;
    options.stubs["short"] = shortFile;
    const Bytes movie = compileDescription(
        "movie version=10 size=1,1\nblock lib name=\"a\" lazy\nrawblock lib\nblock lib\nframe\n", options);
    const auto tags = movieTags(movie);
    ASSERT_EQ(tags.size(), 5u);
    // Tag 82 starts with a 32-bit flag word, 1 for lazy, and the name with its closing 0 byte; the
    // stub follows unchanged. rawblock writes tag 72, which has neither flags nor name. The third
    // block has no options, so its flag word is 0 and its name is just the closing byte.
    Bytes named = { 1, 0, 0, 0, 'a', 0 };
    named.insert(named.end(), stub.begin(), stub.end());
    EXPECT_EQ(tags[0].code, 82);
    EXPECT_EQ(tags[0].body, named);
    EXPECT_EQ(tags[1].code, 72);
    EXPECT_EQ(tags[1].body, stub);
    Bytes eager = { 0, 0, 0, 0, 0 };
    eager.insert(eager.end(), stub.begin(), stub.end());
    EXPECT_EQ(tags[2].body, eager);
    // The file has 20 bytes where a stub needs 24, so it must be refused rather than padded.
    EXPECT_THROW(compileDescription("movie version=10 size=1,1\nblock short\n", options), DescriptionError);
}

// A code block carries its file whole in tag 82; a file that would read as
// a stub (four zero bytes first, or shorter than that) or a name without a
// file is refused.
TEST_F(ScratchDir, CodeBlocksCarryTheirBytecodeFiles)
{
    // The first four bytes are not all zero, so this does not look like a stub and is accepted.
    // The content is not parsed further here; the seven bytes only have to come out as they went
    // in.
    const Bytes code = { 0x10, 0, 0x2e, 0, 1, 2, 3 };
    DescriptionOptions options;
    options.codes["lines"] = write("Lines.tqb", std::string(code.begin(), code.end()));
    options.codes["stub"] = write("Stub.tqb", std::string(24, '\0'));
    options.codes["short"] = write("Short.tqb", std::string(3, '\x10'));
    const Bytes movie
        = compileDescription("movie version=10 size=1,1\ncodeblock lines name=\"L\" lazy\nframe\n", options);
    const auto tags = movieTags(movie);
    ASSERT_EQ(tags.size(), 3u);
    Bytes named = { 1, 0, 0, 0, 'L', 0 };
    named.insert(named.end(), code.begin(), code.end());
    EXPECT_EQ(tags[0].code, 82);
    EXPECT_EQ(tags[0].body, named);
    // The first name's file begins with four zero bytes, the second's has three bytes, and the
    // third has no entry in options.codes.
    for (const char* name : { "stub", "short", "missing" }) {
        SCOPED_TRACE(name);
        EXPECT_THROW(
            compileDescription(std::string("movie version=10 size=1,1\ncodeblock ") + name + "\n", options),
            DescriptionError);
    }
}

// The build made this movie from a description with the fixture library's
// stub; it carries the stub the generator wrote last, so a rebuilt block
// reached it.
TEST(DescriptionTest, BuiltMovieCarriesTheGeneratedStub)
{
    const Bytes stub = readFile(VH_MOVIE_STUB_FILE);
    ASSERT_EQ(stub.size(), 24u);
    const auto tags = movieTags(readFile(VH_MOVIE_STUB_CARRIER));
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(tags[0].code, 69);
    EXPECT_EQ(tags[1].code, 82);
    // Tag 82 has flags and a name of unknown length in front, so the stub is taken from the end.
    // Tag 72 is the stub alone and is compared whole.
    EXPECT_EQ(Bytes(tags[1].body.end() - 24, tags[1].body.end()), stub);
    EXPECT_EQ(tags[2].code, 72);
    EXPECT_EQ(tags[2].body, stub);
}

// A Japanese font: its code table holds code page 932 codes in their order,
// its flags say so, and characters no face draws take blank glyphs.
TEST(DescriptionTest, AJapaneseFontKeepsCodePage932Codes)
{
    // The literal is split before the A because a hex escape takes every hex digit after it:
    // written together, \xA5A would be read as one escape. The characters are given as U+65E5 and
    // then A, the reverse of the order expected in the font.
    const Bytes movie = compileDescription("movie version=10 size=1,1\n"
                                           "font 6 \"Kana\" face=DejaVuSans chars=\"\xE6\x97\xA5"
                                           "A\" shiftjis\n"
                                           "text 7 bounds=0,0,1,1\n"
                                           "run font=6 height=240 \"A\xE6\x97\xA5\"\n"
                                           "end\n",
        {});
    const auto tags = movieTags(movie);
    ASSERT_GE(tags.size(), 2u);
    const Bytes& body = tags[0].body;
    TestBitReader r(body);
    r.u16();
    const uint32_t flags = r.u8();
    // Bit 0x40 marks the codes as Japanese ones. Without it a reader would take 0x93FA for a
    // Unicode character.
    EXPECT_EQ(flags & 0x40u, 0x40u);
    r.u8();
    r.bytes(r.u8());
    const uint32_t count = r.u16();
    ASSERT_EQ(count, 2u);
    const size_t table = r.position();
    std::vector<uint32_t> offsets;
    // The table has one entry more than there are glyphs; the last gives the start of the code
    // table. Bit 0x08 selects 32-bit entries instead of 16-bit ones, and offsets count from the
    // start of this table, not of the body.
    for (uint32_t i = 0; i <= count; ++i)
        offsets.push_back(flags & 0x08 ? r.u32() : r.u16());
    TestBitReader codes(body, table + offsets[count]);
    EXPECT_EQ(codes.u16(), uint32_t('A'));
    EXPECT_EQ(codes.u16(), 0x93FAu); // 日
}

// DefineFont4 holding the whole Debian font file after its id, flags
// (data, italic, bold) and name.
// A device font's information record follows its DefineFont3: the name,
// the device-font flag with 16-bit codes and the style, then each glyph's
// code in glyph order.
TEST(DescriptionTest, ADeviceFontCarriesItsInformationRecord)
{
    const Bytes movie = compileDescription(
        "movie version=10 size=20,20\nfont 4 \"_sans\" face=DejaVuSans chars=\"ba\" bold deviceinfo\n", {});
    const std::vector<ReadTag> tags = movieTags(movie);
    ASSERT_GE(tags.size(), 2u);
    EXPECT_EQ(tags[0].code, 75);
    ASSERT_EQ(tags[1].code, 13);
    // The name is preceded by its length, 5, with no closing 0 byte. The codes come out as a, b
    // although chars= lists b first, since glyphs are kept in code order. Each code takes two
    // bytes.
    const std::vector<uint8_t> expected = { 4, 0, 5, '_', 's', 'a', 'n', 's', 0x13, 'a', 0, 'b', 0 };
    EXPECT_EQ(tags[1].body, expected);
}

TEST(DescriptionTest, WholeFontFileForTextLines)
{
    const Bytes movie = compileDescription(
        "movie version=10 size=1,1\nfontfile 3 \"Parlour\" face=DejaVuSans italic\n", {});
    const auto tags = movieTags(movie);
    ASSERT_GE(tags.size(), 1u);
    ASSERT_EQ(tags[0].code, 91);
    const Bytes file = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(file.empty());
    const Bytes& body = tags[0].body;
    TestBitReader r(body);
    EXPECT_EQ(r.u16(), 3u);
    // 0x04 says that font data follows and 0x02 is italic. The bold bit 0x01 must stay clear.
    EXPECT_EQ(r.u8(), 0x04u | 0x02u);
    EXPECT_EQ(r.bytes(8), Bytes({ 'P', 'a', 'r', 'l', 'o', 'u', 'r', 0 }));
    // The font starts after the id (2), the flags (1) and the name with its 0 byte (8), so at 11.
    // The four-iterator form also compares the lengths, so extra bytes at the end would fail.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), body.begin() + 11, body.end()));
    EXPECT_EQ(body.size(), 11 + file.size());
}

// DefineFont3 from the Debian font: glyphs in code order, every outline a
// closed run of records, layout tables, and a text run whose glyphs and
// advances come from that font.
TEST(DescriptionTest, FontOutlinesFromTheDebianFont)
{
    const Bytes movie = compileDescription("movie version=10 size=1,1\n"
                                           "font 6 \"Sans\" face=DejaVuSans chars=\"oA o\" bold\n"
                                           "text 7 bounds=0,0,1,1\n"
                                           "run font=6 height=240 \"Ao\"\n"
                                           "end\n",
        {});
    const auto tags = movieTags(movie);
    ASSERT_GE(tags.size(), 2u);
    ASSERT_EQ(tags[0].code, 75);
    const Bytes& body = tags[0].body;
    TestBitReader r(body);
    EXPECT_EQ(r.u16(), 6u);
    const uint32_t flags = r.u8();
    // 0x80 announces the layout tables, 0x04 16-bit codes and 0x01 bold. Bit 0x08 is masked out
    // because it depends on how large the outlines are, and the reading of the offsets below
    // follows it either way.
    EXPECT_EQ(flags & ~0x08u, 0x80u | 0x04u | 0x01u);
    r.u8();
    EXPECT_EQ(r.u8(), 4u);
    r.bytes(4);
    const uint32_t count = r.u16();
    // chars= holds o twice, and the repeat adds no glyph.
    ASSERT_EQ(count, 3u); // ' ', 'A', 'o'
    const size_t table = r.position();
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i <= count; ++i)
        offsets.push_back(flags & 0x08 ? r.u32() : r.u16());
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        TestBitReader g(body, table + offsets[i]);
        ShapeReader shape { g, ShapeForm { true, false } };
        shape.shape(false);
        // Each outline must end exactly where the next begins. For the last glyph, offsets[count]
        // makes the start of the code table serve as that end.
        EXPECT_EQ(g.position(), table + offsets[i + 1]);
        const size_t edges = std::count_if(shape.seen.begin(), shape.seen.end(), [](const std::string& s) {
            return s.starts_with("line") || s.starts_with("curve") || s.starts_with("horizontal")
                || s.starts_with("vertical");
        });
        EXPECT_EQ(edges == 0, i == 0); // only the space is empty
    }
    TestBitReader layout(body, table + offsets[count]);
    EXPECT_EQ(layout.u16(), uint32_t(' '));
    EXPECT_EQ(layout.u16(), uint32_t('A'));
    EXPECT_EQ(layout.u16(), uint32_t('o'));
    const uint32_t ascent = layout.u16(), descent = layout.u16();
    // Skips the leading, which stands between the descent and the advances.
    layout.u16();
    EXPECT_GT(ascent, 15000u); // about 0.93 em of 20480
    EXPECT_GT(descent, 3000u);
    uint32_t advances[3];
    for (uint32_t& a : advances)
        a = layout.u16();
    EXPECT_GT(advances[1], 10000u);
    Rect boundsA;
    // The bounds are in glyph order, so the space's are read and dropped to reach those of A, and
    // those of o are dropped after it. The reads cannot be left out, because a rectangle's length
    // is known only by reading it.
    layout.rect();
    boundsA = layout.rect();
    EXPECT_LT(boundsA.ymin, -10000); // glyphs stand above the baseline: y grows downwards
    EXPECT_EQ(boundsA.ymax, 0);
    layout.rect();
    // The kerning count is 0 and nothing may follow it, so a table of the wrong length above would
    // show here as well.
    EXPECT_EQ(layout.u16(), 0u);
    EXPECT_TRUE(layout.atEnd());

    ASSERT_EQ(tags[1].code, 11);
    TestBitReader text(tags[1].body);
    text.u16();
    text.rect();
    text.matrix();
    const uint32_t indexBits = text.u8(), advanceBits = text.u8();
    // 0x80 marks a style-change record and 0x08 says that it carries a font. The font id and the
    // height follow for that reason.
    EXPECT_EQ(text.u8(), 0x88u);
    EXPECT_EQ(text.u16(), 6u);
    EXPECT_EQ(text.u16(), 240u);
    EXPECT_EQ(text.u8(), 2u);
    // Glyph indexes count from 0 in code order: the space is 0, A is 1 and o is 2.
    EXPECT_EQ(text.bits(indexBits), 1u);
    // Font advances are in units of 20480 to the em, so they are scaled by height / 20480. Adding
    // 10240, half the divisor, rounds to the nearest twip: an advance of 12000 at height 240 is
    // 140.625 and becomes 141.
    EXPECT_EQ(uint32_t(text.sbits(advanceBits)), (advances[1] * 240 + 10240) / 20480);
    EXPECT_EQ(text.bits(indexBits), 2u);
    EXPECT_EQ(uint32_t(text.sbits(advanceBits)), (advances[2] * 240 + 10240) / 20480);
}

} // namespace
} // namespace qmvwriter
