// game/shop/tests/LobbyEditorTest.cpp: the lobby editor: the tab it opens
// on, its slide in, what leaving writes and the lobby badges; the grids'
// widths, free spots, no room, restoring the saved lobby and moving a
// piece; the backdrop's size, the palette's choices and the swatch icons;
// the hints and the message strip.
#include "game/shop/tests/LobbyFixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace tvmplus::gametest::lobbyeditortest {
namespace {

// Drives the game's own lobby editor by name through script calls and compares its properties, its
// trace lines and the recorded sound and badge calls. Each test runs its body inside inMovie,
// which yields an empty string when the script ran without trouble. The order inside matters: a
// new slot first, then recorders, screen size and saved placements, then openEditor, which reads
// them all, and destroy last. A fatal assertion inside the lambda leaves only the lambda, so the
// steps after it, destroy included, are then skipped.
class LobbyEditorTest : public LobbyFixture {
protected:
    LobbyEditorTest()
        : LobbyFixture(GameStart::kOncePerSuite)
    {
    }
    // A press on the palette as the device sends it (a touch on a
    // multi-touch device).
    void choose(double x, double y)
    {
        // The event class follows the module's own flag. The touch form has two more arguments
        // before the coordinates, the touch point's id (0) and its primary flag.
        const bool touches = get(module(), "isMultiTouch") == kTrueAtom;
        const Atom e = touches ? game::construct(m_t, "vexa.events.TouchEvent",
                           { text("touchBegin"), kTrueAtom, kFalseAtom, num(0), kTrueAtom, num(x), num(y) })
                               : game::construct(m_t, "vexa.events.MouseEvent",
                                   { text("mouseDown"), kTrueAtom, kFalseAtom, num(x), num(y) });
        // The event goes straight to the holder with no hit test, so x and y are the holder's own
        // coordinates and a point outside the image, such as (-1, 4), can be sent too.
        call(get(part("palette"), "holder"), "dispatchEvent", { e });
    }
    Atom pick(const char* tag)
    {
        // Picking a piece arrives as an event on the module's apiHelper that carries the tag, so a
        // test can pick without the strip having to show that piece.
        const Atom e = game::construct(
            m_t, "verodIred.events.StringEvent", { text("eventFurni"), kFalseAtom, kFalseAtom, text(tag) });
        call(get(module(), "apiHelper"), "dispatchEvent", { e });
        return e;
    }
};

TEST_F(LobbyEditorTest, OpensOnThePostersSlidesInAndLeavesWithoutWriting)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({ "poster_holi" });
        standSound();
        // The recorder has to stand before the editor opens and leaves, or the tally would go to
        // the game's own manager and called() would find nothing.
        recordBadges();
        openEditor();
        EXPECT_EQ(textOf(get(m_editor, "mode")), "poster");
        EXPECT_EQ(numberOf(get(part("panel"), "posters_tab"), "currentFrame"), 2);
        // From 694 it halves the distance each frame and lands on the 11th.
        put(module(), "maxScreenWidth", num(694));
        // openEditor has already added the editor with 0, without a slide; adding it again with 1
        // starts the slide at maxScreenWidth.
        call(m_editor, "addToContainer", { num(1) });
        EXPECT_EQ(numberOf(get(m_editor, "clip"), "x"), 694);
        ASSERT_FALSE(atomIsNull(get(m_editor, "coverPiece")));
        frames(10);
        // Ten halvings of 694 leave about 0.68, still right of 0, so the slide isn't over and
        // coverPiece must still be there; the next frame ends both.
        EXPECT_GT(numberOf(get(m_editor, "clip"), "x"), 0);
        EXPECT_FALSE(atomIsNull(get(m_editor, "coverPiece")));
        frames(1);
        EXPECT_EQ(numberOf(get(m_editor, "clip"), "x"), 0);
        EXPECT_TRUE(atomIsNull(get(m_editor, "coverPiece")));
        // Leaving unchanged writes nothing, yet the badges are tallied.
        tracedLines().clear();
        call(m_editor, "removeFromContainer");
        call(m_editor, "destroy");
        EXPECT_FALSE(logged("Saved."));
        EXPECT_TRUE(logged("Items in each theme: "));
        // The new slot owns one poster and has nothing placed, far too little for the all-matching
        // badge.
        EXPECT_FALSE(called("challenges.recordTagged allmatching"));
        call(m_editor, "destroy"); // a second take-down finds nothing to do
    }),
        "");
}

