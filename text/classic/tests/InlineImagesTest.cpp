// text/classic/tests/InlineImagesTest.cpp: img tags become images beside
// the text: the margins of the lines they sit beside, stacking, their
// display objects (through a recording host), loading and deleting.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "net/access/SecurityContext.h"
#include "player/display/SObject.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "text/classic/ImageTag.h"
#include "text/classic/InlineImageHost.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// Each test gives a Field some HTML and then compares three things: the field's list of ImageTag
// entries, the left edges of its wrapped lines, and what RecordingHost stored. The fixture
// installs that host before the test body runs, so the field's requests for clips, masks, sizes
// and removal land in plain Clip records. A clip pointer held by an ImageTag is one of those
// records in disguise, and RecordingHost::of turns it back. Layout values are in twips, 20 to the
// pixel, while clip positions and sizes are in pixels.
constexpr uint16_t kImageFields
    = RichEdit::kEmbedFonts | RichEdit::kHtml | RichEdit::kMultiline | RichEdit::kWordWrap;
// 400 pixels wide, tall enough for every line.
const SRECT kBounds { 0, 8000, 0, 8000 };

// Display objects are tokens here: the host hands out addresses of its own
// slots and records what the field asks of them.
class RecordingHost : public InlineImageHost {
public:
    struct Clip {
        std::string name;
        int32_t width = 0, height = 0;
        double x = 0, y = 0, xScale = 100, yScale = 100;
        bool removed = false;
        bool isMask = false;
        bool loaded = false; // made by loadFromUrl
    };
    // Tokens are addresses into this vector, so it gets its full size at once and must not grow: a
    // reallocation would leave the field holding dangling clips. One host can therefore hand out
    // 64 tokens, masks included.
    std::vector<Clip> clips = std::vector<Clip>(64);
    size_t used = 0;
    std::vector<std::string> libraryNames;
    std::vector<std::string> urls;
    // The size library content reports.
    int32_t contentWidth = 30, contentHeight = 40;

    // The result must go back to the field only as an opaque pointer. It doesn't point to a real
    // SObject, so nothing may call a member through it.
    SObject* token(Clip** out)
    {
        *out = &clips[used];
        return reinterpret_cast<SObject*>(&clips[used++]);
    }
    static Clip& of(SObject* clip) { return *reinterpret_cast<Clip*>(clip); }

    SObject* createFromLibrary(RichEdit&, ImageTag& image) override
    {
        // The name is recorded before the failure cases, so a test sees the request even when no
        // clip comes back.
        libraryNames.push_back(image.src);
        if (image.src == "missing")
            return nullptr;
        // A class whose construction raises.
        if (image.src == "Throwing") {
            // Returning null alone means there is nothing to show. Setting this flag as well is
            // what sends the field on to loadFromUrl with the same src.
            image.loadFromUrl = true;
            return nullptr;
        }
        Clip* c = nullptr;
        SObject* clip = token(&c);
        // token has already advanced the counter, so the first clip of a host is "instance1".
        c->name = "instance" + std::to_string(used);
        c->width = contentWidth;
        c->height = contentHeight;
        return clip;
    }
    // Width and height stay 0 here, as for content that is still on its way. A test delivers the
    // size later by calling onImageLoaded with the clip.
    SObject* loadFromUrl(RichEdit&, const ImageTag& image) override
    {
        urls.push_back(image.src);
        Clip* c = nullptr;
        SObject* clip = token(&c);
        c->name = image.id.empty() ? "holder" + std::to_string(used) : image.id;
        c->loaded = true;
        return clip;
    }
    // The pointer stays valid only while the record's name is left unchanged.
    const char* nameOf(SObject* clip) override { return of(clip).name.c_str(); }
    void setSize(SObject* clip, int32_t width, int32_t height) override
    {
        of(clip).width = width;
        of(clip).height = height;
    }
    void getSize(SObject* clip, int32_t* width, int32_t* height) override
    {
        *width = of(clip).width;
        *height = of(clip).height;
    }
    void setX(SObject* clip, double x) override { of(clip).x = x; }
    void setY(SObject* clip, double y) override { of(clip).y = y; }
    void setScale(SObject* clip, double xScale, double yScale) override
    {
        of(clip).xScale = xScale;
        of(clip).yScale = yScale;
    }
    // A mask takes the next free slot, just as a clip does, and isMask tells the two apart.
    SObject* createMask(RichEdit&, SObject*, int32_t width, int32_t height) override
    {
        Clip* c = nullptr;
        SObject* mask = token(&c);
        c->isMask = true;
        c->width = width;
        c->height = height;
        return mask;
    }
    // Removal only sets a flag and the slot is not reused, so a test can still inspect a clip
    // after the field has dropped its image. The mask is null for an image that has none.
    void remove(RichEdit&, SObject* clip, SObject* mask) override
    {
        of(clip).removed = true;
        if (mask)
            of(mask).removed = true;
    }
};

