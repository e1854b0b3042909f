// game/catalog/tests/CatalogueTest.cpp: the game catalogue as script reads
// it, in the game's movie played through the host as the main program plays
// it: the records, the catalogue the game module built at start-up, and its
// rows held to the rules they follow (never to a second copy of them).
#include "game/catalog/tests/CatalogueFixture.h"

namespace {

// The records are built by hand here instead of being read from the catalogue, so defaults and
// point sums can be checked with small chosen numbers.
TEST_F(CatalogueTest, RecordsStoreTheirArgumentsAndAnswerPointsWaitingAndBonuses)
{
    // An ASSERT that fails inside the lambda returns from the lambda alone. The comparison of
    // inGame's answer with the empty text is the test's own last step, and it still runs.
    ASSERT_EQ(inGame([&](Atom) {
        // Three arguments leave out the title and the last rank: the title falls back to the tag,
        // and maxRank becomes kNoBound, so the unlock has no end.
        const Atom rir
            = game::construct(m_t, "verodIred.data.UnlockData", { num(63), text("customer"), text("Rir") });
        EXPECT_EQ(textOf(rir, "title"), "Rir");
        EXPECT_EQ(numberOf(rir, "maxRank"), kNoBound);
        EXPECT_EQ(numberOf(rir, "rank"), 63);
        // Undefined as the title is the tag too.
        const Atom undefinedTitle = game::construct(
            m_t, "verodIred.data.UnlockData", { num(1), text("topping"), text("x"), kUndefinedAtom, num(2) });
        EXPECT_EQ(textOf(undefinedTitle, "title"), "x");
        EXPECT_EQ(numberOf(undefinedTitle, "maxRank"), 2);

        // Seven arguments, stopping before the sizes, show what a piece gets by default: one cell
        // wide and deep, no waiting bonus, and the word "none" in its three kind fields.
        const Atom plain = game::construct(m_t, "verodIred.data.FurniData",
            { text("H"), text("furni_x"), text("X"), num(100), text("Waiting"), text(""), text("furni") });
        EXPECT_EQ(numberOf(plain, "width"), 1);
        EXPECT_EQ(numberOf(plain, "depth"), 1);
        EXPECT_EQ(numberOf(plain, "waitingOffset"), 0);
        for (const char* field : { "special", "scoreType", "toppingType" })
            EXPECT_EQ(textOf(plain, field), "none") << field;
        // A new record starts on sale. Taking prizes out of the shop is a later step of start-up,
        // so the constructor itself leaves inStore true.
        EXPECT_EQ(get(plain, "inStore"), kTrueAtom);
        EXPECT_EQ(textOf(plain, "theme"), "H");

        // Width 2, depth 1 and waiting value 3 are three different numbers, so a sum that used the
        // wrong one would show in the results below.
        const Atom holi = game::construct(m_t, "verodIred.data.FurniData",
            { text("H"), text("furni_y"), text("Holi Thing"), num(100), text("Waiting"), text(""),
                text("furni"), num(2), num(1), num(3) });
        // Passes one holiday tag to a method of the record and turns the answer into a plain
        // number. The call without an argument has to be written out separately further down.
        const auto points = [&](Atom item, const char* method, Atom holiday) {
            return m_t->core()->atomToNumber(game::call(m_t, item, method, { holiday }));
        };
        // Ten points for each unit of waiting value, doubled when the holiday equals the item's
        // theme: 3 x 10 x 2 = 60 for "H" and 30 for "V". The width of 2 plays no part.
        EXPECT_EQ(points(holi, "getMaxPoints", text("H")), 60);
        EXPECT_EQ(points(holi, "getMaxPoints", text("V")), 30);
        // Leaving the holiday out counts as no match, so the plain 30 comes back.
        EXPECT_EQ(m_t->core()->atomToNumber(game::call(m_t, holi, "getMaxPoints")), 30);
        // Cleared after the getMaxPoints calls so that the log counts below cover the calls from
        // here on.
        g_lines.clear();
        EXPECT_EQ(points(holi, "getWaitingOffset", text("H")), 6);
        EXPECT_EQ(logged("(Holi Thing matches the holiday - H - 2X Points)"), 1);
        EXPECT_EQ(points(holi, "getWaitingOffset", text("")), 3);
        EXPECT_EQ(points(holi, "getWaitingOffset", text("V")), 3);
        // An item without a theme, asked about a day without a holiday, makes the two tags equal.
        // The two methods treat that case differently.
        const Atom themeless = game::construct(m_t, "verodIred.data.FurniData",
            { text(""), text("furni_z"), text("Z"), num(1), text("Waiting"), text(""), text("furni"), num(1),
                num(1), num(4) });
        // getWaitingOffset does not take two empty tags for a match, so the 4 stays 4 and no line
        // is logged.
        EXPECT_EQ(points(themeless, "getWaitingOffset", text("")), 4);
        EXPECT_EQ(points(themeless, "getMaxPoints", text("")), 80); // "" equals "": doubled points
        // Five calls since the clearing left one line, the "H" match. Neither the unmatched calls
        // nor the doubling in getMaxPoints writes to the log.
        EXPECT_EQ(g_lines.size(), 1u);

        // An Upgrade has defaults of its own: its toppingType is null where a FurniData has the
        // word "none", so code that handles both must not test for one form alone.
        const Atom upgrade = game::construct(m_t, "verodIred.data.Upgrade",
            { text("doorbell"), text("Doorbell"), num(450), text("e"), text("d") });
        EXPECT_EQ(numberOf(upgrade, "index"), -1);
        EXPECT_EQ(numberOf(upgrade, "waitingOffset"), 0);
        EXPECT_EQ(get(upgrade, "inLobby"), kFalseAtom);
        EXPECT_TRUE(atomIsNull(get(upgrade, "toppingType")));

        // The page is left out and becomes 0, while a negative x is kept as given and not clamped.
        const Atom sticker
            = game::construct(m_t, "verodIred.data.StickerData", { text("s"), num(-5), num(7) });
        EXPECT_EQ(numberOf(sticker, "page"), 0);
        EXPECT_EQ(numberOf(sticker, "x"), -5);

        // Each row gives a kind, an amount and the label expected. Tickets take a plural at 2 but
        // stars do not, points are shown as a percentage, and an unknown kind gives question marks
        // instead of failing.
        const struct {
            const char* kind;
            double amount;
            const char* label;
        } bonuses[] = {
            { "tips", 1.5, "1.5x Tips" },
            { "tickets", 2, "+ 2 Tickets" },
            { "tickets", 1, "+ 1 Ticket" },
            { "points", 140, "140% Points" },
            { "stars", 2, "+ 2 Customer Star" },
            { "stars", 1, "+ 1 Customer Star" },
            { "cookies", 1, "?????" },
        };
        const Atom ingredients = game::construct(m_t, "Array");
        // One ingredients array goes to every record in the loop, in both array arguments. That is
        // what makes the identity check below meaningful.
        for (const auto& bonus : bonuses) {
            const Atom special = game::construct(m_t, "verodIred.data.SpecialItem",
                { num(0), text("S"), text("s"), text(bonus.kind), num(bonus.amount), num(3), ingredients,
                    ingredients });
            EXPECT_EQ(textOf(game::call(m_t, special, "getBonusString")), bonus.label) << bonus.kind;
            EXPECT_EQ(get(special, "ingredients"), ingredients); // the array given, not a copy
            // The flag is off unless given. The catalogue's own specials have it on, which the
            // specials test checks.
            EXPECT_EQ(get(special, "removePrizeFromStore"), kFalseAtom);
        }
    }),
        "");
}

// The catalogue built at start-up is only read. The parts that alter a catalogue work on a second
// one built here, so the game's own stays whole.
TEST_F(CatalogueTest, TheConstructorFillsTheConstantsSheetsMusicTagsAndChecksTheThemes)
{
    // Built at start-up, silently.
    for (const char* fault : { "Theme Setup Error", "Unknown music furniture", "Error" })
        EXPECT_EQ(logged(fault), 0) << fault;
    ASSERT_EQ(inGame([&](Atom gameData) {
        const Atom cls = game::definition(m_t, "verodIred.data.GameData");
        // Compared exactly, so the literal must keep these eleven digits: the double for 2.0 / 3
        // is a different number and would not match.
        EXPECT_EQ(numberOf(cls, "LOBBY_SCALE"), 0.66666666667);
        const Atom months = get(cls, "MONTH_NAMES");
        // Thirteen entries for twelve months: slot 0 is extra, so a month's number is its index
        // and 12 gives December without subtracting one.
        EXPECT_EQ(length(months), 13u);
        EXPECT_EQ(textOf(at(months, 12)), "December");
        const Atom tags = get(gameData, "themeTagsPerMonth");
        const Atom names = get(gameData, "themeTagNames");
        // Both lengths are asserted before the arrays are read by index. The two run in parallel,
        // so index 3 gives the tag "H" in one and the name "Holi" in the other.
        ASSERT_EQ(length(tags), 13u);
        ASSERT_EQ(length(names), 13u);
        EXPECT_EQ(textOf(at(tags, 0)), "");
        EXPECT_EQ(textOf(at(tags, 3)), "H");
        EXPECT_EQ(textOf(at(names, 3)), "Holi");
        EXPECT_EQ(textOf(at(names, 2)), "Valentine's Day");
        EXPECT_EQ(length(get(gameData, "specialTypes")), 4u);
        EXPECT_EQ(textOf(at(get(gameData, "specialTypes"), 3)), "stars");
        // The atoms are compared, so this must be the same module object that the main movie
        // holds, not an equal one.
        EXPECT_EQ(get(gameData, "gameObj"), get(m_main->toAtom(), "gameModule"));

        // Each sheet is as wide as its cells together; the rank sheets have
        // no suffix glyph.
        const struct {
            const char* widths;
            const char* sheet;
            double width, height;
        } sheets[] = {
            { "rankLargeWidths", "rankLargeSheet", 845, 111 },
            { "rankSmallWidths", "rankSmallSheet", 737, 96 },
            { "qualityWidths", "qualitySheet", 674, 80 },
            { "scoreWidths", "scoreSheet", 260, 27 },
        };
        // The width in a row is checked twice, against the sum of the cell widths and against the
        // sheet itself, so changing a cell without redrawing the sheet shows up here.
        for (const auto& s : sheets) {
            const Atom widths = get(gameData, s.widths);
            // Eleven entries also for the rank sheets: the last is the suffix glyph's place, and a
            // sheet without that glyph keeps the entry at 0 so that the indexes stay the same.
            ASSERT_EQ(length(widths), 11u) << s.widths;
            double sum = 0;
            for (uint32_t i = 0; i < 11; ++i)
                sum += m_t->core()->atomToNumber(at(widths, i));
            EXPECT_EQ(sum, s.width) << s.widths;
            const Atom sheet = get(gameData, s.sheet);
            EXPECT_EQ(numberOf(sheet, "width"), s.width) << s.sheet;
            EXPECT_EQ(numberOf(sheet, "height"), s.height) << s.sheet;
        }
        EXPECT_EQ(m_t->core()->atomToNumber(at(get(gameData, "rankSmallWidths"), 10)), 0);

        // The three tags are found from the furniture marked as music, whose scoreType tells which
        // player it is. Renaming such a piece changes the tag here too.
        EXPECT_EQ(textOf(gameData, "jukeboxTag"), "furni_holi_jukebox");
        EXPECT_EQ(textOf(gameData, "boomboxTag"), "furni_luau_table_medium");
        EXPECT_EQ(textOf(gameData, "phonographTag"), "furni_christmas_table_medium");

        // A catalogue of its own, to take the Halloween pieces out of: the
        // check names "W" once, and the constructor completed silently.
        g_lines.clear();
        // The constructor takes the game module as its one argument and does its own checks, so an
        // empty log afterwards means they passed for the full list.
        const Atom own = game::construct(cls, { get(m_main->toAtom(), "gameModule") });
        EXPECT_TRUE(g_lines.empty());
        const Atom list = get(own, "furniItems");
        // The pieces to keep are copied to a new Array, which leaves the list being walked
        // unchanged and its indexes steady.
        const Atom kept = game::construct(m_t, "Array");
        for (uint32_t i = 0; i < length(list); ++i)
            if (textOf(at(list, i), "theme") != "W")
                game::call(m_t, kept, "push", { at(list, i) });
        game::set(m_t, own, "furniItems", kept);
        // checkFurniTags reads the furniItems field when called, so it sees the replaced list
        // without a new catalogue being built.
        game::call(m_t, own, "checkFurniTags");
        EXPECT_EQ(logged("Theme Setup Error: Could not find any furniture for Theme \"W\".  Make sure "
                         "themeTagsPerMonth array has the correct themes listed."),
            1);
        // The start of the message alone is also counted once, which shows that none of the other
        // themes was reported along with "W".
        EXPECT_EQ(logged("Theme Setup Error"), 1);

        // A music piece of no known kind is reported once and changes no tag.
        g_lines.clear();
        // The catalogue holds this same array, so the push alone changes its list. The arguments
        // stop at "music", which leaves scoreType at its default "none", a value that names no
        // kind of player.
        game::call(m_t, kept, "push",
            { game::construct(m_t, "verodIred.data.FurniData",
                { text("W"), text("furni_mute"), text("Mute"), num(1), text("Waiting"), text(""),
                    text("furni"), num(1), num(1), num(1), text("music") }) });
        game::call(m_t, own, "setMusicTags");
        EXPECT_EQ(
            logged("Unknown music furniture - scoreType needs to be set to the music type: furni_mute"), 1);
        // One line in all: the three known music pieces are still in the list and are handled
        // without a message.
        EXPECT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(textOf(own, "jukeboxTag"), "furni_holi_jukebox");
        EXPECT_EQ(textOf(own, "boomboxTag"), "furni_luau_table_medium");
        EXPECT_EQ(textOf(own, "phonographTag"), "furni_christmas_table_medium");
        // The log was cleared before the tags were set again, so a count of 0 belongs to this
        // call. One piece is enough for a theme to pass.
        game::call(m_t, own, "checkFurniTags"); // the new piece is Halloween's
        EXPECT_EQ(logged("Theme Setup Error"), 0);
    }),
        "");
}

// The lobby list's order: windows, starters, twelve sets of 16, three prize
// themes of 7.
TEST_F(CatalogueTest, LobbyItemsFollowTheListsRules)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        const std::vector<Item> all = items(gameData);
        // The total follows from the order: 6 items first, 12 x 16 = 192 in the sets, then 3 x 7 =
        // 21 prize pieces, which makes 219.
        ASSERT_EQ(all.size(), 219u);
        // Spot checks at the edges of the blocks: 6 opens the first set, 12 is that set's seventh
        // piece, 188 is the seventh piece of the last set (6 + 16 x 11 + 6), and 218 ends the
        // list.
        EXPECT_EQ(all[6].tag, "furni_holi_table_small");
        EXPECT_EQ(all[12].tag, "furni_holi_gumball_jackfruit");
        EXPECT_EQ(all[188].tag, "furni_valentine_gumball_strawberry");
        EXPECT_EQ(all[218].tag, "furni_luckyluckymatsuri_luckycat");

