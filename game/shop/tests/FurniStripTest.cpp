// game/shop/tests/FurniStripTest.cpp: the lobby editor's inventory strip:
// it never ends and never skips an item either way, a tap sends the tag,
// its cells show tallies and the wallpaper in use, and an inventory change
// keeps the cells where they stand and redraws only those whose tag changed.
#include "game/orders/OrderParts.h"
#include "game/shop/tests/LobbyFixture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tvmplus::gametest::furnistriptest {
namespace {

// These tests build a scrolling inventory strip from a list of tags, move it by hand, and read
// back which item each cell holds. strip() and tags() make the subject, drag() moves its holder
// frame by frame, and shown() turns the cells into a left-to-right list of item numbers that
// runsOn() can check. The strip's state is read and written through its script properties, so a
// test must finish its drag or release before it reads the cells. A strip lives until the test
// calls its destroy.
class FurniStripTest : public LobbyFixture {
protected:
    FurniStripTest()
        : LobbyFixture(GameStart::kOncePerSuite)
    {
    }
    Atom strip(Atom tags, const char* type = "furni", double width = 694)
    {
        // Each strip gets a fresh holder, so one built later in the same test does not inherit an
        // earlier one's scroll position. m_holder keeps only the newest; drag() asks the strip for
        // its own.
        m_holder = newClip();
        return game::construct(m_t, "verodIred.models.FurniScrollingSet",
            { moduleClip()->toAtom(), m_holder, tags, num(0), num(width), num(70), text(type) });
    }
    // The first n floor pieces of the catalogue.
    Atom tags(int n)
    {
        // Twenty tags, all different, so a cell's tag identifies its item. n is not checked
        // against the table and must not exceed 20.
        static const char* const kTags[] = { "furni_holi_table_small", "furni_holi_table_medium",
            "furni_holi_table_large", "furni_holi_powder", "furni_holi_pillows", "furni_holi_jukebox",
            "furni_holi_gumball_jackfruit", "furni_easter_table_small", "furni_easter_table_medium",
            "furni_easter_table_large", "furni_easter_fence", "furni_easter_arcade_sizzlewick",
            "furni_easter_freezietreats", "furni_easter_gumball_cottoncandy", "furni_cincodemayo_table_small",
            "furni_cincodemayo_table_medium", "furni_cincodemayo_table_large", "furni_cincodemayo_fence",
            "furni_cincodemayo_cactus", "furni_cincodemayo_arcade_zuza" };
        const Atom list = game::construct(m_t, "Array");
        for (int i = 0; i < n; ++i)
            call(list, "push", { text(kTags[i]) });
        return list;
    }
    // The cells left to right, each as its item (-1 for an empty cell).
    std::vector<double> shown(Atom s)
    {
        // Pairs of x and item: sorting them gives screen order, which need not be the order of
        // thumbs once the strip has scrolled. An index outside 0 to n - 1 becomes -1, so with
        // three tags index 7 reads as empty.
        std::vector<std::pair<double, double>> cells;
        const Atom thumbs = get(s, "thumbs"), items = get(s, "panelIndexes");
        const double n = numberOf(get(s, "workingArray"), "length");
        for (int i = 0; i < int(numberOf(thumbs, "length")); ++i) {
            const double item = numberOf(items, std::to_string(i).c_str());
            cells.emplace_back(
                numberOf(get(thumbs, std::to_string(i).c_str()), "x"), item >= 0 && item < n ? item : -1);
        }
        std::sort(cells.begin(), cells.end());
        std::vector<double> out;
        for (const auto& [x, item] : cells)
            out.push_back(item);
        return out;
    }
    // A drag of dx a frame for the frames given.
    void drag(Atom s, double dx, int frames)
    {
        put(s, "isScrolling", kTrueAtom);
        const Atom holder = get(s, "holder");
        for (int i = 0; i < frames; ++i) {
            put(holder, "x", num(numberOf(holder, "x") + dx));
            call(s, "updateScrolling", { kFalseAtom });
        }
        // Ends the drag and clears its speed, so the next call starts from a strip at rest.
        put(s, "isScrolling", kFalseAtom);
        put(s, "scrollSpeed", num(0));
    }
    Atom m_holder = kNullAtom;
};

// Whether each cell's item follows its left neighbour's: n items, then
// empty cells up to M, then the first again.
bool runsOn(const std::vector<double>& cells, double n, double m)
{
    // Only neighbours are compared, so a list of one cell or none passes. With n = 3 and m = 11,
    // item 2 must be followed by -1, since 3 is not below n; with n = m = 20, item 19 must be
    // followed by 0.
    for (size_t j = 0; j + 1 < cells.size(); ++j) {
        if (cells[j] >= 0) {
            const double next = std::fmod(cells[j] + 1, m);
            if (cells[j + 1] != (next < n ? next : -1))
                return false;
        } else if (cells[j + 1] >= 0 && cells[j + 1] != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(FurniStripTest, TheStripNeverEndsAndSkipsNothingEitherWay)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({});
        standSound();
        // Three tags are fewer than the 11 cells and leave gaps; twenty are more and leave none.
        for (const int n : { 3, 20 }) {
            SCOPED_TRACE(n);
            const Atom s = strip(tags(n));
            EXPECT_EQ(numberOf(s, "numPanels"), 11);
            // The length of one full round: 11 for three tags, which makes 11 - 3 = 8 empty cells,
            // and 20 for twenty.
            const double m = std::max(11, n);
            // From the start: 0, 1, 2 and eight empty cells for three tags.
            std::vector<double> cells = shown(s);
            EXPECT_TRUE(runsOn(cells, n, m));
            EXPECT_EQ(std::count(cells.begin(), cells.end(), -1), n == 3 ? 8 : 0);
            // Cells are 70 apart, so each step is half a cell and positions between cells are
            // checked too. Thirty steps go 15 cells on, enough to bring the wrap into view for
            // both lists.
            for (int step = 0; step < 30; ++step) {
                drag(s, -35, 1);
                cells = shown(s);
                EXPECT_TRUE(runsOn(cells, n, m)) << step;
                EXPECT_EQ(std::count(cells.begin(), cells.end(), -1), n == 3 ? 8 : 0) << step;
            }
            // Fifty steps go 25 cells back, 10 past the starting point, so the strip also wraps
            // before its first item.
            for (int step = 0; step < 50; ++step) {
                drag(s, 35, 1);
                cells = shown(s);
                EXPECT_TRUE(runsOn(cells, n, m)) << step;
                EXPECT_EQ(std::count(cells.begin(), cells.end(), -1), n == 3 ? 8 : 0) << step;
            }
            call(s, "destroy");
        }
    }),
        "");
}

