// game/screens/tests/SplashScreenTest.cpp: the title screen as the game
// module shows it at start-up: its layout for each screen width, the
// settings panel and its hidden cheat buttons, More Games showing its page
// over the stage with its links opening outside the game, and the
// promotions placed once.
#include "game/screens/tests/ScreensFixture.h"
#include "gen/title/TitleSettings.h"
#include "platform/api/webview/PageView.h"
#include "platform/api/webview/stage/PlatformWebViewIOS.h"
#include "platform/ios/player/DebuggerAlerts.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/webview/PageEngine.h"
#include "platform/linux/webview/tests/PageServer.h"
#include "text/engine/input/StageViewPan.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace tvmplus::gametest {

namespace {

using game::call;
using game::construct;
using game::get;
using game::set;
using game::textAtom;

class SplashScreenTest : public ScreensTest {
protected:
    Atom screen() { return get(m_t, module(), "splashScreen"); }
    Atom clip() { return get(m_t, screen(), "clip"); }
    Atom inside(const char* name) { return get(m_t, get(m_t, get(m_t, clip(), "settings"), "inside"), name); }
    // A press on the button, as the player dispatches it.
    void press(Atom button)
    {
        call(m_t, button, "dispatchEvent",
            { construct(m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown") }) });
    }
    void pressCheat(int which) { press(inside(("cheat" + std::to_string(which)).c_str())); }
    std::vector<int> sequence()
    {
        std::vector<int> presses;
        for (const char* c = game::title::cheatSequence; *c; ++c)
            if (*c >= '1' && *c <= '4')
                presses.push_back(*c - '0');
        return presses;
    }
    bool cheatMode() { return get(m_t, module(), "isCheatMode") == kTrueAtom; }
};

TEST_F(SplashScreenTest, TheLayoutFollowsTheVisibleWidthAndTheVersionIsShown)
{
    EXPECT_EQ(inMovie([&] {
        ASSERT_FALSE(atomIsNullOrUndefined(screen()));
        EXPECT_EQ(txt(inside("version_txt"), "text"), "Version 1.1.0");
        const struct {
            double width, settingsX, moreGamesX;
        } cases[] = { { 400, 69, 352 }, { 480, 69, 352 }, { 524, 23, 400 }, { 568, -24, 447 },
            { 694, -51, 477 }, { 800, -51, 477 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.width);
            set(m_t, module(), "OFFSCREEN_LEFT", game::number(m_t, 0));
            set(m_t, module(), "OFFSCREEN_RIGHT", game::number(m_t, c.width));
            call(m_t, get(m_t, module(), "apiHelper"), "broadcastEvent", { textAtom(m_t, "screenResized") });
            EXPECT_EQ(num(get(m_t, clip(), "settings_btn"), "x"), c.settingsX);
            EXPECT_EQ(num(get(m_t, clip(), "moregames_btn"), "x"), c.moreGamesX);
        }
    }),
        "");
}

// Five right presses switch cheat mode and close the panel; a wrong press
// anywhere, or opening the panel again, starts the count over.
TEST_F(SplashScreenTest, TheHiddenSequenceTogglesCheatModeAndAWrongPressResets)
{
    EXPECT_EQ(inMovie([&] {
        const std::vector<int> presses = sequence();
        ASSERT_EQ(presses.size(), 5u);
        const int wrong = presses[2] == 1 ? 2 : 1;
        press(get(m_t, clip(), "settings_btn"));
        EXPECT_EQ(get(m_t, inside("back_btn"), "visible"), kTrueAtom);
        for (size_t i = 0; i < 4; ++i)
            pressCheat(presses[i]);
        EXPECT_EQ(num(screen(), "hitWhichCheat"), 4);
        pressCheat(presses[4]);
        EXPECT_TRUE(cheatMode());
        EXPECT_EQ(num(screen(), "hitWhichCheat"), 0);
        EXPECT_EQ(get(m_t, inside("back_btn"), "visible"), kFalseAtom);
        EXPECT_EQ(txt(get(m_t, clip(), "settings"), "currentLabel"), "hide");
        // A wrong third press: the rest of the sequence no longer counts.
        press(get(m_t, clip(), "settings_btn"));
        pressCheat(presses[0]);
        pressCheat(presses[1]);
        pressCheat(wrong);
        EXPECT_EQ(num(screen(), "hitWhichCheat"), 0);
        for (size_t i = 2; i < 5; ++i)
            pressCheat(presses[i]);
        EXPECT_TRUE(cheatMode());
        // Reopening the panel halfway through starts over too.
        set(m_t, screen(), "hitWhichCheat", game::number(m_t, 0));
        pressCheat(presses[0]);
        pressCheat(presses[1]);
        press(get(m_t, clip(), "settings_btn"));
        EXPECT_EQ(num(screen(), "hitWhichCheat"), 0);
        // The whole sequence again switches it off.
        for (const int which : presses)
            pressCheat(which);
        EXPECT_FALSE(cheatMode());
    }),
        "");
}

// The sequence's jingle tells on from off.
TEST_F(SplashScreenTest, TheSequencesJingleTellsOnFromOff)
{
    EXPECT_EQ(inMovie([&] {
        press(get(m_t, clip(), "settings_btn"));
        for (const int which : sequence())
            pressCheat(which);
        EXPECT_TRUE(cheatMode());
        EXPECT_TRUE(playsTone(880, 300)); // customer_overjoyed.wav
        EXPECT_FALSE(playsTone(220, 300)); // customer_pissed.wav
        press(get(m_t, clip(), "settings_btn"));
        for (const int which : sequence())
            pressCheat(which);
        EXPECT_FALSE(cheatMode());
        EXPECT_TRUE(playsTone(220, 300));
    }),
        "");
}

// The page shows in a web view over the stage; its links open outside the
// game (the view's "locationChanging" is cancelled and the address goes to
// showAppStoreProduct). The page comes from a server on 127.0.0.1.
TEST_F(SplashScreenTest, MoreGamesOpensThePageOutsideTheGame)
{
    const std::filesystem::path site
        = std::filesystem::temp_directory_path() / ("vh-more-games-" + std::to_string(::getpid()));
    std::filesystem::create_directories(site);
    std::ofstream(site / "games.html") << "<title>More Games</title><h1>Our games</h1>"
                                          "<p><a href=\"https://games.example.net/store/1\">Game one</a></p>";
    PageServer server(site);
    ASSERT_TRUE(server.running());
    size_t before = 0;
    EXPECT_EQ(inMovie([&] {
        set(m_t, screen(), "moreGamesURL", textAtom(m_t, server.url("/games.html")));
        before = m_session.player()->navigations().size();
        press(get(m_t, clip(), "moregames_btn"));
        EXPECT_EQ(get(m_t, get(m_t, clip(), "moregamesMC"), "visible"), kTrueAtom);
        const Atom view = get(m_t, screen(), "moreGamesView");
        ASSERT_FALSE(atomIsNullOrUndefined(view));
        EXPECT_EQ(get(m_t, view, "stage"), get(m_t, module(), "stage"));
    }),
        "");
    // The load ends within the next frame.
    m_session.runFrame();
    EXPECT_TRUE(logged("More Games Overlay Complete"));
    ASSERT_EQ(attachedPageViews().size(), 1u);
    EXPECT_EQ(inMovie([&] {
        const Atom view = get(m_t, screen(), "moreGamesView");
        EXPECT_EQ(txt(view, "title"), "More Games");
        EXPECT_EQ(txt(view, "location"), server.url("/games.html?platform=iOS"));
    }),
        "");
    ASSERT_EQ(PlatformWebViewIOS::all().size(), 1u);
    PlatformWebViewIOS* web = PlatformWebViewIOS::all().front();
    auto* page = static_cast<webpage::PageEngine*>(web->pageView());
    ASSERT_FALSE(page->layout().links.empty());
    int32_t frame[4];
    page->frame(frame);
    // The screen shows the page in its viewport over the stage.
    const std::string png = (site / "screen.png").string();
    ASSERT_TRUE(m_session.writeScreenPng(png));
    PngImage shown;
    ASSERT_TRUE(readPng(png, shown));
    const double scale = StageViewPan::shared().screenScale();
    const int32_t x0 = int32_t(std::lround(frame[0] * scale)), y0 = int32_t(std::lround(frame[1] * scale));
    const int32_t w = int32_t(std::lround(frame[2] * scale)), h = int32_t(std::lround(frame[3] * scale));
    ASSERT_GT(w, 0);
    ASSERT_LE(x0 + w, shown.width);
    ASSERT_LE(y0 + h, shown.height);
    std::vector<uint32_t> painted(size_t(w) * size_t(h));
    ASSERT_TRUE(page->snapshot(painted.data(), w, h, w));
    int64_t differing = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* rgb = &shown.pixels[(size_t(y0 + y) * size_t(shown.width) + size_t(x0 + x))
                * size_t(shown.channels)];
            const uint32_t want = painted[size_t(y) * size_t(w) + size_t(x)];
            differing += rgb[0] != ((want >> 16) & 0xFF) || rgb[1] != ((want >> 8) & 0xFF)
                || rgb[2] != (want & 0xFF);
        }
    EXPECT_EQ(differing, 0);
    // A tap on the page's link: cancelled, and opened outside the game.
    const webpage::Rect link = page->layout().links.front().box;
    EXPECT_TRUE(web->tapAt(frame[0] + link.x + 1, frame[1] + link.y + 1));
    m_session.runFrame();
    m_session.runFrame();
    ASSERT_EQ(m_session.player()->navigations().size(), before + 1);
    EXPECT_EQ(m_session.player()->navigations().back().url, "https://games.example.net/store/1");
    EXPECT_EQ(m_session.player()->navigations().back().target, "_blank");
    EXPECT_EQ(page->url(), server.url("/games.html?platform=iOS"));
    // Close takes the view off the stage; it stays for the next opening.
    EXPECT_EQ(inMovie([&] {
        press(get(m_t, get(m_t, clip(), "moregamesMC"), "close_btn"));
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, get(m_t, screen(), "moreGamesView"), "stage")));
    }),
        "");
    EXPECT_TRUE(attachedPageViews().empty());
    std::filesystem::remove_all(site);
}

