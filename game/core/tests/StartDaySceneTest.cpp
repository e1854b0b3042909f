// game/core/tests/StartDaySceneTest.cpp: the scene that opens a day, played
// frame by frame in the game's movie: its sounds and the first customer's
// cues on their frames, the street's exit into the shift, the customers it
// picks, and the street's backdrop bitmaps and tint.
#include "game/core/tests/GameDayFixture.h"
#include "gen/game/GameModule.h"
#include "platform/linux/PngWriter.h"
#include "player/display/DisplayList.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/tests/NativeFunction.h"
#include "runtime/gc/GC.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace startdaytest {
namespace {

using namespace tvmplus;
using tvmplus::array_test::NativeFunction;
using Slots = gamelib::GameModuleSlotsAccess<>;

constexpr double kFirstCustomer = 5;

class StartDaySceneTest : public tvmplus::gametest::GameDayFixture {
protected:
    double numberAt(Atom list, double index)
    {
        return numberOf(list, std::to_string(int64_t(index)).c_str());
    }
    std::string textOf(Atom value) { return StringUtf8Copy(m_t->core()->atomToString(value)).c_str(); }
    bool logged(const std::string& line)
    {
        for (const std::string& each : gametest::tracedLines())
            if (each.find(line) != std::string::npos)
                return true;
        return false;
    }

    // A plain object (or the class given) whose methods append
    // "name.method" and a first text argument to m_calls.
    Atom recorder(
        const std::string& name, std::initializer_list<const char*> methods, const char* cls = "Object")
    {
        const Atom object = game::construct(m_t, cls);
        const Atom like = get(get(game::definition(m_t, "Array"), "prototype"), "join");
        for (const char* m : methods) {
            const std::string call = name + "." + m;
            put(object, m,
                NativeFunction::create(static_cast<FunctionObject*>(game::objectOf(like)),
                    [this, call](Atom, const std::vector<Atom>& args) {
                        std::string line = call;
                        if (!args.empty() && atomIsString(args[0]))
                            line += " " + textOf(args[0]);
                        m_calls.push_back(line);
                        return kUndefinedAtom;
                    })
                    ->toAtom());
        }
        return object;
    }

    // The day's objects the scene and the shift's start reach, as stand-ins:
    // the lineup opens with kFirstCustomer.
    void standInDay()
    {
        Slots slots(moduleClip());
        const Atom customers = recorder("customers", { "startSpawningCustomers", "updateManager" });
        const Atom lineup = game::construct(m_t, "Array");
        call(lineup, "push", { num(kFirstCustomer) });
        put(customers, "customerLineup", lineup);
        slots.setCustomerManager(game::objectOf(customers));
        slots.setTicketManager(game::objectOf(recorder("tickets", { "updateManager" })));
        slots.setHud(game::objectOf(recorder("hud", { "startHUD", "updateHUD" })));
        for (auto setter : { &Slots::setOrderScreen, &Slots::setDoughScreen, &Slots::setBakeScreen,
                 &Slots::setBuildScreen, &Slots::setTakeOrderScreen, &Slots::setGiveOrderScreen,
                 &Slots::setDiningTakeOrderScreen, &Slots::setDiningGiveOrderScreen })
            (slots.*setter)(game::objectOf(recorder("station", { "initStationUpgrades", "updateScreen" })));
        slots.setSoundManager(static_cast<MovieClipObject*>(game::objectOf(
            recorder("sound", { "switchMusic", "playMusicClip", "playSound" }, "vexa.display.MovieClip"))));
        put(module(), "controls", game::construct(m_t, "verodIred.events.GameControls", { module() }));
    }
    Atom scene() { return get(module(), "startDayScreen"); }
    Atom sceneClip() { return get(scene(), "clip"); }