TEST_F(FurniStripTest, ATapSendsTheTagAndTheCellsShowTalliesAndTheWallpaperInUse)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({ "furni_holi_table_small", "furni_holi_table_small", "furni_holi_pillows", "wall5" });
        standSound();
        std::vector<std::string> sent;
        call(get(module(), "apiHelper"), "addEventListener",
            { text("eventFurni"), function([&](const std::vector<Atom>& args) {
                 // Joins the tag and the strip's type, so one string comparison checks both values
                 // of the event.
                 sent.push_back(textOf(get(args[0], "value")) + " " + textOf(get(args[0], "value2")));
                 return kUndefinedAtom;
             }) });
        const Atom list = game::construct(m_t, "Array");
        for (const char* tag : { "furni_holi_table_small", "furni_holi_pillows" })
            call(list, "push", { text(tag) });
        const Atom s = strip(list);
        const Atom thumbs = get(s, "thumbs");
        const Atom cell0 = get(thumbs, "0"), cell1 = get(thumbs, "1");
        // Tallies above one only.
        EXPECT_TRUE(get(get(get(cell0, "clip"), "tally"), "visible") == kTrueAtom);
        EXPECT_EQ(textOf(get(get(get(get(cell0, "clip"), "tally"), "amount_txt"), "text")), "2");
        EXPECT_TRUE(get(get(get(cell1, "clip"), "tally"), "visible") == kFalseAtom);
        // A tap that moved 4 pixels sends the tag under the finger; 5 is a drag.
        const bool touches = get(module(), "isMultiTouch") == kTrueAtom;
        // The press and the release must be of the kind the module listens for. Both touch events
        // carry id 3, so they belong to one finger.
        const auto event = [&](const char* mouse, const char* finger) {
            return touches ? game::construct(m_t, "vexa.events.TouchEvent",
                       { text(finger), kTrueAtom, kFalseAtom, num(3), kTrueAtom })
                           : game::construct(m_t, "vexa.events.MouseEvent", { text(mouse) });
        };
        for (const auto& [moved, sends] : { std::pair { 4.0, true }, std::pair { 5.0, false } }) {
            sent.clear();
            const Atom holder = get(s, "holder");
            call(s, "clickScroller", { event("mouseDown", "touchBegin") });
            put(holder, "x", num(numberOf(holder, "x") + moved));
            call(s, "updateScrolling", { kFalseAtom });
            // The pointer is placed after the move, from the holder's new x, so it is 30 pixels
            // inside cell1 in both rounds. Only the distance moved can then decide whether the tag
            // is sent.
            pointAt(
                get(s, "clip"), numberOf(holder, "x") + numberOf(cell1, "x") + 30, numberOf(cell1, "y") + 30);
            call(s, "releaseScroller", { event("mouseUp", "touchEnd"), kFalseAtom });
            EXPECT_EQ(sent,
                sends ? std::vector<std::string> { "furni_holi_pillows furni" } : std::vector<std::string> {})
                << moved;
        }
        call(s, "destroy");
        // The wallpaper in use: the check mark on an empty tally.
        put(user(), "lobbyWallpaper", num(5));
        const Atom walls = game::construct(m_t, "Array");
        for (const char* tag : { "wall1", "wall5" })
            call(walls, "push", { text(tag) });
        const Atom w = strip(walls, "wallpaper");
        const Atom first = get(get(w, "thumbs"), "0"), current = get(get(w, "thumbs"), "1");
        EXPECT_EQ(get(get(get(first, "clip"), "checkmark"), "visible"), kFalseAtom);
        EXPECT_EQ(get(get(get(current, "clip"), "checkmark"), "visible"), kTrueAtom);
        // The tally is visible although only one wall5 is owned; its text stays empty, so no
        // number shows beside the check mark.
        EXPECT_EQ(get(get(get(current, "clip"), "tally"), "visible"), kTrueAtom);
        EXPECT_EQ(textOf(get(get(get(get(current, "clip"), "tally"), "amount_txt"), "text")), "");
        put(user(), "lobbyWallpaper", num(1));
        // The same two cells are read again afterwards: the mark must move without the strip being
        // rebuilt.
        call(w, "updateCurrentWallFloor");
        EXPECT_EQ(get(get(get(first, "clip"), "checkmark"), "visible"), kTrueAtom);
        EXPECT_EQ(get(get(get(current, "clip"), "checkmark"), "visible"), kFalseAtom);
        call(w, "destroy");
    }),
        "");
}

