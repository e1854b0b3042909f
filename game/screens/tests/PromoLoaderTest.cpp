// game/screens/tests/PromoLoaderTest.cpp: the cross-promotion loader on a
// file: folder of the build's promotion images (content/promotions.tsv):
// images in turn, each within its window, links read from their pixels,
// default buttons for what fails, and only PNG images loaded.
#include "game/screens/tests/ScreensFixture.h"
#include "gen/content/PromoTables.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tvmplus::gametest {

namespace {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::textAtom;
namespace fs = std::filesystem;

const char* const kDefaults[] = { "https://store.example.net/app1", "https://store.example.net/app2",
    "https://store.example.net/app3" };

// The base address in the loader's coded form.
std::string coded(const std::string& text)
{
    const std::string length = std::to_string(text.size());
    std::string out = std::to_string(length.size()) + length;
    for (unsigned char c : text) {
        std::string group = std::to_string(int(c) - game::promotions::kGroupOffset);
        out += std::string(size_t(game::promotions::kGroupWidth) - group.size(), '0') + group;
    }
    return out;
}

// The links of promotions.tsv: the server's base address first, then the
// links drawn into the three images, in order.
std::vector<std::string> tableLinks()
{
    std::vector<std::string> links;
    std::ifstream table(VH_PROMOTION_TABLE);
    for (std::string line; std::getline(table, line);)
        if (!line.empty() && line[0] != '#')
            links.push_back(line.substr(line.rfind('\t') + 1));
    return links;
}

class PromoLoaderTest : public ScreensTest {
protected:
    PromoLoaderTest()
        : ScreensTest(GameStart::kOncePerSuite)
    {
    }
    void TearDown() override
    {
        if (!m_folder.empty())
            fs::remove_all(m_folder);
        ScreensTest::TearDown();
    }
    // A loader asking base for its images, with the three default links,
    // started.
    Atom startLoader(const std::string& base)
    {
        Atom loader = kNullAtom;
        EXPECT_EQ(inMovie([&] {
            const Atom facade = get(m_t, module(), "apiHelper");
            loader = construct(m_t, "verodIred.utils.AppPromoLoader",
                { facade, textAtom(m_t, "dollopiatogo"), textAtom(m_t, "ios") });
            game::set(m_t, loader, "serverURL", textAtom(m_t, coded(base)));
            for (int which = 1; which <= 3; ++which)
                call(m_t, loader, "setDefaultPromoURL",
                    { number(m_t, which), textAtom(m_t, kDefaults[which - 1]) });
            call(m_t, loader, "setDefaultPromoURL",
                { number(m_t, 4), textAtom(m_t, "https://nowhere.example/") });
            call(m_t, loader, "loadPromoButtonImages");
        }),
            "");
        m_loader = loader;
        return loader;
    }
    int settle(int limit)
    {
        return runUntil([&] { return call(m_t, m_loader, "areAllIconsAvailable") == kTrueAtom; }, limit);
    }
    // A folder of the build's images, promotion 2's replaced (null: left out).
    std::string folderWithSecond(const std::vector<char>* second)
    {
        m_folder = fs::temp_directory_path() / ("vh-promos-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        for (int which : { 1, 3 })
            fs::copy_file(imageName(VH_PROMOTION_IMAGES, which), imageName(m_folder, which));
        if (second)
            std::ofstream(imageName(m_folder, 2), std::ios::binary)
                .write(second->data(), std::streamsize(second->size()));
        return "file://" + m_folder + "/";
    }
    static std::string imageName(const std::string& folder, int which)
    {
        return folder + "/ios_dollopiatogo_icon" + std::to_string(which) + ".png";
    }
    std::string clip(int which) { return "icon" + std::to_string(which) + "Clip"; }
    bool isDefault(int which)
    {
        const Atom button = get(m_t, m_loader, clip(which));
        return get(m_t, button, "constructor")
            == game::definition(m_t, "splash_failsafe_promo" + std::to_string(which));
    }
    std::string link(int which) { return txt(m_loader, ("icon" + std::to_string(which) + "URL").c_str()); }
    void tap(int which)
    {
        EXPECT_EQ(inMovie([&] {
            call(m_t, get(m_t, m_loader, clip(which)), "dispatchEvent",
                { construct(
                    m_t, "vexa.events.MouseEvent", { textAtom(m_t, "mouseDown"), kTrueAtom, kFalseAtom }) });
        }),
            "");
        m_session.runFrame();
    }

    Atom m_loader = kNullAtom;
    std::string m_folder;
};

TEST_F(PromoLoaderTest, ThreeImagesGiveThreeButtonsOpeningTheirDrawnLinks)
{
    const std::vector<std::string> links = tableLinks();
    ASSERT_EQ(links.size(), 4u);
    startLoader(std::string("file://") + VH_PROMOTION_IMAGES + "/");
    ASSERT_GT(settle(60), 0);
    for (int which = 1; which <= 3; ++which) {
        SCOPED_TRACE(which);
        inMovie([&] {
            EXPECT_FALSE(isDefault(which));
            const Atom button = get(m_t, m_loader, clip(which));
            EXPECT_EQ(get(m_t, button, "numChildren"), game::number(m_t, 1));
            EXPECT_EQ(call(m_t, button, "getChildAt", { number(m_t, 0) }),
                get(m_t, m_loader, ("icon" + std::to_string(which) + "Content").c_str()));
            EXPECT_EQ(link(which), links[size_t(which)]);
        });
        const size_t before = m_session.player()->navigations().size();
        tap(which);
        ASSERT_EQ(m_session.player()->navigations().size(), before + 1);
        EXPECT_EQ(m_session.player()->navigations().back().url, links[size_t(which)]);
    }
    inMovie([&] { EXPECT_EQ(txt(m_loader, "defaultURL3"), kDefaults[2]); });
}

// Promotion 2 fails (no file; a file that is no PNG image, here the game's
// own movie): its default button with its default link, and promotion 3
// loads at once, long before a 10 s window could pass.
TEST_F(PromoLoaderTest, AFailedPromotionGetsItsDefaultAndTheNextStartsAtOnce)
{
    std::ifstream movie(VH_GAME_MOVIE, std::ios::binary);
    const std::vector<char> movieBytes(
        (std::istreambuf_iterator<char>(movie)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(movieBytes.empty());
    for (const std::vector<char>* second : { static_cast<const std::vector<char>*>(nullptr), &movieBytes }) {
        SCOPED_TRACE(second ? "not a PNG image" : "no such file");
        if (!m_folder.empty())
            fs::remove_all(m_folder);
        startLoader(folderWithSecond(second));
        const int frames = settle(60);
        ASSERT_GT(frames, 0);
        EXPECT_LT(frames, 30);
        inMovie([&] {
            EXPECT_FALSE(isDefault(1));
            EXPECT_TRUE(isDefault(2));
            EXPECT_FALSE(isDefault(3));
            EXPECT_EQ(link(2), kDefaults[1]);
            EXPECT_EQ(link(3), tableLinks()[3]);
        });
        const size_t before = m_session.player()->navigations().size();
        tap(2);
        ASSERT_EQ(m_session.player()->navigations().size(), before + 1);
        EXPECT_EQ(m_session.player()->navigations().back().url, kDefaults[1]);
    }
}

// A server that takes the request and never answers: each promotion waits
// out its own 10 s window, so all three defaults stand after 30 s.
TEST_F(PromoLoaderTest, NoAnswerGivesTheThreeDefaultsAfterThreeWindows)
{
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(server, 8), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &size), 0);
    startLoader("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    // 30 frames a second: not settled within two windows, settled by the
    // end of the third.
    EXPECT_EQ(settle(20 * 30 - 5), -1);
    const int more = settle(10 * 30 + 10);
    EXPECT_GT(more, 0);
    inMovie([&] {
        for (int which = 1; which <= 3; ++which) {
            EXPECT_TRUE(isDefault(which)) << which;
            EXPECT_EQ(link(which), kDefaults[which - 1]) << which;
        }
    });
    close(server);
}

// A button asked for before its image came is its default at once, and the
// image that follows changes its link only; a holder takes a button once;
// taking the buttons off leaves them to be shown again.
TEST_F(PromoLoaderTest, ButtonsArePlacedOnceAndKeptWhenTakenOff)
{
    const Atom loader = startLoader(std::string("file://") + VH_PROMOTION_IMAGES + "/");
    EXPECT_EQ(inMovie([&] {
        EXPECT_EQ(txt(loader, "defaultURL1"), kDefaults[0]);
        const Atom holder = construct(m_t, "vexa.display.MovieClip");
        call(m_t, loader, "showPromoButton", { number(m_t, 3), holder, number(m_t, 5), number(m_t, 6) });
        EXPECT_TRUE(isDefault(3));
        EXPECT_EQ(link(3), kDefaults[2]);
        call(m_t, loader, "showPromoButton",
            { number(m_t, 3), holder, number(m_t, 7), number(m_t, 8), number(m_t, 2) });
        call(m_t, loader, "showPromoButton", { number(m_t, 9), holder, number(m_t, 0), number(m_t, 0) });
        EXPECT_EQ(num(holder, "numChildren"), 1);
        const Atom button = get(m_t, loader, clip(3));
        EXPECT_EQ(num(button, "x"), 7);
        EXPECT_EQ(num(button, "scaleY"), 2);
        call(m_t, loader, "removePromoButtons");
        EXPECT_EQ(num(holder, "numChildren"), 0);
        call(m_t, loader, "showPromoButton", { number(m_t, 3), holder, number(m_t, 0), number(m_t, 0) });
        EXPECT_EQ(get(m_t, holder, "numChildren"), number(m_t, 1));
        EXPECT_EQ(call(m_t, holder, "getChildAt", { number(m_t, 0) }), button);
    }),
        "");
    ASSERT_GT(settle(60), 0);
    inMovie([&] {
        EXPECT_TRUE(isDefault(3));
        EXPECT_EQ(link(3), tableLinks()[3]);
        EXPECT_EQ(txt(m_loader, "defaultURL3"), kDefaults[2]);
    });
}

TEST_F(PromoLoaderTest, TheLinkIsReadFromRow144DownByColour)
{
    EXPECT_EQ(inMovie([&] {
        const Atom loader = construct(m_t, "verodIred.utils.AppPromoLoader",
            { get(m_t, module(), "apiHelper"), textAtom(m_t, "dollopiatogo"), textAtom(m_t, "ios") });
        const auto image = [&](int height) {
            return construct(m_t, "vexa.display.BitmapData",
                { number(m_t, 4), number(m_t, height), kTrueAtom, number(m_t, 0xFF000000) });
        };
        for (int height : { 1, 144 })
            EXPECT_EQ(txt(call(m_t, loader, "parseImage", { image(height) })), "") << height;
        const uint32_t* colours = game::promotions::kColours;
        const char* chars = game::promotions::kCharacters;
        const Atom drawn = image(146);
        const uint32_t pixels[2][4] = {
            // a link pixel not quite opaque (it keeps its colour exactly), an
            // unknown colour, black, another link pixel
            { 0xFE000000u | colours[0], 0xFF123457u, 0xFF000000u, 0xFF000000u | colours[1] },
            { 0xFF000000u | colours[89], 0xFF000000u, 0xFF000000u, 0xFF000000u },
        };
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                call(m_t, drawn, "setPixel32",
                    { number(m_t, x), number(m_t, 144 + y), number(m_t, pixels[y][x]) });
        const std::string expected { chars[0], chars[1], chars[89] };
        EXPECT_EQ(txt(call(m_t, loader, "parseImage", { drawn })), expected);
        // The coded base address: the first whole segment counts; a length
        // of 0 never completes.
        const struct {
            std::string coded;
            std::string text;
        } codes[] = {
            { game::promotions::kCodedServerURL, tableLinks()[0] },
            { coded("ab") + coded("cd"), "ab" },
            { "10" + coded("ab"), "" },
            { "", "" },
            { "2", "" },
        };
        for (const auto& c : codes)
            EXPECT_EQ(txt(call(m_t, loader, "gsv", { textAtom(m_t, c.coded) })), c.text) << c.coded;
    }),
        "");
}

} // namespace

} // namespace tvmplus::gametest