class InlineImagesTest : public FixtureFontTest {
protected:
    // The installed host is shared by every field, not owned by one. A Field local to a test body
    // is destroyed before TearDown, so it can still reach the host while it goes away.
    void SetUp() override { InlineImageHost::setHost(&host); }
    void TearDown() override { InlineImageHost::setHost(nullptr); }

    // Words enough for many lines of a 400-pixel field.
    static std::string words(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "word ";
        return text;
    }
    // The left edge of each line's text in pixels, with its top.
    struct LineStart {
        double top;
        double left;
    };
    // Tops are summed from the line heights, starting at 0 for the first line, so they are
    // distances within the text and don't change when the field scrolls. Dividing by 20.0 keeps
    // fractions of a pixel.
    static std::vector<LineStart> lineStarts(Field& field)
    {
        std::vector<LineStart> out;
        int64_t top = 0;
        for (int32_t l = 0; l < field->lineCount(); ++l) {
            out.push_back({ top / 20.0, field->getCharX(l, 0, nullptr, RichEdit::kRawPosition) / 20.0 });
            LineMetrics m;
            field->getLineMetrics(l, &m);
            top += m.height;
        }
        return out;
    }
    // Every line whose top is above limit starts at margin, the others at 0.
    static void expectMarginAbove(Field& field, double limit, double margin)
    {
        const std::vector<LineStart> starts = lineStarts(field);
        // These two guards make sure that lines exist on both sides of the limit; otherwise the
        // loop could pass without testing the return to margin 0. A failing ASSERT leaves only
        // this helper, and the calling test goes on.
        ASSERT_GT(starts.size(), 8u);
        ASSERT_GT(starts.back().top, limit) << "the text reaches below the image";
        for (size_t l = 0; l < starts.size(); ++l) {
            SCOPED_TRACE(l);
            // A line whose top is exactly at the limit already counts as below the image. The
            // margin is compared exactly: 2320 twips divided by 20 is 116 with no rounding.
            EXPECT_EQ(starts[l].left, starts[l].top < limit ? margin : 0.0) << "line top " << starts[l].top;
        }
    }

    RecordingHost host;
};

TEST_F(InlineImagesTest, TextFlowsBesideALeftImageAtTheStart)
{
    Field field(10, kImageFields, kBounds);
    field->setHtmlText(("<img src=\"pic\" width=\"100\" height=\"50\">" + words(120)).c_str(), true);
    // 100 pixels plus 8 of space on each side; 50 pixels plus 8 above and
    // below.
    expectMarginAbove(field, 66, 116);
    const ImageTag* image = field->getImageTags();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->atTextStart);
    EXPECT_EQ(image->y, 0);
    ASSERT_NE(image->clip, nullptr);
    EXPECT_EQ(RecordingHost::of(image->clip).x, 10) << "hspace, plus 2 from version 9";
    EXPECT_EQ(RecordingHost::of(image->clip).y, 10) << "vspace, plus 2 from version 9";
    EXPECT_EQ(RecordingHost::of(image->clip).width, 100) << "the tag's size is given to the clip";
    EXPECT_NE(image->mask, nullptr) << "a library image is clipped to the field";
}

TEST_F(InlineImagesTest, AScrollMovesTheImagesWithTheText)
{
    // Declared before the field, so that the collector which made the node outlives the field
    // using it.
    VHgc::CollectorHost collector;
    SObject* node = SObject::create(collector.gc(), nullptr);
    // Only 100 pixels high, so that 120 words overflow and there is something to scroll.
    Field field(10, kImageFields, SRECT { 0, 8000, 0, 2000 }, {}, node);
    field->setHtmlText(("<img src=\"pic\" width=\"100\" height=\"50\">" + words(120)).c_str(), true);
    const ImageTag* image = field->getImageTags();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->clip, nullptr);
    // With less room to scroll, the position 2 set below could not be reached and the expected
    // shift would be wrong.
    ASSERT_GE(field->getMaxScrollV(), 2);
    const double top = RecordingHost::of(image->clip).y;
    const std::vector<LineStart> starts = lineStarts(field);
    field->setScrollV(2);
    field->notifyScroll(1, nullptr);
    // Scroll positions count from 0, so position 2 puts the third line, starts[2], at the top. The
    // clip moves by whole pixels: a line top of 25.6 would shift it by 25.
    EXPECT_EQ(RecordingHost::of(image->clip).y, top - std::trunc(starts[2].top)) << "up by two lines";
    field->setScrollV(0);
    field->notifyScroll(1, nullptr);
    EXPECT_EQ(RecordingHost::of(image->clip).y, top);
}

