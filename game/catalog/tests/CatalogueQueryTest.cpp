// game/catalog/tests/CatalogueQueryTest.cpp: the catalogue's queries, its
// specials and its prize boards, asked in the game the host started, on the
// catalogue the start-up built and took the prizes out of.
#include "game/catalog/CatalogueScan.h"
#include "game/catalog/tests/CatalogueFixture.h"

#include <cmath>

namespace {

// Asks the catalogue's script queries by name in a running game and holds their answers against
// the fields the same game shows. Each test does its script work in a lambda passed to inGame and
// requires an empty error text back, so a script error fails the test. Answers come back as atoms:
// comparing two atoms checks that a query hands out the catalogue's own row, while the helpers
// below turn lists into C++ strings and build script arrays. What the game traces gathers in
// g_lines, shared with the fixture; a test that counts lines clears it just before the call it
// measures, except the start-up test, which reads what the start itself traced.
class CatalogueQueryTest : public CatalogueTest {
protected:
    // The tests edit the catalogue's rows in place: a game of its own for
    // each.
    CatalogueQueryTest()
        : CatalogueTest(GameStart::kEachTest)
    {
    }
    // Calls any script method by name, with no arguments unless some are given. The tests also use
    // it on bitmaps, so the first parameter need not be the catalogue.
    Atom ask(Atom gameData, const char* query, std::initializer_list<Atom> args = {})
    {
        return game::call(m_t, gameData, query, args);
    }
    // Keeps the list's order and its duplicates, so comparing the result with a vector checks the
    // order as well as the members.
    std::vector<std::string> tags(Atom list)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < length(list); ++i)
            out.push_back(textOf(at(list, i)));
        return out;
    }
    // Feeds failure messages: when a check fails, the first traced line holding the part tells why
    // the game refused. Gives "" when no line has it.
    std::string firstLine(const std::string& part) const
    {
        for (const std::string& line : g_lines)
            if (line.find(part) != std::string::npos)
                return line;
        return "";
    }
    // Values are pushed one at a time onto an empty Array instead of going to its constructor,
    // because script's Array takes a single number as a length: newArray({ num(4) }) must hold the
    // value 4, not four empty places.
    Atom newArray(std::initializer_list<Atom> values)
    {
        const Atom list = game::construct(m_t, "Array");
        for (Atom value : values)
            game::call(m_t, list, "push", { value });
        return list;
    }
};

// The catalogue's lists are read element by element as script's list[i]
// reads them: a hole, the end and an index the prototype answers for read as
// they do by name, on an Array and on any other object.
TEST_F(CatalogueQueryTest, ListElementsReadAsScriptReadsThem)
{
    // A script error ends the lambda early and leaves the checks after it unrun. Comparing the
    // returned text with "" turns that into a failure that shows the error.
    ASSERT_EQ(inGame([&](Atom) {
        const Atom dense = newArray({ num(4), text("W1"), kNullObjectAtom });
        const Atom holed = newArray({ text("a") });
        // Writing index 3 of a one-element Array stretches it to length 4 and leaves 1 and 2 as
        // holes, which have to read as undefined.
        game::set(m_t, holed, "3", text("d"));
        const Atom object = game::construct(m_t, "Object");
        game::set(m_t, object, "1", text("one"));
        // Index 5 lies past the end of both arrays, so the read falls through to Array.prototype
        // and finds "shared" there. The plain object does not inherit from Array and still reads
        // undefined. The change reaches every Array of this game, which is one reason the test
        // needs a game of its own.
        game::set(m_t, get(game::definition(m_t, "Array"), "prototype"), "5", text("shared"));
        const struct {
            const char* list;
            Atom value;
            std::vector<std::string> read;
        } cases[] = {
            { "dense", dense, { "4", "W1", "null", "undefined", "undefined", "shared", "undefined" } },
            { "holed", holed, { "a", "undefined", "undefined", "d", "undefined", "shared", "undefined" } },
            { "object", object,
                { "undefined", "one", "undefined", "undefined", "undefined", "undefined", "undefined" } },
        };
        // Indexes 0 to 6 take in the elements, the holes, the first places past the end, the one
        // the prototype answers for, and one beyond it.
        for (const auto& c : cases)
            for (uint32_t i = 0; i < c.read.size(); ++i) {
                const Atom read = catalog::elementOf(m_t, c.value, i);
                EXPECT_EQ(textOf(read), c.read[i]) << c.list << "[" << i << "]";
                // The text alone could not tell undefined from a string spelling "undefined".
                // Comparing atoms with the read by name does, and shows that both ways reach the
                // same value.
                EXPECT_EQ(read, at(c.value, i)) << c.list << "[" << i << "]";
            }
    }),
        "");
}