    std::vector<std::string> m_calls;
};

// The frame as painted from its dirty rectangles equals the stage repainted
// whole.
bool paintedAsWhole(HostSession& session, const std::string& dir)
{
    PngImage painted, whole;
    if (!writeSurfacePng(*session.surface(), dir + "/painted.png") || !readPng(dir + "/painted.png", painted))
        return false;
    DisplayList* list = session.player()->mainDisplayList();
    list->invalidateAll();
    list->render();
    if (!writeSurfacePng(*session.surface(), dir + "/whole.png") || !readPng(dir + "/whole.png", whole))
        return false;
    return painted.pixels == whole.pixels;
}

TEST_F(StartDaySceneTest, TheSceneRunsOnItsFramesThenStartsTheShift)
{
    const std::string dir
        = std::filesystem::current_path().string() + "/vh-start-day-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    ASSERT_EQ(inMovie([&] {
        standInDay();
        call(module(), "showStartDayScreen");
        EXPECT_EQ(textOf(get(get(get(scene(), "bannerClip"), "num_txt"), "text")), "1");
        // 1136 x 640 is a small screen: the first customer and the one at
        // the entry.
        EXPECT_EQ(
            textOf(call(get(scene(), "usedModels"), "join", { text(",") })), "customerfirst,customerentry");
        EXPECT_TRUE(atomIsNullOrUndefined(get(sceneClip(), "customerwalking"))
            || atomIsNull(get(get(sceneClip(), "customerwalking"), "parent")));
    }),
        "");
    EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "sound.switchMusic none"), m_calls.end());
    std::map<std::string, double> firstFrameOf;
    std::map<double, std::string> firstLabelAt;
    double restX = 0, lastX = 0;
    bool finished = false;
    for (int i = 0; i < 260 && !finished; ++i) {
        m_calls.clear();
        m_session.runFrame();
        ASSERT_EQ(inMovie([&] {
            if (atomIsNull(scene())) {
                finished = true;
                return;
            }
            const double frame = numberOf(sceneClip(), "currentFrame");
            for (const std::string& call : m_calls)
                firstFrameOf.emplace(call, frame);
            if (frame == 66 || frame == 72)
                firstLabelAt[frame] = textOf(get(get(sceneClip(), "customerfirst"), "currentLabel"));
            if (frame == 40)
                restX = numberOf(sceneClip(), "x");
            lastX = numberOf(sceneClip(), "x");
        }),
            "");
        if (i == 1 || i == 100 || i == 150) {
            EXPECT_TRUE(paintedAsWhole(m_session, dir)) << "frame " << i + 1;
        }
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(firstFrameOf["sound.playMusicClip startofday.wav"], 3);
    EXPECT_EQ(firstFrameOf["sound.playSound trainpassingby.wav"], 75);
    EXPECT_EQ(firstLabelAt[66], "stand");
    EXPECT_EQ(firstLabelAt[72], "outsideoverjoyed");
    EXPECT_EQ(restX, -1);
    EXPECT_LT(lastX, -566); // it left to the left (-568) before the shift began
    // The shift: the display starts, then the customers come; the cycle runs.
    EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "hud.startHUD"), m_calls.end());
    EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "customers.startSpawningCustomers"), m_calls.end());
    m_calls.clear();
    m_session.runFrame();
    EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "hud.updateHUD"), m_calls.end());
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(numberOf(get(module(), "gameOverlay"), "numChildren"), 0);
        EXPECT_EQ(numberOf(get(module(), "controls"), "gameplayTimer"), 1);
    }),
        "");
    std::filesystem::remove_all(dir);
}

// The day's set-up and the backdrops leave most of the collector's
// allowance used: the still frame after the backdrops takes the collection
// that has made near, so the shift's start, which asks for a full one, does
// not run two.
TEST_F(StartDaySceneTest, TheStillFrameAfterTheBackdropsTakesTheNearCollection)
{
    VHgc::GC* gc = m_session.player()->gc();
    const auto pauses = [&] { return gc->policy().phaseCount(VHgc::GCPolicy::kFinalKind); };
    ASSERT_EQ(inMovie([&] {
        standInDay();
        call(module(), "showStartDayScreen");
    }),
        "");
    // Before each frame, 40 % of the allowance used (under the 60 % at which
    // marking would begin on its own), in external bytes given back at the end.
    constexpr size_t kPiece = 64 * 1024;
    size_t added = 0;
    std::map<double, uint64_t> collectionsOn;
    for (int i = 0; i < 80; ++i) {
        ASSERT_EQ(inMovie([&] {
            while (gc->policy().usedFraction() < 0.4 && added < (size_t(1) << 30)) {
                gc->addExternalAllocation(kPiece, 0);
                added += kPiece;
            }
        }),
            "");
        const uint64_t before = pauses();
        m_session.runFrame();
        double frame = 0;
        ASSERT_EQ(inMovie([&] { frame = numberOf(sceneClip(), "currentFrame"); }), "");
        collectionsOn[frame] += pauses() - before;
    }
    ASSERT_EQ(inMovie([&] { gc->removeExternalAllocation(added, 0); }), "");
    // The frames about it run none (later ones may: the portraits drawn
    // ahead ask for their own when the last is done).
    for (const auto& [frame, count] :
        std::map<double, uint64_t> { { 39, 0 }, { 40, 0 }, { 41, 1 }, { 42, 0 } }) {
        ASSERT_TRUE(collectionsOn.count(frame)) << "frame " << frame;
        EXPECT_EQ(collectionsOn[frame], count) << "frame " << frame;
    }
}

