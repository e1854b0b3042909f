// game/core/tests/GameStartTest.cpp: the game's movie played through the
// host as the main program plays it: Main makes the game module, which
// fits the design area to the stage, logs through the Tracer, builds its
// layers under the frame art and shows the title art.
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/TraceSink.h"
#include "gen/game/GameBlock.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> g_lines;

void keepLine(std::string_view line)
{
    g_lines.emplace_back(line);
}

std::vector<SObject*> childrenOf(SObject* node)
{
    std::vector<SObject*> out;
    for (SObject* child = node ? node->firstChild() : nullptr; child; child = child->nextSibling())
        out.push_back(child);
    return out;
}

class GameStartTest : public ::testing::Test {
protected:
    GameStartTest()
    {
        tvmplus::installCompiledBlockTable(programBlocks());
        tvmplus::game::setTraceSink(keepLine);
        g_lines.clear();
        m_dir = "/tmp/vh-game-start-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
    }
    ~GameStartTest() override
    {
        tvmplus::game::setTraceSink(nullptr);
        tvmplus::installCompiledBlockTable(nullptr);
        std::filesystem::remove_all(m_dir);
    }

    bool logged(const std::string& text) const { return lineOf(text) < g_lines.size(); }
    // The first logged line holding text; the count of lines without one.
    size_t lineOf(const std::string& text) const
    {
        for (size_t i = 0; i < g_lines.size(); ++i)
            if (g_lines[i].find(text) != std::string::npos)
                return i;
        return g_lines.size();
    }

    PngImage frame(HostSession& session)
    {
        PngImage image;
        const std::string path = m_dir + "/frame.png";
        EXPECT_TRUE(session.surface() && writeSurfacePng(*session.surface(), path));
        EXPECT_TRUE(readPng(path, image));
        return image;
    }
    uint32_t pixel(HostSession& session, int32_t x, int32_t y)
    {
        const PngImage image = frame(session);
        if (x >= image.width || y >= image.height)
            return 0xFFFFFFFFu;
        const uint8_t* p
            = &image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * size_t(image.channels)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    std::string m_dir;
};

TEST_F(GameStartTest, StartUpFitsTheDesignAreaAndShowsTheTitleArt)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_GAME_MOVIE, nullptr)) << session.error();
    ASSERT_EQ(session.stageWidth(), 1136);
    ASSERT_EQ(session.stageHeight(), 640);
    // Each frame as painted from its dirty rectangles equals the whole stage
    // repainted.
    for (int i = 0; i < 3; ++i) {
        session.runFrame();
        const PngImage painted = frame(session);
        DisplayList* list = session.player()->mainDisplayList();
        list->invalidateAll();
        list->render();
        EXPECT_TRUE(frame(session).pixels == painted.pixels) << "frame " << i + 1;
    }
    std::string all;
    for (const std::string& line : g_lines)
        all += line + "\n";
    // The first fit runs before logging is set up: no time code.
    EXPECT_TRUE(logged(" -- iOS: Use HIGH")) << all;
    EXPECT_TRUE(logged("Stage Quality: HIGH (Default = high)")) << all;
    EXPECT_TRUE(logged("Normal Ratio: 1.5, Current Ratio: 1.775")) << all;
    EXPECT_TRUE(logged("]   Init Game")) << all;
    EXPECT_TRUE(logged("Should letterbox: true")) << all;
    // Nothing is broadcast before the platform facade exists; the stage's
    // resize as the launch shows the window, after it, is.
    EXPECT_TRUE(logged("Broadcast an event: screenResized")) << all;
    EXPECT_LT(lineOf("]   Init Game"), lineOf("Broadcast an event: screenResized")) << all;
    EXPECT_FALSE(logged("TypeError")) << all;

    // Main → GameModule → resizerClip → the three layers and the frame art.
    SObject* top = session.player()->mainDisplayList()->top();
    const std::vector<SObject*> roots = childrenOf(top);
    ASSERT_EQ(roots.size(), 1u);
    const std::vector<SObject*> inMain = childrenOf(roots[0]);
    ASSERT_EQ(inMain.size(), 1u);
    const std::vector<SObject*> inModule = childrenOf(inMain[0]);
    ASSERT_EQ(inModule.size(), 1u);
    const std::vector<SObject*> layers = childrenOf(inModule[0]);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(childrenOf(layers[0]).size(), 1u); // gameStage: the title art
    EXPECT_EQ(childrenOf(layers[1]).size(), 0u); // gameOverlay
    EXPECT_EQ(childrenOf(layers[2]).size(), 0u); // badgeOverlay
    ASSERT_NE(layers[3]->character(), nullptr); // the frame art's symbol
    EXPECT_FALSE(childrenOf(layers[3]).empty());

    // Scale 2 and x 88: the title art fills 88..1048 of the stage.
    EXPECT_EQ(pixel(session, 100, 300), 0xF4B8C8u);
    EXPECT_EQ(pixel(session, 1040, 300), 0xF4B8C8u);
    // Beside it the stage's own colour.
    EXPECT_EQ(pixel(session, 60, 300), 0xD8C8B0u);
    EXPECT_EQ(pixel(session, 1080, 300), 0xD8C8B0u);
}