        // Start-up took the prizes out of the shop; every other item but the
        // two starter surfaces is on sale.
        std::set<std::string> prizes;
        // Prizes come from two places, the minigame boards and the specials that ask for removal.
        // The tinted SKUs gathered with them equal no lobby tag, so they do not affect the check
        // on inStore.
        const Atom boards = get(gameData, "minigamePrizes");
        for (uint32_t b = 0; b < length(boards); ++b)
            for (uint32_t k = 0; k < length(at(boards, b)); ++k)
                prizes.insert(textOf(at(at(boards, b), k)));
        const Atom specialList = get(gameData, "specials");
        for (uint32_t i = 0; i < length(specialList); ++i)
            if (get(at(specialList, i), "removePrizeFromStore") == kTrueAtom)
                prizes.insert(textOf(at(specialList, i), "prizeSKU"));
        // The map points into the vector, which is const and outlives it, so the pointers stay
        // valid for the whole lambda.
        std::map<std::string, const Item*> byTag;
        std::map<std::string, int> specials;
        int large = 0;
        for (const Item& item : all) {
            EXPECT_TRUE(byTag.emplace(item.tag, &item).second) << item.tag << " twice";
            if (item.type == "furni") {
                // Counted for furniture alone. The flavour posters have a special too, and would
                // add a kind to the totals below.
                ++specials[item.special];
                EXPECT_EQ(item.tag.rfind("furni_", 0), 0u) << item.tag;
                EXPECT_EQ(item.effect, "Waiting") << item.tag;
                EXPECT_EQ(item.depth, 1) << item.tag;
                EXPECT_EQ(item.toppingType, "none") << item.tag;
                EXPECT_EQ(item.description, item.tag == "furni_jubilee_fence" ? "S" : "") << item.tag;
                // Both sides are true or false together: a music piece must name its kind, and no
                // other furniture may have a scoreType.
                EXPECT_EQ(item.scoreType != "none", item.special == "music") << item.tag;
            } else {
                EXPECT_EQ(item.description, "") << item.tag;
            }
            // The length is tested first because size() is unsigned: for a short tag such as
            // "wall1", size() - 6 would wrap round and compare would throw.
            if (item.tag.size() > 6 && item.tag.compare(item.tag.size() - 6, 6, "_large") == 0) {
                ++large;
                EXPECT_EQ(item.type, "furni");
                EXPECT_NE(item.tag.find("_table_large"), std::string::npos) << item.tag;
            }
            // Exact in both directions: a prize left on sale fails, and so does an ordinary item
            // that has gone from the shop.
            EXPECT_EQ(item.inStore, item.tag != "wall1" && item.tag != "floor1" && !prizes.count(item.tag))
                << item.tag;
        }
        EXPECT_EQ(large, 15);
        EXPECT_EQ(specials["bubblegum"], 14);
        EXPECT_EQ(specials["arcade"], 3);
        EXPECT_EQ(specials["music"], 3);
        for (const char* one : { "book", "newspaper", "comics", "coffee", "punch" })
            EXPECT_EQ(specials[one], 1) << one;
        EXPECT_EQ(specials["none"], 80);
        // The nine kinds are the eight named above and "none". Their counts add up to 14 + 3 + 3 +
        // 5 + 80 = 105, which is the 84 pieces of the sets and the 21 of the prize themes.
        EXPECT_EQ(specials.size(), 9u);

