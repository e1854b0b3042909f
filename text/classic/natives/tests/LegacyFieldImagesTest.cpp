// text/classic/natives/tests/LegacyFieldImagesTest.cpp: the images of a
// legacy field (no script object): an exported sprite and a file holder
// placed beside the field under its parent, the file load queued as a
// request targeting the holder, both removed with their text.
#include <gtest/gtest.h>

#include <string>

#include "player/core/net/URLRequest.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/tests/TimelineSupport.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/ImageTag.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/FieldImageHost.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;
using qmvwriter::TagStream;

class LegacyFieldImagesTest : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        installFieldImageHost();
        // The node owns the field fieldOfNode gives it; the player's field
        // drawing installs this deleter with the rest of its hooks.
        if (!SObjectAuxiliaryData::deleteEditText)
            SObjectAuxiliaryData::deleteEditText = [](RichEdit* edit) { delete edit; };
    }
    void TearDown() override
    {
        uninstallFieldImageHost();
        movie.reset();
        LegacyPlayerFixture::TearDown();
    }
    // A version-8 movie exporting sprite 5 as "Star" and showing an HTML
    // field (character 6) at depth 1 of its root.
    void playFieldMovie()
    {
        TagStream star;
        star.showFrame();
        TagStream tags;
        qmvwriter::appendDefineSprite(tags, 5, star);
        qmvwriter::appendExportAssets(tags, { { 5, "Star" } });
        qmvwriter::EditTextDefinition def;
        def.id = 6;
        def.bounds = { 0, 4000, 0, 2000 };
        def.html = true;
        def.multiline = true;
        def.wordWrap = true;
        qmvwriter::appendDefineEditText(tags, def);
        qmvwriter::Placement place;
        place.depth = 1;
        place.characterId = 6;
        place.name = "field";
        qmvwriter::appendPlaceObject(tags, place);
        tags.showFrame();
        movie = timelinetest::playMovie(player(), tags, 1, 8);
    }
    SObject* root() { return movie->rootObject(); }
    SObject* child(const char* wanted)
    {
        for (SObject* each = root()->firstChild(); each; each = each->nextSibling())
            if (nameOf(each) == wanted)
                return each;
        return nullptr;
    }

    FixtureFont font { fixtureCodes(), 10240 };
    FixtureFontScope scope { &font };
    std::unique_ptr<ScriptPlayer> movie;
};

TEST_F(LegacyFieldImagesTest, ImagesArePlacedBesideTheFieldAndLeaveWithTheirText)
{
    playFieldMovie();
    SObject* fieldNode = child("field");
    ASSERT_NE(fieldNode, nullptr);
    RichEdit* field = fieldOfNode(fieldNode, player());
    ASSERT_NE(field, nullptr);
    field->setHtmlText("<img src=\"Star\" id=\"star\" width=\"20\" height=\"10\">words"
                       "<img src=\"pics/photo.png\" id=\"photo\">more",
        true);

    // The exported sprite takes the lowest depth the field's parent leaves
    // free, the holder the next; nothing the parent had is replaced.
    SObject* star = child("star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->depth, 2);
    EXPECT_EQ(star->character(), movie->findCharacter(5));
    EXPECT_EQ(child("field"), fieldNode);
    SObject* holder = child("photo");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->depth, 3);
    ASSERT_NE(holder->character(), nullptr);
    EXPECT_EQ(holder->character()->id, CharacterDefinition::kPlaceholderId);
    // The symbol is placed at once (hspace and vspace 8, plus 0 up to
    // version 8); the file waits for its content.
    EXPECT_EQ(star->matrix.tx, 8 * 20);
    EXPECT_EQ(star->matrix.ty, 8 * 20);
    const ImageTag* first = field->getImageTags();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->clip, star);
    ASSERT_NE(first->next, nullptr);
    EXPECT_TRUE(first->next->loadFromUrl);
    EXPECT_EQ(first->next->clip, holder);

    // The file's request targets the holder by its path.
    const URLRequest* request = player()->firstQueuedURLRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_STREQ(request->url(), "pics/photo.png");
    EXPECT_EQ(std::string(request->target()), path(holder, '.'));
    EXPECT_EQ(request->flags, URLRequest::kStringTarget);
    EXPECT_EQ(request->next, nullptr);

    // The symbol is masked by a holder instance 10,000 depths above it, a
    // white rectangle the field's size less its bottom border; the file
    // waits for its content to be masked.
    SObject* mask = child("clipper-o-Depth2");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->depth, 10002);
    EXPECT_EQ(mask->character()->id, CharacterDefinition::kPlaceholderId);
    EXPECT_EQ(first->mask, mask);
    EXPECT_EQ(star->maskLink(), mask);
    MATRIX identity;
    identity.setIdentity(player());
    SRECT drawn = mask->getTreeBounds(identity, true);
    EXPECT_EQ(drawn.xmin, 0);
    EXPECT_EQ(drawn.ymin, 0);
    EXPECT_EQ(drawn.xmax, 4000);
    EXPECT_EQ(drawn.ymax, 2000 - 60);
    EXPECT_EQ(first->next->mask, nullptr);

    // The file arrives in the holder: it is masked at its own size, and the
    // text wraps around that size.
    field->onImageLoaded(holder, 30, 25);
    EXPECT_EQ(first->next->width, 30);
    SObject* holderMask = child("clipper-o-Depth3");
    ASSERT_NE(holderMask, nullptr);
    EXPECT_EQ(holder->maskLink(), holderMask);
    drawn = holderMask->getTreeBounds(identity, true);
    EXPECT_EQ(drawn.xmax, 30 * 20);
    EXPECT_EQ(drawn.ymax, 25 * 20);

    // Deleting the placeholder character takes the sprite and its mask
    // away.
    field->deleteText(0, 1);
    EXPECT_EQ(child("star"), nullptr);
    EXPECT_EQ(child("clipper-o-Depth2"), nullptr);
    EXPECT_NE(child("photo"), nullptr);
    EXPECT_EQ(child("field"), fieldNode);
}