using namespace tvmplus;

// The game module's own operations, called as script calls them, inside the
// player as an event would be.
class GameModuleTest : public GameStartTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.open(VH_GAME_MOVIE, nullptr)) << m_session.error();
        for (int i = 0; i < 2; ++i)
            m_session.runFrame();
        SObject* root = m_session.player()->mainDisplayList()->top()->firstChild();
        ASSERT_NE(root, nullptr);
        m_main = root->scriptObject();
        ASSERT_NE(m_main, nullptr);
    }

    // Runs work with the toplevel and the game module; a script error it
    // raises comes back as its text ("" when none).
    template <class Work> std::string inGame(Work work)
    {
        std::string error;
        enterPlayer(m_session.player(), [&] {
            Toplevel* t = m_main->toplevel();
            // As the player runs an event's listeners: in the movie's code
            // context, which the stage and the shared objects check.
            CodeContextFrameGuard context(t->core(), static_cast<PlayerToplevel*>(t)->codeContext());
            try {
                work(t, game::get(t, m_main->toAtom(), "gameModule"));
            } catch (const ScriptException& e) {
                const StringUtf8Copy text(t->core()->atomToString(e.atom()));
                error = text.c_str();
            }
        });
        return error;
    }
    double numberOf(Toplevel* t, Atom object, const char* name)
    {
        return t->core()->atomToNumber(game::get(t, object, name));
    }
    std::string textOf(Toplevel* t, Atom value)
    {
        const StringUtf8Copy text(t->core()->atomToString(value));
        return text.c_str();
    }

    HostSession m_session;
    ScriptObject* m_main = nullptr;
};

TEST_F(GameModuleTest, FittingScalesCentresAndPublishesTheVisibleEdges)
{
    const struct {
        double width, height, upscale, offset, left, right;
        bool small;
    } cases[] = {
        { 480, 320, 1, 0, 0, 480, true }, { 960, 640, 2, 0, 0, 480, true },
        { 1136, 640, 2, 88, -44, 524, true }, { 1334, 750, 2.34375, 105, -45, 525, false },
        { 2048, 1536, 2048.0 / 480, 0, 0, 480, false }, { 2436, 1125, 3.515625, 374, -107, 587, false },
        { 2000, 800, 2.5, 400, -107, 587, false },
        { 640, 1136, 2, 88, -44, 524, true }, // portrait: the same as landscape
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // isSmallScreen never goes back: each size on a fresh module.
        ASSERT_EQ(inGame([&](Toplevel* t, Atom) {
            const Atom module = game::construct(t, "verodIred.core.GameModule");
            game::call(t, m_main->toAtom(), "addChild", { module }); // fitting reads the stage
            game::set(t, module, "resizerClip", game::construct(t, "vexa.display.MovieClip"));
            game::call(t, module, "handleResize",
                { kNullAtom, game::number(t, c.width), game::number(t, c.height) });
            EXPECT_EQ(numberOf(t, module, "upscaleAmount"), c.upscale);
            EXPECT_EQ(numberOf(t, module, "appLeftOffset"), c.offset);
            EXPECT_EQ(numberOf(t, module, "OFFSCREEN_LEFT"), c.left);
            EXPECT_EQ(numberOf(t, module, "OFFSCREEN_RIGHT"), c.right);
            EXPECT_EQ(game::get(t, module, "isSmallScreen") == kTrueAtom, c.small);
            const Atom resizer = game::get(t, module, "resizerClip");
            EXPECT_EQ(numberOf(t, resizer, "scaleX"), c.upscale);
            EXPECT_EQ(numberOf(t, resizer, "x"), c.offset);
            EXPECT_EQ(numberOf(t, resizer, "y"), 0);
        }),
            "");
    }
    // The running module's later fits broadcast; the first one did not.
    g_lines.clear();
    ASSERT_EQ(inGame([&](Toplevel* t, Atom module) {
        game::call(t, module, "handleResize", { kNullAtom, game::number(t, 1334), game::number(t, 750) });
    }),
        "");
    EXPECT_TRUE(logged("Normal Ratio: 1.5, Current Ratio: 1.7786666666666666"));
    EXPECT_TRUE(logged("]   Broadcast an event: screenResized"));
    // CoordUtility reads the running module's edges: 525 - -45 = 570 wide.
    ASSERT_EQ(inGame([&](Toplevel* t, Atom) {
        const Atom coord = game::definition(t, "quillane.api.utils.CoordUtility");
        EXPECT_EQ(t->core()->atomToNumber(game::call(
                      t, coord, "getX", { game::number(t, 81), game::number(t, 45), game::number(t, 25) })),
            45);
    }),
        "");
}

