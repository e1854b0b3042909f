// player/movie/tests/ContentIntakeTest.cpp: content that is no movie
// through the movie object: an image becomes a movie that the intake
// parses, unrecognised content ends in 2124, an attachment is refused,
// and a streamed MP3 grows a movie with one frame per MP3 frame.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/ContentMovieBuilder.h"
#include "player/movie/tests/ContentSupport.h"
#include "player/movie/tests/MovieTestSupport.h"

#include <string>

namespace {

using movietest::deliverInPieces;
using movietest::makeMovie;
using movietest::RecordingLoader;

// Streams bytes into ScriptPlayer objects in the order a load would and checks what the intake
// makes of them. The fixture installs a PNG-only size reader for each test, and its helpers wire a
// movie to a loader that records events and hand it a delivery. Classification happens as bytes
// arrive, an image's movie is built only once streamSecurityReady is called, and streamComplete
// then reports to the loader or closes a growing sound movie. Response headers and load flags have
// to be set before the first bytes, because they steer that first decision.
class ContentIntakeTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        content::setImageSizeReader(contenttest::readPngSize);
    }
    // The size reader is set through a free function, not on the player, so it would outlive this
    // fixture if it were not cleared here.
    void TearDown() override
    {
        content::setImageSizeReader(nullptr);
        LegacyPlayerFixture::TearDown();
    }
    // The movie gets a raw loader pointer, so tests declare the loader before the movie and it is
    // destroyed after it. A null loader is allowed, and the version matters because it decides
    // which signatures count.
    std::unique_ptr<ScriptPlayer> newMovie(RecordingLoader* loader, int version)
    {
        auto movie = std::make_unique<ScriptPlayer>(player());
        movie->setLoader(loader);
        movie->setVersion(version);
        movie->setURL("http://example.test/content");
        return movie;
    }
    static void receive(ScriptPlayer& movie, const std::vector<uint8_t>& bytes)
    {
        movie.streamReceived(bytes.data(), int32_t(bytes.size()), false);
    }
};

TEST_F(ContentIntakeTest, APngThroughALoaderBecomesATX3MovieOfItsSize)
{
    RecordingLoader loader;
    auto movie = newMovie(&loader, 10);
    const std::vector<uint8_t> png = contenttest::pngHeader(100, 50);
    // Split: nothing is recognised from the first 5 bytes.
    movie->streamReceived(png.data(), 5, false);
    EXPECT_EQ(movie->contentKind(), 0);
    // The header is 33 bytes long, so this second delivery brings the remaining 28 and recognition
    // must work on the joined data, not on this piece alone.
    movie->streamReceived(png.data() + 5, int32_t(png.size() - 5), false);
    EXPECT_EQ(movie->contentKind(), 16);
    EXPECT_EQ(movie->declaredLength(), -1) << "built once the data may be used";
    movie->streamSecurityReady();
    ASSERT_TRUE(movie->headerParsed());
    // Sizes are in twips, 20 to a pixel: 100 x 50 pixels give 2000 x 1000.
    EXPECT_EQ(movie->frameRect().xmax, 2000);
    EXPECT_EQ(movie->frameRect().ymax, 1000);
    EXPECT_EQ(movie->fileAttributes() & ScriptPlayer::kAttributeTX3, ScriptPlayer::kAttributeTX3);
    EXPECT_TRUE(movie->isTX3());
    EXPECT_EQ(movie->framesLoaded(), ScriptPlayer::kAllFramesLoaded);
    // By now the received data is the generated movie and no longer the PNG bytes, which is why it
    // can be walked as tags.
    const std::vector<uint8_t> made(movie->receivedData(), movie->receivedData() + movie->loadedLength());
    const auto parsed = contenttest::parseMovie(made);
    EXPECT_EQ(parsed.count(90), 1u);
    EXPECT_EQ(parsed.count(85), 1u);
    movie->streamComplete(true, 10);
    EXPECT_EQ(loader.events, std::vector<std::string> { "complete" });
}

// An image's timeline that has shown its frame leaves the frame driver's
// threads; a movie's timeline that ends stays there (script may play it
// again).
TEST_F(ContentIntakeTest, AnImagesTimelineLeavesTheThreadsWhenItEnds)
{
    RecordingLoader loader;
    auto image = newMovie(&loader, 10);
    receive(*image, contenttest::pngHeader(4, 4));
    image->streamSecurityReady();
    image->streamComplete(true, 10);
    ASSERT_EQ(image->contentKind(), 16);
    auto movie = newMovie(&loader, 10);
    // This movie carries the TX3 attribute too, so the two timelines differ in where their content
    // came from and not in their kind of script.
    receive(
        *movie, movietest::makeMovie({ .version = 10, .frames = 1, .flags = ScriptPlayer::kAttributeTX3 }));
    ASSERT_TRUE(movie->isTX3());
    for (ScriptPlayer* each : { image.get(), movie.get() }) {
        each->setDisplayList(player()->mainDisplayList());
        // With looping off a one-frame timeline ends instead of starting over, and the four
        // advances below are more than enough to reach that end.
        each->setFlag(ScriptThread::kLoop, false);
        ASSERT_NE(each->registryIndex(), 0u);
    }
    for (int frame = 0; frame < 4; ++frame) {
        image->advanceFrame();
        movie->advanceFrame();
    }
    EXPECT_FALSE(image->isPlaying());
    EXPECT_EQ(image->registryIndex(), 0u);
    EXPECT_FALSE(movie->isPlaying()) << movie->currentFrame() << " " << movie->totalFrames() << " "
                                     << movie->status();
    EXPECT_NE(movie->registryIndex(), 0u);
}