TEST_F(StartDaySceneTest, CustomersOnThePlaceholders)
{
    ASSERT_EQ(inMovie([&] {
        standInDay();
        const Atom customers = get(module(), "customerData");
        const double skip = m_t->core()->atomToNumber(call(customers, "getCustomerIndex", { text("Skip") }));
        const double amy = m_t->core()->atomToNumber(call(customers, "getCustomerIndex", { text("Amy") }));
        const double santa
            = m_t->core()->atomToNumber(call(customers, "getCustomerIndex", { text("Santa") }));
        const double total = m_t->core()->atomToNumber(call(customers, "getCustomerTotal"));
        // Skip is unlocked, Amy is not.
        const Atom unlocked = game::construct(m_t, "Array");
        for (double id = 0; id <= total; ++id)
            call(unlocked, "push", { num(id == skip ? 1 : 0) });
        put(get(module(), "userData"), "customersUnlocked", unlocked);
        call(module(), "showStartDayScreen");
        const Atom avoid = get(scene(), "avoidIDs");
        std::set<double> initial;
        // The six specials and Santa, the first customer, and the entry's pick.
        for (int i = 0; i < 7; ++i)
            initial.insert(numberAt(avoid, i));
        EXPECT_TRUE(initial.count(amy) && initial.count(santa) && initial.count(kFirstCustomer));
        EXPECT_FALSE(initial.count(skip));
        std::set<double> drawn;
        for (int trial = 0; trial < 40; ++trial) {
            const Atom again = game::construct(m_t, "Array");
            for (const double id : initial)
                call(again, "push", { num(id) });
            put(scene(), "avoidIDs", again);
            call(scene(), "setupCustomerModel", { text("customerentry"), kTrueAtom, text("stand2_1") });
            const double id = numberAt(again, numberOf(again, "length") - 1);
            drawn.insert(id);
            EXPECT_FALSE(initial.count(id)) << id;
            EXPECT_GE(id, 1);
            EXPECT_LT(id, total); // the highest id is never drawn
        }
        EXPECT_GT(drawn.size(), 10u);

        // A huge customer's drink or phone pose is a plain stand; its other
        // poses stay.
        double huge = -1;
        for (double id = 1; id < total && huge < 0; ++id)
            if (call(customers, "isHuge", { num(id) }) == kTrueAtom)
                huge = id;
        ASSERT_GT(huge, 0);
        const struct {
            const char* pose;
            const char* played;
        } poses[] = { { "drinkcoffee3", "stand1_1" }, { "standphone1_1", "stand1_1" },
            { "readpaper2", "readpaper2" } };
        for (const auto& p : poses) {
            SCOPED_TRACE(p.pose);
            const Atom all = game::construct(m_t, "Array");
            for (double id = 1; id <= total; ++id)
                if (id != huge)
                    call(all, "push", { num(id) });
            put(scene(), "avoidIDs", all);
            call(scene(), "setupCustomerModel", { text("customerentry"), kTrueAtom, text(p.pose) });
            const Atom poses = get(scene(), "usedAnimations");
            EXPECT_EQ(
                textOf(get(poses, std::to_string(int(numberOf(poses, "length")) - 1).c_str())), p.played);
        }
        // A tap skips to the exit only in cheat mode.
        const Atom clip = sceneClip();
        const double frame = numberOf(clip, "currentFrame");
        call(scene(), "clickScreen", { kNullAtom });
        EXPECT_EQ(numberOf(clip, "currentFrame"), frame);
        put(module(), "isCheatMode", kTrueAtom);
        call(scene(), "clickScreen", { kNullAtom });
        EXPECT_EQ(numberOf(clip, "currentFrame"), 143);
        // Removed before its end, the scene hears no more frames.
        call(module(), "removeStartDayScreen");
        EXPECT_TRUE(atomIsNull(scene()));
        EXPECT_TRUE(atomIsNull(get(clip, "parent")));
        for (const char* event : { "enterFrame", "mouseDown" })
            EXPECT_EQ(call(clip, "hasEventListener", { text(event) }), kFalseAtom) << event;
    }),
        "");
}