TEST_F(SplashScreenTest, QualityAndEffectsSwitchesFollowTheirFlags)
{
    EXPECT_EQ(inMovie([&] {
        // The stored quality here is "high": frame 1; a press sets low (2),
        // the next medium (1).
        const Atom quality = inside("quality_btn");
        EXPECT_EQ(num(quality, "currentFrame"), 1);
        press(quality);
        EXPECT_EQ(txt(module(), "defaultQuality"), "low");
        EXPECT_EQ(num(quality, "currentFrame"), 2);
        press(quality);
        EXPECT_EQ(txt(module(), "defaultQuality"), "medium");
        EXPECT_EQ(num(quality, "currentFrame"), 1);
        // The effects switch shows the sound manager's flag.
        const Atom effects = get(m_t, inside("soundfx"), "sound_btn");
        press(effects);
        EXPECT_EQ(get(m_t, get(m_t, module(), "soundManager"), "isMute"), kTrueAtom);
        EXPECT_EQ(num(effects, "currentFrame"), 2);
        press(effects);
        EXPECT_EQ(num(effects, "currentFrame"), 1);
    }),
        "");
}

// The check runs each frame until the three promotions settle, places them
// once and stops.
TEST_F(SplashScreenTest, ThePromotionsArePlacedOnceAllThreeSettle)
{
    bool hidden = false;
    EXPECT_EQ(inMovie([&] { hidden = get(m_t, get(m_t, clip(), "promo1"), "visible") == kFalseAtom; }), "");
    const int frames = runUntil([&] { return logged("Promos attached to the Splash Screen"); }, 600);
    ASSERT_GT(frames, 0);
    runFrames(5);
    EXPECT_EQ(countLogged("Promos attached to the Splash Screen"), 1);
    EXPECT_EQ(inMovie([&] {
        for (const char* name : { "promo1", "promo2", "promo3" })
            EXPECT_EQ(get(m_t, get(m_t, clip(), name), "visible"), kTrueAtom) << name;
        // The caption is offered off iOS only.
        EXPECT_EQ(get(m_t, get(m_t, clip(), "promolabel"), "visible") == kTrueAtom,
            get(m_t, module(), "isIOS") != kTrueAtom);
        EXPECT_EQ(call(m_t, clip(), "hasEventListener", { textAtom(m_t, "enterFrame") }), kFalseAtom);
    }),
        "");
    EXPECT_TRUE(hidden || frames == 1);
}