TEST_F(ContentIntakeTest, UnrecognisedOrUnreadableContentEndsAsAnUnknownType)
{
    player()->rootMovie()->setVersion(13);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int version;
    };
    const std::vector<uint8_t> gif = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0 };
    const std::vector<uint8_t> jpeg = { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0 };
    // The first case fails at recognition, since version 7 does not accept a GIF. The other two
    // carry known signatures but fail at the size: readPngSize needs 24 bytes, and these have 13
    // and 6.
    const Case cases[] = {
        { "a GIF for version-7 content", gif, 7 },
        { "a GIF whose header no reader reads", gif, 9 },
        { "a JPEG whose header cannot be read", jpeg, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLoader loader;
        auto movie = newMovie(&loader, c.version);
        receive(*movie, c.bytes);
        movie->streamSecurityReady();
        EXPECT_FALSE(movie->headerParsed());
        movie->streamComplete(true, 10);
        // The order counts: the loader hears of completion first and of the unknown type after it.
        EXPECT_EQ(
            loader.events, (std::vector<std::string> { "complete", "2124 Loaded file is an unknown type." }));
    }
}

TEST_F(ContentIntakeTest, AMovieServedAsANamedAttachmentIsRefusedWith2190)
{
    RecordingLoader loader;
    auto movie = newMovie(&loader, 10);
    movie->setResponseHeaders("Content-Disposition: Attachment; filename=\"game.qmv\"\r\n");
    // The bytes are an ordinary movie, so only the header set above can cause the refusal.
    receive(*movie, makeMovie({}));
    EXPECT_EQ(movie->status(), ScriptPlayer::kStreamRefused);
    EXPECT_EQ(loader.events, std::vector<std::string> { "2190 http://example.test/content" });
}

TEST_F(ContentIntakeTest, ARootMovieRefusedByNoSniffAbortsThePlayer)
{
    // Refusal takes both nosniff and a content type that is present and wrong; nosniff with no
    // type at all lets the movie through.
    for (const auto& [headers, refused] : {
             std::pair { "X-Content-Type-Options: nosniff\r\nContent-Type: text/html\r\n", true },
             std::pair {
                 "X-Content-Type-Options: nosniff\r\nContent-Type: application/x-pelmora-vexa\r\n", false },
             std::pair { "X-Content-Type-Options: nosniff\r\n", false },
         }) {
        SCOPED_TRACE(headers);
        player()->setAbortFlag(false);
        ASSERT_NE(player()->loadMovie("file:///nowhere/root.qmv", true), nullptr);
        ScriptPlayer* root = player()->rootMovie();
        // Cleared after loadMovie so that a true value below can only come from the delivery that
        // follows.
        player()->setMovieReady(false);
        root->setResponseHeaders(headers);
        receive(*root, makeMovie({}));
        EXPECT_EQ(player()->abortFlag(), refused);
        EXPECT_EQ(player()->movieReady(), !refused);
    }
    player()->setAbortFlag(false);
}

TEST_F(ContentIntakeTest, AStreamedMp3GrowsAMovieFrameByFrame)
{
    auto movie = newMovie(nullptr, 9);
    movie->setLoadFlags(ScriptPlayer::kLoadStreamedSound);
    const std::vector<uint8_t> mp3 = contenttest::mp3Frames(30);
    // The first two deliveries are too short to recognise.
    deliverInPieces(mp3, { 2, 1, 500, 77, 1300 },
        [&](const uint8_t* p, int32_t n) { movie->streamReceived(p, n, false); });
    EXPECT_EQ(movie->contentKind(), 8);
    ASSERT_TRUE(movie->headerParsed());
    EXPECT_EQ(movie->frameRect().xmax, 200);
    // The frame total is a fixed figure in the generated header. It says nothing of the 30 frames
    // streamed, which show up in framesLoaded.
    EXPECT_EQ(movie->totalFrames(), 1000);
    // Every MP3 frame has its ShowFrame; frame counting starts at -1.
    EXPECT_EQ(movie->framesLoaded(), 30 - 1);
    // One MP3 frame holds 1152 samples, so at 44100 Hz the movie's frame lasts about 26.12 ms.
    EXPECT_NEAR(movie->frameInterval(), 1152 * 1000.0 / 44100, 1e-9);
    const int32_t before = movie->loadedLength();
    movie->streamComplete(true, 9);
    // An End tag is a bare two-byte header with code 0 and length 0, hence the growth by exactly
    // 2.
    EXPECT_EQ(movie->loadedLength(), before + 2) << "the End tag";
}

} // namespace
