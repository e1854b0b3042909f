// game/screens/tests/FacadeTest.cpp: the platform facade as the game module
// makes it at start-up: its answer to every ad request, its event bus, the
// extension glue's calls, and the links it opens.
#include "game/screens/tests/ScreensFixture.h"
#include "platform/api/extensions/ExtensionState.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/linux/LetterboxOverlay.h"

namespace tvmplus::gametest {

namespace {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::textAtom;

// Each session starts with the extensions as a fresh process has them.
class FacadeTest : public ScreensTest {
protected:
    // A text field whose appendText, as a listener, writes down each event
    // it is given (its text: type, bubbles, cancelable).
    Atom recorder() { return construct(m_t, "vexa.text.TextField"); }
    Atom record(Atom recorder) { return method(m_t, recorder, "appendText"); }
};

TEST_F(FacadeTest, EveryAdRequestIsAnsweredWithOneInterstitialFail)
{
    EXPECT_EQ(inMovie([&] {
        for (bool extensionsMade : { false, true }) {
            SCOPED_TRACE(extensionsMade ? "after initExtensions" : "before initExtensions");
            const Atom facade = construct(m_t, "verodIred.utils.APIHelper", { module() });
            if (extensionsMade)
                call(m_t, facade, "initExtensions");
            const Atom events = recorder();
            call(m_t, facade, "addEventListener", { textAtom(m_t, "interstitialFail"), record(events) });
            call(m_t, facade, "showAd");
            EXPECT_EQ(txt(events, "text"),
                "[Event type=\"interstitialFail\" bubbles=true cancelable=false eventPhase=2]");
            EXPECT_EQ(call(m_t, facade, "canShowAds"), kFalseAtom);
            EXPECT_EQ(call(m_t, facade, "hasAchievements"), kFalseAtom);
            if (extensionsMade) {
                const Atom helper = get(m_t, facade, "appleHelper");
                EXPECT_EQ(call(m_t, helper, "canShowAds"), kFalseAtom);
                EXPECT_EQ(call(m_t, helper, "isAdAvailable"), kFalseAtom);
                EXPECT_NE(get(m_t, facade, "promoLoader"), kNullAtom);
            }
        }
    }),
        "");
}

// Three screens listening: here two sound managers' API listeners, whose
// own events, recorded in one list, show which ran and in what order.
TEST_F(FacadeTest, ABroadcastRunsEachListenerOnceInOrderAndLogsOneLine)
{
    EXPECT_EQ(inMovie([&] {
        const Atom facade = get(m_t, module(), "apiHelper");
        const Atom first = construct(m_t, "verodIred.managers.SoundManager", { module() });
        const Atom second = construct(m_t, "verodIred.managers.SoundManager", { module() });
        const Atom heard = recorder();
        for (const Atom manager : { first, second })
            for (const char* type : { "soundIsMuted", "soundIsNotMuted" })
                call(m_t, manager, "addEventListener", { textAtom(m_t, type), record(heard) });
        for (const auto& [manager, listener] : { std::pair { first, "apiMutedSound" },
                 std::pair { first, "apiUnmutedSound" }, std::pair { second, "apiMutedSound" } })
            call(m_t, facade, "addEventListener",
                { textAtom(m_t, "screenResized"), method(m_t, manager, listener) });
        tracedLines().clear();
        call(m_t, facade, "broadcastEvent", { textAtom(m_t, "screenResized") });
        // The first manager muted then unmuted, then the second muted.
        const std::string text = txt(heard, "text");
        const size_t muted = text.find("\"soundIsMuted\"");
        const size_t unmuted = text.find("\"soundIsNotMuted\"");
        const size_t mutedAgain = text.find("\"soundIsMuted\"", muted + 1);
        EXPECT_LT(muted, unmuted) << text;
        EXPECT_LT(unmuted, mutedAgain) << text;
        EXPECT_EQ(text.find("\"sound", mutedAgain + 1), std::string::npos) << text;
        EXPECT_EQ(get(m_t, first, "isMute"), kFalseAtom);
        EXPECT_EQ(get(m_t, second, "isMute"), kTrueAtom);
        EXPECT_EQ(countLogged("Broadcast an event: screenResized"), 1);
        EXPECT_EQ(tracedLines().size(), 1u);
    }),
        "");
}

// This host's device asks for letterboxing: bars one pixel thick, black and
// clear on both pairs of edges; it defers no edge gestures, so no line says
// it allows them.
TEST_F(FacadeTest, StartUpAsksForClearBarsAndDefersNoEdges)
{
    const extensions::ExtensionState& state = extensions::extensionState();
    EXPECT_EQ(state.letterboxSupportQueries, 1);
    EXPECT_EQ(state.letterboxCalls, 2);
    for (const extensions::LetterboxPair* pair : { &state.horizontal, &state.vertical }) {
        EXPECT_EQ(pair->size, 1);
        EXPECT_EQ(pair->rgb, 0u);
        EXPECT_EQ(pair->alpha, 0);
        EXPECT_FALSE(pair->shown());
    }
    EXPECT_EQ(state.gestureSupportQueries, 1);
    EXPECT_EQ(state.deferredEdges, 0u);
    EXPECT_FALSE(logged("Allowing single-swipe to close app."));
    EXPECT_TRUE(logged("Init Extensions: "));
    EXPECT_TRUE(logged("Init iOS Extensions: "));
}

// Bars content asks the letterbox extension for are drawn by the host over
// the frame it shows: here red ones 4 pixels wide at the sides and half-
// transparent blue ones 2 pixels high at the top and bottom.
TEST_F(FacadeTest, TheHostDrawsTheBarsContentAsksFor)
{
    EXPECT_EQ(inMovie([&] {
        const Atom letterbox = get(m_t, game::definition(m_t, "extensions.NativeLetterbox"), "instance");
        EXPECT_EQ(get(m_t, game::definition(m_t, "extensions.NativeLetterbox"), "instance"), letterbox);
        call(m_t, letterbox, "setHorizontalLetterbox", { game::number(m_t, 4), game::number(m_t, 0xFF0000) });
        call(m_t, letterbox, "setVerticalLetterbox",
            { game::number(m_t, 2), game::number(m_t, 0x0000FF), game::number(m_t, 0.5) });
    }),
        "");
    m_session.runFrame();
    const EAGLLayer& layer = m_session.layer();
    const int32_t width = layer.presentedWidth(), height = layer.presentedHeight();
    ASSERT_GT(width, 8);
    ASSERT_GT(height, 8);
    std::vector<uint32_t> image = layer.presentedImage();
    drawLetterbox(image, width, height, extensions::extensionState());
    const auto at = [&](int32_t x, int32_t y) { return image[size_t(y) * size_t(width) + size_t(x)]; };
    const auto stage
        = [&](int32_t x, int32_t y) { return layer.presentedImage()[size_t(y) * size_t(width) + size_t(x)]; };
    EXPECT_EQ(at(0, height / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(width - 4, height / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(4, height / 2), stage(4, height / 2));
    EXPECT_EQ(at(width / 2, 2), stage(width / 2, 2));
    // Half the way from the stage's pixel to blue.
    const uint32_t under = stage(width / 2, height - 1);
    EXPECT_NEAR(double(at(width / 2, height - 1) & 0xFF), ((under & 0xFF) + 255) / 2.0, 1);
    EXPECT_NEAR(double(at(width / 2, 1) >> 16 & 0xFF), (stage(width / 2, 1) >> 16 & 0xFF) / 2.0, 1);
}

// Links are opened only when they are web addresses; the rest is logged and
// dropped (a downloaded image or a web page may name anything).
TEST_F(FacadeTest, OnlyWebAddressesAreOpened)
{
    const struct {
        const char* url;
        const char* opened; // as the player opens it; null: dropped
    } cases[] = {
        { "https://games.example.net/bakery", "https://games.example.net/bakery" },
        { "HTTP://games.example.net/", "http://games.example.net/" },
        { "", nullptr },
        { "javascript:alert(1)", nullptr },
        { "file:///etc/passwd", nullptr },
        { "itms-apps://store/app", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        tracedLines().clear();
        const size_t before = m_session.player()->navigations().size();
        EXPECT_EQ(inMovie([&] {
            call(m_t, get(m_t, module(), "apiHelper"), "showAppStoreProduct", { textAtom(m_t, c.url) });
        }),
            "");
        // The player opens what it was asked to at its next frame.
        m_session.runFrame();
        EXPECT_EQ(countLogged(std::string("Click link: ") + c.url), 1);
        EXPECT_EQ(logged("Not opening a link that is not an http or https address: "), !c.opened);
        const auto& navigations = m_session.player()->navigations();
        ASSERT_EQ(navigations.size(), before + (c.opened ? 1 : 0));
        if (c.opened) {
            EXPECT_EQ(navigations.back().url, c.opened);
            EXPECT_EQ(navigations.back().target, "_blank");
        }
    }
}

// A device the game module does not letterbox: the letterbox extension is
// never asked, not even whether it is supported.
class UnboxedDeviceTest : public FacadeTest {
protected:
    void SetUp() override
    {
        m_device = PlatformCapabilities::device();
        DeviceDescription plain = m_device;
        plain.systemName = "Plain";
        plain.model = "Desk1,1";
        PlatformCapabilities::setDevice(plain);
        FacadeTest::SetUp();
    }
    void TearDown() override
    {
        FacadeTest::TearDown();
        PlatformCapabilities::setDevice(m_device);
    }
    DeviceDescription m_device;
};

TEST_F(UnboxedDeviceTest, TheLetterboxIsNeverAsked)
{
    EXPECT_TRUE(logged("Should letterbox: false"));
    EXPECT_EQ(extensions::extensionState().letterboxSupportQueries, 0);
    EXPECT_EQ(extensions::extensionState().letterboxCalls, 0);
}

} // namespace

} // namespace tvmplus::gametest