TEST_F(LobbyEditorTest, AllMatchingNeedsTenPiecesInEveryTheme)
{
    // Wallpaper and flooring count as pieces: 8 + 2 reaches the ten, 7 + 2 stops at nine.
    for (const int pieces : { 8, 7 }) {
        SCOPED_TRACE(pieces);
        // The pass with 8 records the badge; left in the list, that record would make the pass
        // with 7 find it as well.
        m_calls.clear();
        ASSERT_EQ(inMovie([&] {
            newSlotOwning({});
            standSound();
            // Holi's wallpaper and flooring, and that many Holi pieces.
            call(user(), "purchaseFurniture", { text("wall5"), kTrueAtom });
            call(user(), "purchaseFurniture", { text("floor4"), kTrueAtom });
            // Buying and choosing are separate steps: wall5 is bought by tag and chosen as number
            // 5, floor4 as number 4.
            put(user(), "lobbyWallpaper", num(5));
            put(user(), "lobbyFlooring", num(4));
            for (int i = 0; i < pieces; ++i) {
                call(user(), "purchaseFurniture", { text("poster_holi"), kTrueAtom });
                // Five to a row, three columns and two rows apart, so that no poster is refused
                // for want of space: the sixth (i = 5) stands at 0, 2 and the eighth (i = 7) at 6,
                // 2.
                call(
                    user(), "placeFurniInLobby", { text("poster_holi"), num(3 * (i % 5)), num(2 * (i / 5)) });
            }
            recordBadges();
            openEditor();
            // destroy alone is enough for the tally; removeFromContainer isn't needed before it.
            call(m_editor, "destroy");
            restoreBadges();
            EXPECT_EQ(called("challenges.recordTagged allmatching"), pieces == 8);
        }),
            "");
    }
}