// Checks each query against rows read straight from the catalogue's arrays, so most expectations
// follow the data instead of repeating it.
TEST_F(CatalogueQueryTest, LookUpsAndShopListsFollowTheCatalogue)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        EXPECT_EQ(
            textOf(ask(gameData, "getFurniFromTag", { text("poster_window2") }), "title"), "Thin Window");
        // Tags match by case: a capital P is enough to find nothing, and nothing found is null
        // rather than an error.
        EXPECT_TRUE(atomIsNull(ask(gameData, "getFurniFromTag", { text("Poster_window2") })));
        const Atom upgrades = get(gameData, "shopItems");
        const Atom third = ask(gameData, "getUpgradeFromTag", { get(at(upgrades, 2), "tag") });
        EXPECT_EQ(third, at(upgrades, 2));
        // The index field counts from 1 while the array counts from 0, so the row at position 2
        // carries 3.
        EXPECT_EQ(numberOf(third, "index"), 3);
        EXPECT_TRUE(atomIsNull(ask(gameData, "getUpgradeFromTag", { text("nosuch") })));
        const Atom unlocks = get(gameData, "unlockArray");
        EXPECT_EQ(ask(gameData, "getUnlockByTag", { get(at(unlocks, 5), "tag") }), at(unlocks, 5));

        // A map keeps one row per tag. Looking up a tag the catalogue lacks adds an empty Item,
        // whose theme "" fails the checks below and whose inStore is false, so it does not disturb
        // the count taken later.
        std::map<std::string, Item> byTag;
        for (const Item& item : items(gameData))
            byTag[item.tag] = item;
        // Month 0 is the all-year catalogue; a month its theme.
        for (const char* section : { "furniture", "poster", "posters", "wallfloor" }) {
            for (const std::string& tag :
                tags(ask(gameData, "getStoreTags", { text(section), text("all"), num(0) })))
                EXPECT_EQ(byTag[tag].theme, "g") << section << " " << tag;
        }
        // The expected list is worked out from the inStore flags because start-up may have taken
        // some of these posters as prizes. It also fixes the order in which the query must return
        // them.
        std::vector<std::string> windows;
        for (const char* tag : { "poster_window", "poster_window2", "poster_window3", "poster_window4" })
            if (byTag[tag].inStore)
                windows.push_back(tag);
        // Two empty lists would compare equal, so the next check needs at least one window poster
        // still on sale.
        EXPECT_FALSE(windows.empty());
        EXPECT_EQ(tags(ask(gameData, "getStoreTags", { text("poster"), text("all"), num(0) })), windows);
        for (const std::string& tag :
            tags(ask(gameData, "getStoreTags", { text("furniture"), text("all"), num(4) }))) {
            EXPECT_EQ(byTag[tag].theme, "E") << tag;
            EXPECT_EQ(byTag[tag].type, "furni") << tag;
            EXPECT_TRUE(byTag[tag].inStore) << tag;
        }
        // A section or filter that yields nothing must still give an empty list, not null: reading
        // length from null would raise a script error and end the lambda.
        for (const auto& [section, filter] :
            std::vector<std::pair<const char*, const char*>> { { "wallpaper", "owned" },
                { "flooring", "owned" }, { "furniture", "bogus" }, { "nosuch", "all" } })
            EXPECT_EQ(length(ask(gameData, "getStoreTags", { text(section), text(filter), num(0) })), 0u)
                << section << " " << filter;

        // The count catches a tag left out and the loop after it catches one that does not belong.
        // The wall1 and floor1 tags are kept off this list even when their rows are in store.
        const std::vector<std::string> sold = tags(ask(gameData, "getFurniStoreTags"));
        size_t inStore = 0;
        for (const auto& [tag, item] : byTag)
            inStore += item.inStore && tag != "wall1" && tag != "floor1";
        EXPECT_EQ(sold.size(), inStore);
        for (const std::string& tag : sold)
            EXPECT_TRUE(byTag[tag].inStore && tag != "wall1" && tag != "floor1") << tag;

        EXPECT_EQ(textOf(ask(gameData, "getHolidayTag", { num(12) })), "X");
        EXPECT_EQ(textOf(ask(gameData, "getHolidayName", { num(12) })), "Christmas");
        // Months outside 1 to 12 fall back differently in the two queries: the tag becomes "none",
        // the name an empty string.
        for (double month : { 0.0, 13.0, -1.0 }) {
            EXPECT_EQ(textOf(ask(gameData, "getHolidayTag", { num(month) })), "none") << month;
            EXPECT_EQ(textOf(ask(gameData, "getHolidayName", { num(month) })), "") << month;
        }
        // Teams run from 1 to 7. The neighbours 0 and 8 give "", and so does 2.5, which must not
        // be cut down to team 2.
        for (const auto& [team, tag] : std::vector<std::pair<double, const char*>> {
                 { 1, "tomatoes" }, { 7, "crushers" }, { 0, "" }, { 8, "" }, { 2.5, "" } })
            EXPECT_EQ(textOf(ask(gameData, "getTeamSKU", { num(team) })), tag) << team;
    }),
        "");
}