        // The twelve sets in list order, each of its month's letter: 7 pieces,
        // a theme poster, 3 flavour posters, 3 wallpapers, 2 floorings.
        const Atom tags = get(gameData, "themeTagsPerMonth");
        // The sets begin with March and end with February, so a set's place in the list is not its
        // month. This table turns one into the other.
        const int setMonths[] = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2 };
        const char* const setKinds[16]
            = { "furni", "furni", "furni", "furni", "furni", "furni", "furni", "poster", "poster", "poster",
                  "poster", "wallpaper", "wallpaper", "wallpaper", "flooring", "flooring" };
        for (int k = 0; k < 12; ++k) {
            const int month = setMonths[k];
            const std::string letter = textOf(at(tags, uint32_t(month)));
            // The six items in front shift every set: set 0 covers 6 to 21 and set 11 covers 182
            // to 197.
            const int first = 6 + 16 * k;
            for (int j = 0; j < 16; ++j) {
                const Item& item = all[size_t(first + j)];
                SCOPED_TRACE(item.tag);
                EXPECT_EQ(item.theme, letter);
                EXPECT_EQ(item.type, setKinds[j]);
            }
            // The tables and the gumball machine.
            const int tableWidth[] = { 2, 3, 4 };
            // The first three pieces of a set are its tables, small to large, so their order
            // within the set matters as well as their widths.
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(all[size_t(first + j)].width, tableWidth[j]) << all[size_t(first + j)].tag;
            EXPECT_EQ(all[size_t(first + 6)].special, "bubblegum");
            EXPECT_EQ(all[size_t(first + 6)].price, 8500);
            // The theme poster.
            const Item& theme = all[size_t(first + 7)];
            EXPECT_EQ(theme.price, 4500);
            // The area is compared, not the sides, so a poster may be upright or lying.
            EXPECT_EQ(theme.width * theme.depth, 6);
            EXPECT_EQ(theme.special, "none");
            // Flavour posters: price and value by area, two exceptions.
            for (int j = 8; j < 11; ++j) {
                const Item& poster = all[size_t(first + j)];
                SCOPED_TRACE(poster.tag);
                EXPECT_EQ(poster.special, "score");
                EXPECT_EQ(poster.scoreType, "build");
                EXPECT_NE(poster.toppingType, "none");
                const double area = poster.width * poster.depth;
                // The price rises with the area in steps. A poster of 2 x 2 has area 4 and costs
                // 4000; one of 3 x 3 has area 9, costs 5000 and has value 3.
                double price = area == 1 ? 2500
                    : area == 2          ? 3500
                    : area <= 4          ? 4000
                    : area == 6          ? 4500
                                         : 5000;
                double value = area == 1 ? 1 : area == 9 ? 3 : 2;
                // The two exceptions replace the price or the value worked out from the area, so
                // they have to come after both sums and before the comparison.
                if (poster.tag == "poster_coconut")
                    price = 3500;
                if (poster.tag == "poster_fudgecookie")
                    value = 3;
                EXPECT_EQ(poster.price, price);
                EXPECT_EQ(poster.waitingOffset, value);
            }
            // Wallpapers and floorings numbered from February's set.
            const int n = (month - 2 + 12) % 12;
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(all[size_t(first + 11 + j)].tag, "wall" + std::to_string(2 + 3 * n + j));
            for (int j = 0; j < 2; ++j)
                EXPECT_EQ(all[size_t(first + 14 + j)].tag, "floor" + std::to_string(2 + 2 * n + j));
            for (int j = 11; j < 16; ++j) {
                EXPECT_EQ(all[size_t(first + j)].price, 6000);
                EXPECT_EQ(all[size_t(first + j)].waitingOffset, 2);
            }
        }
        // The sets end at 197, so the prize themes fill 198 to 218, seven at a time in a fixed
        // order.
        for (int i = 0; i < 21; ++i)
            EXPECT_EQ(all[size_t(198 + i)].theme,
                i < 7        ? "mgb"
                    : i < 14 ? "mgs"
                             : "mgg")
                << all[size_t(198 + i)].tag;
        EXPECT_EQ(byTag["furni_cometcon_arcade_hammerlot"]->theme, "mgs");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(all[size_t(i)].tag.rfind("poster_window", 0), 0u);
        EXPECT_EQ(all[4].tag, "wall1");
        EXPECT_EQ(all[5].tag, "floor1");
        EXPECT_EQ(byTag["floor1"]->title, "Starter Floor");

        EXPECT_EQ(byTag["furni_luau_table_medium"]->price, 6500);
        EXPECT_EQ(byTag["poster_coconut"]->price, 3500);
        EXPECT_EQ(byTag["wall12"]->title, "Cinco Stripe Wall");
        // Ties the numbering to the theme from the other side: by the sum above, the last three
        // wallpapers are January's.
        for (const char* wall : { "wall35", "wall36", "wall37" })
            EXPECT_EQ(byTag[wall]->theme, "N") << wall;

        // Points as the shop shows them, and a prize piece in every month.
        const Atom list = get(gameData, "furniItems");
        // An index found in the copied items is used on the game's own array here, so both must
        // have the same order.
        const auto maxPoints = [&](uint32_t i, const char* holiday) {
            return m_t->core()->atomToNumber(game::call(m_t, at(list, i), "getMaxPoints", { text(holiday) }));
        };
        uint32_t fudge = 0;
        for (uint32_t i = 0; i < all.size(); ++i)
            if (all[i].tag == "poster_fudgecookie")
                fudge = i;
        // The poster with the raised value: 3 x 10 = 30 on a plain day, and 60 under January's
        // tag.
        EXPECT_EQ(maxPoints(fudge, ""), 30);
        EXPECT_EQ(maxPoints(fudge, "N"), 60);
        // The last prize piece gives the same 120 under each of the thirteen tags, slot 0
        // included, so its points do not depend on the month.
        for (uint32_t m = 0; m < 13; ++m)
            EXPECT_EQ(maxPoints(218, textOf(at(tags, m)).c_str()), 120) << m;
    }),
        "");
}

