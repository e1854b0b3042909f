// platform/linux/tests/LegacyInlineImageProgramTest.cpp: a legacy field's
// inline file image end to end. The program's own content runs in the
// application sandbox, where img tags insert nothing; a version-8 movie it
// loads from an HTTP server on 127.0.0.1 into a level is remote content,
// whose fields show images. Only legacy bytecode would give such a field
// HTML, so the test hands the loaded field its HTML the way that code's
// htmlText setter would. The image asks for its policy file; the check
// lets a file of the movie's own site load into the holder clip, whose
// arrival makes the field wrap around the image's real size and masks it;
// every frame paints as its whole repaint, with the image's pixels in the
// holder's place.
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/FolderServer.h"
#include "platform/linux/tests/LegacySession.h"
#include "player/core/net/URLRequest.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/ImageTag.h"
#include "text/classic/RichEdit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace linuxhost::legacyinlineimage {
namespace {

class LegacyInlineImageProgramTest : public linuxhost::legacysession::LegacySessionTest {
protected:
    std::vector<uint32_t> frameAndRepaint()
    {
        m_session.runFrame();
        std::vector<uint32_t> whole;
        EXPECT_TRUE(m_session.paintWholeBeside(whole)) << m_session.error();
        const std::vector<uint32_t> painted = m_session.layer().presentedImage();
        EXPECT_EQ(whole.size(), painted.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size() && i < painted.size(); ++i)
            differing += (whole[i] & 0xFFFFFFu) != (painted[i] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0u);
        return painted;
    }
    // The loaded level's child named wanted.
    SObject* child(const std::string& wanted)
    {
        ScriptPlayer* level = player()->levelMovie(m_level);
        SObject* root = level ? level->rootObject() : nullptr;
        for (SObject* node = root ? root->firstChild() : nullptr; node; node = node->nextSibling())
            if (node->hasTextName() && node->name().resolved().stringValue()->utf8() == wanted)
                return node;
        return nullptr;
    }
    // The box of the stage's red pixels (with dark, of its other dark
    // ones): x0, x1, y0, y1.
    std::vector<int32_t> redBox(const std::vector<uint32_t>& image, bool dark = false)
    {
        const int32_t width = m_session.stageWidth();
        int32_t x0 = width, x1 = -1, y0 = 1 << 30, y1 = -1;
        for (size_t i = 0; i < image.size(); ++i) {
            const uint32_t p = image[i];
            const bool red = (p & 0xFFFFFFu) == 0xFF0000u;
            if (dark ? red || ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 3 * 128 : !red)
                continue;
            const int32_t x = int32_t(i % size_t(width));
            const int32_t y = int32_t(i / size_t(width));
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        return { x0, x1, y0, y1 };
    }

    int32_t m_level = -1;
};

TEST_F(LegacyInlineImageProgramTest, AFileImageLoadsIntoItsHolderAndTheFieldWrapsAroundIt)
{
    const std::string dir = "/tmp/vh-legacy-inline-image-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/served");
    std::filesystem::copy_file(VH_LEGACY_FIELDS_SERVED_MOVIE, dir + "/served/fields.qmv");
    ASSERT_TRUE(writeImagePng(std::vector<uint32_t>(30 * 20, 0xFFFF0000u), 30, 20, dir + "/served/pic.png"));
    folderserver::FolderServer server(dir + "/served");
    ASSERT_GT(server.port(), 0);
    // The root: a white stage with two empty clips.
    ASSERT_TRUE(m_session.open(VH_LEGACY_CLIP_LOAD_MOVIE, nullptr)) << m_session.error();
    m_session.runFrame();
    const std::vector<int32_t> none = redBox(frameAndRepaint());
    EXPECT_LT(none[1], none[0]) << "nothing red before";

    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/fields.qmv";
    m_level = 1;
    auto* request = new URLRequest(player());
    request->setUrl(url.c_str());
    request->setTarget("_level1");
    request->setSecurityContext(player()->rootMovie()->securityContext());
    ASSERT_TRUE(player()->queueURLRequest(request));
    for (int frame = 0; frame < 400 && !child("field"); ++frame) {
        m_session.runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SObject* fieldNode = child("field");
    ASSERT_NE(fieldNode, nullptr) << server.requests();
    ASSERT_EQ(player()->levelMovie(m_level)->version(), 8);
    ASSERT_NE(player()->levelMovie(m_level), player()->rootMovie());
    RichEdit* field = fieldNode->editText();
    ASSERT_NE(field, nullptr);

    field->flags |= RichEdit::kHtml;
    ASSERT_TRUE(field->setHtmlText("<img src=\"pic.png\" id=\"pic\" checkPolicyFile=\"true\">HI", true));
    const ImageTag* image = field->getImageTags();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->loadFromUrl);
    SObject* holder = child("pic");
    ASSERT_NE(holder, nullptr);
    const int32_t depth = holder->depth;
    for (int frame = 0; frame < 400 && !image->loaded; ++frame) {
        m_session.runFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(image->loaded) << "the file arrived in the holder: " << server.requests();
    EXPECT_EQ(image->width, 30);
    EXPECT_EQ(image->height, 20);
    // The loaded file took the holder's place and name; its mask, a holder
    // instance 10,000 depths above, is a rectangle of the image's size.
    SObject* shown = child("pic");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->depth, depth);
    EXPECT_EQ(image->clip, shown);
    SObject* mask = child("clipper-o-Depth" + std::to_string(depth));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->depth, depth + 10000);
    EXPECT_EQ(shown->maskLink(), mask);
    EXPECT_EQ(image->mask, mask);

    // The image shows from hspace and vspace (8 pixels) in the level, as
    // far as its mask (its size, from the parent's origin)
    // reaches.
    std::vector<int32_t> box;
    for (int frame = 0; frame < 200; ++frame) {
        box = redBox(frameAndRepaint());
        if (box[1] >= box[0])
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(box[1], box[0]) << "the image shows";
    // The text flows beside the image: it starts past the image and its
    // spacing (30 + 2 × 8 pixels) from the field's left.
    const std::vector<int32_t> text = redBox(frameAndRepaint(), true);
    ASSERT_GE(text[1], text[0]) << "the text shows";
    EXPECT_GE(text[0], 10 + 46);
    EXPECT_NEAR(box[0], 8, 1);
    EXPECT_NEAR(box[1], 29, 1);
    EXPECT_NEAR(box[2], 8, 1);
    EXPECT_NEAR(box[3], 19, 1);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::legacyinlineimage
