// player/core/tests/PlatformObjectFactoryTest.cpp: the player's platform
// object factory: the base one a player starts with, a new one destroying
// the one before, the drag manager made by the factory in force and
// released through it before the factory goes at cleanup, and the window
// it makes given the main view.
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/PlayerWindow.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the factories of a test did, in order.
using Journal = std::vector<std::string>;

// Stands for a drag manager: the factory's own release takes it back.
char g_dragManagerMark;
tvmplus::DragManager* const kMadeDragManager = reinterpret_cast<tvmplus::DragManager*>(&g_dragManagerMark);

class RecordedWindow final : public PlayerWindow {
public:
    explicit RecordedWindow(Journal& journal)
        : m_journal(journal)
    {
    }
    ~RecordedWindow() override { m_journal.push_back("window gone"); }

private:
    void attachDisplay(std::unique_ptr<PlayerWindow> self, View& view) override
    {
        m_journal.push_back("window shown");
        // The display the view takes holds the window, as a platform's does.
        struct Display final : ViewClient {
            std::unique_ptr<PlayerWindow> window;
        };
        auto display = std::make_unique<Display>();
        display->window = std::move(self);
        view.setClient(std::move(display));
    }

    Journal& m_journal;
};

class RecordingFactory final : public PlatformObjectFactory {
public:
    RecordingFactory(Journal& journal, std::string name)
        : m_journal(journal)
        , m_name(std::move(name))
    {
    }
    ~RecordingFactory() override { m_journal.push_back(m_name + " gone"); }

    std::unique_ptr<PlayerWindow> newWindow(CorePlayer*, const WindowInitOptionsData&, int64_t) override
    {
        m_journal.push_back(m_name + " window");
        return std::make_unique<RecordedWindow>(m_journal);
    }
    tvmplus::DragManager* newDragManager(CorePlayer*) override
    {
        m_journal.push_back(m_name + " drag manager");
        return kMadeDragManager;
    }
    void releaseDragManager(tvmplus::DragManager* manager) override
    {
        m_journal.push_back(m_name + (manager == kMadeDragManager ? " released it" : " released another"));
    }

private:
    Journal& m_journal;
    std::string m_name;
};

class PlatformObjectFactoryTest : public LegacyPlayerFixture {
protected:
    // Outlives the player, whose view may still hold a recorded window.
    Journal journal;
};

TEST_F(PlatformObjectFactoryTest, APlayerStartsWithTheBaseFactoryWhichMakesNoWindow)
{
    ASSERT_NE(player()->platformFactory(), nullptr);
    const ViewClient* before = &player()->mainDisplayList()->view().client();
    EXPECT_FALSE(player()->createWindow(WindowInitOptionsData {}));
    EXPECT_EQ(&player()->mainDisplayList()->view().client(), before) << "the view keeps its display";
}

TEST_F(PlatformObjectFactoryTest, TheFactoryInForceMakesTheProductsAndGoesAtCleanupAfterTheDragManager)
{
    player()->setComponentFactory(std::make_unique<RecordingFactory>(journal, "first"));
    player()->setComponentFactory(std::make_unique<RecordingFactory>(journal, "second"));
    EXPECT_EQ(journal, (Journal { "first gone" })) << "installing one destroys the one before";

    // Made once, by the factory in force, then kept.
    EXPECT_EQ(player()->getDragManager(), kMadeDragManager);
    EXPECT_EQ(player()->getDragManager(), kMadeDragManager);
    // The window is made and given the main view, whose display owns it.
    EXPECT_TRUE(player()->createWindow(WindowInitOptionsData {}));
    EXPECT_EQ(journal, (Journal { "first gone", "second drag manager", "second window", "window shown" }));

    journal.clear();
    player()->cleanup();
    EXPECT_EQ(journal, (Journal { "second released it", "second gone" }));
    EXPECT_EQ(player()->platformFactory(), nullptr);
    EXPECT_EQ(player()->getDragManager(), nullptr) << "a player that has cleaned up makes none";
    EXPECT_FALSE(player()->createWindow(WindowInitOptionsData {}));
}

TEST_F(PlatformObjectFactoryTest, AClosingPlayerAsksItsFactoryForNoDragManager)
{
    player()->setComponentFactory(std::make_unique<RecordingFactory>(journal, "factory"));
    player()->setClosing(true);
    EXPECT_EQ(player()->getDragManager(), nullptr);
    player()->setClosing(false);
    EXPECT_EQ(journal, Journal {});
}

} // namespace
