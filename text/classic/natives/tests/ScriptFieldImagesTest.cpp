// text/classic/natives/tests/ScriptFieldImagesTest.cpp: the images of a
// script TextField: a class instance with its mask, a class that is no
// display object loading as a file instead, a local image file loaded by a
// Loader whose content makes the field wrap again around its real size,
// and the hooks' refusals reported as uncaught errors.
#include <gtest/gtest.h>

#include <string>

#include "gen/platform/PlatformBlock.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/movie/ContentMovieBuilder.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/natives/LoaderObject.h"
#include "player/movie/natives/tests/LoadTestSupport.h"
#include "player/movie/tests/ContentSupport.h"
#include "text/classic/ImageTag.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/FieldImageHost.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

class ScriptFieldImagesTest : public LoadTestFixture {
protected:
    void SetUp() override
    {
        installFieldImageHost();
        content::setImageSizeReader(contenttest::readPngSize);
    }
    void TearDown() override
    {
        content::setImageSizeReader(nullptr);
        uninstallFieldImageHost();
    }
    TextFieldObject* newField()
    {
        ClassClosure* type = platformClass(classes::TextField);
        Atom argv[1] = { type->toAtom() };
        auto* made = hold(static_cast<TextFieldObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        return made;
    }
    void setHtml(TextFieldObject* field, const std::string& html)
    {
        toplevel->setPublicProperty(field->toAtom(), str("htmlText"), str(html.c_str())->toAtom());
    }
    static std::string nameOf(SObject* node)
    {
        return node->hasTextName() ? std::string(node->name().resolved().stringValue()->utf8()) : "";
    }
    // The names of the field node's children, in order.
    static std::string children(TextFieldObject* field)
    {
        std::string out;
        for (SObject* each = field->node()->firstChild(); each; each = each->nextSibling())
            out += nameOf(each) + ";";
        return out;
    }
    // Uncaught errors reach the console.
    std::string consoleText() const { return console.text; }

    // Fields measure with the fixture font.
    fieldtest::FixtureFont font { fieldtest::fixtureCodes(), 10240 };
    fieldtest::FixtureFontScope scope { &font };
};

TEST_F(ScriptFieldImagesTest, AClassImageIsAMaskedChildOfTheField)
{
    asCallerAt("file:///app/game.qmv", 1, [&] {
        TextFieldObject* field = newField();
        setHtml(field, "<img src=\"vexa.display.MovieClip\" id=\"clip\" width=\"40\" height=\"30\">words");
        const ImageTag* image = field->field().getImageTags();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->clip, nullptr);
        EXPECT_FALSE(image->loadFromUrl);
        EXPECT_EQ(image->clip->parent(), field->node());
        EXPECT_EQ(nameOf(image->clip), "clip");
        ASSERT_NE(image->clip->scriptObject(), nullptr);
        EXPECT_TRUE(platformClass(classes::MovieClip)->isInstance(image->clip->scriptObject()->toAtom()));
        EXPECT_EQ(field->getImageReference(str("clip"))->node(), image->clip);
        // The mask is the field's size less the bottom border, a child too.
        ASSERT_NE(image->mask, nullptr);
        EXPECT_EQ(image->mask->parent(), field->node());
        EXPECT_EQ(image->clip->maskLink(), image->mask);
        EXPECT_EQ(nameOf(image->mask).rfind("clipper-o-Depth", 0), 0u) << nameOf(image->mask);
        auto* mask = DisplayObjectObject::of(image->mask->scriptObject());
        const SRECT bounds = field->field().bounds;
        EXPECT_EQ(mask->getWidth(), (bounds.xmax - bounds.xmin) / 20);
        EXPECT_EQ(mask->getHeight(), (bounds.ymax - bounds.ymin - 60) / 20);
        // Left-aligned at the start: hspace, plus 2 and the bounds' left
        // from version 9.
        auto* clip = DisplayObjectObject::of(image->clip->scriptObject());
        EXPECT_EQ(clip->getX(), 10);
    });
}

// The src is taken as a class name; one that names no display object class
// (TypeError 2022) or nothing at all (ReferenceError) loads as a file.
TEST_F(ScriptFieldImagesTest, AClassThatMakesNoDisplayObjectLoadsAsAFile)
{
    for (const char* src : { "Object", "no.such.Thing" }) {
        SCOPED_TRACE(src);
        asCallerAt("file:///app/game.qmv", 1, [&] {
            TextFieldObject* field = newField();
            setHtml(field, std::string("<img src=\"") + src + "\" id=\"pic\">words");
            const ImageTag* image = field->field().getImageTags();
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(image->loadFromUrl);
            ASSERT_NE(image->clip, nullptr);
            EXPECT_EQ(image->mask, nullptr);
            EXPECT_TRUE(platformClass(classes::Loader)->isInstance(image->clip->scriptObject()->toAtom()));
            EXPECT_EQ(children(field), "pic;");
        });
    }
}