TEST_F(LobbyEditorTest, TheGridsFollowTheScreenWidth)
{
    // Scaled to a height of 320 the screens are 480, 568 and about 693 wide. With columns 22 wide,
    // 88 more than the first gives 4 more columns (21) and 213 more gives 9 whole ones (26).
    const struct {
        double width, height, columns;
    } cases[] = { { 480, 320, 17 }, { 1136, 640, 21 }, { 2436, 1125, 26 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(inMovie([&] {
            newSlotOwning({});
            standSound();
            // The resize comes before openEditor because the grids get their width when the editor
            // is made.
            call(module(), "handleResize", { kNullAtom, num(c.width), num(c.height) });
            openEditor();
            EXPECT_EQ(numberOf(m_editor, "wallGridWidth"), c.columns);
            EXPECT_EQ(numberOf(m_editor, "floorGridWidth"), c.columns);
            // The grids are indexed by row and then by column, so a row's length is the number of
            // columns and the wall grid's own length is its six rows.
            EXPECT_EQ(numberOf(get(get(m_editor, "floorGrid"), "1"), "length"), c.columns);
            EXPECT_EQ(numberOf(get(m_editor, "wallGrid"), "length"), 6);
            call(m_editor, "destroy");
        }),
            "");
    }
}

TEST_F(LobbyEditorTest, FreeSpotsTheLeftFirstForPiecesTheTopFirstForPosters)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({});
        standSound();
        // This size gives 21 columns, which the loops and footprints below count on.
        call(module(), "handleResize", { kNullAtom, num(1136), num(640) });
        openEditor();
        // Gives the spot as "column, row", or "none" for the null that stands for no room.
        const auto spot = [&](Atom data) {
            const Atom p = call(m_editor, "getAvailableSpotForFurni", { data });
            return atomIsNull(p) ? std::string("none") : textOf(get(p, "x")) + ", " + textOf(get(p, "y"));
        };
        // A piece 3 wide: the back row's left, then the front row's, then on.
        const Atom table = furni("furni_holi_table_medium");
        EXPECT_EQ(spot(table), "0, 0");
        call(m_editor, "placeFurni", { table, num(0), num(0) });
        EXPECT_EQ(spot(table), "0, 1");
        call(m_editor, "placeFurni", { table, num(0), num(1) });
        // The tables fill columns 0 to 2 of both rows, so a piece 3 wide finds columns 0, 1 and 2
        // blocked and fits next at 3. Both rows of a column are tried before the next column.
        EXPECT_EQ(spot(table), "3, 0");
        // A 3 x 3 poster under three full rows.
        const Atom poster = furni("poster_gingerbread");
        // The two tables don't matter here: posters have a grid of their own.
        EXPECT_EQ(spot(poster), "0, 0");
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 21; ++c)
                put(get(get(m_editor, "wallGrid"), std::to_string(r).c_str()), std::to_string(c).c_str(),
                    num(1));
        // Rows 3 to 5 are the last three of the wall's six, just deep enough for this poster.
        EXPECT_EQ(spot(poster), "0, 3");
        // Footprints past the last column or left of the first are taken.
        EXPECT_EQ(call(m_editor, "isFloorGridFree", { num(19), num(0), num(3), num(1) }), kFalseAtom);
        EXPECT_EQ(call(m_editor, "isFloorGridFree", { num(-1), num(0), num(1), num(1) }), kFalseAtom);
        // The last start that fits: 18 + 3 = 21 ends exactly at the edge, while 19 + 3 = 22 passes
        // it.
        EXPECT_EQ(call(m_editor, "isFloorGridFree", { num(18), num(0), num(3), num(1) }), kTrueAtom);
        // A poster deeper than the wall: no spot, the bounce and the strip's
        // no-room frame for 60 frames.
        const Atom deep = furni("poster_bluemoon");
        // One more than the wall's six rows, so no start row can fit. The data object is the
        // catalogue's own, which is why the pick by tag below meets the changed depth.
        put(deep, "depth", num(7));
        m_calls.clear();
        pick("poster_bluemoon");
        // Put back at once, because the catalogue is shared with whatever uses this poster
        // afterwards.
        put(deep, "depth", num(3));
        EXPECT_TRUE(called("sound.playSound boing.wav"));
        EXPECT_EQ(get(m_editor, "isShowingNoRoom"), kTrueAtom);
        EXPECT_EQ(numberOf(part("messagepanel"), "currentFrame"), 1);
        int down = 0;
        // Only frames with the strip fully down at y 10 are counted, not those of its way in and
        // out. The limit of 200 ends the loop should the flag never clear.
        for (int i = 0; i < 200 && get(m_editor, "isShowingNoRoom") == kTrueAtom; ++i) {
            down += numberOf(part("messagepanel"), "y") == 10;
            frames(1);
        }
        EXPECT_EQ(down, 60);
        call(m_editor, "destroy");
    }),
        "");
}

