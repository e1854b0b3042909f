// game/screens/tests/StageWebViewTest.cpp: the platform's StageWebView as
// the game's player runs it (the title screen's handlers listen: its error
// handler logs each "error", its location handler each "locationChanging"
// through showAppStoreProduct, its complete handler each "complete"): the
// viewport's checks, dispose, the schemes that never load, and the
// navigations of pages from a server on 127.0.0.1.
#include "game/screens/tests/ScreensFixture.h"
#include "platform/api/webview/PageView.h"
#include "platform/api/webview/stage/CTStageWebViewController.h"
#include "platform/api/webview/stage/PlatformWebViewIOS.h"
#include "platform/ios/CTUtilities.h"
#include "platform/ios/player/DebuggerAlerts.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/webview/PageEngine.h"
#include "platform/linux/webview/tests/PageServer.h"
#include "text/engine/input/NativeTextView.h"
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
using game::definition;
using game::get;
using game::number;
using game::set;
using game::textAtom;

class StageWebViewTest : public ScreensTest {
protected:
    Atom screen() { return get(m_t, module(), "splashScreen"); }
    // A new view whose events reach the title screen's handlers.
    Atom makeView()
    {
        const Atom view = construct(m_t, "vexa.media.StageWebView");
        const Atom me = screen();
        call(m_t, view, "addEventListener", { textAtom(m_t, "error"), get(m_t, me, "onMoreGamesError") });
        call(m_t, view, "addEventListener",
            { textAtom(m_t, "complete"), get(m_t, me, "onMoreGamesComplete") });
        call(m_t, view, "addEventListener",
            { textAtom(m_t, "locationChanging"), get(m_t, me, "onLocationChanging") });
        // Held where the collector sees it: the screen's own view slot.
        set(m_t, me, "moreGamesView", view);
        return view;
    }
    Atom rect(double x, double y, double w, double h)
    {
        return construct(
            m_t, "vexa.geom.Rectangle", { number(m_t, x), number(m_t, y), number(m_t, w), number(m_t, h) });
    }
    Atom view() { return get(m_t, screen(), "moreGamesView"); }
};

TEST_F(StageWebViewTest, ViewportChecksAndDispose)
{
    struct Case {
        double x, y, width, height;
        const char* error; // "" accepted
    } cases[] = {
        { -8192, 8191, 8191.4, 0, "" },
        { 0, 0, -0.4, 10, "" },
        { 8192, 0, 10, 10, "Error #2006" },
        { 0, 0, 8192, 10, "Error #2006" },
        { 0, -8193, 10, 10, "Error #2006" },
        { 0, 0, -0.6, 10, "Error #2004" },
        { NAN, 0, 10, 10, "Error #2004" },
        { 0, 0, 10, INFINITY, "Error #2004" },
    };
    EXPECT_EQ(inMovie([&] {
        EXPECT_EQ(get(m_t, definition(m_t, "vexa.media.StageWebView"), "isSupported"), kTrueAtom);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, makeView(), "viewPort")));
    }),
        "");
    for (const Case& c : cases) {
        const std::string error
            = inMovie([&] { set(m_t, view(), "viewPort", rect(c.x, c.y, c.width, c.height)); });
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.x << " " << c.width << ": " << error;
        else
            EXPECT_EQ(error, "") << c.x << " " << c.width;
    }
    EXPECT_NE(inMovie([&] {
        const Atom view = this->view();
        set(m_t, view, "viewPort", rect(10.5, 20, 100, 50));
        const Atom shown = get(m_t, view, "viewPort");
        EXPECT_EQ(num(shown, "x"), 10); // ties to even
        EXPECT_EQ(num(shown, "width"), 100);
        set(m_t, view, "viewPort", kNullAtom);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_t, view, "viewPort")));
        set(m_t, view, "viewPort", rect(0, 0, 20, 10));
        // A bitmap one pixel wider than the viewport.
        const Atom wide = construct(m_t, "vexa.display.BitmapData", { number(m_t, 21), number(m_t, 10) });
        call(m_t, view, "drawViewPortToBitmapData", { wide });
    }).find("Error #2004"),
        std::string::npos);
    EXPECT_EQ(inMovie([&] { call(m_t, view(), "dispose"); }), "");
    EXPECT_NE(inMovie([&] { call(m_t, view(), "dispose"); }).find("Error #2004"), std::string::npos);
    EXPECT_NE(inMovie([&] { get(m_t, view(), "location"); }).find("Error #2004"), std::string::npos);
    // The device's view goes on the next timer pass.
    const size_t live = PlatformWebViewIOS::all().size();
    m_session.runFrame();
    EXPECT_EQ(PlatformWebViewIOS::all().size(), live - 1);
}