TEST_F(ScriptFieldImagesTest, ALocalImageFileLoadsAndTheFieldWrapsAroundItsSize)
{
    const std::vector<uint8_t> png = contenttest::pngHeader(100, 50);
    const std::string url = fileWith(std::string(png.begin(), png.end()));
    asCallerAt(
        "file:///app/game.qmv", 1,
        [&] {
            TextFieldObject* field = newField();
            toplevel->setPublicProperty(field->toAtom(), str("wordWrap"), kTrueAtom);
            toplevel->setPublicProperty(field->toAtom(), str("multiline"), kTrueAtom);
            toplevel->setPublicProperty(field->toAtom(), str("embedFonts"), kTrueAtom);
            std::string words;
            for (int i = 0; i < 60; ++i)
                words += "word ";
            setHtml(field, "<img src=\"" + url + "\" id=\"photo\">" + words);
            const ImageTag* image = field->field().getImageTags();
            ASSERT_NE(image, nullptr);
            EXPECT_TRUE(image->loadFromUrl);
            ASSERT_NE(image->clip, nullptr);
            EXPECT_EQ(nameOf(image->clip), "photo");
            auto* loader = static_cast<LoaderObject*>(DisplayObjectObject::of(image->clip->scriptObject()));
            EXPECT_EQ(image->width, 0) << "the size comes with the content";
            EXPECT_FALSE(image->loaded);
            const int32_t textStart = field->field().getCharX(1, 0, nullptr, RichEdit::kRawPosition);
            EXPECT_EQ(textStart, 0) << "an image of no size yet takes no room";

            int changes = 0;
            field->addEventListener(
                str("change"), hold(listener([&](EventObject*) { ++changes; })), false, 0, false);
            pump();
            ScriptPlayer* movie = loader->contentMovie();
            ASSERT_NE(movie, nullptr);
            movie->advanceFrame(1);
            core()->runQueuedFrameScripts();
            ASSERT_NE(loader->getContent(), nullptr);
            EXPECT_TRUE(image->loaded);
            EXPECT_EQ(changes, 1) << "the field's text was laid out again";
            EXPECT_EQ(image->clip, loader->node());
            EXPECT_EQ(image->width, 100);
            EXPECT_EQ(image->height, 50);
            ASSERT_NE(image->mask, nullptr) << "clipped to its own size";
            auto* mask = DisplayObjectObject::of(image->mask->scriptObject());
            EXPECT_EQ(mask->getWidth(), 100);
            EXPECT_EQ(mask->getHeight(), 50);
            // The lines beside it start right of it: 100 pixels, 8 of space on
            // either side.
            // The line beside it was laid out again: its text moved right of
            // the image's real width.
            EXPECT_GT(field->field().getCharX(1, 0, nullptr, RichEdit::kRawPosition), textStart);
        },
        10, true);
}

// addImageChild and removeImageChild refuse what cannot be an image
// child; the error is reported as uncaught and raises nothing.
TEST_F(ScriptFieldImagesTest, TheHooksReportTheirRefusalsAsUncaught)
{
    asCallerAt("file:///app/game.qmv", 1, [&] {
        TextFieldObject* field = newField();
        TextFieldObject* other = newField();
        // A sprite holding the field cannot go below it.
        ClassClosure* spriteType = platformClass(classes::Sprite);
        Atom argv[1] = { spriteType->toAtom() };
        auto* holder
            = hold(DisplayObjectObject::of(atomPointer<ScriptObject>(spriteType->construct(0, argv))));
        player()->insertChild(field->node(), holder->node(), 0, false);
        struct Case {
            const char* what;
            std::function<void()> call;
            const char* error;
        };
        const Case cases[] = {
            { "null child", [&] { field->addImageChild(nullptr); }, "2007" },
            { "the field itself", [&] { field->addImageChild(field); }, "2024" },
            { "the field's parent", [&] { field->addImageChild(holder); }, "2150" },
            { "not its child", [&] { field->removeImageChild(other); }, "2025" },
            { "null removal", [&] { field->removeImageChild(nullptr); }, "2007" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const size_t before = consoleText().size();
            EXPECT_EQ(raised(c.call), 0);
            EXPECT_NE(consoleText().find(c.error, before), std::string::npos) << consoleText().substr(before);
        }
        EXPECT_TRUE(field->addImageChild(other));
        EXPECT_EQ(other->node()->parent(), field->node());
        field->removeImageChild(other);
        EXPECT_EQ(other->node()->parent(), nullptr);
    });
}

// A clip that script took away from the field is no longer the field's:
// deleting its text leaves it alone (no 2025 reported), and the field
// moves it no more.
TEST_F(ScriptFieldImagesTest, AClipScriptTookAwayIsLeftAlone)
{
    asCallerAt("file:///app/game.qmv", 1, [&] {
        TextFieldObject* field = newField();
        setHtml(field, "<img src=\"vexa.display.MovieClip\" id=\"clip\" width=\"40\" height=\"30\">words");
        ImageTag* image = field->field().getImageTags();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->clip, nullptr);
        auto* clip = DisplayObjectObject::of(image->clip->scriptObject());
        hold(clip);
        field->removeImageChild(clip);
        ASSERT_EQ(clip->node()->parent(), nullptr);
        clip->setX(77);
        field->field().repositionImages();
        EXPECT_EQ(clip->getX(), 77);
        const size_t before = consoleText().size();
        field->field().deleteText(0, 1);
        EXPECT_EQ(field->field().getImageTags(), nullptr);
        EXPECT_EQ(consoleText().substr(before), "");
        EXPECT_EQ(children(field), "") << "the mask went with its text";
    });
}

} // namespace
} // namespace tvmplus::player_vm_test
