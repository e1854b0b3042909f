// platform/ios/player/tests/ViewClientTest.cpp: the device view client's
// orientation names, the aspect ratio content asks for, password masking
// and the display context chosen by the rendering level.
#include "platform/ios/player/CTOrientationChain.h"
#include "platform/ios/player/CTViewClient.h"
#include "platform/ios/player/tests/PlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewclienttest {

// Checks how the view client turns a chain's numbers into names and a caller's requests into
// turns. RecordingChain stands for the owner of orientation and full screen: tests set its fields
// as input and read its logs as output. RecordingClient is the real client with just the making of
// display contexts replaced. Most tests build both, join them with setOrientationChain() and then
// compare the logs; the player comes from the fixture and supplies the content version.
class RecordingChain final : public CTOrientationChain {
public:
    int64_t orientation() const override { return current; }
    int64_t pendingOrientation() const override { return pending; }
    // Logs the turn without changing current or pending, so a case's input stays as it was set
    // however many turns are asked for.
    void setOrientation(int64_t value) override { turns.push_back(value); }
    bool autoOrients() const override { return false; }
    void setAutoOrients(bool) override { }
    int32_t aspectRatio() const override { return aspect; }
    void setAspectRatio(int32_t value) override { aspect = value; }
    int64_t deviceOrientation() const override { return device; }
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool value) override
    {
        fullScreen = value;
        fullScreenChanges.push_back(value);
    }

    bool fullScreen = false;
    std::vector<bool> fullScreenChanges;
    int64_t current = 0;
    int64_t pending = 0;
    int64_t device = 0;
    int32_t aspect = 3;
    std::vector<int64_t> turns;
};

class RecordingClient final : public CTViewClient {
public:
    explicit RecordingClient(CTPlayer* player)
        : CTViewClient(100, 100, player)
    {
    }
    std::vector<ContextKind> made;

protected:
    // Notes the kind and makes nothing, so a test can see the choice without a GL surface or a
    // layer.
    DisplayContext* makeContext(ContextKind kind, View&, bool, const int32_t[2]) override
    {
        made.push_back(kind);
        return nullptr;
    }
};

class ViewClientTest : public PlayerFixture { };

TEST_F(ViewClientTest, OrientationNamesOfTheInterfaceAndOfTheDevice)
{
    // Interface and device mirror each other at 3 and 4: a device turned left needs its interface
    // turned right to stay upright. The other indices share one name, and 5 falls back to
    // "default".
    const struct {
        int64_t index;
        const char* interface;
        const char* device;
    } cases[] = {
        { 0, "unknown", "unknown" },
        { 1, "default", "default" },
        { 2, "upsideDown", "upsideDown" },
        { 3, "rotatedRight", "rotatedLeft" },
        { 4, "rotatedLeft", "rotatedRight" },
        { 5, "default", "default" },
    };
    RecordingChain chain;
    RecordingClient client(player);
    client.setOrientationChain(&chain);
    for (const auto& c : cases) {
        // Both sides get the same index, so a difference between the two names can only come from
        // the mapping.
        chain.current = chain.device = c.index;
        EXPECT_STREQ(client.orientation(), c.interface) << c.index;
        EXPECT_STREQ(client.deviceOrientation(), c.device) << c.index;
    }
    for (const char* name : { "default", "upsideDown", "rotatedRight", "rotatedLeft", "sideways" })
        client.setOrientation(name);
    // Names go back to the interface's numbers, so "rotatedRight" is 3. An unknown name is still
    // passed on, as 0.
    EXPECT_EQ(chain.turns, (std::vector<int64_t> { 1, 2, 3, 4, 0 }));
}

TEST_F(ViewClientTest, NewerContentTurnsForItsAspectRatioOnlyWhenTheInterfaceIsNotThatWay)
{
    // Version 21 is where the behaviour changes. With landscape asked for and 3 already pending,
    // version 21 asks for no turn while version 20 asks for 3 again. The aspect ratio is recorded
    // in each case, turn or not, and "any" records 3 without turning.
    const struct {
        int version;
        const char* aspect;
        int64_t pending;
        int32_t recorded;
        std::vector<int64_t> turns;
    } cases[] = {
        { 21, "landscape", 1, 2, { 3 } },
        { 21, "landscape", 3, 2, {} },
        { 20, "landscape", 3, 2, { 3 } },
        { 21, "portrait", 4, 1, { 1 } },
        { 21, "portrait", 1, 1, {} },
        { 21, "any", 1, 3, {} },
    };
    for (const auto& c : cases) {
        // The player is shared by all rows, so the version has to be set for each one; the chain
        // is new each time and starts with an empty log.
        player->setRootMovieVersion(c.version);
        RecordingChain chain;
        chain.pending = c.pending;
        RecordingClient client(player);
        client.setOrientationChain(&chain);
        client.setAspectRatio(c.aspect);
        EXPECT_EQ(chain.aspect, c.recorded) << c.aspect << " at " << c.version;
        EXPECT_EQ(chain.turns, c.turns) << c.aspect << " at " << c.version << " pending " << c.pending;
    }
}

// With a chain the client's full screen is the chain's: asked only for a
// change, the interactive flag kept by the client.
TEST_F(ViewClientTest, FullScreenIsTheChainsOnceThereIsOne)
{
    RecordingClient client(player);
    client.setFullScreen(true);
    EXPECT_TRUE(client.isFullScreen()) << "without a chain the client keeps it";
    RecordingChain chain;
    client.setOrientationChain(&chain);
    // Attaching a chain does not hand over the client's own true: from here on the answer is the
    // chain's, which is still false.
    EXPECT_FALSE(client.isFullScreen());
    client.fullScreenInteractive = true;
    // Three requests make two changes: the first true alters the chain, the second matches what it
    // already has and is not forwarded, and the false alters it again.
    for (bool on : { true, true, false })
        client.setFullScreen(on);
    EXPECT_EQ(chain.fullScreenChanges, (std::vector<bool> { true, false }));
    // Set behind the client's back. The interactive flag was raised before full screen was entered
    // and left, so a true below shows that leaving did not clear it.
    chain.fullScreen = true;
    EXPECT_TRUE(client.isFullScreenInteractive());
}

TEST_F(ViewClientTest, PasswordsMaskAsBlackCircles)
{
    std::u16string text = u"pa55";
    // The count is 3 of 4 characters, so the last one stays readable. Each character is replaced
    // in place and the length does not change.
    CTViewClient::maskPasswordCharacters(text.data(), 3);
    EXPECT_EQ(text, u"\u25CF\u25CF\u25CF5");
}

TEST_F(ViewClientTest, TheRenderingLevelChoosesTheDisplayContext)
{
    using Kind = CTViewClient::ContextKind;
    EXPECT_EQ(CTViewClient::contextKind(4), Kind::ES3Surface);
    EXPECT_EQ(CTViewClient::contextKind(3), Kind::ES2Surface);
    EXPECT_EQ(CTViewClient::contextKind(1), Kind::LayerDrawable);
    // The player's own level, at the view's request.
    RecordingClient client(player);
    View& view = player->mainDisplayList()->view();
    const int32_t size[2] = { 10, 10 };
    // The null is the one RecordingClient::makeContext() returns, passed through; the list below
    // shows that it was asked exactly once.
    EXPECT_EQ(client.createDisplayContext(view, true, 0, size, size), nullptr);
    EXPECT_EQ(client.made, (std::vector<Kind> { Kind::LayerDrawable }));
}

} // namespace viewclienttest