TEST_F(InlineImagesTest, RightImagesOfOneParagraphStack)
{
    Field field(9, kImageFields, kBounds);
    field->setHtmlText(
        ("<p>" + words(2) + "<img src=\"a\" align=\"right\" width=\"50\" height=\"20\">"
            + "<img src=\"b\" align=\"right\" width=\"50\" height=\"20\">" + words(150) + "</p>")
            .c_str(),
        true);
    // The list follows the order of the tags in the text, so the first entry is "a" and the next
    // is "b".
    const ImageTag* first = field->getImageTags();
    ASSERT_NE(first, nullptr);
    const ImageTag* second = first->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->alignRight, 1);
    // 20 pixels plus twice 8 of vspace, in twips.
    EXPECT_EQ(second->y, first->y + 720);
    EXPECT_GT(RecordingHost::of(second->clip).y, RecordingHost::of(first->clip).y);
    EXPECT_EQ(RecordingHost::of(first->clip).x, RecordingHost::of(second->clip).x);
}

TEST_F(InlineImagesTest, DeletingThePlaceholderRemovesTheImageAndItsMask)
{
    Field field(10, kImageFields, kBounds);
    field->setHtmlText("ab<img src=\"pic\" width=\"10\" height=\"10\">cd<img src=\"other\">", true);
    ImageTag* first = field->getImageTags();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->charIndex, 2);
    // Both pointers are copied now because the ImageTag must not be read once its placeholder has
    // been deleted. The host's records outlast it.
    SObject* clip = first->clip;
    SObject* mask = first->mask;
    ASSERT_NE(mask, nullptr);
    field->deleteText(0, 1);
    EXPECT_EQ(field->getImageTags()->charIndex, 1) << "an image after the range moves back";
    EXPECT_FALSE(RecordingHost::of(clip).removed) << "its placeholder is still there";
    // The text is now b, placeholder, c, d, placeholder, so the range from 1 to 2 holds just the
    // first placeholder. The second has gone from index 5 to 4 and now goes to 3.
    field->deleteText(1, 2);
    EXPECT_TRUE(RecordingHost::of(clip).removed);
    EXPECT_TRUE(RecordingHost::of(mask).removed);
    ASSERT_NE(field->getImageTags(), nullptr);
    EXPECT_EQ(field->getImageTags()->src, "other");
    EXPECT_EQ(field->getImageTags()->charIndex, 3);
    // The final space is the remaining image's placeholder, which takes up one character of the
    // text.
    EXPECT_EQ(field->text(), u"bcd ");
}