// Ordinary unlocks match a rank exactly, while fillers are gathered from every rank up to the one
// asked for; the second argument chooses between them.
TEST_F(CatalogueQueryTest, UnlocksOfARankAndToppingWindows)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        for (double rank : { 1.0, 5.0, 20.0 }) {
            const Atom at_ = ask(gameData, "getUnlocksAtRank", { num(rank) });
            for (uint32_t i = 0; i < length(at_); ++i) {
                EXPECT_NE(textOf(at(at_, i), "type"), "filler");
                EXPECT_EQ(numberOf(at(at_, i), "rank"), rank);
            }
            const Atom fillers = ask(gameData, "getUnlocksAtRank", { num(rank), kTrueAtom });
            for (uint32_t i = 0; i < length(fillers); ++i) {
                EXPECT_EQ(textOf(at(fillers, i), "type"), "filler");
                EXPECT_LE(numberOf(at(fillers, i), "rank"), rank);
            }
        }
        // The loops above check whatever rows come back; this requires that the filler form does
        // return rows, even at rank 0.
        EXPECT_GT(length(ask(gameData, "getUnlocksAtRank", { num(0), kTrueAtom })), 0u);

        // A topping window of ranks 37 to 38 holds 37 and 38; after its
        // start only 38.
        const Atom window = game::construct(m_t, "verodIred.data.UnlockData",
            { num(37), text("toppingfiller"), text("zz_window"), text("Window"), num(38) });
        // The row goes into the game's own unlockArray, so the query has to find it among the
        // catalogue's rows.
        game::call(m_t, get(gameData, "unlockArray"), "push", { window });
        // Looks for the very object pushed above, not for a row with the same tag, and checks on
        // the way that every row returned is a topping filler.
        const auto holds = [&](double rank, bool afterStart) {
            const Atom found = ask(
                gameData, "getFillerToppingsAtRank", { num(rank), afterStart ? kTrueAtom : kFalseAtom });
            bool seen = false;
            for (uint32_t i = 0; i < length(found); ++i) {
                EXPECT_EQ(textOf(at(found, i), "type"), "toppingfiller");
                seen = seen || at(found, i) == window;
            }
            return seen;
        };
        EXPECT_TRUE(holds(37, false));
        EXPECT_TRUE(holds(38, false));
        EXPECT_TRUE(holds(38, true));
        EXPECT_FALSE(holds(37, true));
        EXPECT_FALSE(holds(39, false));
        EXPECT_FALSE(holds(36, false));
    }),
        "");
}