TEST_F(CatalogueTest, TheUnlockScheduleFollowsItsRules)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        const std::vector<Unlock> all = unlocks(gameData);
        // 125 topping rows come first and 116 customer rows follow. The loops below rely on that
        // split.
        ASSERT_EQ(all.size(), 241u);
        // The set of tags is used again for the customers, so a customer may not share a tag with
        // a topping either. The titles are checked among the toppings alone.
        std::set<std::string> tags, titles;
        int fillers = 0, atZero = 0;
        std::map<int, int> toppingsAtRank;
        for (size_t i = 0; i < 125; ++i) {
            const Unlock& row = all[i];
            SCOPED_TRACE(row.title);
            EXPECT_TRUE(tags.insert(row.tag).second);
            EXPECT_TRUE(titles.insert(row.title).second);
            EXPECT_LE(row.rank, 65);
            if (row.type == "toppingfiller") {
                ++fillers;
                // A filler topping is offered for two ranks, say 6 and 7. A start at rank 10 would
                // run into the next month, since a month ends on a multiple of five.
                EXPECT_EQ(row.maxRank, row.rank + 1);
                // No window starts on a month's last rank or before rank 6.
                EXPECT_NE(int(row.rank) % 5, 0);
                EXPECT_GE(row.rank, 6);
            } else {
                EXPECT_EQ(row.type, "topping");
                EXPECT_EQ(row.maxRank, kNoBound);
                ++toppingsAtRank[int(row.rank)];
                atZero += row.rank == 0;
            }
        }
        // 36 fillers leave 89 lasting toppings. With 19 of them at rank 0, 70 are spread over
        // ranks 1 to 65.
        EXPECT_EQ(fillers, 36);
        EXPECT_EQ(atZero, 19);
        // Fillers are not in this count, so each rank must bring at least one topping that stays.
        for (int rank = 0; rank <= 65; ++rank)
            EXPECT_GE(toppingsAtRank[rank], 1) << "rank " << rank;
        EXPECT_EQ(all[54].title, "Mint Chocolate Chip Ice Cream");
        EXPECT_EQ(all[54].rank, 1);
        EXPECT_EQ(all[54].type, "topping");

        // The topping tags are the ingredients' values; KONPEITO has no row.
        const Atom food = game::definition(m_t, "verodIred.data.FoodData");
        // The first and last topping rows are compared with the constants, which pins both ends of
        // the block of 125.
        EXPECT_EQ(all[0].tag, textOf(food, "DOUGH_REGULAR"));
        EXPECT_EQ(all[124].tag, textOf(food, "DROP_CHOCOSTRAWBERRY"));
        EXPECT_EQ(tags.count(textOf(food, "MIXABLE_KONPEITO")), 0u);

        // The customers: 13 at the start, the fillers by group, then one a rank.
        const int fillerRanks[] = { 0, 16, 31, 40 };
        const int fillerGroups[] = { 10, 9, 9, 10 };
        // One index runs through the three loops below without being reset, so a group of the
        // wrong size moves all the rows after it.
        size_t i = 125;
        for (; i < 138; ++i)
            EXPECT_TRUE(all[i].type == "customer" && all[i].rank == 0) << all[i].tag;
        for (int g = 0; g < 4; ++g)
            for (int n = 0; n < fillerGroups[g]; ++n, ++i)
                EXPECT_TRUE(all[i].type == "filler" && all[i].rank == fillerRanks[g]) << all[i].tag;
        for (int rank = 1; rank <= 65; ++rank, ++i)
            EXPECT_TRUE(all[i].type == "customer" && all[i].rank == rank) << all[i].tag;
        // 125 + 13 + 38 + 65 = 241: the customer loops must end exactly where the list does.
        EXPECT_EQ(i, 241u);
        for (size_t j = 125; j < 241; ++j) {
            EXPECT_EQ(all[j].title, all[j].tag);
            EXPECT_EQ(all[j].maxRank, kNoBound);
            // The toppings' tags are still in the set, so this compares a customer with them and
            // with the customers before it.
            EXPECT_TRUE(tags.insert(all[j].tag).second) << all[j].tag;
        }
        // Registry index k is row 124 + k.
        EXPECT_EQ(all[124 + 1].tag, "Vuro");
        EXPECT_EQ(all[124 + 52].tag, "Doan");
        EXPECT_EQ(all[124 + 102].tag, "Santa");
        // Row 226. The one-a-rank customers start at row 176 with rank 1, so the rank is the row
        // less 175, here 51.
        EXPECT_EQ(all[124 + 102].rank, 51);
        EXPECT_EQ(all[124 + 116].tag, "Zumpa Bartolo");
    }),
        "");
}

