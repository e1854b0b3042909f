// The player's answers to its host's questions: the stage view's size in
// device pixels, the device's idiom, a localized string, the display
// surface, the message box and the system log.
#include "media/video/gl/GLSurfaceDescription.h"
#include "net/access/security/SecurityContextTable.h"
#include "platform/ios/CTUtilities.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/PlatformView.h"
#include "platform/ios/player/tests/PlayerFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class BoundsView final : public PlatformView {
public:
    Bounds bounds() const override { return size; }
    Bounds size;
};

class HostFunctionsTest : public PlayerFixture { };

TEST_F(HostFunctionsTest, TheViewPixelSizeIsTheStageViewsBoundsAtTheScreensScaleTruncated)
{
    int32_t size[2] = { -1, -1 };
    player->getViewPixelSize(size);
    EXPECT_EQ(size[0], 0) << "no stage view yet";
    EXPECT_EQ(size[1], 0);
    BoundsView view;
    view.size = { 3, 4, 160.7, 90.3 };
    player->setStageView(&view);
    player->getViewPixelSize(size);
    const double scale = CTUtilities::scale();
    EXPECT_EQ(size[0], int32_t(160.7 * scale));
    EXPECT_EQ(size[1], int32_t(90.3 * scale));
    player->setStageView(nullptr);
}

TEST_F(HostFunctionsTest, TheIdiomCodeIsElevenOnATabletAndFiveElsewhere)
{
    const DeviceDescription saved = PlatformCapabilities::device();
    const struct {
        const char* model;
        int32_t code;
    } cases[] = { { "iPad4,1", 11 }, { "iPhone8,1", 5 }, { "iPod7,1", 5 }, { "", 5 } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.model);
        DeviceDescription device = saved;
        device.model = row.model;
        PlatformCapabilities::setDevice(device);
        EXPECT_EQ(player->getDeviceIdiomCode(), row.code);
        EXPECT_EQ(player->getMaxTouchPoints(), row.code);
    }
    PlatformCapabilities::setDevice(saved);
}

// A localized string is the utilities' name of its id, copied.
TEST_F(HostFunctionsTest, ALocalizedStringIsTheNameOfItsId)
{
    for (int32_t id : { 1, 2, 0, -3, 1 << 20 }) {
        SCOPED_TRACE(id);
        EXPECT_STREQ(player->getLocalizedString(id).c_str(), CTUtilities::stringForLocalizedId(id));
    }
    EXPECT_STREQ(player->getLocalizedString(0).c_str(), "IDS_<?>");
}

TEST_F(HostFunctionsTest, WithoutAGLDisplayDeviceThereIsNoDisplaySurface)
{
    GLSurfaceDescription out;
    out.width = 7;
    EXPECT_FALSE(player->getDisplaySurfaceInfo(out));
    EXPECT_EQ(out.width, 7) << "left as it was";
}

TEST_F(HostFunctionsTest, TheMessageBoxHasItsTextsAndTwoButtons)
{
    std::vector<CTPlayer::MessageBox> shown;
    CTPlayer::setMessageBoxShower([&](const CTPlayer::MessageBox& box) { shown.push_back(box); });
    player->showMessageBox("Closing", "The day is over");
    player->showMessageBox(nullptr, nullptr);
    CTPlayer::setMessageBoxShower(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Closing");
    EXPECT_EQ(shown[0].text, "The day is over");
    EXPECT_EQ(shown[0].cancelButton, " Cancel ? ");
    EXPECT_EQ(shown[0].otherButton, " OK ? ");
    EXPECT_EQ(shown[1].title, "");
    EXPECT_EQ(shown[1].text, "");

    testing::internal::CaptureStderr();
    player->showMessageBox("Closing", "The day is over");
    player->writeLogLine("a log line");
    player->writeLogLine(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "message box: Closing: The day is over [ Cancel ? ] [ OK ? ]\na log line\n\n");
}

TEST_F(HostFunctionsTest, TheDeviceNeverForbidsFullScreenAndSpeaksEnglish)
{
    EXPECT_FALSE(player->isFullScreenForbidden());
    EXPECT_STREQ(player->getUILanguage(), "en");
}

// Legacy local content refused another domain: once the player's content
// runs, the host is asked, shows why (a line headless) and refuses; the
// question is asked once per player. Before the VM is set up, nobody is.
TEST_F(HostFunctionsTest, TheLocalAccessPromptShowsTheRefusalOnceWhenContentRuns)
{
    std::vector<CTPlayer::MessageBox> shown;
    CTPlayer::setMessageBoxShower([&](const CTPlayer::MessageBox& box) { shown.push_back(box); });
    SecurityContextTable& table = player->securityTable();
    table.offerLocalAccessPrompt("file:///bundle/old.qmv", "example.com", false, 7, 7);
    EXPECT_TRUE(shown.empty()) << "no binding yet";
    BareCore core(player->gc());
    auto binding = std::make_unique<CoreBinding>();
    binding->core = &core;
    player->setVMBinding(std::move(binding));
    table.offerLocalAccessPrompt("file:///bundle/old.qmv", "ex ample.com", false, 7, 7);
    table.offerLocalAccessPrompt("file:///bundle/old.qmv", "example.com", false, 7, 7);
    player->setVMBinding(nullptr);
    CTPlayer::setMessageBoxShower(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, CTPlayer::kLocalAccessTitle);
    EXPECT_EQ(shown[0].text,
        "The local content /bundle/old.qmv tried to reach ex%20ample.com. Content on this device is refused "
        "that access.");
}

} // namespace