TEST_F(CatalogueQueryTest, SpecialsByIndexOrderAndLogo)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        const Atom specials = get(gameData, "specials");
        // Index 39 is the last one answered. Asking for 40 or -1 gives null, and 0.5 does too
        // instead of being rounded to a neighbouring row.
        EXPECT_EQ(ask(gameData, "getSpecial", { num(39) }), at(specials, 39));
        for (double index : { 40.0, -1.0, 0.5 })
            EXPECT_TRUE(atomIsNull(ask(gameData, "getSpecial", { num(index) }))) << index;

        const Atom a = at(specials, 0), b = at(specials, 1);
        // Writes both fields of both rows before each comparison, so no call depends on what an
        // earlier one left behind.
        const auto byType = [&](const char* typeA, double amountA, const char* typeB, double amountB) {
            game::set(m_t, a, "bonusType", text(typeA));
            game::set(m_t, a, "bonusAmount", num(amountA));
            game::set(m_t, b, "bonusType", text(typeB));
            game::set(m_t, b, "bonusAmount", num(amountB));
            return m_t->core()->atomToNumber(ask(gameData, "specialSortTypeFunction", { a, b }));
        };
        // The type decides before the amount: stars sort ahead of points although 1 is less than
        // 5. Swapping the two rows must flip the sign, or a sort using this function would have no
        // consistent order.
        EXPECT_LT(byType("stars", 1, "points", 5), 0);
        EXPECT_GT(byType("points", 5, "stars", 1), 0);
        // Within one type the larger amount comes first. The amounts differ by just a half, so a
        // result cut to a whole number would wrongly read as a tie.
        EXPECT_LT(byType("tips", 2.5, "tips", 2), 0);
        EXPECT_GT(byType("tips", 2, "tips", 2.5), 0);
        EXPECT_EQ(byType("tickets", 3, "tickets", 3), 0);

        // The stand-in logo's rectangle is 120 x 90, its caption runs wider
        // and a little lower: each side below 157 is raised to 157, a wider
        // one kept, then both scaled.
        const Atom gameObj = get(gameData, "gameObj");
        // The logo's symbol is named after the special's tag. Building it directly gives the size
        // before any raising or scaling, from which the expected width is worked out.
        const Atom clip = game::construct(m_t, "specials_" + textOf(at(specials, 3), "tag") + "_logo");
        const double authoredWidth = std::round(numberOf(clip, "width"));
        EXPECT_LT(std::round(numberOf(clip, "height")), 157);
        for (const auto& [upscale, side] :
            std::vector<std::pair<double, double>> { { 1, 157 }, { 1.6, 252 } }) {
            game::set(m_t, gameObj, "upscaleAmount", num(upscale));
            g_lines.clear();
            const Atom logo = ask(gameData, "getSpecialLogo", { num(3) });
            ASSERT_FALSE(atomIsNull(logo)) << upscale << ": " << firstLine("Error");
            // The minimum is applied before the scale and the result is rounded up: a side raised
            // to 157 becomes 157 x 1.6 = 251.2, hence 252.
            const double width = std::ceil(std::max(157.0, authoredWidth) * upscale);
            EXPECT_EQ(numberOf(logo, "width"), width) << upscale;
            EXPECT_EQ(numberOf(logo, "height"), side) << upscale;
            EXPECT_EQ(
                logged("Special Logo w/h: " + std::to_string(int(width)) + ", " + std::to_string(int(side))),
                1);
            // The art is drawn: some pixel is not transparent.
            EXPECT_FALSE(
                atomIsNull(ask(logo, "getColorBoundsRect", { num(0xFF000000), num(0), kFalseAtom })));
        }
        EXPECT_TRUE(atomIsNull(ask(gameData, "getSpecialLogo", { num(40) })));
        // The symbol name is built from the tag, so this leaves special 4 with no art to find. The
        // query must trace the failure with the special's index and return null, not let the error
        // reach the caller.
        game::set(m_t, at(specials, 4), "tag", text("nosuch"));
        g_lines.clear();
        EXPECT_TRUE(atomIsNull(ask(gameData, "getSpecialLogo", { num(4) })));
        EXPECT_EQ(logged("Error getting special logo:"), 1);
        EXPECT_EQ(logged(". Special 4"), 1);
    }),
        "");
}

// Reads the lines traced while the game started, so g_lines must not be cleared before the counts
// here are taken.
TEST_F(CatalogueQueryTest, StartUpTookThePrizesOutOfTheShop)
{
    EXPECT_EQ(logged("Removed Mini-Game Prizes from Store: 70 Furni, 0 Clothing."), 1);
    EXPECT_EQ(logged("Remove Special Recipe Prizes:"), 1);
    EXPECT_EQ(logged("Removed Special Prizes from Store: "), 1);
    for (const char* fault : { "Prize is used more than once", "Not enough Prizes", "added more than once",
             "already an existing prize", "already removed from store" })
        EXPECT_EQ(logged(fault), 0) << fault << ": " << firstLine(fault);
    // A prize is unknown only when neither catalogue has its item.
    int unknown = 0;
    ASSERT_EQ(inGame([&](Atom gameData) {
        std::set<std::string> known;
        for (const Item& item : items(gameData))
            known.insert(item.tag);
        const Atom clothing = get(get(get(gameData, "gameObj"), "clothingData"), "clothing");
        for (uint32_t i = 0; i < length(clothing); ++i)
            known.insert(textOf(at(clothing, i), "tag"));
        const auto count = [&](Atom prize) {
            const std::string sku = textOf(prize);
            // A prize may carry a suffix after a colon, and the catalogues know the part before
            // it: "abc:2" is looked up as "abc". Without a colon, find returns npos and substr
            // keeps the whole text.
            unknown += !known.count(sku.substr(0, sku.find(':')));
        };
        const Atom boards = get(gameData, "minigamePrizes");
        for (uint32_t b = 0; b < length(boards); ++b)
            for (uint32_t k = 0; k < length(at(boards, b)); ++k)
                count(at(at(boards, b), k));
        // A special counts when it names a prize and asks for it to be taken out of the store;
        // other specials would upset the match with the traced lines.
        const Atom specials = get(gameData, "specials");
        for (uint32_t i = 0; i < length(specials); ++i)
            if (!atomIsNull(get(at(specials, i), "prizeSKU"))
                && get(at(specials, i), "removePrizeFromStore") == kTrueAtom)
                count(get(at(specials, i), "prizeSKU"));
    }),
        "");
    // Compared after the lambda has gone through every board and special, when the count is
    // complete.
    EXPECT_EQ(logged("Unknown prize"), unknown);
    ASSERT_EQ(inGame([&](Atom gameData) {
        const Atom board = at(get(gameData, "minigamePrizes"), 0);
        // Places count from 0 on a board of 16. Place 12 is still ordinary, 13 and 15 are rare,
        // and a prize on no board is not rare.
        EXPECT_EQ(ask(gameData, "isRarePrize", { at(board, 13) }), kTrueAtom);
        EXPECT_EQ(ask(gameData, "isRarePrize", { at(board, 15) }), kTrueAtom);
        EXPECT_EQ(ask(gameData, "isRarePrize", { at(board, 12) }), kFalseAtom);
        EXPECT_EQ(ask(gameData, "isRarePrize", { text("nosuch") }), kFalseAtom);
        for (uint32_t k = 0; k < 16; ++k) {
            const Atom furniture = ask(gameData, "getFurniFromTag", { at(board, k) });
            // A prize that is not furniture gives null here and has no furniture row to check.
            if (!atomIsNull(furniture)) {
                EXPECT_EQ(get(furniture, "inStore"), kFalseAtom) << textOf(at(board, k));
            }
        }
    }),
        "");
}