// The stand-in art the catalogue names, made by class as the game makes it.
TEST_F(CatalogueTest, TheArtTheCatalogueNamesIsInTheLibrary)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        // The clips are made by name through the game's own utility, so a tag without a class to
        // match shows up here as it would in play.
        const Atom clips = game::definition(m_t, "quillane.api.utils.ClipUtility");
        const auto clip
            = [&](const char* name) { return game::call(m_t, clips, "getNewMovieClip", { text(name) }); };
        // Every piece and poster by its tag.
        const Atom items = get(gameData, "furniItems");
        for (uint32_t i = 0; i < length(items); ++i) {
            const Atom item = at(items, i);
            const std::string type = textOf(item, "type");
            // Wallpapers and floorings have no clip of their own. They are frames of two shared
            // clips, which are checked after the loop.
            if (type != "furni" && type != "poster")
                continue;
            const std::string tag = textOf(item, "tag");
            const Atom art = clip(tag.c_str());
            // Floor pieces of one, two and three frames: medium tables have
            // two, large ones three.
            const auto endsWith = [&](const std::string& end) {
                return tag.size() > end.size() && tag.compare(tag.size() - end.size(), end.size(), end) == 0;
            };
            const double frames = type != "furni" ? 1
                : endsWith("_table_medium")       ? 2
                : endsWith("_table_large")        ? 3
                                                  : 1;
            EXPECT_EQ(numberOf(art, "totalFrames"), frames) << tag;
            // Two truths are compared: a window poster must have a trim child, and all other
            // pieces and posters must be without one.
            EXPECT_EQ(atomIsNullOrUndefined(get(art, "trim")), tag.rfind("poster_window", 0) != 0) << tag;
        }
        const Atom walls = clip("wallpaper_holder");
        // A frame for each wallpaper number: the starter and 12 sets of 3 make 37. The floorings
        // come to 1 + 12 x 2 = 25 in the same way.
        EXPECT_EQ(numberOf(walls, "totalFrames"), 37);
        // Off stage, as a thumbnail is made: the captions the frame change
        // takes away outlive the clip's timeline (the session's end frees it
        // first) without naming it.
        game::call(m_t, walls, "gotoAndStop", { num(12) });
        EXPECT_EQ(numberOf(walls, "currentFrame"), 12);
        EXPECT_EQ(numberOf(clip("flooring_chunk"), "totalFrames"), 25);
        // A frame label for each topping tag.
        const Atom topping = clip("newtopping_topping");
        EXPECT_EQ(numberOf(topping, "totalFrames"), 125);
        const Atom peanuts = get(game::definition(m_t, "verodIred.data.FoodData"), "MIXABLE_PEANUTS");
        const Atom labels = get(topping, "currentLabels");
        ASSERT_EQ(length(labels), 125u);
        const Atom list = get(gameData, "unlockArray");
        for (uint32_t i = 0; i < 125; ++i) {
            EXPECT_EQ(textOf(at(labels, i), "name"), textOf(at(list, i), "tag")) << i;
            // Frames count from 1 and rows from 0, so row 0 is on frame 1. Moving a row in the
            // unlock list means moving its frame as well.
            EXPECT_EQ(numberOf(at(labels, i), "frame"), i + 1) << i;
        }
        EXPECT_EQ(textOf(at(labels, 9), "name"), textOf(peanuts));
        // The tag itself is passed as the frame, so the clip finds its place by label and not by
        // number.
        game::call(m_t, topping, "gotoAndStop", { peanuts });
        EXPECT_EQ(textOf(topping, "currentLabel"), textOf(peanuts));
        // The lobby backdrop's parts go to a wallpaper's and a flooring's number.
        const Atom holder = get(clip("nowindowBackdropMC"), "holder");
        for (const char* part : { "trim", "wallmask", "floormask" })
            EXPECT_FALSE(atomIsNullOrUndefined(get(holder, part))) << part;
        // Thirteen wall parts and ten floor parts make up the backdrop, and each one needs the
        // full run of frames, or it could not follow the others to a high number.
        for (int i = 1; i <= 13; ++i)
            EXPECT_EQ(numberOf(get(get(holder, "wallparts"), "wall" + std::to_string(i)), "totalFrames"), 37)
                << i;
        for (int j = 1; j <= 10; ++j)
            EXPECT_EQ(
                numberOf(get(get(holder, "floorparts"), "floor" + std::to_string(j)), "totalFrames"), 25)
                << j;
    }),
        "");
}