// The page's server cannot be verified: the question waits for the
// script's tap on "Continue", and the retry shows the page.
TEST_F(SplashScreenTest, MoreGamesAsksAboutAServerThatCannotBeVerified)
{
    const std::filesystem::path site
        = std::filesystem::temp_directory_path() / ("vh-more-games-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(site);
    std::ofstream(site / "games.html") << "<title>More Games</title><h1>Our games</h1>";
    ASSERT_TRUE(makeTestCertificates(site));
    PageServer server(site, (site / "self.pem").string(), (site / "selfkey.pem").string());
    ASSERT_TRUE(server.running());
    std::vector<std::string> shown;
    DebuggerAlerts::setShower([&](const DebuggerAlerts::Alert& alert) { shown.push_back(alert.title); });
    const int64_t at = m_session.framesRun();
    std::ofstream(site / "input.txt") << at + 4 << " alert Continue\n";
    ASSERT_TRUE(m_session.loadInput((site / "input.txt").string())) << m_session.error();
    const auto openMoreGames = [&] {
        EXPECT_EQ(inMovie([&] {
            set(m_t, screen(), "moreGamesURL", textAtom(m_t, server.url("/games.html")));
            press(get(m_t, clip(), "moregames_btn"));
        }),
            "");
    };
    openMoreGames();
    m_session.runFrame();
    m_session.runFrame();
    // Asked, and waiting for the tap.
    EXPECT_EQ(shown, std::vector<std::string> { "Cannot Verify Server Identity" });
    EXPECT_FALSE(logged("More Games Overlay Error"));
    m_session.runFrame();
    m_session.runFrame();
    EXPECT_FALSE(logged("More Games Overlay Error"));
    EXPECT_FALSE(logged("More Games Overlay Complete"));
    // The retry of the last action: the page's reload.
    EXPECT_EQ(inMovie([&] { call(m_t, get(m_t, screen(), "moreGamesView"), "reload"); }), "");
    m_session.runFrame();
    EXPECT_TRUE(logged("More Games Overlay Complete"));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        inMovie([&] { EXPECT_EQ(txt(get(m_t, screen(), "moreGamesView"), "title"), "More Games"); }), "");
    DebuggerAlerts::setShower(nullptr);
    std::filesystem::remove_all(site);
}

} // namespace

} // namespace tvmplus::gametest