TEST_F(LobbyEditorTest, TheSavedLobbyIsRestoredInOrderAndAMoveIsAChange)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({ "furni_holi_table_medium", "furni_holi_table_small", "poster_holi" });
        standSound();
        call(module(), "handleResize", { kNullAtom, num(1136), num(640) });
        // The medium table is 3 wide and covers columns 0 to 2, so the small one at column 1
        // overlaps it. placeFurniInLobby records both all the same; the clash shows only when the
        // editor opens.
        for (const auto& [tag, x] :
            { std::pair { "furni_holi_table_medium", 0 }, std::pair { "furni_holi_table_small", 1 } })
            call(user(), "placeFurniInLobby", { text(tag), num(x), num(0) });
        // A tag the catalogue lacks stays saved.
        const Atom saved = get(user(), "lobbyPlacement");
        // Pushed into the saved list directly as [tag, column, row], since there is no such piece
        // to buy or place.
        call(saved, "push", { newArray({ text("furni_from_elsewhere"), num(9), num(1) }) });
        openEditor();
        EXPECT_TRUE(logged("Item furni_from_elsewhere doesn't exist!"));
        // Of the two overlapping pieces the later goes back to the inventory.
        EXPECT_TRUE(
            logged("COULDN'T ADD furni_holi_table_small, no space on grid for this.  remove it instead."));
        const Atom now = get(user(), "lobbyPlacement");
        // Three entries were saved and only the overlapping one is gone; the others keep their
        // order. The unknown tag has no item on screen, so furniItems holds one fewer than the
        // save.
        ASSERT_EQ(numberOf(now, "length"), 2);
        EXPECT_EQ(textOf(get(get(now, "0"), "0")), "furni_holi_table_medium");
        EXPECT_EQ(textOf(get(get(now, "1"), "0")), "furni_from_elsewhere");
        EXPECT_EQ(numberOf(get(m_editor, "furniItems"), "length"), 1);
        EXPECT_EQ(
            m_t->core()->atomToNumber(call(user(), "getFurniAmount", { text("furni_holi_table_small") })), 1);
        // Dropping a placement while restoring alters the save, so it counts as a change though
        // the player did nothing.
        EXPECT_EQ(get(m_editor, "didChange"), kTrueAtom);
        // Moving a placed piece to another free tile is a change too.
        put(m_editor, "didChange", kFalseAtom);
        const Atom item = get(get(m_editor, "furniItems"), "0");
        call(item, "grabFurni", { kNullAtom });
        EXPECT_EQ(get(m_editor, "isMovingFurni"), kTrueAtom);
        // Grabbing frees the piece's tiles at once (0 is free, 1 taken), so a piece can be put
        // down again over the tiles it came from.
        EXPECT_EQ(numberOf(get(get(m_editor, "floorGrid"), "0"), "0"), 0);
        put(item, "xtile", num(5)); // where a drop on the pointer would go
        call(m_editor, "placeFurni", { get(item, "data"), num(5), num(0) });
        EXPECT_EQ(get(m_editor, "didChange"), kTrueAtom);
        // Back on its own tile (a glide back) changes nothing.
        put(m_editor, "didChange", kFalseAtom);
        call(m_editor, "pickupFurni", { get(item, "data"), num(5), num(0) });
        call(m_editor, "placeFurni", { get(item, "data"), num(0), num(0) });
        EXPECT_EQ(get(m_editor, "didChange"), kFalseAtom);
        call(m_editor, "destroy");
    }),
        "");
}

// A damaged save's spots that are no finite numbers are refused: each piece
// goes back to the inventory and its placement leaves the save.
TEST_F(LobbyEditorTest, SavedSpotsThatAreNoFiniteNumbersAreRefused)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({ "furni_holi_table_medium", "furni_holi_table_small", "poster_holi" });
        standSound();
        call(module(), "handleResize", { kNullAtom, num(1136), num(640) });
        // Every ordered comparison with NaN is false, so a range test that only looks for "too
        // small" or "too large" lets it through. The cases cover both axes, both infinities and
        // both grids.
        const struct {
            const char* tag;
            Atom x, y;
        } spots[] = {
            { "furni_holi_table_medium", num(std::nan("")), num(0) },
            { "furni_holi_table_small", num(0), num(-std::numeric_limits<double>::infinity()) },
            { "poster_holi", num(std::numeric_limits<double>::infinity()), num(0) },
        };
        // The placements go into the save unchecked; the refusal is the editor's, when it restores
        // them.
        for (const auto& spot : spots)
            call(user(), "placeFurniInLobby", { text(spot.tag), spot.x, spot.y });
        openEditor();
        for (const auto& spot : spots) {
            SCOPED_TRACE(spot.tag);
            EXPECT_TRUE(logged(std::string("COULDN'T ADD ") + spot.tag
                + ", no space on grid for this.  remove it instead."));
            // One copy was bought and placed; a count of 1 shows that it came back, neither lost
            // nor doubled.
            EXPECT_EQ(m_t->core()->atomToNumber(call(user(), "getFurniAmount", { text(spot.tag) })), 1);
        }
        EXPECT_EQ(numberOf(get(user(), "lobbyPlacement"), "length"), 0);
        EXPECT_EQ(numberOf(get(m_editor, "furniItems"), "length"), 0);
        call(m_editor, "destroy");
    }),
        "");
}