// The station upgrades: the shop's order, the two tag families numbered from
// 0 (one less than the title's number), and the constructor's defaults.
TEST_F(CatalogueTest, UpgradesFollowTheShopsRules)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        const Atom list = get(gameData, "shopItems");
        // One doorbell, five boosters, five alarms, the coupon and the sign make thirteen, in the
        // order the shop lists them.
        ASSERT_EQ(length(list), 13u);
        std::vector<std::string> tags;
        for (uint32_t i = 0; i < 13; ++i) {
            const Atom u = at(list, i);
            const std::string tag = textOf(u, "tag"), title = textOf(u, "title");
            SCOPED_TRACE(tag);
            tags.push_back(tag);
            EXPECT_EQ(numberOf(u, "waitingOffset"), 0);
            EXPECT_EQ(get(u, "inLobby"), kFalseAtom);
            EXPECT_TRUE(atomIsNull(get(u, "lobbyClipName")));
            EXPECT_TRUE(atomIsNull(get(u, "toppingType")));
            EXPECT_EQ(numberOf(u, "index"), -1);
            EXPECT_FALSE(textOf(u, "description").empty());
            const double price = numberOf(u, "price");
            // Places 1 to 5 are boosters and 6 to 10 alarms. Place 7 gives k = 1, so the tag is
            // "alarm_1", the title "Oven Alarm 2" and the price 9000.
            if (i >= 1 && i <= 10) {
                const bool boost = i <= 5;
                const int k = boost ? int(i) - 1 : int(i) - 6;
                EXPECT_EQ(tag, (boost ? "boost" : "alarm_") + std::to_string(k));
                EXPECT_EQ(title, (boost ? "Bake Booster " : "Oven Alarm ") + std::to_string(k + 1));
                // Boosters all cost the same, while alarms rise from 7000 through 9000 to 11000
                // and stay there from the third on.
                EXPECT_EQ(price, boost ? 9000 : k == 0 ? 7000 : k == 1 ? 9000 : 11000);
                EXPECT_EQ(textOf(u, "effect"), boost ? "Cook Faster" : "Alerts When Cooking");
            }
        }
        EXPECT_EQ(tags.front(), "doorbell");
        EXPECT_EQ(numberOf(at(list, 0), "price"), 450);
        EXPECT_EQ(tags[11], "coupon");
        EXPECT_EQ(numberOf(at(list, 11), "price"), 2500);
        EXPECT_EQ(textOf(at(list, 11), "effect"), "");
        EXPECT_EQ(tags.back(), "specialsign");
        EXPECT_EQ(numberOf(at(list, 12), "price"), 25000);
        EXPECT_EQ(std::set<std::string>(tags.begin(), tags.end()).size(), 13u);
    }),
        "");
}