// Replaces the boards and specials with small, faulty ones, runs setPrizes again and counts each
// complaint. Every fault must be traced without stopping the removal of the good prizes.
TEST_F(CatalogueQueryTest, FaultsOfThePrizeDataAreLoggedAndTheRestRemoved)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        // Sixty pieces on sale again; a fourth board of 15 repeats the
        // first piece and names one unknown and one tinted prize.
        std::vector<Atom> pieces;
        const Atom list = get(gameData, "furniItems");
        // Takes rows 6 to 65, so the catalogue must hold at least 66. Each is put back on sale
        // first, because setPrizes can only count as removed what is still in store.
        for (uint32_t i = 6; pieces.size() < 60; ++i) {
            game::set(m_t, at(list, i), "inStore", kTrueAtom);
            pieces.push_back(get(at(list, i), "tag"));
        }
        // A tinted prize is recognised by its colon and borrowed from the real boards, so this
        // search has to come before they are replaced.
        Atom tinted = kUndefinedAtom;
        const Atom real = get(gameData, "minigamePrizes");
        for (uint32_t b = 0; b < length(real) && tinted == kUndefinedAtom; ++b)
            for (uint32_t k = 0; k < length(at(real, b)); ++k)
                if (textOf(at(at(real, b), k)).find(':') != std::string::npos)
                    tinted = at(at(real, b), k);
        // A failed ASSERT inside the lambda returns from the lambda alone. The test is already
        // marked failed, and inGame then ends normally.
        ASSERT_NE(tinted, kUndefinedAtom);
        std::vector<Atom> boards;
        for (int b = 0; b < 4; ++b) {
            const Atom board = newArray({});
            // Three boards of 16 and 12 on the fourth use up the 60 pieces; the last index is 3 x
            // 16 + 11 = 59.
            for (int k = 0; k < (b < 3 ? 16 : 12); ++k)
                game::call(m_t, board, "push", { pieces[size_t(b * 16 + k)] });
            boards.push_back(board);
        }
        // These land at places 12, 13 and 14 of the fourth board and bring it to 15, one short of
        // a full set.
        for (Atom extra : { pieces[0], text("nosuch_prize"), tinted })
            game::call(m_t, boards[3], "push", { extra });
        game::set(m_t, gameData, "minigamePrizes", newArray({ boards[0], boards[1], boards[2], boards[3] }));
        // One special whose prize is a board's.
        const Atom special = at(get(gameData, "specials"), 0);
        // The second piece already stands on the first board, so by the time specials are handled
        // it is out of the store. That is why the special removal below counts 0.
        game::set(m_t, special, "prizeSKU", pieces[1]);
        game::set(m_t, special, "removePrizeFromStore", kTrueAtom);
        game::set(m_t, gameData, "specials", newArray({ special }));
        const std::string first = textOf(pieces[0]), second = textOf(pieces[1]);

        g_lines.clear();
        ask(gameData, "setPrizes");
        // Sets are numbered from 0, so the fourth board is Set 3. The broader count after it shows
        // that no other set is reported as short.
        EXPECT_EQ(logged("Not enough Prizes for Set 3 (15 instead of 16)"), 1);
        EXPECT_EQ(logged("Not enough Prizes"), 1);
        EXPECT_EQ(logged("This prize is added more than once: " + first), 1);
        EXPECT_EQ(
            logged("Unknown prize for Mini-Game -- can't find it to remove from store: nosuch_prize"), 1);
        // Still 60: the repeated first piece is not counted a second time, and the unknown prize
        // adds nothing.
        EXPECT_EQ(logged("Removed Mini-Game Prizes from Store: 60 Furni, 0 Clothing."), 1);
        EXPECT_EQ(logged(" -- ERROR -- " + second + " Special Prize is already an existing prize!"), 1);
        EXPECT_EQ(logged(" -- Error -- " + second + " was already removed from store."), 1);
        EXPECT_EQ(logged("Removed Special Prizes from Store: 0 Furni, 0 Clothing."), 1);
        EXPECT_EQ(logged(" -- Error -- Prize is used more than once: " + first + ", " + first), 2);
        // The total equals the count for the first piece, so the piece shared by a board and a
        // special brings no line of this kind.
        EXPECT_EQ(logged("Prize is used more than once"), 2);
        for (Atom piece : pieces)
            EXPECT_EQ(get(ask(gameData, "getFurniFromTag", { piece }), "inStore"), kFalseAtom)
                << textOf(piece);
        // A rare slot counts by the first place a prize stands.
        EXPECT_EQ(ask(gameData, "isRarePrize", { pieces[0] }), kFalseAtom);
        EXPECT_EQ(ask(gameData, "isRarePrize", { tinted }), kTrueAtom);
        EXPECT_EQ(ask(gameData, "isRarePrize", { pieces[13] }), kTrueAtom);
    }),
        "");
}