TEST_F(StartDaySceneTest, TheStreetBackdropAtTheDisplaysScaleAndMonth)
{
    ASSERT_EQ(inMovie([&] {
        standInDay();
        const Atom userData = get(module(), "userData");
        const double perMonth = numberOf(userData, "ranksPerMonth");
        // The background's art shows its frame's shade: 25 the first month
        // of the first year, then 2m - 1.
        const struct {
            double upscale, rank;
            double width, height;
            uint32_t shade;
        } cases[] = {
            { 1, 1, 694, 320, 0xF0A080 }, // February, first year: 25
            { 1.6, perMonth + 1, 1111, 512, 0x78ACD0 }, // March: 5
            { 3, perMonth * 12 + 1, 1388, 640, 0x6CA6D8 }, // February again: 3
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.upscale);
            put(module(), "upscaleAmount", num(c.upscale));
            put(userData, "myRank", num(c.rank));
            gametest::tracedLines().clear();
            call(module(), "showStartDayScreen");
            const Atom picture = get(scene(), "backdropBMP");
            EXPECT_EQ(numberOf(picture, "width"), c.width);
            EXPECT_EQ(numberOf(picture, "height"), c.height);
            const double pixel = m_t->core()->atomToNumber(
                call(picture, "getPixel32", { num(c.width * 0.75), num(c.height * 0.6) }));
            EXPECT_EQ(uint32_t(pixel), 0xFF000000u | c.shade) << std::hex << uint32_t(pixel);
            const Atom shown = get(scene(), "backdropBitmap");
            EXPECT_NEAR(numberOf(shown, "scaleX"), 1 / (std::min(c.upscale, 2.0) * 0.765), 1e-12);
            // The vector layers gave way to their bitmaps.
            EXPECT_TRUE(atomIsNull(get(get(sceneClip(), "bg"), "parent")));
        }
        EXPECT_TRUE(logged("Start Day Backdrop Width: 1388, Height: 640.  RAM = 3470 K"));
        EXPECT_TRUE(logged(" --Use Scale: 1.53, Bitmap Final Scale: "));

        // Where the background has no art the picture is opaque red; the
        // middle ground and foreground are clear there.
        const Atom bare = game::construct(m_t, "startDayMC");
        put(get(bare, "bg"), "x", num(5000));
        put(get(bare, "mg"), "x", num(5000));
        put(scene(), "clip", bare);
        call(scene(), "initBackdrop");
        EXPECT_EQ(uint32_t(m_t->core()->atomToNumber(
                      call(get(scene(), "backdropBMP"), "getPixel32", { num(10), num(10) }))),
            0xFFFF0000u);
        EXPECT_EQ(
            m_t->core()->atomToNumber(call(get(scene(), "middleBMP"), "getPixel32", { num(10), num(10) })),
            0);

        // The trim's tint: each byte over 255, alpha and offsets untouched.
        const Atom tint = call(scene(), "createColorTransform", { num(0x808080) });
        for (const char* multiplier : { "redMultiplier", "greenMultiplier", "blueMultiplier" })
            EXPECT_EQ(numberOf(tint, multiplier), 128.0 / 255);
        EXPECT_EQ(numberOf(tint, "alphaMultiplier"), 1);
        for (const char* offset : { "redOffset", "greenOffset", "blueOffset", "alphaOffset" })
            EXPECT_EQ(numberOf(tint, offset), 0);
    }),
        "");
}

} // namespace
} // namespace startdaytest