TEST_F(FurniStripTest, AnInventoryChangeKeepsTheLowestItemInItsCell)
{
    ASSERT_EQ(inMovie([&] {
        newSlotOwning({});
        standSound();
        const Atom list = tags(20);
        const Atom s = strip(list);
        drag(s, -35, 8); // four cells on: items 4 to 14 in view
        const std::vector<double> before = shown(s);
        const double lowest = *std::min_element(before.begin(), before.end());
        const size_t at = size_t(std::find(before.begin(), before.end(), lowest) - before.begin());
        // The last copy of item 6 placed: its tag leaves the list.
        const Atom fewer = call(list, "concat");
        // The splice works on a copy, so list still holds the old tags for the comparison below.
        call(fewer, "splice", { num(6), num(1) });
        // Drops the lines traced while building and dragging, so only pictures made by the
        // inventory change are counted.
        tracedLines().clear();
        call(s, "updateAfterInventoryChange", { fewer });
        const std::vector<double> after = shown(s);
        EXPECT_EQ(after[at], lowest);
        EXPECT_TRUE(runsOn(after, 19, 19));
        // Only the cells whose tag changed made a new picture.
        int changed = 0;
        // Items 4 and 5 keep their tags, while 6 to 14 each take the next one, so 9 of the 11
        // cells change. Using the items as indexes needs no empty cells, which holds as both lists
        // are longer than 11.
        for (size_t j = 0; j < after.size(); ++j)
            changed += textOf(game::elementAt(m_t, list, uint32_t(before[j])))
                != textOf(game::elementAt(m_t, fewer, uint32_t(after[j])));
        int made = 0;
        for (const std::string& line : tracedLines())
            made += line.find("(NEW thumb for ") != std::string::npos;
        EXPECT_EQ(made, changed);
        // These bounds keep the equality above from passing when nothing was redrawn or when every
        // cell was.
        EXPECT_GT(changed, 0);
        EXPECT_LT(changed, int(after.size()));
        call(s, "destroy");
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::furnistriptest