// An image that asks for its policy file loads only once the request
// policy allows the file: a file beside the movie at once, a network file
// of another site not before its policy file allows it.
TEST_F(LegacyFieldImagesTest, APolicyCheckedImageLoadsOnlyWhenAllowed)
{
    playFieldMovie();
    RichEdit* field = fieldOfNode(child("field"), player());
    ASSERT_NE(field, nullptr);
    field->setHtmlText("<img src=\"http://example.invalid/far.png\" id=\"far\" checkPolicyFile=\"true\">"
                       "<img src=\"near.png\" id=\"near\" checkPolicyFile=\"true\">text",
        true);
    ASSERT_NE(child("far"), nullptr);
    ASSERT_NE(child("near"), nullptr);
    const URLRequest* request = player()->firstQueuedURLRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_STREQ(request->url(), "near.png");
    EXPECT_EQ(std::string(request->target()), path(child("near"), '.'));
    EXPECT_EQ(request->next, nullptr);
}

// A name that no symbol is exported under shows nothing and takes no depth.
TEST_F(LegacyFieldImagesTest, AMissingSymbolPlacesNothing)
{
    playFieldMovie();
    RichEdit* field = fieldOfNode(child("field"), player());
    ASSERT_NE(field, nullptr);
    field->setHtmlText("<img src=\"Nowhere\" id=\"gone\">text", true);
    EXPECT_EQ(child("gone"), nullptr);
    ASSERT_NE(field->getImageTags(), nullptr);
    EXPECT_EQ(field->getImageTags()->clip, nullptr);
    EXPECT_EQ(root()->firstChild()->nextSibling(), nullptr);
}

// A sprite the timeline removed is no longer the image's: deleting the
// image's text leaves the node that took its depth since alone.
TEST_F(LegacyFieldImagesTest, AClipTheTimelineRemovedIsLeftAlone)
{
    playFieldMovie();
    RichEdit* field = fieldOfNode(child("field"), player());
    ASSERT_NE(field, nullptr);
    field->setHtmlText("<img src=\"Star\" id=\"star\" width=\"20\" height=\"10\">words", true);
    ASSERT_NE(child("star"), nullptr);
    player()->removeObjectAtDepth(root(), 2, nullptr);
    ASSERT_EQ(child("star"), nullptr);
    SObject* newcomer = addClip(root(), "newcomer");
    newcomer->depth = 2;
    field->repositionImages();
    EXPECT_EQ(newcomer->matrix.tx, 0);
    field->deleteText(0, 1);
    EXPECT_EQ(child("newcomer"), newcomer);
    EXPECT_EQ(field->getImageTags(), nullptr);
}

} // namespace