TEST_F(GameModuleTest, StageQualityIsSavedInItsSharedObject)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom module) {
        game::call(t, module, "setDefaultStageQuality", { game::textAtom(t, "low") });
        EXPECT_EQ(textOf(t, game::get(t, module, "defaultQuality")), "low");
        EXPECT_EQ(textOf(t, game::get(t, game::get(t, module, "stage"), "quality")), "LOW");
        const Atom shared = game::call(t, game::definition(t, "vexa.net.SharedObject"), "getLocal",
            { game::textAtom(t, "QualitySetting"), game::textAtom(t, "/"), kFalseAtom });
        EXPECT_EQ(textOf(t, game::get(t, game::get(t, shared, "data"), "quality")), "low");
    }),
        "");
    EXPECT_TRUE(logged("Set Default Stage Quality: low"));
    EXPECT_FALSE(logged("Error saving quality"));
}

TEST_F(GameModuleTest, ScreensPairsAndTheMessageBar)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom module) {
        EXPECT_EQ(game::get(t, module, "isPaused"), kFalseAtom);
        EXPECT_NE(game::get(t, module, "splashScreen"), kNullAtom);
        // No day: removing it changes nothing and collects nothing.
        game::call(t, module, "removeGame");
        game::call(t, module, "removeStartDayScreen");
        // A second bar replaces the first; its text field is a property.
        game::call(t, module, "showMessageBar", { game::textAtom(t, "one") });
        game::call(t, module, "showMessageBar", { game::textAtom(t, "two") });
        const Atom overlay = game::get(t, module, "gameOverlay");
        EXPECT_EQ(numberOf(t, overlay, "numChildren"), 1); // one bar (the title art is on the stage layer)
        const Atom bar = game::get(t, module, "messageClip");
        EXPECT_EQ(textOf(t, game::get(t, game::get(t, bar, "msg_txt"), "text")), "two");
        // The press listener is the remove operation itself.
        game::call(t, module, "removeMessageBar", { kNullAtom });
        EXPECT_TRUE(atomIsNull(game::get(t, module, "messageClip")));
        EXPECT_EQ(numberOf(t, overlay, "numChildren"), 0);
    }),
        "");
    EXPECT_TRUE(logged("3:[") && logged("]   ERROR: NO CONTROLS TO RESET KEY FOCUS"));
    EXPECT_FALSE(logged("Error"));
}

// A roll-out on the visible edge ends the touch on the module (heard here
// by the message bar's own remove operation); one just inside does not.
TEST_F(GameModuleTest, ARollOutPastTheVisibleEdgeEndsTheTouch)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom module) {
        game::call(t, module, "showMessageBar", { game::textAtom(t, "drag") });
        game::call(t, module, "addEventListener",
            { game::textAtom(t, "touchEnd"), game::method(t, module, "removeMessageBar") });
        const double left = numberOf(t, module, "OFFSCREEN_LEFT");
        const auto rollOut = [&](double x) {
            game::call(t, module, "onRollOut",
                { game::construct(t, "vexa.events.TouchEvent",
                    { game::textAtom(t, "touchRollOut"), kTrueAtom, kFalseAtom, intToAtom(1), kTrueAtom,
                        game::number(t, x), game::number(t, 100) }) });
        };
        rollOut(left + 1);
        EXPECT_FALSE(atomIsNull(game::get(t, module, "messageClip")));
        rollOut(left);
        EXPECT_TRUE(atomIsNull(game::get(t, module, "messageClip")));
    }),
        "");
}

TEST_F(GameModuleTest, ArtByClassAndTheLibrarysUnwrittenBodies)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom) {
        const Atom clips = game::definition(t, "quillane.api.utils.ClipUtility");
        const Atom bar = game::call(t, clips, "getNewMovieClip", { game::textAtom(t, "messageBarMC") });
        EXPECT_EQ(numberOf(t, bar, "currentFrame"), 1);
        EXPECT_EQ(numberOf(t, bar, "totalFrames"), 1);
        EXPECT_NE(game::get(t, bar, "msg_txt"), kUndefinedAtom);
        EXPECT_EQ(game::get(t, bar, "tabEnabled"), kFalseAtom);
        // The title art's timeline stops on its first frame.
        const Atom splash = game::call(t, clips, "getNewMovieClip", { game::textAtom(t, "splashScreenMC") });
        EXPECT_EQ(numberOf(t, splash, "totalFrames"), 2);
        EXPECT_EQ(textOf(t, game::get(t, splash, "currentLabel")), "title");
    }),
        "");
    const std::string unknown = inGame([&](Toplevel* t, Atom) {
        game::call(t, game::definition(t, "quillane.api.utils.ClipUtility"), "getNewMovieClip",
            { game::textAtom(t, "nosuch") });
    });
    EXPECT_EQ(unknown.rfind("ReferenceError", 0), 0u) << unknown;
    // Every body and native the library declares is written, so no call of
    // the game meets the error a missing one raises (the host's script
    // library shows that error on a class of its own).
    EXPECT_EQ(gamelib::kUnwrittenBodyCount, 0u);
    EXPECT_EQ(gamelib::kUnwrittenNativeCount, 0u);
}