// The specials held to what they are: their bonuses and labels, tags from
// titles, and recipes of three sections and one to four toppings, each name
// a topping of the unlock schedule.
TEST_F(CatalogueTest, SpecialsFollowTheirRules)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        const Atom list = get(gameData, "specials");
        ASSERT_EQ(length(list), 40u);
        const Atom food = game::definition(m_t, "verodIred.data.FoodData");
        // Calls one of FoodData's tests by name. The answer must be the true atom itself, so
        // another value that script would take as true does not pass.
        const auto is
            = [&](const char* test, Atom name) { return game::call(m_t, food, test, { name }) == kTrueAtom; };
        const auto value = [&](const char* constant) { return textOf(food, constant); };
        // Both kinds of topping row count, since a recipe may use a filler. The customer rows are
        // left out so that a customer's name cannot pass as an ingredient.
        std::set<std::string> toppingTags;
        for (const Unlock& row : unlocks(gameData))
            if (row.type == "topping" || row.type == "toppingfiller")
                toppingTags.insert(row.tag);
        std::set<std::string> furniTags;
        for (const Item& item : items(gameData))
            furniTags.insert(item.tag);

        std::map<std::string, int> kinds;
        // Holds array atoms and so compares identity. Ingredients and dominant ingredients go into
        // the same set, so no array may be shared between two specials or between the two fields
        // of one.
        std::set<Atom> arrays;
        std::vector<std::string> titles;
        std::vector<size_t> toppingCounts;
        std::set<uint32_t> bananas;
        int tinted = 0, plain = 0;
        double lastRank = 0;
        for (uint32_t i = 0; i < 40; ++i) {
            const Atom s = at(list, i);
            const std::string title = textOf(s, "title"), kind = textOf(s, "bonusType");
            SCOPED_TRACE(title);
            titles.push_back(title);
            EXPECT_EQ(numberOf(s, "index"), i);
            std::string letters;
            // The tag is the title's letters in lower case, with spaces and signs dropped: "The
            // Nutcracker" becomes "thenutcracker". The casts matter because isalpha and tolower
            // are undefined for a negative char.
            for (char c : title)
                if (std::isalpha(static_cast<unsigned char>(c)))
                    letters += char(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(textOf(s, "tag"), letters);
            ++kinds[kind];
            const double amount = numberOf(s, "bonusAmount");
            // The last arm covers stars and would also let an unknown kind through with amount 1.
            // The exact map of kinds after the loop is what rules that out.
            const bool inRange = kind == "points" ? amount >= 140 && amount <= 200
                : kind == "tips"                  ? amount >= 1.5 && amount <= 2.5
                : kind == "tickets"               ? amount == 1 || amount == 2
                                                  : amount == 1;
            EXPECT_TRUE(inRange) << kind << " " << amount;
            const double rank = numberOf(s, "rank");
            // Ranks may repeat but not fall, so the list stays in the order in which the specials
            // are earned.
            EXPECT_TRUE(rank >= lastRank && rank >= 1 && rank <= 60) << rank;
            lastRank = rank;
            EXPECT_EQ(get(s, "removePrizeFromStore"), kTrueAtom);
            const std::string prize = textOf(s, "prizeSKU");
            (prize.find(':') != std::string::npos ? tinted : plain)++;
            // A special's prize is not a lobby item, so the lobby list does not change its inStore
            // on account of these records.
            EXPECT_EQ(furniTags.count(prize), 0u) << prize;

            // The record keeps one Array of its own.
            const Atom ingredients = get(s, "ingredients");
            // Read a second time on purpose: the field must answer with the same array, not one
            // built anew for each reading.
            EXPECT_EQ(get(s, "ingredients"), ingredients);
            EXPECT_TRUE(arrays.insert(ingredients).second);
            const uint32_t rows = length(ingredients);
            // Three section rows and then one to four topping rows. The lengths are asserted
            // because the rows are read by index next.
            ASSERT_TRUE(rows >= 4 && rows <= 7) << rows;
            toppingCounts.push_back(rows - 3);
            std::set<std::string> own;
            for (uint32_t r = 0; r < rows; ++r) {
                const Atom row = at(ingredients, r);
                // A section row has a fixed order: dough, mixable, ice cream, drop. The drop may
                // be left empty but its slot stays, so the row keeps four entries.
                if (r < 3) {
                    ASSERT_EQ(length(row), 4u) << r;
                    EXPECT_TRUE(is("isDough", at(row, 0)));
                    EXPECT_TRUE(is("isMixable", at(row, 1)));
                    EXPECT_TRUE(is("isIceCream", at(row, 2)));
                    EXPECT_TRUE(textOf(at(row, 3)).empty()
                        || (is("isDrop", at(row, 3)) && textOf(at(row, 3)) != value("DROP_BANANA")));
                } else {
                    ASSERT_EQ(length(row), 1u) << r;
                    EXPECT_TRUE(is("isSyrup", at(row, 0)) || is("isShaker", at(row, 0))
                        || is("isLongDrop", at(row, 0)))
                        << textOf(at(row, 0));
                    // A banana is refused as a section's drop but allowed as a topping. The places
                    // of the specials that use it so are gathered for the exact list below.
                    if (textOf(at(row, 0)) == value("DROP_BANANA"))
                        bananas.insert(i);
                }
                for (uint32_t n = 0; n < length(row); ++n) {
                    const std::string name = textOf(at(row, n));
                    // An empty drop slot is no ingredient, so it is kept out of the recipe's own
                    // names and is not looked up in the schedule.
                    if (name.empty())
                        continue;
                    own.insert(name);
                    EXPECT_EQ(toppingTags.count(name), 1u) << name;
                }
            }
            // The dominant ingredients, one to four of them, must be names that this same recipe
            // uses.
            const Atom dominant = get(s, "dominantIngredients");
            EXPECT_TRUE(arrays.insert(dominant).second);
            ASSERT_TRUE(length(dominant) >= 1 && length(dominant) <= 4);
            for (uint32_t n = 0; n < length(dominant); ++n)
                EXPECT_EQ(own.count(textOf(at(dominant, n))), 1u) << textOf(at(dominant, n));
        }
        EXPECT_EQ(titles.front(), "Neapolitan");
        EXPECT_EQ(titles.back(), "Wildberry Moon");
        EXPECT_EQ(titles[27], "The Nutcracker");
        EXPECT_EQ(textOf(at(list, 27), "tag"), "thenutcracker");
        EXPECT_EQ(textOf(at(list, 9), "tag"), "fruitnfudge");
        EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), 40u);
        // The whole map is compared, so an extra kind fails as well as a wrong count. 12 + 13 + 7
        // + 8 gives the 40 specials.
        EXPECT_EQ(kinds,
            (std::map<std::string, int> {
                { "points", 12 }, { "tips", 13 }, { "tickets", 7 }, { "stars", 8 } }));
        EXPECT_EQ(tinted, 28);
        EXPECT_EQ(plain, 12);
        EXPECT_EQ(bananas, (std::set<uint32_t> { 3, 4, 19, 32, 33 }));
        for (uint32_t i = 0; i < 40; ++i) {
            // Four specials have a single topping and two have four. The value 0 stands for all
            // the others, which may have two or three.
            const size_t expected = (i == 10 || i == 17 || i == 35 || i == 36) ? 1
                : (i == 3 || i == 27)                                          ? 4
                                                                               : 0;
            if (expected) {
                EXPECT_EQ(toppingCounts[i], expected) << i;
            } else {
                EXPECT_TRUE(toppingCounts[i] == 2 || toppingCounts[i] == 3) << i;
            }
        }

        // Labels, as the cookbook shows them.
        const auto label = [&](uint32_t i) { return textOf(game::call(m_t, at(list, i), "getBonusString")); };
        EXPECT_EQ(label(0), "1.5x Tips");
        EXPECT_EQ(label(1), "140% Points");
        EXPECT_EQ(label(2), "+ 2 Tickets");
        EXPECT_EQ(label(5), "+ 1 Ticket");
        for (uint32_t i = 0; i < 40; ++i)
            if (textOf(at(list, i), "bonusType") == "stars") {
                EXPECT_EQ(label(i), "+ 1 Customer Star") << i;
            }

        // Stracciatella's drops; Banana Butter's peanuts as mixable and topping.
        const Atom straw = get(at(list, 1), "ingredients");
        EXPECT_EQ(textOf(at(at(straw, 0), 3)), "");
        EXPECT_EQ(textOf(at(at(straw, 1), 3)), value("DROP_WAFFLECONE"));
        EXPECT_EQ(textOf(at(at(straw, 2), 3)), "");
        const Atom butter = get(at(list, 4), "ingredients");
        // The same name is in section 1 as the mixable and in row 4, the second topping. An
        // ingredient may therefore pass the tests for both uses.
        EXPECT_EQ(textOf(at(at(butter, 1), 1)), value("MIXABLE_PEANUTS"));
        EXPECT_EQ(textOf(at(at(butter, 4), 0)), value("MIXABLE_PEANUTS"));
    }),
        "");
}