TEST_F(LobbyEditorTest, ASecondJukeboxPutAwayKeepsTheMusic)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({ "furni_holi_jukebox", "furni_holi_jukebox" });
        // No standSound in this test: it needs a real track whose soundTransform can be read back.
        const Atom sound = get(module(), "soundManager");
        // Starts at 0.5, neither of the two volumes expected below, so the 1 after opening must
        // have been set by the editor.
        const Atom track = call(sound, "playSound", { text("buttonclick.wav"), kTrueAtom, num(0.5) });
        put(sound, "track_jukebox", track);
        call(user(), "placeFurniInLobby", { text("furni_holi_jukebox"), num(0), num(0) });
        call(user(), "placeFurniInLobby", { text("furni_holi_jukebox"), num(5), num(0) });
        openEditor();
        EXPECT_EQ(numberOf(get(track, "soundTransform"), "volume"), 1);
        const Atom items = get(m_editor, "furniItems");
        ASSERT_EQ(numberOf(items, "length"), 2);
        const Atom second = get(items, "1");
        // A piece is grabbed before it is put away, as in a drag to the tray.
        call(second, "grabFurni", { kNullAtom });
        call(m_editor, "putAwayFurni", { second });
        // The first jukebox still stands, so the track stays at full volume; only putting away the
        // last one silences it.
        EXPECT_EQ(numberOf(get(track, "soundTransform"), "volume"), 1);
        // The list is read again, since putting a piece away has changed it.
        const Atom first = get(get(m_editor, "furniItems"), "0");
        call(first, "grabFurni", { kNullAtom });
        call(m_editor, "putAwayFurni", { first });
        EXPECT_EQ(numberOf(get(track, "soundTransform"), "volume"), 0);
        call(m_editor, "destroy");
    }),
        "");
}

TEST_F(LobbyEditorTest, TheBackdropIsDrawnAtTheUpscaleCappedAtTwo)
{
    // The bitmap is drawn at the upscale, at most 2, and shown at the inverse, so it covers the
    // same area each time: 320 x 1.5 = 480 rows shown at 1 / 1.5. At upscale 3 the factor is 2,
    // hence 640 and 0.5. The width 1387 isn't twice 694 because the unrounded width is slightly
    // below 694.
    const struct {
        double upscale, width, height, shown;
    } cases[] = { { 1, 694, 320, 1 }, { 1.5, 1041, 480, 1 / 1.5 }, { 3, 1387, 640, 0.5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upscale);
        ASSERT_EQ(inMovie([&] {
            newSlotOwning({});
            standSound();
            // Set before openEditor, since the backdrop is drawn while the editor opens.
            put(module(), "upscaleAmount", num(c.upscale));
            openEditor();
            const Atom backdrop = get(m_editor, "backdropBitmap");
            EXPECT_EQ(numberOf(get(backdrop, "bitmapData"), "width"), c.width);
            EXPECT_EQ(numberOf(get(backdrop, "bitmapData"), "height"), c.height);
            EXPECT_NEAR(numberOf(backdrop, "scaleX"), c.shown, 1e-3);
            EXPECT_EQ(get(backdrop, "parent"), part("bgholder"));
            call(m_editor, "destroy");
        }),
            "");
    }
}