TEST_F(InlineImagesTest, SourcesNameFilesOrLibrarySymbols)
{
    struct Case {
        const char* src;
        bool file;
    };
    // An extension counts in all lower or all upper case, but not mixed, and a query after it is
    // ignored. Without a dot, "jpg" is a symbol name.
    const Case cases[] = { { "pic.jpg", true }, { "http://x/a.PNG?s=1", true }, { "clip.qmv", true },
        { "anim.gif", true }, { "Symbol", false }, { "pic.Jpg", false }, { "jpg", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        // Fresh records for each case keep the counts below at 0 or 1. The installed pointer still
        // holds, since the host object stays the same, and the previous case's field is already
        // gone.
        host = RecordingHost {};
        Field field(10, kImageFields, kBounds);
        field->setHtmlText(
            (std::string("x<img src=\"") + c.src + "\" width=\"5\" height=\"5\">").c_str(), true);
        ASSERT_NE(field->getImageTags(), nullptr);
        EXPECT_EQ(field->getImageTags()->loadFromUrl, c.file);
        EXPECT_EQ(host.urls.size(), c.file ? 1u : 0u);
        EXPECT_EQ(host.libraryNames.size(), c.file ? 0u : 1u);
    }
}

// A symbol that is missing shows nothing; one whose making failed on an
// error loads its src as a file instead, unmasked.
TEST_F(InlineImagesTest, ALibraryImageThatFailsOnAnErrorLoadsAsAFile)
{
    Field field(10, kImageFields, kBounds);
    field->setHtmlText("x<img src=\"missing\" width=\"5\" height=\"5\">"
                       "y<img src=\"Throwing\" width=\"5\" height=\"5\">",
        true);
    const ImageTag* missing = field->getImageTags();
    ASSERT_NE(missing, nullptr);
    const ImageTag* throwing = missing->next;
    ASSERT_NE(throwing, nullptr);
    // The tag stays in the list although it has no clip, so code walking the list must allow for a
    // null clip.
    EXPECT_EQ(missing->clip, nullptr);
    EXPECT_FALSE(missing->loadFromUrl);
    EXPECT_TRUE(throwing->loadFromUrl);
    ASSERT_NE(throwing->clip, nullptr);
    EXPECT_EQ(throwing->mask, nullptr);
    EXPECT_EQ(host.urls, std::vector<std::string> { "Throwing" });
}

TEST_F(InlineImagesTest, ALoadedImageWithoutASizeRewrapsTheField)
{
    Field field(10, kImageFields, kBounds);
    field->setHtmlText(("<img src=\"photo.jpg\" id=\"photo\">" + words(120)).c_str(), true);
    ImageTag* image = field->getImageTags();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->clip, nullptr);
    EXPECT_EQ(lineStarts(field)[1].left, 0) << "no room before the size is known";
    // The field finds the image by its clip. The reported 100 by 50 becomes the image's size, and
    // the lines then wrap as if the tag had given it.
    field->onImageLoaded(image->clip, 100, 50);
    EXPECT_TRUE(image->loaded);
    EXPECT_EQ(image->width, 100);
    expectMarginAbove(field, 66, 116);
}

TEST_F(InlineImagesTest, ALoadedImageWithASizeIsScaled)
{
    Field field(10, kImageFields, kBounds);
    field->setHtmlText("<img src=\"photo.jpg\" id=\"photo\" width=\"50\" height=\"30\">text", true);
    ImageTag* image = field->getImageTags();
    ASSERT_NE(image->clip, nullptr);
    field->onImageLoaded(image->clip, 100, 0);
    // 50 wanted out of 100 loaded gives 50 percent. The loaded height is 0, so there is no ratio
    // to form for the 30 wanted, and the scale is 0.
    EXPECT_EQ(RecordingHost::of(image->clip).xScale, 50);
    EXPECT_EQ(RecordingHost::of(image->clip).yScale, 0) << "content without height";
    EXPECT_EQ(image->width, 50) << "the tag's size stays";
}

TEST_F(InlineImagesTest, ApplicationSandboxInsertsNoImage)
{
    VHgc::CollectorHost gcHost;
    for (int32_t sandbox : { 4, 5 }) {
        SCOPED_TRACE(sandbox);
        Field field(10, kImageFields, kBounds);
        SecurityContext* security = SecurityContext::create(gcHost.gc(), nullptr, 10);
        security->setSandboxType(sandbox);
        // Set before the HTML, because the sandbox decides whether the tag is turned into an image
        // at all while the text is being set.
        field.movie.setSecurityContext(security);
        field->setHtmlText("a<img src=\"file.png\">b", true);
        // No placeholder is left behind either: a and b are adjacent.
        EXPECT_EQ(field->text(), u"ab");
        EXPECT_EQ(field->getImageTags(), nullptr);
        field.movie.setSecurityContext(nullptr);
    }
}

TEST_F(InlineImagesTest, AutosizeHoldsTheImages)
{
    // No kWordWrap here, unlike kImageFields, because the width follows the image only in a field
    // that doesn't wrap. The 20 by 20 pixel bounds are too small for the image both ways, so both
    // must grow.
    Field field(11, RichEdit::kEmbedFonts | RichEdit::kHtml | RichEdit::kMultiline | RichEdit::kAutoSizeFlag,
        SRECT { 0, 400, 0, 400 });
    field->setHtmlText("x<img src=\"pic\" width=\"100\" height=\"200\">", true);
    const SRECT& bounds = field->applyAutoSize();
    // Below the image and its space (200 + 2 × 8 pixels under its top);
    // from version 11 a field without wordWrap is as wide as the image.
    EXPECT_GE(bounds.ymax, field->getImageTags()->y + 4320);
    // 2000 twips of image plus 8 pixels, or 160 twips, on each side make 2320.
    EXPECT_EQ(bounds.xmax, 100 * 20 + 8 * 40);
    EXPECT_TRUE(field->boundsChanged);
}

} // namespace