TEST_F(StageWebViewTest, SchemesThatNeverLoadAreReported)
{
    const char* const urls[] = { "tel:5551234", "sms:5551234", "app:/page.html", "app-storage:/page.html",
        "relative/page.html", "gopher://example.net/" };
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        tracedLines().clear();
        EXPECT_EQ(inMovie([&] {
            const Atom view = makeView();
            call(m_t, view, "loadURL", { textAtom(m_t, url) });
        }),
            "");
        // Nothing was loaded: the page stays.
        PageView* page = PlatformWebViewIOS::all().back()->pageView();
        EXPECT_FALSE(page->isLoading());
        EXPECT_EQ(page->url(), "");
        m_session.runFrame();
        EXPECT_EQ(
            countLogged(std::string("More Games Overlay Error: The protocol is not supported.: ") + url), 1);
        EXPECT_FALSE(logged("Click link: "));
    }
}

TEST_F(StageWebViewTest, NavigationsOfPagesFromAServer)
{
    const std::filesystem::path site
        = std::filesystem::temp_directory_path() / ("vh-webview-nav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(site);
    std::ofstream(site / "one.html")
        << "<title>One</title><p><a href=\"two.html\">two</a> <a href=\"#part\">part</a></p>";
    std::ofstream(site / "two.html") << "<title>Two</title><p>Second page</p>";
    std::ofstream(site / "with space.html") << "<title>Spaced</title><p>s</p>";
    PageServer server(site);
    ASSERT_TRUE(server.running());
    tracedLines().clear();
    EXPECT_EQ(inMovie([&] {
        const Atom view = makeView();
        set(m_t, view, "viewPort", rect(0, 0, 300, 200));
        set(m_t, view, "stage", get(m_t, module(), "stage"));
        call(m_t, view, "loadURL", { textAtom(m_t, server.url("/one.html")) });
        EXPECT_EQ(txt(view, "title"), ""); // while loading
    }),
        "");
    m_session.runFrame();
    // The program's load: no "locationChanging", one "complete".
    EXPECT_EQ(countLogged("More Games Overlay Complete"), 1);
    EXPECT_FALSE(logged("Click link: "));
    EXPECT_EQ(inMovie([&] { EXPECT_EQ(txt(view(), "title"), "One"); }), "");
    PlatformWebViewIOS* web = PlatformWebViewIOS::all().back();
    auto* page = static_cast<webpage::PageEngine*>(web->pageView());
    ASSERT_EQ(page->layout().links.size(), 2u);
    int32_t frame[4];
    page->frame(frame);
    const auto tapLink = [&](size_t which) {
        const webpage::Rect box = page->layout().links[which].box;
        EXPECT_TRUE(web->tapAt(frame[0] + box.x + 1, frame[1] + box.y + 1));
        m_session.runFrame();
    };
    // A link tap: "locationChanging", which the handler cancels; the next
    // tap on the same URL is reported again.
    tapLink(0);
    tapLink(0);
    EXPECT_EQ(countLogged("Click link: " + server.url("/two.html")), 2);
    EXPECT_EQ(page->url(), server.url("/one.html"));
    // The first move to a fragment of the document is reported too.
    tapLink(1);
    EXPECT_TRUE(logged("Click link: " + server.url("/one.html#part")));
    // A path with a space is percent-encoded; a failed load is an "error".
    EXPECT_EQ(
        inMovie([&] { call(m_t, view(), "loadURL", { textAtom(m_t, server.url("/with space.html")) }); }),
        "");
    m_session.runFrame();
    EXPECT_EQ(page->url(), server.url("/with%20space.html"));
    EXPECT_EQ(inMovie([&] { EXPECT_EQ(txt(view(), "title"), "Spaced"); }), "");
    // A file URL with an escaped space loads that file.
    const std::string fileURL = "file://" + (site / "with%20space.html").string();
    EXPECT_EQ(inMovie([&] {
        call(m_t, view(), "loadURL", { textAtom(m_t, "file://" + site.string() + "/one.html") });
    }),
        "");
    m_session.runFrame();
    EXPECT_EQ(inMovie([&] { call(m_t, view(), "loadURL", { textAtom(m_t, fileURL) }); }), "");
    m_session.runFrame();
    EXPECT_EQ(inMovie([&] {
        EXPECT_EQ(txt(view(), "title"), "Spaced");
        EXPECT_EQ(get(m_t, view(), "isHistoryBackEnabled"), kTrueAtom);
    }),
        "");
    const std::string gone = server.url("/two.html");
    server.stop();
    EXPECT_EQ(inMovie([&] { call(m_t, view(), "loadURL", { textAtom(m_t, gone) }); }), "");
    m_session.runFrame();
    EXPECT_TRUE(logged("More Games Overlay Error: Could not connect to the server."));
    // String content, then back to it: shown again with no "locationChanging".
    tracedLines().clear();
    EXPECT_EQ(inMovie([&] {
        call(m_t, view(), "loadString", { textAtom(m_t, "<title>Str</title><p>s</p>") });
        EXPECT_EQ(txt(view(), "location"), "<title>Str</title><p>s</p>");
    }),
        "");
    m_session.runFrame();
    EXPECT_EQ(inMovie([&] { EXPECT_EQ(txt(view(), "title"), "Str"); }), "");
    EXPECT_FALSE(logged("Click link: "));
    // The snapshot is the page as the screen shows it.
    EXPECT_EQ(inMovie([&] {
        const Atom bitmap = construct(m_t, "vexa.display.BitmapData", { number(m_t, 300), number(m_t, 200) });
        call(m_t, view(), "drawViewPortToBitmapData", { bitmap });
        // The page is white to its corner.
        EXPECT_EQ(num(call(m_t, bitmap, "getPixel32", { number(m_t, 299), number(m_t, 199) })), 4294967295.0);
        set(m_t, view(), "stage", kNullAtom);
    }),
        "");
    std::filesystem::remove_all(site);
}

TEST_F(StageWebViewTest, CertificateConsentOfServersThatCannotBeVerified)
{
    const std::filesystem::path site
        = std::filesystem::temp_directory_path() / ("vh-webview-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(site);
    std::ofstream(site / "one.html") << "<title>Secure</title><p>over TLS</p>";
    ASSERT_TRUE(makeTestCertificates(site));
    PageServer untrusted(site, (site / "self.pem").string(), (site / "selfkey.pem").string());
    PageServer issued(site, (site / "issued.pem").string(), (site / "issuedkey.pem").string());
    ASSERT_TRUE(untrusted.running() && issued.running());
    // The person at the device: alerts shown are kept, and a button is
    // pressed only once the test names it.
    std::vector<DebuggerAlerts::Alert> shown;
    int press = -1;
    DebuggerAlerts::setShower([&](const DebuggerAlerts::Alert& alert) { shown.push_back(alert); });
    DebuggerAlerts::setAnswerer([&](const DebuggerAlerts::Alert&) {
        DebuggerAlerts::Answer answer;
        answer.button = press;
        answer.pressed = press >= 0;
        press = -1;
        return answer;
    });
    const auto load = [&](const std::string& url) {
        EXPECT_EQ(inMovie([&] { call(m_t, view(), "loadURL", { textAtom(m_t, url) }); }), "");
        m_session.runFrame();
    };
    const std::string failure = "More Games Overlay Error: The certificate for this server is invalid.";
    tracedLines().clear();
    EXPECT_EQ(inMovie([&] { makeView(); }), "");
    CTStageWebViewController* controller = PlatformWebViewIOS::all().back()->controller();
    // The alert names the application and the host; nothing is reported
    // while it waits.
    load(untrusted.url("/one.html"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Cannot Verify Server Identity");
    EXPECT_NE(
        shown[0].message.find(" can't verify the identity of \"127.0.0.1\". To access this content anyway, "
                              "choose \"Continue\" and retry last action."),
        std::string::npos)
        << shown[0].message;
    EXPECT_FALSE(shown[0].message.starts_with(" "));
    EXPECT_EQ(shown[0].cancelButton, "Cancel");
    EXPECT_EQ(shown[0].otherButton, "Continue");
    EXPECT_FALSE(logged("More Games Overlay Error"));
    // "Cancel": the probe fails too, and the failure is reported once.
    press = 0;
    m_session.runFrame();
    EXPECT_EQ(countLogged(failure), 1);
    EXPECT_FALSE(controller->invalidCertificateDialog().has_value());
    // "Continue", then the retry loads the page with no further question.
    load(untrusted.url("/one.html"));
    ASSERT_EQ(shown.size(), 2u);
    press = 1;
    m_session.runFrame();
    EXPECT_EQ(countLogged(failure), 1);
    load(untrusted.url("/one.html"));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(inMovie([&] { EXPECT_EQ(txt(view(), "title"), "Secure"); }), "");
    EXPECT_TRUE(logged("More Games Overlay Complete"));
    // Another host with a bad certificate asks again; the background closes
    // the question as "Cancel" would, keeping the earlier consent.
    load(untrusted.url("/one.html", "localhost"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[2].message.find("\"localhost\""), std::string::npos);
    CTUtilities::postNotice(CTUtilities::kDidEnterBackgroundNotification);
    m_session.runFrame();
    EXPECT_FALSE(controller->invalidCertificateDialog().has_value());
    EXPECT_EQ(countLogged(failure), 2);
    load(untrusted.url("/one.html"));
    EXPECT_EQ(shown.size(), 3u);
    // A server whose authority is trusted loads with no question.
    webpage::setTrustedAuthorities((site / "authority.pem").string());
    tracedLines().clear();
    load(issued.url("/one.html"));
    webpage::setTrustedAuthorities("");
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_TRUE(logged("More Games Overlay Complete"));
    EXPECT_FALSE(logged("More Games Overlay Error"));
    // Nobody at the device: the question is cancelled at once.
    DebuggerAlerts::setAnswerer(nullptr);
    load(untrusted.url("/one.html", "localhost"));
    EXPECT_EQ(countLogged(failure), 1);
    DebuggerAlerts::setShower(nullptr);
    std::filesystem::remove_all(site);
}

// The page view follows the stage's transform when the screen changes
// size, as a fresh layout of the viewport would place it.
TEST_F(StageWebViewTest, ThePageFollowsTheStagesRelayouts)
{
    EXPECT_EQ(inMovie([&] {
        const Atom view = makeView();
        set(m_t, view, "viewPort", rect(40, 30, 300, 200));
        set(m_t, view, "stage", get(m_t, module(), "stage"));
    }),
        "");
    PlatformWebViewIOS* web = PlatformWebViewIOS::all().back();
    const auto frameOf = [&] {
        std::vector<int32_t> frame(4);
        web->pageView()->frame(frame.data());
        return frame;
    };
    const std::vector<int32_t> before = frameOf();
    // The stage scaled to the screen, then the screen resized.
    EXPECT_EQ(
        inMovie([&] { set(m_t, get(m_t, module(), "stage"), "scaleMode", textAtom(m_t, "showAll")); }), "");
    m_session.runFrame();
    m_session.resizeScreen(2048, 1536);
    m_session.runFrame();
    const std::vector<int32_t> after = frameOf();
    EXPECT_NE(after, before);
    web->applyViewport();
    EXPECT_EQ(frameOf(), after);
    EXPECT_EQ(inMovie([&] {
        set(m_t, view(), "stage", kNullAtom);
        set(m_t, get(m_t, module(), "stage"), "scaleMode", textAtom(m_t, "noScale"));
    }),
        "");
}

// A person's taps, as an input script gives them: a tap on the page's text
// input raises the keyboard and, where the keyboard covers the input, the
// stage scrolls so the view shows above it; a tap elsewhere in the page
// lowers it and the stage goes back. A touch in the page also puts away a
// keyboard the player's own editor holds.
TEST_F(StageWebViewTest, ThePagesTextInputTakesTheSoftKeyboard)
{
    const std::filesystem::path site
        = std::filesystem::temp_directory_path() / ("vh-webview-keys-" + std::to_string(::getpid()));
    std::filesystem::create_directories(site);
    SoftKeyboard& keyboard = SoftKeyboard::shared();
    const NativeRect keys = keyboard.frame();
    const double scale = StageViewPan::shared().screenScale();
    struct Case {
        double viewportY; // stage pixels
        bool covered; // the keyboard lies over the tapped input
    } cases[] = { { 0, false }, { 0, true } };
    // The viewport's top at the stage's top, or just inside the keyboard.
    cases[1].viewportY = (keys.y + 10) * scale;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.covered);
        EXPECT_EQ(inMovie([&] {
            const Atom view = makeView();
            set(m_t, view, "viewPort", rect(0, c.viewportY, 200 * scale, 120 * scale));
            set(m_t, view, "stage", get(m_t, module(), "stage"));
            call(m_t, view, "loadString",
                { textAtom(
                    m_t, "<title>Form</title><input type=\"text\" value=\"name\"><p>Below the input</p>") });
        }),
            "");
        m_session.runFrame();
        PlatformWebViewIOS* web = PlatformWebViewIOS::all().back();
        auto* page = static_cast<webpage::PageEngine*>(web->pageView());
        ASSERT_EQ(page->layout().inputs.size(), 1u);
        int32_t frame[4];
        page->frame(frame);
        const webpage::Rect input = page->layout().inputs[0];
        const auto pixel
            = [&](double points) { return std::to_string(int64_t(std::lround(points * scale))); };
        const int64_t at = m_session.framesRun();
        std::ofstream(site / "input.txt")
            << at + 1 << " tap " << pixel(frame[0] + input.x + 5) << " " << pixel(frame[1] + input.y + 5)
            << " view\n"
            << at + 3 << " tap " << pixel(frame[0] + 5) << " " << pixel(frame[1] + frame[3] - 5) << " view\n";
        ASSERT_TRUE(m_session.loadInput((site / "input.txt").string())) << m_session.error();
        runFrames(2);
        EXPECT_TRUE(keyboard.shown());
        EXPECT_EQ(page->focusedInput(), 0);
        EXPECT_TRUE(web->controller()->isSoftKeyboardActiveForWebView());
        if (c.covered) {
            EXPECT_EQ(web->keyboardHeight(), keys.height);
            // Moved up until the view's bottom is above the keyboard.
            EXPECT_LT(StageViewPan::shared().offset(), 0);
            EXPECT_LE(frame[1] + frame[3] + StageViewPan::shared().offset(), keys.y);
        } else {
            EXPECT_EQ(web->keyboardHeight(), 0);
            EXPECT_EQ(StageViewPan::shared().offset(), 0);
        }
        runFrames(2);
        EXPECT_FALSE(keyboard.shown());
        EXPECT_EQ(page->focusedInput(), -1);
        EXPECT_FALSE(web->controller()->isSoftKeyboardActiveForWebView());
        EXPECT_EQ(web->keyboardHeight(), 0);
        EXPECT_EQ(StageViewPan::shared().offset(), 0);
        // The player's own editor has the keyboard (given by a touch outside
        // the page): a touch in the page ends its editing.
        web->hitTest(-1, -1);
        NativeTextView editor(false);
        editor.superview = m_session.player()->mainDisplayList();
        ASSERT_TRUE(editor.becomeFirstResponder());
        EXPECT_TRUE(keyboard.shown());
        std::ofstream(site / "input.txt") << m_session.framesRun() + 1 << " tap " << pixel(frame[0] + 5)
                                          << " " << pixel(frame[1] + frame[3] - 5) << " view\n";
        ASSERT_TRUE(m_session.loadInput((site / "input.txt").string())) << m_session.error();
        runFrames(1);
        EXPECT_FALSE(editor.isFirstResponder());
        EXPECT_FALSE(keyboard.shown());
        // Disposed of with the keyboard up: the page leaves the stage, its
        // input the keyboard, and the stage goes back.
        EXPECT_TRUE(web->tapAt(frame[0] + input.x + 5, frame[1] + input.y + 5));
        EXPECT_EQ(StageViewPan::shared().offset() < 0, c.covered);
        EXPECT_EQ(inMovie([&] { call(m_t, view(), "dispose"); }), "");
        m_session.runFrame(); // the device's view goes
        EXPECT_EQ(StageViewPan::shared().offset(), 0);
    }
    std::filesystem::remove_all(site);
}

// Full screen with a source rectangle: the stage shows the source's corner
// at the screen's. The page lands on the stage's rectangle drawn one pixel
// wider all round than its viewport, before and after, and every frame
// equals its whole repaint.
TEST_F(StageWebViewTest, InFullScreenThePageSitsWhereTheStageShowsItsViewport)
{
    constexpr double kX = 300, kY = 200, kWidth = 200, kHeight = 100;
    EXPECT_EQ(inMovie([&] {
        const Atom stage = get(m_t, module(), "stage");
        const Atom shape = construct(m_t, "vexa.display.Shape");
        const Atom graphics = get(m_t, shape, "graphics");
        call(m_t, graphics, "beginFill", { number(m_t, 0xFF0000) });
        call(m_t, graphics, "drawRect",
            { number(m_t, kX - 1), number(m_t, kY - 1), number(m_t, kWidth + 2), number(m_t, kHeight + 2) });
        call(m_t, stage, "addChild", { shape });
        const Atom view = makeView();
        set(m_t, view, "viewPort", rect(kX, kY, kWidth, kHeight));
        set(m_t, view, "stage", stage);
        call(m_t, view, "loadString", { textAtom(m_t, "<title>Full</title><h1>Full screen</h1>") });
    }),
        "");
    PlatformWebViewIOS* web = PlatformWebViewIOS::all().back();
    const double scale = StageViewPan::shared().screenScale();
    // The page's frame on the screen, in pixels, against the red the stage
    // shows just outside it; each frame against its whole repaint.
    const auto check = [&] {
        for (int frame = 0; frame < 3; ++frame) {
            m_session.runFrame();
            std::vector<uint32_t> whole;
            ASSERT_TRUE(m_session.paintWholeBeside(whole)) << m_session.error();
            const std::vector<uint32_t>& shown = m_session.layer().presentedImage();
            ASSERT_EQ(whole.size(), shown.size());
            size_t differing = 0;
            for (size_t i = 0; i < whole.size(); ++i)
                differing += (whole[i] & 0xFFFFFFu) != (shown[i] & 0xFFFFFFu);
            EXPECT_EQ(differing, 0u) << frame;
        }
        // Where the stage shows its red rectangle.
        const std::vector<uint32_t>& stage = m_session.layer().presentedImage();
        const int32_t stageWidth = m_session.layer().presentedWidth();
        int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
        for (size_t i = 0; i < stage.size(); ++i)
            if ((stage[i] & 0xFFFFFFu) == 0xFF0000u) {
                const int32_t x = int32_t(i % size_t(stageWidth)), y = int32_t(i / size_t(stageWidth));
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        ASSERT_GE(maxX, 0) << "the stage shows no red";
        int32_t f[4];
        web->pageView()->frame(f);
        const int32_t x0 = int32_t(std::lround(f[0] * scale)), y0 = int32_t(std::lround(f[1] * scale));
        const int32_t w = int32_t(std::lround(f[2] * scale)), h = int32_t(std::lround(f[3] * scale));
        EXPECT_EQ(std::vector<int32_t>({ x0, y0, w, h }),
            std::vector<int32_t>({ minX + 1, minY + 1, maxX - minX - 1, maxY - minY - 1 }));
        ASSERT_TRUE(x0 >= 1 && y0 >= 1 && w > 0 && h > 0);
        const std::filesystem::path png = std::filesystem::temp_directory_path()
            / ("vh-webview-full-" + std::to_string(::getpid()) + ".png");
        ASSERT_TRUE(m_session.writeScreenPng(png.string()));
        PngImage screen;
        ASSERT_TRUE(readPng(png.string(), screen));
        std::filesystem::remove(png);
        const auto rgb = [&](int32_t x, int32_t y) {
            const uint8_t* p
                = &screen.pixels[(size_t(y) * size_t(screen.width) + size_t(x)) * size_t(screen.channels)];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        };
        // The stage's red ring shows just outside the page on each side.
        EXPECT_EQ(rgb(x0 - 1, y0 + h / 2), 0xFF0000u);
        EXPECT_EQ(rgb(x0 + w, y0 + h / 2), 0xFF0000u);
        EXPECT_EQ(rgb(x0 + w / 2, y0 - 1), 0xFF0000u);
        EXPECT_EQ(rgb(x0 + w / 2, y0 + h), 0xFF0000u);
        // The page's own pixels inside.
        std::vector<uint32_t> painted(size_t(w) * size_t(h));
        ASSERT_TRUE(web->pageView()->snapshot(painted.data(), w, h, w));
        int64_t wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                wrong += rgb(x0 + x, y0 + y) != (painted[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu);
        EXPECT_EQ(wrong, 0);
    };
    check();
    // The source at the stage's corner, and moved in from it.
    for (const double origin : { 0.0, 5.0 }) {
        EXPECT_EQ(inMovie([&] {
            set(m_t, get(m_t, module(), "stage"), "fullScreenSourceRect", rect(origin, origin, 144, 144));
        }),
            "");
        check();
    }
    EXPECT_EQ(inMovie([&] {
        set(m_t, get(m_t, module(), "stage"), "fullScreenSourceRect", kNullAtom);
        set(m_t, view(), "stage", kNullAtom);
    }),
        "");
}

} // namespace

} // namespace tvmplus::gametest