// Digits are cut from a strip at their own widths and set side by side. Each case gives the total
// width and, for chosen glyphs, where they land and where on the strip they come from.
TEST_F(CatalogueQueryTest, NumbersAreSetFromTheDigitStrips)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        struct Case {
            const char *kind, *sheet;
            double value;
            bool withEnd;
            double width;
            std::vector<std::pair<double, double>> glyphs; // output x, strip x
        };
        // In 105 the 1 takes 45 pixels from strip x 80, the 0 takes 80 from x 0 and the 5 starts
        // at 125, making 205. The end flag leaves the small kind unchanged but adds a glyph to
        // quality: the 7 starts at 416, the summed widths of 0 to 6, fills 62, and the end glyph
        // from 608 brings the width to 128. A value of 0 still draws one digit.
        const std::vector<Case> cases {
            { "small", "rankSmallSheet", 105, false, 205, { { 0, 80 }, { 45, 0 }, { 125, 347 } } },
            { "small", "rankSmallSheet", 105, true, 205, { { 125, 347 } } },
            { "quality", "qualitySheet", 7, true, 128,
                { { 0, 61 + 37 + 64 + 61 + 66 + 62 + 65 }, { 62, 608 } } },
            { "large", "rankLargeSheet", 0, false, 89, { { 0, 0 } } },
            { "score", "scoreSheet", 42, false, 25 + 24, { { 0, 27 + 15 + 24 + 23 }, { 25, 27 + 15 } } },
        };
        for (const Case& c : cases) {
            const Atom shown = ask(
                gameData, "getTextSheet", { text(c.kind), num(c.value), c.withEnd ? kTrueAtom : kFalseAtom });
            EXPECT_EQ(numberOf(shown, "scaleX"), 0.625) << c.kind;
            const Atom bitmap = get(shown, "bitmapData");
            const Atom sheet = get(gameData, c.sheet);
            EXPECT_EQ(numberOf(bitmap, "width"), c.width) << c.kind << " " << c.value;
            EXPECT_EQ(numberOf(bitmap, "height"), numberOf(sheet, "height")) << c.kind;
            // Each glyph's first column is the strip's at its place.
            const double y = std::floor(numberOf(sheet, "height") / 2);
            // Reads one pixel in from the glyph's left edge, on the same middle row in output and
            // strip; a glyph set or cut at the wrong place would show other pixels.
            for (const auto& [x, from] : c.glyphs)
                EXPECT_EQ(m_t->core()->atomToNumber(ask(bitmap, "getPixel32", { num(x + 1), num(y) })),
                    m_t->core()->atomToNumber(ask(sheet, "getPixel32", { num(from + 1), num(y) })))
                    << c.kind << " " << c.value << " at " << x;
        }
    }),
        "");
}