TEST_F(LobbyEditorTest, ThePaletteChoosesBySquareAndTheIconsContrast)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({});
        standSound();
        openEditor();
        // The side of one palette square. It isn't whole, so square edges fall between pixels and
        // the samples below stay clear of them.
        const double size = 28.85;
        // The library bitmap brings the squares the art's generator drew
        // (game/shop/make_shop_art.py).
        const double colours[]
            = { 0x000000, 0xFFFFFF, 0xFFDBAF, 0xC580FF, 0xE04040, 0xF08030, 0xF0D040, 0x60C060 };
        // One pixel past each rounded left edge: square 1 starts at 28.85 and is read at x 30,
        // square 7 at 201.95 and is read at x 203. getPixel32 includes the alpha, so opaque
        // squares carry 0xFF on top.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(m_t->core()->atomToNumber(call(get(m_editor, "paletteBMP"), "getPixel32",
                          { num(std::round(i * size) + 1), num(14) })),
                0xFF000000 + colours[i])
                << i;
        // y 40 is below 28.85, so this reads the first square of the second row.
        EXPECT_EQ(
            m_t->core()->atomToNumber(call(get(m_editor, "paletteBMP"), "getPixel32", { num(1), num(40) })),
            0xFF40A0F0);
        call(m_editor, "setupSelectedSwatches");
        // The editor looks up the squares of the colours in use: 57.7 is the left edge of the
        // third column, 86.55 that of the fourth.
        EXPECT_EQ(numberOf(m_editor, "selectedTrimX"), 2 * size);
        EXPECT_EQ(numberOf(m_editor, "selectedTopX"), 3 * size);
        // The colour in use: the palette closes, nothing changes.
        call(m_editor, "clickEditTrim", { kNullAtom });
        EXPECT_EQ(get(m_editor, "isPaletteOpen"), kTrueAtom);
        const double inUse = numberOf(user(), "lobbyTrim");
        const Atom pixels = get(m_editor, "paletteBMP");
        const double x = numberOf(m_editor, "selectedTrimX") + 5, y = numberOf(m_editor, "selectedTrimY") + 5;
        // The case below means something only if the press lands on the current colour, hence the
        // fatal check. getPixel leaves out the alpha, so it compares directly with the saved trim.
        ASSERT_EQ(m_t->core()->atomToNumber(call(pixels, "getPixel", { num(x), num(y) })), inUse);
        m_calls.clear();
        choose(x, y);
        EXPECT_EQ(get(m_editor, "isPaletteOpen"), kFalseAtom);
        // Closed, the palette is parked at y 320, just below the stage.
        EXPECT_EQ(numberOf(part("palette"), "y"), 320);
        EXPECT_EQ(get(m_editor, "didChange"), kFalseAtom);
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        // The selection snaps down to the square the pointer is in.
        for (const auto& [at, square] : { std::pair { 28.84, 0.0 }, std::pair { 28.85, size } }) {
            // A trim unlike either square pressed, so that each press is a real choice and not the
            // colour in use.
            put(user(), "lobbyTrim", num(0x123456));
            call(m_editor, "clickEditTrim", { kNullAtom });
            choose(at, 0);
            // 28.84 is still in the first square and snaps to 0; 28.85 is exactly the second's
            // left edge and stays there.
            EXPECT_EQ(numberOf(m_editor, "selectedTrimX"), square) << at;
            EXPECT_EQ(numberOf(m_editor, "selectedTrimY"), 0) << at;
        }
        EXPECT_EQ(get(m_editor, "didChange"), kTrueAtom);
        // A press beside the image leaves the palette open.
        call(m_editor, "clickEditCountertop", { kNullAtom });
        choose(-1, 4);
        EXPECT_EQ(get(m_editor, "isPaletteOpen"), kTrueAtom);
        // The swatch icons: light on black, dark on white.
        const struct {
            // The icon's expected multiplier for each trim: 0x80 / 255 is about 0.502 and 0x66 /
            // 255 is 0.4.
            double trim, icon;
        } icons[] = { { 0x000000, 0x80 / 255.0 }, { 0xFFFFFF, 0x66 / 255.0 } };
        for (const auto& c : icons) {
            put(user(), "lobbyTrim", num(c.trim));
            call(m_editor, "updateColorSwatch", { kTrueAtom, kFalseAtom });
            // Read anew after each update, since colorTransform gives a copy that later changes
            // don't reach.
            const Atom tint = get(get(get(part("trim_color"), "icon"), "transform"), "colorTransform");
            for (const char* m : { "redMultiplier", "greenMultiplier", "blueMultiplier" })
                EXPECT_NEAR(numberOf(tint, m), c.icon, 0.005) << m;
        }
        call(m_editor, "destroy");
    }),
        "");
}