// The prize boards: 13 ordinary slots of six tinted SKUs and seven lobby
// items (a wallpaper and a flooring among them), then a piece of each prize
// theme; no item a prize twice, counting the specials' prizes.
TEST_F(CatalogueTest, PrizeBoardsFollowTheirRules)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        // Holds copies, not pointers, because the vector that items returns here ends with the
        // loop.
        std::map<std::string, Item> byTag;
        std::set<std::string> prizeThemePieces;
        for (const Item& item : items(gameData)) {
            byTag[item.tag] = item;
            if (item.theme.rfind("mg", 0) == 0)
                prizeThemePieces.insert(item.tag);
        }
        ASSERT_EQ(prizeThemePieces.size(), 21u);
        const Atom boards = get(gameData, "minigamePrizes");
        // Seven boards and seven pieces in each prize theme: with one of each theme on a board,
        // the 21 pieces are used up exactly.
        ASSERT_EQ(length(boards), 7u);
        std::map<std::string, int> lobbyKinds;
        std::set<std::string> bases, rare;
        // Cuts an SKU at its colon, which drops the tint. Without a colon, find gives npos and
        // substr returns the whole text, so plain tags pass through unchanged.
        const auto base = [](const std::string& sku) { return sku.substr(0, sku.find(':')); };
        for (uint32_t b = 0; b < 7; ++b) {
            const Atom board = at(boards, b);
            ASSERT_EQ(length(board), 16u) << b;
            int tinted = 0, lobby = 0, walls = 0, floors = 0;
            for (uint32_t j = 0; j < 16; ++j) {
                const std::string sku = textOf(at(board, j));
                SCOPED_TRACE(sku);
                // The set runs across all the boards and compares without the tint, so one item in
                // two colours counts as a repeat.
                EXPECT_TRUE(bases.insert(base(sku)).second);
                // Looked up by the full SKU, tint included, so a tinted prize is not found here
                // even if its plain form were a lobby tag.
                const auto item = byTag.find(sku);
                if (j >= 13) {
                    // Asserted, not expected, because the iterator is followed on the next line.
                    ASSERT_NE(item, byTag.end());
                    EXPECT_EQ(item->second.theme, j == 13 ? "mgb" : j == 14 ? "mgs" : "mgg");
                    EXPECT_EQ(item->second.type, "furni");
                    rare.insert(sku);
                } else if (item == byTag.end()) {
                    EXPECT_NE(sku.find(':'), std::string::npos);
                    EXPECT_EQ(sku.rfind("tint_", 0), 0u);
                    ++tinted;
                } else {
                    ++lobby;
                    walls += item->second.type == "wallpaper";
                    floors += item->second.type == "flooring";
                }
                if (item != byTag.end())
                    ++lobbyKinds[item->second.type];
            }
            EXPECT_EQ(tinted, 6) << b;
            EXPECT_EQ(lobby, 7) << b;
            EXPECT_EQ(walls, 1) << b;
            EXPECT_EQ(floors, 1) << b;
        }
        // Equal sets in both directions: every prize-theme piece is won on some board, and the
        // last three slots hold nothing else.
        EXPECT_EQ(rare, prizeThemePieces);
        // Seven boards with ten lobby items each make 70: 45 + 11 + 7 + 7. Of the 45 pieces of
        // furniture, 21 are the rare ones in the last slots.
        EXPECT_EQ(lobbyKinds,
            (std::map<std::string, int> {
                { "furni", 45 }, { "poster", 11 }, { "wallpaper", 7 }, { "flooring", 7 } }));
        const Atom specials = get(gameData, "specials");
        // The specials' prizes go into the same set of untinted names, so a prize won on a board
        // cannot also be a special's reward, not even in another colour.
        for (uint32_t i = 0; i < length(specials); ++i)
            EXPECT_TRUE(bases.insert(base(textOf(at(specials, i), "prizeSKU"))).second) << i;
    }),
        "");
}

// A logo a special, by its tag, showing its title (the caption runs past
// the rectangle's 120 units across, so only the height is its own).
TEST_F(CatalogueTest, EverySpecialHasItsLogo)
{
    ASSERT_EQ(inGame([&](Atom gameData) {
        const Atom clips = game::definition(m_t, "quillane.api.utils.ClipUtility");
        const Atom specials = get(gameData, "specials");
        for (uint32_t i = 0; i < length(specials); ++i) {
            const Atom special = at(specials, i);
            // The clip's name is built from the special's tag, as in
            // "specials_thenutcracker_logo". Changing a title changes the tag by rule, and so the
            // art it needs.
            const std::string name = "specials_" + textOf(special, "tag") + "_logo";
            const Atom logo = game::call(m_t, clips, "getNewMovieClip", { text(name.c_str()) });
            ASSERT_FALSE(atomIsNullOrUndefined(logo)) << name;
            // The title is read from the logo's current frame label, so the comparison does not
            // depend on how the caption is drawn.
            EXPECT_EQ(textOf(logo, "currentLabel"), textOf(special, "title")) << name;
            // A tolerance of 2 units either side of 90 leaves room for small differences in the
            // measured bounds.
            EXPECT_NEAR(numberOf(logo, "height"), 90, 2) << name;
        }
    }),
        "");
}

} // namespace