TEST_F(CatalogueQueryTest, ADropIsDrawnOnceAtThePlaceableScale)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        const char* name = "furni_holi_table_small";
        // Before the set-up a name has no bitmap and its offset reads 0, without an error.
        EXPECT_TRUE(atomIsNull(ask(gameData, "getPlaceableBitmap", { text(name) })));
        EXPECT_EQ(m_t->core()->atomToNumber(ask(gameData, "getPlaceableOffsetX", { text(name) })), 0);
        g_lines.clear();
        ask(gameData, "setupPlaceableBitmaps", { text(name) });
        // A separate copy of the symbol supplies the expected size and the bounds in its own
        // coordinates.
        const Atom symbol = game::construct(m_t, name);
        const Atom bounds = game::call(m_t, symbol, "getBounds", { symbol });
        const Atom bitmap = ask(gameData, "getPlaceableBitmap", { text(name) });
        ASSERT_FALSE(atomIsNull(bitmap)) << firstLine("Error");
        EXPECT_EQ(numberOf(bitmap, "width"), std::ceil(numberOf(symbol, "width") * 1.6));
        EXPECT_EQ(numberOf(bitmap, "height"), std::ceil(numberOf(symbol, "height") * 1.6));
        // The offsets are the symbol's own unscaled bounds, although the bitmap is 1.6 times as
        // large.
        EXPECT_EQ(m_t->core()->atomToNumber(ask(gameData, "getPlaceableOffsetX", { text(name) })),
            numberOf(bounds, "x"));
        EXPECT_EQ(m_t->core()->atomToNumber(ask(gameData, "getPlaceableOffsetY", { text(name) })),
            numberOf(bounds, "y"));
        EXPECT_EQ(logged(std::string("(Added ") + name + ": "), 1);
        EXPECT_FALSE(atomIsNull(ask(bitmap, "getColorBoundsRect", { num(0xFF000000), num(0), kFalseAtom })));
        // Asking again must neither draw nor add a second entry: the call traces that it has the
        // name, and the list stays at one.
        ask(gameData, "setupPlaceableBitmaps", { text(name) });
        EXPECT_EQ(logged(std::string("(Already have ") + name + ")"), 1);
        EXPECT_EQ(length(get(gameData, "placeableBitmaps")), 1u);
        // A symbol the library lacks is reported and adds nothing.
        ask(gameData, "setupPlaceableBitmaps", { text("drop_nosuch") });
        EXPECT_EQ(logged("Error adding placeable bitmap: drop_nosuch"), 1);
        EXPECT_TRUE(atomIsNull(ask(gameData, "getPlaceableBitmap", { text("drop_nosuch") })));
    }),
        "");
}

// Each day's set-up rebuilds the drops in the session that drew the last
// day's: those are let go of and the day's drawn anew.
TEST_F(CatalogueQueryTest, ASecondDaysDropsReplaceTheFirstDays)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        g_lines.clear();
        // Null in place of a name sets up the whole day's drops instead of a single one.
        ask(gameData, "setupPlaceableBitmaps", { kNullAtom });
        const Atom first = get(gameData, "placeableBitmaps");
        // The count is kept now because the second set-up empties this same array.
        const uint32_t drops = length(first);
        ASSERT_GT(drops, 0u);
        ask(gameData, "setupPlaceableBitmaps", { kNullAtom });
        EXPECT_EQ(logged("Error adding placeable bitmap"), 0) << firstLine("Error");
        EXPECT_EQ(logged("Created Placeable Bitmaps ("), 2);
        // The old array must be emptied in place, since this handle still points to it, while the
        // field holds a newly filled one. The x offsets are a parallel list and have to keep the
        // same length as the bitmaps.
        EXPECT_EQ(length(first), 0u);
        EXPECT_EQ(length(get(gameData, "placeableBitmaps")), drops);
        EXPECT_EQ(length(get(gameData, "placeableBitmapX")), drops);
    }),
        "");
}