TEST_F(LobbyEditorTest, HintsOnceAndTheMessageStrip)
{
    ASSERT_EQ(inMovie([&] {
        // The first wallpaper and flooring, and three pieces.
        newSlotOwning({ "poster_holi", "poster_bluemoon", "furni_holi_table_small" });
        standSound();
        // With the inventory hint already marked as seen, the hint due on the second opening is
        // the trim's.
        call(user(), "setTrained", { text("inventory") });
        ASSERT_EQ(numberOf(get(user(), "furniInventory"), "length"), 5);
        openEditor();
        EXPECT_EQ(get(m_editor, "firstVisit"), kTrueAtom);
        EXPECT_EQ(textOf(get(m_editor, "whichContextTraining")), "none");
        // The first visit shows no hint. Closing and opening over the same slot makes the second
        // visit, where the hints begin.
        call(m_editor, "destroy");
        openEditor();
        EXPECT_EQ(textOf(get(m_editor, "whichContextTraining")), "toptrim");
        EXPECT_EQ(textOf(get(get(m_editor, "trainingClip"), "currentLabel")), "toptrim");
        // A label the hints lack is reported and the editor goes on.
        call(m_editor, "showContextTraining", { text("nolabel") });
        EXPECT_TRUE(logged("Error - Context Training Doesn't Exist Yet: nolabel"));
        EXPECT_TRUE(atomIsNull(get(m_editor, "trainingClip")));
        EXPECT_EQ(textOf(get(m_editor, "whichContextTraining")), "none");
        // A piece of the month's holiday theme: the star; the year-round
        // theme never.
        const double month = m_t->core()->atomToNumber(call(user(), "getHolidayMonth"));
        m_calls.clear();
        call(m_editor, "checkForHolidayMatch", { text("g") });
        EXPECT_FALSE(called("sound.playSound getstar.wav"));
        if (month > 0) {
            const Atom tags = get(gameData(), "themeTagsPerMonth");
            call(m_editor, "checkForHolidayMatch", { get(tags, std::to_string(int(month)).c_str()) });
            EXPECT_TRUE(called("sound.playSound getstar.wav"));
            EXPECT_EQ(numberOf(part("messagepanel"), "currentFrame"), 2);
            // Gives the strip time to come down, which the no-room case after the branches starts
            // from.
            frames(20);
        } else {
            // Outside a holiday month no match can happen, so the flag is set by hand to bring the
            // strip down all the same.
            put(m_editor, "isShowingHolidayMatch", kTrueAtom);
            frames(20);
        }
        // No room while it is down: frame 1 at once, and 60 frames more.
        call(m_editor, "showNoRoomWarning");
        EXPECT_EQ(numberOf(part("messagepanel"), "currentFrame"), 1);
        // Checks both sides of the limit: still showing after 59 frames, over after the 60th.
        frames(59);
        EXPECT_EQ(get(m_editor, "isShowingNoRoom"), kTrueAtom);
        frames(1);
        EXPECT_EQ(get(m_editor, "isShowingNoRoom"), kFalseAtom);
        call(m_editor, "destroy");
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::lobbyeditortest