// The class initialisers' tables, as script reads them: start-up needs
// both classes defined.
TEST_F(GameModuleTest, TheCataloguesAndTheWorkerEditorsTablesAreFilled)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom) {
        const Atom gameData = game::definition(t, "verodIred.data.GameData");
        const Atom months = game::get(t, gameData, "MONTH_NAMES");
        EXPECT_EQ(numberOf(t, months, "length"), 13);
        EXPECT_EQ(textOf(t, game::get(t, months, "0")), "Month 0");
        EXPECT_EQ(textOf(t, game::get(t, months, "2")), "February");
        EXPECT_EQ(textOf(t, game::get(t, months, "12")), "December");

        const Atom workerData = game::definition(t, "verodIred.data.WorkerData");
        const struct {
            const char* table;
            double length;
            const char* index;
            double value;
        } entries[] = {
            { "facialHairColorsToOverride", 8, "7", 31 },
            { "eyeDefaultOptions", 12, "1", 13 },
            { "skinToneOptions", 14, "13", 0x6B4D36 },
            { "hairColorOptions", 32, "24", 0xFF8FD1 },
            { "eyeColorOptionsLight", 7, "0", 0xDB9C64 },
            { "eyeColorOptionsMedium", 7, "6", 0x5A4D48 },
            { "eyeColorOptionsDark", 7, "3", 0xAF5A88 },
            { "eyeColorOptionsVeryDark", 7, "6", 0x302B29 },
            { "headHeights", 41, "20", 0 },
            { "headHeights", 41, "32", -6 },
            { "headHeights", 41, "33", -6.7 },
            { "headHeights", 41, "40", -10 },
            { "bodyStretches", 41, "1", 0.9525 },
            { "bodyStretches", 41, "20", 1 },
            { "bodyStretches", 41, "29", 1.045 },
            { "bodyStretches", 41, "40", 1.05 },
            { "neckOffsets", 41, "19", 0.25 },
            { "neckOffsets", 41, "29", -4.5 },
            { "neckOffsets", 41, "40", -5 },
        };
        for (const auto& entry : entries) {
            SCOPED_TRACE(testing::Message() << entry.table << "[" << entry.index << "]");
            const Atom table = game::get(t, workerData, entry.table);
            EXPECT_EQ(numberOf(t, table, "length"), entry.length);
            EXPECT_EQ(numberOf(t, table, entry.index), entry.value);
        }
        // The alternate facial-hair colours are entries of the hair table.
        const Atom hair = game::get(t, workerData, "hairColorOptions");
        EXPECT_EQ(numberOf(t, hair, "14"), numberOf(t, workerData, "facialHairAlternate"));
        EXPECT_EQ(numberOf(t, hair, "10"), numberOf(t, workerData, "facialHairAlternateDarker"));
    }),
        "");
}

TEST_F(GameModuleTest, EventsCarryTheirValuesAndTellThem)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom) {
        const Atom outfit = game::get(t, game::definition(t, "verodIred.events.ValueEvent"), "OUTFIT");
        const Atom plain = game::construct(t, "verodIred.events.ValueEvent", { outfit });
        EXPECT_EQ(numberOf(t, plain, "value"), -1);
        EXPECT_EQ(game::get(t, plain, "bubbles"), kFalseAtom);
        const Atom three = game::construct(
            t, "verodIred.events.ValueEvent", { outfit, kFalseAtom, kFalseAtom, game::number(t, 3) });
        EXPECT_EQ(textOf(t, game::call(t, three, "toString")),
            "[ValueEvent type=\"eventOutfit\" bubbles=false cancelable=false eventPhase=2 value=3]");
        const Atom copy = game::call(t, three, "clone");
        EXPECT_NE(copy, three);
        EXPECT_EQ(numberOf(t, copy, "value"), 3);
        const Atom text = game::construct(t, "verodIred.events.StringEvent",
            { game::textAtom(t, "eventClothing"), kFalseAtom, kFalseAtom, game::textAtom(t, "a") });
        const Atom textCopy = game::call(t, text, "clone");
        EXPECT_EQ(textOf(t, game::get(t, textCopy, "value")), "a");
        EXPECT_TRUE(atomIsNull(game::get(t, textCopy, "value2")));
    }),
        "");
}

} // namespace