// Measures every furniture and poster thumbnail, then the cases with their own layout: a large
// box, missing art, walls, floors and the bitmap form.
TEST_F(CatalogueQueryTest, ThumbnailsFitTheirBox)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        const auto thumb
            = [&](const char* sku, double cx = 32, double cy = 32, double w = 64, double h = 64) {
                  return ask(gameData, "generateFurniThumb", { text(sku), num(cx), num(cy), num(w), num(h) });
              };
        // A piece stands on the box's bottom, centred across, never enlarged.
        // Positions and bounds are kept in twips: what is measured from them
        // is good to two of them.
        const double twips = 2 * 0.05;
        for (const Item& item : items(gameData)) {
            if (item.type != "furni" && item.type != "poster")
                continue;
            const Atom t = thumb(item.tag.c_str());
            const double width = numberOf(t, "width"), height = numberOf(t, "height");
            EXPECT_LE(width, 64 + twips) << item.tag;
            EXPECT_LE(height, 64 + twips) << item.tag;
            const Atom b = game::call(m_t, t, "getBounds", { t });
            // Furniture art need not start at its registration point, so its scaled left bound is
            // taken off the position. With bounds x -10, scale 0.5 and width 40, x is 12 + 5 = 17
            // and the visible left edge falls at 12. Posters are placed without this correction.
            const double shift = item.type == "furni" ? numberOf(b, "x") * numberOf(t, "scaleX") : 0;
            EXPECT_NEAR(numberOf(t, "x"), (64 - width) / 2 - shift, twips) << item.tag;
            if (item.type == "furni") {
                // Turns the art's lower bound into box coordinates. A piece 64 high ends at 64,
                // one 40 high at 52.
                const double bottom
                    = numberOf(t, "y") + (numberOf(b, "y") + numberOf(b, "height")) * numberOf(t, "scaleY");
                EXPECT_NEAR(bottom, 64 - (64 - height) / 2, twips) << item.tag;
            } else {
                EXPECT_NEAR(numberOf(t, "y"), (64 - height) / 2, twips) << item.tag;
            }
            EXPECT_EQ(get(t, "mouseChildren"), kFalseAtom);
        }
        const Atom small = thumb("poster_window4", 32, 32, 500, 500);
        const Atom alone = game::construct(m_t, "poster_window4");
        EXPECT_EQ(numberOf(small, "width"), numberOf(alone, "width"));
        // The box's width sets the position here, and a centre argument of 32 adds no shift, even
        // for a box 500 wide.
        EXPECT_EQ(numberOf(small, "x"), (500 - numberOf(alone, "width")) / 2);

        // A tag without art shows the placeholder, stood as a piece; a box
        // centred further moves with it.
        const Atom missing = thumb("nosuch", 100, 32);
        EXPECT_EQ(get(missing, "constructor"), game::definition(m_t, "shop_thumb_missing"));
        const Atom placeholder = game::call(m_t, missing, "getBounds", { missing });
        // The centre argument moves the result by its distance from 32, so 100 adds 68 to the
        // usual furniture position.
        EXPECT_NEAR(numberOf(missing, "x"),
            (64 - numberOf(missing, "width")) / 2 - numberOf(placeholder, "x") * numberOf(missing, "scaleX")
                + 68,
            twips);

        // The number in the tag picks the frame: wall3 shows frame 3 on its first tile, and floor2
        // below shows frame 2 on its second.
        const Atom wall = thumb("wall3");
        EXPECT_EQ(numberOf(wall, "numChildren"), 6);
        EXPECT_EQ(numberOf(game::call(m_t, wall, "getChildAt", { num(0) }), "currentFrame"), 3);
        EXPECT_NEAR(numberOf(wall, "scaleY"), 64 / 245.0, 1e-9);
        const Atom floor = thumb("floor2");
        EXPECT_EQ(numberOf(floor, "numChildren"), 2);
        EXPECT_EQ(numberOf(game::call(m_t, floor, "getChildAt", { num(1) }), "currentFrame"), 2);
        EXPECT_NEAR(numberOf(floor, "scaleX"), 0.32, 1e-9);

        // The bitmap form: drawn at the upscale, shown at its inverse,
        // centred on the box's centre.
        const Atom shown = ask(gameData, "generateFurniThumbBitmap",
            { text("furni_holi_table_small"), num(32), num(32), num(54), num(54) });
        // Read from the game rather than written as a number, so the check holds at whatever
        // upscale the game started with.
        const double u = numberOf(get(gameData, "gameObj"), "upscaleAmount");
        EXPECT_NEAR(numberOf(shown, "scaleX"), 1 / u, 1e-9);
        // Here 32 is the true centre whatever the size: a bitmap shown 50 wide has its left edge
        // at 7.
        EXPECT_NEAR(numberOf(shown, "x") + numberOf(shown, "width") / 2, 32, 1e-6);
        EXPECT_NEAR(numberOf(shown, "y") + numberOf(shown, "height") / 2, 32, 1e-6);
        EXPECT_FALSE(atomIsNull(game::call(
            m_t, get(shown, "bitmapData"), "getColorBoundsRect", { num(0xFF000000), num(0), kFalseAtom })));
    }),
        "");
}

} // namespace
