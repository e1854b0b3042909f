// game/shop/tests/FurnitureItemTest.cpp: a lobby piece as the day's lobby
// shows it: its clip by the symbol's frames (a cached bitmap, capped at
// twice the art, with a live third-frame layer behind it), a window's pane
// and trim, and what baking pieces into the lobby's backdrop draws, cuts
// out and leaves alone.
#include "game/core/tests/DayEndFixture.h"
#include "game/orders/OrderParts.h"
#include "gen/game/GameModule.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace tvmplus::gametest::furnitureitemtest {
namespace {

class FurnitureItemTest : public DayEndFixture {
protected:
    FurnitureItemTest()
        : DayEndFixture(GameStart::kOncePerSuite)
    {
    }
    Atom gameData() { return get(module(), "gameData"); }
    Atom furni(const char* tag) { return call(gameData(), "getFurniFromTag", { text(tag) }); }
    Atom newClip() { return game::construct(m_t, "vexa.display.MovieClip"); }
    // A piece standing on its tile, in the lobby (isLobby) or, without an
    // editor, as the editor would make it.
    Atom piece(Atom data, double column, double row, bool lobby = true, Atom layer = kNullAtom)
    {
        if (layer == kNullAtom)
            layer = newClip();
        return game::construct(m_t, "verodIred.models.FurnitureItem",
            { moduleClip()->toAtom(), layer, data, num(column), num(row), kFalseAtom,
                lobby ? kTrueAtom : kFalseAtom, kFalseAtom });
    }
    Atom piece(const char* tag, double column, double row, bool lobby = true)
    {
        return piece(furni(tag), column, row, lobby);
    }
    Atom pixels(double width, double height, uint32_t argb)
    {
        return game::construct(
            m_t, "vexa.display.BitmapData", { num(width), num(height), kTrueAtom, num(argb) });
    }
    uint32_t pixelAt(Atom bitmapData, double x, double y)
    {
        return uint32_t(m_t->core()->atomToNumber(call(bitmapData, "getPixel32", { num(x), num(y) })));
    }
    // The clip drawn into a new transparent bitmap of that size.
    Atom drawn(Atom clip, double width, double height, Atom matrix = kNullAtom)
    {
        const Atom out = pixels(width, height, 0);
        call(out, "draw", { clip, matrix });
        return out;
    }
    Atom scaling(double s)
    {
        return game::construct(m_t, "vexa.geom.Matrix", { num(s), num(0), num(0), num(s), num(0), num(0) });
    }
    double lobbyScale() { return numberOf(game::definition(m_t, "verodIred.data.GameData"), "LOBBY_SCALE"); }
};

// The stand-in art: a piece's frame 1, the lobby drawing of frame 2.
constexpr uint32_t kFrame1 = 0xFFC8A070;
constexpr uint32_t kFrame2 = 0xFFB88C58;

bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_F(FurnitureItemTest, AFloorPieceIsDrawnFromItsLobbyFrameWithItsThirdFrameLive)
{
    ASSERT_EQ(inMovie([&] {
        put(module(), "upscaleAmount", num(2));
        struct Case {
            const char* tag;
            uint32_t drawnAs;
            bool inner;
        };
        for (const Case& c : { Case { "furni_holi_table_small", kFrame1, false },
                 Case { "furni_holi_table_medium", kFrame2, false },
                 Case { "furni_holi_table_large", kFrame2, true } }) {
            SCOPED_TRACE(c.tag);
            const Atom item = piece(c.tag, 2, 0);
            const Atom clip = get(item, "clip"), bitmap = get(item, "bitmap");
            ASSERT_FALSE(atomIsNullOrUndefined(clip));
            EXPECT_EQ(numberOf(clip, "scaleX"), lobbyScale());
            EXPECT_EQ(numberOf(clip, "x"), 108 + 2 * 22);
            EXPECT_EQ(numberOf(clip, "y"), 213);
            const Atom data = get(bitmap, "bitmapData");
            // (The symbol's bounds take in its caption, wider than its fill.)
            EXPECT_TRUE(near(pixelAt(data, 4, numberOf(data, "height") / 2), c.drawnAs, 2));
            const Atom inner = get(item, "innerClip");
            EXPECT_EQ(atomIsNull(inner), !c.inner);
            if (c.inner) {
                EXPECT_EQ(numberOf(inner, "currentFrame"), 3);
                EXPECT_EQ(numberOf(inner, "scaleX"), 1);
                EXPECT_EQ(call(clip, "getChildIndex", { inner }), num(0)); // behind the bitmap
                EXPECT_EQ(call(clip, "getChildIndex", { bitmap }), num(1));
            } else {
                EXPECT_EQ(numberOf(clip, "numChildren"), 1);
            }
            EXPECT_EQ(get(clip, "mouseEnabled"), kFalseAtom);
            call(item, "destroy");
            EXPECT_TRUE(atomIsNull(get(item, "clip")));
            call(item, "destroy"); // a second take-down finds nothing left
        }
        // A tag without a symbol leaves the piece without a clip, quietly.
        const Atom odd = furni("furni_holi_table_small");
        const Atom tag = get(odd, "tag");
        put(odd, "tag", text("furni_without_art"));
        const Atom bare = piece(odd, 0, 0);
        put(odd, "tag", tag);
        EXPECT_TRUE(atomIsNull(get(bare, "clip")));
        call(bare, "destroy");
    }),
        "");
}

TEST_F(FurnitureItemTest, InTheLobbyOnlyMusicTakesATapAndItTogglesItsTrack)
{
    ASSERT_EQ(inMovie([&] {
        const Atom counter = recorder("counter", { "toggleMusicMute" }, "vexa.display.MovieClip");
        gamelib::GameModuleSlotsAccess<>(moduleClip())
            .setOrderScreen(static_cast<MovieClipObject*>(game::objectOf(counter)));
        const Atom jukebox = piece("furni_holi_jukebox", 8, 0), table = piece("furni_holi_table_small", 2, 1);
        EXPECT_EQ(get(get(jukebox, "clip"), "mouseEnabled"), kTrueAtom);
        EXPECT_EQ(get(get(table, "clip"), "mouseEnabled"), kFalseAtom);
        call(get(jukebox, "clip"), "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
        EXPECT_TRUE(called("counter.toggleMusicMute furni_holi_jukebox"));
        call(jukebox, "destroy");
        m_calls.clear();
        call(table, "destroy");
        EXPECT_FALSE(called("counter.toggleMusicMute furni_holi_jukebox"));
    }),
        "");
}

TEST_F(FurnitureItemTest, AtUpscaleThreeTheCacheIsDrawnAtTwoAndCoversTheSymbol)
{
    ASSERT_EQ(inMovie([&] {
        put(module(), "upscaleAmount", num(3));
        const Atom item = piece("furni_holi_table_medium", 0, 1);
        const Atom clip = get(item, "clip"), bitmap = get(item, "bitmap");
        const Atom data = get(bitmap, "bitmapData");
        // The symbol as the piece shows it: frame 2, at whole pixels.
        const Atom symbol = game::construct(m_t, "furni_holi_table_medium");
        call(symbol, "gotoAndStop", { num(2) });
        put(symbol, "scaleX", num(lobbyScale()));
        put(symbol, "scaleY", num(lobbyScale()));
        put(symbol, "width", num(std::round(numberOf(symbol, "width"))));
        put(symbol, "height", num(std::round(numberOf(symbol, "height"))));
        const Atom bounds = call(symbol, "getBounds", { symbol });
        EXPECT_EQ(
            numberOf(data, "width"), std::round(2 * numberOf(symbol, "scaleX") * numberOf(bounds, "width")));
        EXPECT_EQ(numberOf(data, "height"),
            std::round(2 * numberOf(symbol, "scaleY") * numberOf(bounds, "height")));
        // On screen the cache covers what the symbol would, pixel for pixel
        // but for the smoothed edge: the two pixels along each side, where
        // the outline's stroke blends and the size rounds up to whole pixels.
        const double w = std::ceil(numberOf(symbol, "width")), h = std::ceil(numberOf(symbol, "height"));
        const Atom cached = drawn(clip, w, h, scaling(lobbyScale()));
        const Atom whole = drawn(symbol, w, h, scaling(numberOf(symbol, "scaleX")));
        int differing = 0;
        for (double y = 2; y < h - 2; ++y)
            for (double x = 2; x < w - 2; ++x)
                differing += !near(pixelAt(cached, x, y), pixelAt(whole, x, y), 40);
        EXPECT_EQ(differing, 0) << w << " x " << h;
        call(item, "destroy");
    }),
        "");
}

TEST_F(FurnitureItemTest, AWindowShowsItsPaneInTheEditorAndAHoleInTheLobbysBackdrop)
{
    ASSERT_EQ(inMovie([&] {
        put(module(), "upscaleAmount", num(1));
        // In the editor: the purple pane behind the frame.
        const Atom layer = newClip();
        const Atom editing = piece(furni("poster_window4"), 1, 1, false, layer);
        EXPECT_EQ(logged("ERROR: SHOULD HAVE SET THE LOBBY EDITOR SCREEN VALUE FOR THIS FURNI ITEM."), 1);
        const Atom pane = drawn(get(editing, "clip"), 64, 64);
        EXPECT_EQ(pixelAt(pane, 32, 32), 0xFF864AC1u);
        call(editing, "destroy");
        // In the lobby: no pane; baked in, the window's inside is a hole.
        const Atom window = piece("poster_window4", 1, 1);
        EXPECT_EQ(pixelAt(drawn(get(window, "clip"), 64, 64), 32, 32), 0u);
        const Atom wall = piece("poster_holi", 6, 0);
        const Atom backdrop = pixels(480, 320, 0xFF336699);
        EXPECT_EQ(call(window, "willFlattenItem"), kTrueAtom);
        call(window, "flattenItem", { backdrop, kTrueAtom, num(1) });
        call(wall, "flattenItem", { backdrop, kTrueAtom, num(1) });
        const double x = 98 + 22, y = 42 + 22; // tile (1, 1)
        EXPECT_EQ(pixelAt(backdrop, x + 21, y + 21) >> 24, 0u);
        EXPECT_EQ(pixelAt(backdrop, 300, 300), 0xFF336699u);
        EXPECT_NE(pixelAt(backdrop, 98 + 6 * 22 + 10, 42 + 10), 0xFF336699u); // the poster is drawn in
        EXPECT_TRUE(atomIsNull(get(window, "clip")));
        EXPECT_EQ(logged("Cut out smart window: Backdrop Scale: 1.  Cut out 44 x 44"), 1);
        call(window, "destroy");
        call(wall, "destroy");
    }),
        "");
}

TEST_F(FurnitureItemTest, ATrimChangeTintsEveryWindowAndNothingElse)
{
    ASSERT_EQ(inMovie([&] {
        const Atom windows[] = { piece("poster_window", 0, 0), piece("poster_window3", 4, 0) };
        const Atom poster = piece("poster_holi", 8, 0);
        put(get(module(), "userData"), "lobbyTrim", num(0xFF8000));
        for (const Atom each : { windows[0], windows[1], poster })
            call(each, "updateWindowTint");
        for (const Atom window : windows) {
            const Atom tint = get(get(get(get(window, "clip"), "trim"), "transform"), "colorTransform");
            EXPECT_EQ(numberOf(tint, "redMultiplier"), 1);
            EXPECT_NEAR(numberOf(tint, "greenMultiplier"), 0.502, 0.005);
            EXPECT_EQ(numberOf(tint, "blueMultiplier"), 0);
        }
        const Atom plain = get(get(get(poster, "clip"), "transform"), "colorTransform");
        EXPECT_EQ(numberOf(plain, "greenMultiplier"), 1);
    }),
        "");
}

TEST_F(FurnitureItemTest, BakingDrawsPostersAndTheBackRowAndLeavesTheRestLive)
{
    ASSERT_EQ(inMovie([&] {
        put(module(), "upscaleAmount", num(2));
        const uint32_t fill = 0xFF102030;
        const Atom backdrop = pixels(1040, 640, fill);
        // Nothing is baked: music, a poster in the floor pass, floor pieces
        // in the poster pass.
        const Atom jukebox = piece("furni_holi_jukebox", 0, 0);
        const Atom poster = piece("poster_holi", 0, 0);
        const Atom front = piece("furni_holi_table_large", 10, 1);
        struct Case {
            Atom item;
            bool posters;
        };
        for (const Case& c : { Case { jukebox, false }, Case { jukebox, true }, Case { poster, false },
                 Case { front, true } }) {
            call(c.item, "flattenItem", { backdrop, c.posters ? kTrueAtom : kFalseAtom, num(2) });
            EXPECT_FALSE(atomIsNull(get(c.item, "clip")));
        }
        EXPECT_FALSE(atomIsNull(get(front, "bitmap")));
        EXPECT_EQ(call(jukebox, "willFlattenItem"), kFalseAtom);
        EXPECT_EQ(call(front, "willFlattenItem"), kFalseAtom);
        EXPECT_EQ(pixelAt(backdrop, 2 * (108 + 10), 2 * 200), fill);
        EXPECT_EQ(pixelAt(backdrop, 2 * (98 + 10), 2 * (42 + 10)), fill);
        // The back row: its pixels go into the backdrop at its place, its
        // own bitmap is let go and its third-frame layer stays.
        const Atom back = piece("furni_holi_table_large", 4, 0);
        EXPECT_EQ(call(back, "willFlattenItem"), kTrueAtom);
        const Atom own = get(get(back, "bitmap"), "bitmapData");
        const Atom clip = get(back, "clip");
        const double x = 2 * (numberOf(clip, "x") + numberOf(get(back, "bitmap"), "x") * lobbyScale());
        const double y = 2 * (numberOf(clip, "y") + numberOf(get(back, "bitmap"), "y") * lobbyScale());
        call(back, "flattenItem", { backdrop, kFalseAtom, num(2) });
        EXPECT_TRUE(atomIsNull(get(back, "bitmap")));
        EXPECT_TRUE(static_cast<BitmapDataObject*>(game::objectOf(own))->isDisposed());
        EXPECT_EQ(get(get(back, "innerClip"), "parent"), clip);
        EXPECT_TRUE(near(pixelAt(backdrop, std::round(x) + 20, std::round(y) + 10), kFrame2, 2));
        for (const Atom each : { jukebox, poster, front, back })
            call(each, "destroy");
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::furnitureitemtest
