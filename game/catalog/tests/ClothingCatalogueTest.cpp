// game/catalog/tests/ClothingCatalogueTest.cpp: the clothing catalogue the
// game module builds at start-up, as script reads it in the game's movie
// played through the host: its colour tables, its head items held to the
// rules they follow, its records, and the head pieces' art in the library.
#include "game/core/tests/GameMovieTest.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;

// Each test hands its checks to inGame as a callback and expects "" back, so a script error raised
// halfway fails the test with that error's text. The helpers read script objects by property name
// and turn the Atoms into C++ numbers, strings and vectors, so that whole tables can be compared
// at once.
class ClothingCatalogueTest : public gametest::GameMovieTest {
protected:
    // Runs work with the game module's clothing catalogue; a script error it
    // raises comes back as its text ("" when none).
    template <class Work> std::string inGame(Work work)
    {
        // The catalogue is fetched inside the callback, so an error raised while reaching it is
        // reported the same way as one raised by the checks.
        return inMovie([&] { work(moduleField("clothingData")); });
    }

    Atom text(const char* value) { return game::textAtom(m_t, value); }
    Atom get(Atom object, const std::string& name) { return game::get(m_t, object, name); }
    double numberOf(Atom value) { return m_t->core()->atomToNumber(value); }
    double numberOf(Atom object, const std::string& name) { return numberOf(get(object, name)); }
    std::string textOf(Atom value)
    {
        // The copy owns the UTF-8 bytes, and the returned std::string is built from them before
        // the copy goes out of scope.
        const StringUtf8Copy copy(m_t->core()->atomToString(value));
        return copy.c_str();
    }
    std::string textOf(Atom object, const std::string& name) { return textOf(get(object, name)); }
    // An element is read as a property whose name is its decimal index: element 3 is the property
    // "3".
    Atom at(Atom list, uint32_t i) { return get(list, std::to_string(i)); }
    uint32_t length(Atom list) { return uint32_t(numberOf(list, "length")); }
    // Converts a whole script list so it can be compared by value. It suits lists of numbers; text
    // such as a colour code or a decal name has to be read with textOf instead.
    std::vector<double> numbers(Atom list)
    {
        std::vector<double> out;
        for (uint32_t i = 0; i < length(list); ++i)
            out.push_back(numberOf(at(list, i)));
        return out;
    }
    Atom itemClass() { return game::definition(m_t, "verodIred.data.ClothingItem"); }
    // The option bits and kinds are read from the script class by name, so the tests follow the
    // values script itself uses.
    double constant(const char* name) { return numberOf(get(itemClass(), name)); }
};

TEST_F(ClothingCatalogueTest, TheConstructorFillsTheColourTablesInOrder)
{
    // An ASSERT that fails in here leaves only the callback. The outer comparison still sees "",
    // but the failure is already recorded and the test fails.
    ASSERT_EQ(inGame([&](Atom clothing) {
        EXPECT_EQ(numberOf(clothing, "mannequinColor"), 0xDDDDDD);
        // Two object Atoms are equal only when they are the same object, so this checks identity,
        // not similar contents.
        EXPECT_EQ(get(clothing, "gameObj"), get(m_main->toAtom(), "gameModule"));
        const Atom codes = get(clothing, "colorCodes");
        ASSERT_EQ(length(codes), 58u);
        // Only element 0 is used from the converted row, because element 1 is the text code
        // checked next.
        EXPECT_EQ(numbers(at(codes, 0))[0], 0xFF3E3E);
        EXPECT_EQ(textOf(at(at(codes, 0), 1)), "R");
        EXPECT_EQ(length(at(codes, 0)), 2u);
        // Index 48 is the 49th row, the first one with a third element, which is true.
        const Atom brass = at(codes, 48);
        ASSERT_EQ(length(brass), 3u);
        EXPECT_EQ(numberOf(at(brass, 0)), 0xC6A578);
        EXPECT_EQ(textOf(at(brass, 1)), "BS");
        EXPECT_EQ(at(brass, 2), kTrueAtom);
        // Rows 1-48 are the main palette's, the rest marked out of it; codes and colours unique.
        std::set<std::string> seenCodes;
        std::set<double> seenColours;
        for (uint32_t i = 0; i < 58; ++i) {
            EXPECT_EQ(length(at(codes, i)), i < 48 ? 2u : 3u) << i;
            // insert reports false in its second member when the value was already there, so a
            // repeated code fails at the row that repeats it.
            EXPECT_TRUE(seenCodes.insert(textOf(at(at(codes, i), 1))).second) << i;
            EXPECT_TRUE(seenColours.insert(numberOf(at(at(codes, i), 0))).second) << i;
        }
        // The list itself is expected to be empty here, even though 48 rows of the code table
        // belong to the main palette.
        EXPECT_EQ(length(get(clothing, "mainPalette")), 0u);
        EXPECT_EQ(length(get(clothing, "metalPalette")), 8u);
        EXPECT_EQ(length(get(clothing, "neutralPalette")), 5u);
        // The order is kept because the stitch rules below are matched to these colours index by
        // index.
        const std::vector<double> denim = numbers(get(clothing, "denimPalette"));
        ASSERT_EQ(denim.size(), 8u);
        // A stitch rule for each denim colour, in the palette's order.
        const Atom stitches = get(clothing, "denimStitchSwitchColors");
        ASSERT_EQ(length(stitches), 8u);
        for (uint32_t i = 0; i < 8; ++i) {
            const std::vector<double> rule = numbers(at(stitches, i));
            ASSERT_EQ(rule.size(), 4u) << i;
            // A rule reads as slot, colour, slot, colour: when slot 1 has the first colour, slot 2
            // takes the second. The rule at index 4 therefore gives 0x315A87 in slot 1 the stitch
            // colour 0xC6A578, which is the colour coded "BS" above.
            EXPECT_EQ(rule[0], 1) << i;
            EXPECT_EQ(rule[1], denim[i]) << i;
            EXPECT_EQ(rule[2], 2) << i;
        }
        EXPECT_EQ(numbers(at(stitches, 4)), (std::vector<double> { 1, 0x315A87, 2, 0xC6A578 }));
        EXPECT_EQ(numbers(at(stitches, 5)), (std::vector<double> { 1, 0xFFFFFF, 2, 0x7F7F7F }));
        const Atom months = get(clothing, "holidayPalettes");
        // Thirteen entries let a month's number be the index directly: entry 0 stays empty and
        // entries 1 to 12 are the months.
        ASSERT_EQ(length(months), 13u);
        EXPECT_EQ(length(at(months, 0)), 0u);
        EXPECT_EQ(numbers(at(months, 10)), (std::vector<double> { 0xFF6500, 0x763E95, 0x222222 }));
        // Every palette colour has a code.
        for (const char* palette : { "metalPalette", "neutralPalette", "denimPalette" })
            for (double colour : numbers(get(clothing, palette)))
                EXPECT_TRUE(seenColours.count(colour)) << palette << " " << colour;
        // Starts at 1 to pass over the empty entry. A colour needs a row in the code table because
        // a tag such as "tint_logocap:R-W-K" spells its colours by code.
        for (uint32_t m = 1; m < 13; ++m)
            for (double colour : numbers(at(months, m)))
                EXPECT_TRUE(seenColours.count(colour)) << m << " " << colour;
    }),
        "");
}

// One pass over the hair, bangs and facial hair checks the fields they share and tallies them by
// gender and by options. The later checks compare those tallies, so the expected counts have to
// change together when a row is added or moved.
TEST_F(ClothingCatalogueTest, TheHeadItemsFollowTheirRules)
{
    ASSERT_EQ(inGame([&](Atom clothing) {
        const Atom items = get(clothing, "clothing");
        // The garments come after the head items, so only a minimum is needed here: 101 + 36 + 40
        // = 177. Being an ASSERT, it also stops the test before the fixed indexes below could run
        // past the end.
        ASSERT_GE(length(items), 177u);
        struct Kind {
            const char* type;
            uint32_t first, count;
            const char *firstTag, *lastTag;
        };
        // The ranges lie back to back: hair at 0 to 100, bangs at 101 to 136, facial hair at 137
        // to 176. A style inserted in one kind moves the start of the kinds after it.
        const Kind kinds[] = { { "hair", 0, 101, "hair_alt1left", "hair_prudence" },
            { "bangs", 101, 36, "hairparts_b_arc", "hairparts_b_zevivu" },
            { "facialhair", 137, 40, "stubble", "tightgoatee3" } };
        // One set serves all three kinds, so a tag may not be shared between them either.
        std::set<std::string> tags;
        // kind -> gender -> tags in catalogue order; kind -> options -> count.
        std::map<std::string, std::map<std::string, std::vector<std::string>>> byGender;
        // The key is a double because that is what numberOf returns; the option values are whole
        // numbers, so exact comparison works.
        std::map<std::string, std::map<double, int>> byOptions;
        for (const Kind& kind : kinds) {
            EXPECT_EQ(textOf(at(items, kind.first), "tag"), kind.firstTag);
            EXPECT_EQ(textOf(at(items, kind.first + kind.count - 1), "tag"), kind.lastTag);
            for (uint32_t i = kind.first; i < kind.first + kind.count; ++i) {
                const Atom item = at(items, i);
                const std::string tag = textOf(item, "tag");
                EXPECT_EQ(textOf(item, "type"), kind.type) << tag;
                EXPECT_TRUE(tags.insert(tag).second) << tag;
                // Untinted, unpriced, out of the store, in no starting wardrobe.
                EXPECT_EQ(textOf(item, "description"), "") << tag;
                EXPECT_EQ(numberOf(item, "price"), 0) << tag;
                // Comparing with kFalseAtom asks for the boolean false itself; a null or a 0 in
                // the field would fail.
                EXPECT_EQ(get(item, "inStore"), kFalseAtom) << tag;
                EXPECT_EQ(get(item, "addToDefaultInventory"), kFalseAtom) << tag;
                EXPECT_EQ(numberOf(item, "holidayBonus"), 0) << tag;
                EXPECT_EQ(numberOf(item, "decalMatchColor"), -1) << tag;
                EXPECT_EQ(numberOf(item, "tintHolidayBonus"), 0) << tag;
                for (const char* field : { "tintSKU", "tintDecal", "limitColor1", "limitColor2",
                         "limitColor3", "limitDecalColor", "decalSwap", "colorForceMatch", "minorColors" })
                    EXPECT_TRUE(atomIsNullOrUndefined(get(item, field))) << tag << " " << field;
                for (const char* field : { "tintColor1", "tintColor2", "tintColor3", "tintDecalColor" })
                    EXPECT_EQ(get(item, field), kFalseAtom) << tag << " " << field;
                // Tags are appended as the loop meets them, so each gender's vector keeps
                // catalogue order, which the front, back and range checks below depend on.
                byGender[kind.type][textOf(item, "gender")].push_back(tag);
                ++byOptions[kind.type][numberOf(item, "options")];
            }
        }
        auto& hair = byGender["hair"];
        // The four genders account for all the hair: 54 male + 30 female + 14 shared + 3 premade =
        // 101.
        EXPECT_EQ(hair["male"].size(), 54u);
        EXPECT_EQ(hair["female"].size(), 30u);
        EXPECT_EQ(hair["all"].size(), 14u);
        EXPECT_EQ(hair["premade"], (std::vector<std::string> { "hair_vidur", "hair_zevivu", "hair_clover" }));
        EXPECT_EQ(hair["all"].front(), "hair_ponytailM");
        EXPECT_EQ(hair["all"].back(), "hair_scarlett");
        // What a worker is offered: the styles of its gender and the shared ones, in catalogue order.
        const auto offered = [&](const std::string& kind, const std::string& gender) {
            std::vector<std::string> out;
            // The kind is tested in the inner loop's condition, so a kind that does not match ends
            // its loop before the first item.
            for (const Kind& k : kinds)
                for (uint32_t i = k.first; k.type == kind && i < k.first + k.count; ++i) {
                    const std::string g = textOf(at(items, i), "gender");
                    // Premade styles fall through this test and are offered to nobody. No head
                    // item is marked "swap": the gender counts in this test already add up to the
                    // full 101, 36 and 40.
                    if (g == gender || g == "all" || g == "swap")
                        out.push_back(textOf(at(items, i), "tag"));
                }
            return out;
        };
        const std::vector<std::string> male = offered("hair", "male"), female = offered("hair", "female");
        // 54 male styles and 14 shared ones make 68. This has to be an ASSERT, since the iterator
        // arithmetic below needs at least 14 elements.
        ASSERT_EQ(male.size(), 68u);
        EXPECT_EQ(std::vector<std::string>(male.begin(), male.begin() + 3),
            (std::vector<std::string> { "hair_alt1left", "hair_short01", "hair_alt1right" }));
        // The last 14 offered are exactly the shared styles, so these come after the male ones in
        // the catalogue.
        EXPECT_EQ(std::vector<std::string>(male.end() - 14, male.end()), hair["all"]);
        // 30 female styles and the same 14 shared ones.
        EXPECT_EQ(female.size(), 44u);
        for (const auto* list : { &male, &female })
            for (const char* premade : { "hair_vidur", "hair_zevivu", "hair_clover" })
                EXPECT_EQ(std::count(list->begin(), list->end(), premade), 0) << premade;
        const std::vector<std::string> beards = offered("facialhair", "male");
        // Of the 40 facial hair rows one is marked female, which leaves 39 for a male worker.
        EXPECT_EQ(beards.size(), 39u);
        EXPECT_EQ(std::count(beards.begin(), beards.end(), "dorrinbeardalt"), 0);
        // 48 plain styles, 9 with a back layer only, 5 with bangs only, 39 with both.
        const double back = constant("OPTIONS_HAS_BACK_HAIR"), bangs = constant("OPTIONS_SUPPORTS_BANGS");
        // Comparing the whole map also fails on any options value other than these four. The
        // counts cover all the hair: 48 + 9 + 5 + 39 = 101.
        EXPECT_EQ(byOptions["hair"],
            (std::map<double, int> { { 0, 48 }, { back, 9 }, { bangs, 5 }, { back + bangs, 39 } }));
        // No male style carries bangs; "hair_prudence" has no bangs, "hair_pixie" no back layer.
        for (uint32_t i = 0; i < 101; ++i) {
            const Atom item = at(items, i);
            // Script numbers arrive as doubles, so the value is made an integer before its bits
            // can be masked.
            const uint32_t options = uint32_t(numberOf(item, "options"));
            if (textOf(item, "gender") == "male") {
                EXPECT_EQ(options & uint32_t(bangs), 0u) << textOf(item, "tag");
            }
            if (textOf(item, "tag") == "hair_prudence") {
                EXPECT_EQ(options, uint32_t(back));
            }
            if (textOf(item, "tag") == "hair_pixie") {
                EXPECT_EQ(options, uint32_t(bangs));
            }
        }
        EXPECT_EQ(byGender["bangs"]["female"].size(), 35u);
        EXPECT_EQ(byGender["bangs"]["premade"], (std::vector<std::string> { "hairparts_b_zevivu" }));
        EXPECT_EQ(byOptions["bangs"], (std::map<double, int> { { 256, 36 } }));
        EXPECT_EQ(byGender["facialhair"]["male"].size(), 39u);
        EXPECT_EQ(byGender["facialhair"]["female"], (std::vector<std::string> { "dorrinbeardalt" }));
        // 20 + 13 + 7 = 40, so no facial hair is left without one of these three values.
        EXPECT_EQ(byOptions["facialhair"],
            (std::map<double, int> { { constant("FACIALHAIR_FULL"), 20 },
                { constant("FACIALHAIR_JUSTMOUTH"), 13 }, { constant("FACIALHAIR_JUSTBASE"), 7 } }));
    }),
        "");
}

// A single pass over all 663 items fills the tallies, with the head items included, so the
// expected totals below hold rows from the head item test as well. Per-item rules are checked
// during the pass and the totals after it.
TEST_F(ClothingCatalogueTest, TheGarmentsFollowTheirRules)
{
    ASSERT_EQ(inGame([&](Atom clothing) {
        const Atom items = get(clothing, "clothing");
        // The exact size is asserted first because the loops and the look at index 662 use fixed
        // bounds.
        ASSERT_EQ(length(items), 663u);
        // Gathers the tags that can be won: those on the minigame prize boards, and those of
        // specials that ask for their prize to leave the store. The pass below needs them to count
        // such an item as sold although its inStore flag is no longer true.
        std::set<std::string> prizes;
        const Atom gameData = get(get(clothing, "gameObj"), "gameData");
        const Atom boards = get(gameData, "minigamePrizes");
        for (uint32_t b = 0; b < length(boards); ++b)
            for (uint32_t k = 0; k < length(at(boards, b)); ++k)
                prizes.insert(textOf(at(at(boards, b), k)));
        const Atom specials = get(gameData, "specials");
        for (uint32_t i = 0; i < length(specials); ++i)
            if (get(at(specials, i), "removePrizeFromStore") == kTrueAtom)
                prizes.insert(textOf(at(specials, i), "prizeSKU"));
        EXPECT_EQ(textOf(at(items, 662), "tag"), "pukawrist");
        // Each kind's blocks of catalogue positions (from 1), as built.
        struct Block {
            uint32_t first, last;
            const char* type;
        };
        // The blocks join without gaps from 178 to 663, the positions after the 177 head items.
        // Some kinds come twice: hats fill 427 to 518 and 636 to 647, and 92 + 12 gives the 104
        // counted below. Positions start at 1, hence the n - 1 when an item is read.
        const Block blocks[] = { { 178, 339, "shirt" }, { 340, 394, "jacket" }, { 395, 426, "pants" },
            { 427, 518, "hat" }, { 519, 558, "acca" }, { 559, 581, "accc" }, { 582, 596, "accb" },
            { 597, 613, "shoes" }, { 614, 635, "accd" }, { 636, 647, "hat" }, { 648, 650, "accd" },
            { 651, 656, "acca" }, { 657, 663, "accc" } };
        for (const Block& b : blocks)
            for (uint32_t n = b.first; n <= b.last; ++n)
                EXPECT_EQ(textOf(at(items, n - 1), "type"), b.type) << n;
        const Atom metal = get(clothing, "metalPalette");
        // Indexing a map creates a missing counter at 0. Adding false to inStore or tintable
        // therefore still leaves an entry, which is why the expected maps must list "hair",
        // "bangs" and "facialhair" with 0.
        std::map<std::string, int> kinds, genders, inStore, tintable;
        std::map<double, int> prices, decalMatch;
        std::vector<std::string> wardrobe;
        int metalSlots[3] = {};
        for (uint32_t i = 0; i < 663; ++i) {
            const Atom item = at(items, i);
            const std::string tag = textOf(item, "tag"), type = textOf(item, "type");
            ++kinds[type];
            ++genders[textOf(item, "gender")];
            // Sold as built: start-up took the untinted prizes out of the shop.
            inStore[type] += get(item, "inStore") == kTrueAtom || prizes.count(tag) != 0;
            ++prices[numberOf(item, "price")];
            // Collected in catalogue order and compared as a vector, so both the members and the
            // order of the starting wardrobe are fixed.
            if (get(item, "addToDefaultInventory") == kTrueAtom)
                wardrobe.push_back(tag);
            const double match = numberOf(item, "decalMatchColor");
            ++decalMatch[match];
            // -1 stands for no match. An item with any other value must also name a decal.
            if (match != -1) {
                EXPECT_FALSE(atomIsNullOrUndefined(get(item, "tintDecal"))) << tag;
            }
            // Counts the items whose limitColor1, limitColor2 or limitColor3 is the catalogue's
            // own metal list. The comparison is by identity, so a separate list with the same
            // colours would not count.
            for (int slot = 0; slot < 3; ++slot)
                metalSlots[slot] += get(item, "limitColor" + std::to_string(slot + 1)) == metal;
            EXPECT_TRUE(atomIsNullOrUndefined(get(item, "limitDecalColor"))) << tag;
            // Tinted exactly when it names its art, and then in slot 1; an untinted item tints nothing.
            const bool tinted = !atomIsNullOrUndefined(get(item, "tintSKU"));
            tintable[type] += tinted;
            EXPECT_EQ(get(item, "tintColor1"), tinted ? kTrueAtom : kFalseAtom) << tag;
            if (!tinted) {
                for (const char* field : { "tintColor2", "tintColor3", "tintDecalColor" })
                    EXPECT_EQ(get(item, field), kFalseAtom) << tag << " " << field;
                EXPECT_TRUE(atomIsNullOrUndefined(get(item, "tintDecal"))) << tag;
            }
        }
        EXPECT_EQ(kinds,
            (std::map<std::string, int> { { "hair", 101 }, { "bangs", 36 }, { "facialhair", 40 },
                { "shirt", 162 }, { "jacket", 55 }, { "pants", 32 }, { "hat", 104 }, { "acca", 46 },
                { "accc", 30 }, { "accb", 15 }, { "shoes", 17 }, { "accd", 25 } }));
        // Together with the head item test this shows that garments are only "swap" or "all". The
        // 93 male items are 54 hair and 39 beards, the 66 female ones 30 hair, 35 bangs and 1
        // beard, and the 4 premade ones 3 hair and 1 bangs.
        EXPECT_EQ(genders,
            (std::map<std::string, int> {
                { "swap", 280 }, { "all", 220 }, { "male", 93 }, { "female", 66 }, { "premade", 4 } }));
        // Every garment is sold but four hats; the untinted ones are 20 hats and the later
        // accessories (6 body, 7 arm, 3 face).
        EXPECT_EQ(inStore,
            (std::map<std::string, int> { { "hair", 0 }, { "bangs", 0 }, { "facialhair", 0 },
                { "shirt", 162 }, { "jacket", 55 }, { "pants", 32 }, { "hat", 100 }, { "acca", 46 },
                { "accc", 30 }, { "accb", 15 }, { "shoes", 17 }, { "accd", 25 } }));
        EXPECT_EQ(tintable,
            (std::map<std::string, int> { { "hair", 0 }, { "bangs", 0 }, { "facialhair", 0 },
                { "shirt", 162 }, { "jacket", 55 }, { "pants", 32 }, { "hat", 84 }, { "acca", 40 },
                { "accc", 23 }, { "accb", 15 }, { "shoes", 17 }, { "accd", 22 } }));
        EXPECT_EQ(wardrobe,
            (std::vector<std::string> { "tint_flatcollar_1", "tint_pointedcollar_1", "tint_apron_1",
                "tint_stripedapron_1", "tint_pants_1", "tint_ovenbyvisor", "tint_shoesplaid" }));
        // The size is checked before the look-ups, because prices[...] would itself add an entry
        // for a price that is not there.
        EXPECT_EQ(prices.size(), 24u);
        // The head items are all priced 0 and there are 177 of them, so this count also means that
        // no garment is free.
        EXPECT_EQ(prices[0], 177);
        EXPECT_EQ(prices[5000], 85);
        EXPECT_EQ(prices[4500], 75);
        EXPECT_EQ(prices[3500], 73);
        // 628 + 1 + 24 + 10 = 663, so 35 items match their decal to a slot's colour, and no other
        // slot number occurs.
        EXPECT_EQ(decalMatch, (std::map<double, int> { { -1, 628 }, { 1, 1 }, { 2, 24 }, { 3, 10 } }));
        EXPECT_EQ(std::vector<int>(metalSlots, metalSlots + 3), (std::vector<int> { 5, 18, 11 }));
    }),
        "");
}

// Checks single items whose rules differ from the common ones, finding them by tag so that their
// position in the catalogue does not matter.
TEST_F(ClothingCatalogueTest, TheTellingGarmentsHoldTheirRules)
{
    ASSERT_EQ(inGame([&](Atom clothing) {
        const Atom items = get(clothing, "clothing");
        const auto item = [&](const std::string& tag) {
            for (uint32_t i = 0; i < length(items); ++i)
                if (textOf(at(items, i), "tag") == tag)
                    return at(items, i);
            // A missing tag is recorded without stopping, because this lambda returns a value and
            // gtest's fatal assertions work only in functions returning void.
            ADD_FAILURE() << tag;
            return kNullAtom;
        };
        // Turns a list of rules into plain vectors for comparison by value. Decal rows end in a
        // name, so they are read element by element instead.
        const auto rows = [&](Atom list) {
            std::vector<std::vector<double>> out;
            for (uint32_t i = 0; i < length(list); ++i)
                out.push_back(numbers(at(list, i)));
            return out;
        };
        // The Saucy Tee forces slots 2 and 3 from slot 1; the garlic sauce picks its decal.
        const Atom sauce = item("tint_tshirt_sauce");
        const auto forced = rows(get(sauce, "colorForceMatch"));
        ASSERT_EQ(forced.size(), 8u);
        // Rules 4 and 5 share the slot 1 colour 13420885: the first sets slot 2 to 15065460, the
        // second sets slot 3 to 16777128.
        EXPECT_EQ(forced[4], (std::vector<double> { 1, 13420885, 2, 15065460 }));
        EXPECT_EQ(forced[5], (std::vector<double> { 1, 13420885, 3, 16777128 }));
        const Atom swaps = get(sauce, "decalSwap");
        ASSERT_EQ(length(swaps), 4u);
        // A decal row holds a colour for each of four slots and then the decal's name at index 4.
        // Row 2 is keyed on the same 13420885 in slot 1 as the two rules above, so that colour
        // brings its trim and its decal together.
        EXPECT_EQ(numberOf(at(at(swaps, 2), 0)), 13420885);
        EXPECT_EQ(textOf(at(at(swaps, 2), 4)), "decal_garlic");
        // The Logo Cap: twelve colours, the first decal its own, navy's trim red and white.
        const Atom logo = item("tint_logocap");
        EXPECT_EQ(length(get(logo, "limitColor1")), 12u);
        EXPECT_EQ(numberOf(at(get(logo, "limitColor1"), 0)), 0xFF3E3E);
        EXPECT_EQ(textOf(logo, "tintDecal"), textOf(at(at(get(logo, "decalSwap"), 0), 4)));
        const auto logoRules = rows(get(logo, "colorForceMatch"));
        // Twelve colours with two forced slots each come to 24 rules.
        ASSERT_EQ(logoRules.size(), 24u);
        EXPECT_EQ(textOf(at(at(get(logo, "decalSwap"), 9), 4)), "decal_hatlogo_gondo");
        // The slot 1 colour is taken from rule 18 rather than written out, so this checks that the
        // two rules form a pair for one colour: rule 18 forces 0xFF3E3E and rule 19 puts white in
        // slot 3.
        EXPECT_EQ(logoRules[19], (std::vector<double> { 1, logoRules[18][1], 3, 0xFFFFFF }));
        EXPECT_EQ(logoRules[18][3], 0xFF3E3E);
        // The denim items hold the catalogue's own denim lists.
        for (const char* tag : { "tint_pants_10", "tint_skirt_10" }) {
            // Identity again: the item must hold the catalogue's list itself, not a copy with
            // equal colours.
            EXPECT_EQ(get(item(tag), "limitColor1"), get(clothing, "denimPalette")) << tag;
            EXPECT_EQ(get(item(tag), "colorForceMatch"), get(clothing, "denimStitchSwitchColors")) << tag;
        }
        EXPECT_EQ(get(item("tint_overalls_1"), "limitColor1"), get(clothing, "denimPalette"));
        // The fashion minigame's exclusion flags: 13 jackets, 21 body accessories.
        const double closed = constant("OPTIONS_IS_CLOSED_JACKET") + constant("OPTIONS_HIDE_SHIRTBODY")
            + constant("OPTIONS_HIDE_PANTS");
        // Both values serve as masks. Adding the flags gives the same result as joining them with
        // OR only while each constant is a separate bit.
        const double worn = constant("OPTIONS_IS_NECKLACE") + constant("OPTIONS_IS_OVERALLS");
        int jackets = 0, excludedJackets = 0, bodies = 0, excludedBodies = 0;
        for (uint32_t i = 0; i < length(items); ++i) {
            const std::string type = textOf(at(items, i), "type");
            const uint32_t options = uint32_t(numberOf(at(items, i), "options"));
            if (type == "jacket") {
                ++jackets;
                // Any one of the masked flags is enough, and an item carrying several still counts
                // once.
                excludedJackets += (options & uint32_t(closed)) != 0;
            } else if (type == "acca") {
                ++bodies;
                excludedBodies += (options & uint32_t(worn)) != 0;
            }
        }
        // The totals are compared beside the excluded counts, so a changed catalogue size is not
        // mistaken for a changed flag.
        EXPECT_EQ(std::make_pair(excludedJackets, jackets), std::make_pair(13, 55));
        EXPECT_EQ(std::make_pair(excludedBodies, bodies), std::make_pair(21, 46));
        // Months: the shirts of December, the hats that count only in their own month.
        EXPECT_EQ(numberOf(item("tint_sweater_reindeer"), "tintHolidayBonus"), 12);
        // Months count from 1, as the indexes of holidayPalettes do: 1 for the new year's hat, 10
        // for the halloween one.
        EXPECT_EQ(numberOf(item("newyears_hat_1"), "holidayBonus"), 1);
        EXPECT_EQ(numberOf(item("halloween_hat_1"), "holidayBonus"), 10);
        EXPECT_EQ(textOf(item("hat12"), "description"), "Just like Zumpa Bartolo!");
        EXPECT_EQ(get(item("tint_earmuffs_vidur"), "inStore"), kFalseAtom);
    }),
        "");
}

TEST_F(ClothingCatalogueTest, TheGarmentLayersTheRowsNameAreInTheLibrary)
{
    ASSERT_EQ(inGame([&](Atom) {
        const Atom clips = game::definition(m_t, "quillane.api.utils.ClipUtility");
        // Makes a clip by symbol name and reads its frame count. A name the library lacks raises a
        // script error, which ends the callback, so the outer ASSERT reports the first missing
        // name and the rest go unchecked.
        const auto frames = [&](const char* name) {
            return numberOf(game::call(m_t, clips, "getNewMovieClip", { text(name) }), "totalFrames");
        };
        // By kind and option bits, "_M"/"_F" for swap items; shoes show frames 1-4.
        for (const char* name : { "worker_tintclothes_tshirt_2_M_body",
                 "worker_tintclothes_tshirt_2_F_upperarm", "worker_tintclothes_flatcollar_1_M_neck_alternate",
                 "worker_tintclothes_partydress_F_body_alternate",
                 "worker_tintclothes_sweater_stripesleeve_M_cuff", "worker_tintclothes_hoodie_F_body",
                 "worker_tintclothes_zevivuskirt_F_alternate", "worker_tintclothes_trapper_back",
                 "worker_tintclothes_earmuffs_vidur", "worker_hat_onionjenny_vidur",
                 "worker_tintclothes_neckheadphones_neck_behind", "worker_tintclothes_belt_1_F_high",
                 "worker_body_goldaward_M_front", "worker_tintclothes_glove2_upperarm",
                 "worker_tintclothes_powerglove_alternate", "worker_tintclothes_glove2_hand2",
                 "worker_glasses_monocle_back", "worker_smartwatch",
                 // Decals: a shirt's on the body, the exceptions as their table says, a hat's as it is.
                 "decal_strawberry_M_body", "decal_dollopia_F_upperarm", "decal_sarge_M_upperarm",
                 "decal_powseeker_F_upperarm", "heartjacket_M_upperarm", "decal_hatlogo_gondo" })
            EXPECT_EQ(frames(name), 2) << name;
        EXPECT_EQ(frames("worker_tintclothes_shoes_wingtips2"), 4);
    }),
        "");
    // Art the drawing never asks for is not made: asking for it is the lookup's error.
    for (const char* name : { "decal_dollopia_M_body", "decal_cherry_M_upperarm",
             "worker_tintclothes_tshirt_2_M_forearm", "worker_tintclothes_glove1_upperarm" })
        EXPECT_NE(inGame([&](Atom) {
            // Here the error is the expected result. Each name has its own inGame call because the
            // first error ends a callback, and one shared callback would prove nothing about the
            // names after it.
            game::call(m_t, game::definition(m_t, "quillane.api.utils.ClipUtility"), "getNewMovieClip",
                { text(name) });
        }),
            "")
            << name;
}

TEST_F(ClothingCatalogueTest, AnItemStoresItsArgumentsAndHoldsItsListsThemselves)
{
    ASSERT_EQ(inGame([&](Atom clothing) {
        // The declared defaults behind four arguments.
        const Atom plain = game::construct(itemClass(), { text("t"), text("T"), text(""), text("hair") });
        // None of these fields was among the four arguments, so the values come from the defaults.
        EXPECT_EQ(textOf(plain, "gender"), "all");
        EXPECT_EQ(get(plain, "inStore"), kTrueAtom);
        EXPECT_EQ(numberOf(plain, "decalMatchColor"), -1);
        EXPECT_TRUE(atomIsNullOrUndefined(get(plain, "tintSKU")));
        EXPECT_EQ(get(plain, "hasBulkyVersion"), kFalseAtom);
        // All 25: a list given is the very list, as an item naming a catalogue palette holds it.
        const Atom metal = get(clothing, "metalPalette");
        const Atom stitches = get(clothing, "denimStitchSwitchColors");
        const Atom n = kNullAtom;
        // The arguments are positional, so their order is what is being tested. The three slot
        // flags alternate true, false, true, and the metal list stands alone between nulls, so a
        // value stored one place off shows up in the checks below.
        const Atom full = game::construct(itemClass(),
            { text("tint_x"), text("X"), text("d"), text("belt"), game::number(m_t, 4000), text("swap"),
                game::number(m_t, 4294967295.0), kFalseAtom, kTrueAtom, game::number(m_t, 3), text("tint_y"),
                kTrueAtom, kFalseAtom, kTrueAtom, text("decal"), kTrueAtom, n, metal, n, n, n,
                game::number(m_t, 2), game::number(m_t, 10), stitches, n });
        // 4294967295 is the largest unsigned 32-bit value. It comes back unchanged only if options
        // is not held as a signed 32-bit integer, which would read as -1.
        EXPECT_EQ(numberOf(full, "options"), 4294967295.0);
        EXPECT_EQ(numberOf(full, "price"), 4000);
        EXPECT_EQ(get(full, "addToDefaultInventory"), kTrueAtom);
        EXPECT_EQ(textOf(full, "tintSKU"), "tint_y");
        EXPECT_EQ(get(full, "tintColor2"), kFalseAtom);
        EXPECT_EQ(get(full, "tintColor3"), kTrueAtom);
        EXPECT_EQ(get(full, "limitColor2"), metal);
        EXPECT_EQ(get(full, "colorForceMatch"), stitches);
        EXPECT_EQ(numberOf(full, "decalMatchColor"), 2);
        EXPECT_EQ(numberOf(full, "tintHolidayBonus"), 10);
    }),
        "");
}

// Builds each head item's art names from its tag and option bits and asks the library for them, so
// a row whose art is absent ends the test with the look-up's error.
TEST_F(ClothingCatalogueTest, TheHeadPiecesTheRowsNameAreInTheLibrary)
{
    ASSERT_EQ(inGame([&](Atom clothing) {
        const Atom clips = game::definition(m_t, "quillane.api.utils.ClipUtility");
        const auto clip = [&](const std::string& name) {
            return game::call(m_t, clips, "getNewMovieClip", { text(name.c_str()) });
        };
        // Checks a piece made of two parts: the clip itself has 2 frames, while its children
        // "hair" and "notint", read as properties of the clip, have 4 each.
        const auto layered = [&](const std::string& name) {
            const Atom piece = clip(name);
            EXPECT_EQ(numberOf(piece, "totalFrames"), 2) << name;
            for (const char* part : { "hair", "notint" })
                EXPECT_EQ(numberOf(get(piece, part), "totalFrames"), 4) << name << " " << part;
        };
        const Atom items = get(clothing, "clothing");
        const uint32_t back = uint32_t(constant("OPTIONS_HAS_BACK_HAIR"));
        const uint32_t base = uint32_t(constant("OPTIONS_HAS_BASE_FACIALHAIR"));
        const uint32_t mouth = uint32_t(constant("OPTIONS_HAS_MOUTH_FACIALHAIR"));
        for (uint32_t i = 0; i < 177; ++i) {
            const Atom item = at(items, i);
            // The tag "hair_pixie" becomes "worker_hair_pixie", to which a layer ending is added:
            // "_fg" always for hair and bangs, "_bg" only with the back hair bit, "_base" and
            // "_mouth" for facial hair.
            const std::string art = "worker_" + textOf(item, "tag");
            const uint32_t options = uint32_t(numberOf(item, "options"));
            if (textOf(item, "type") != "facialhair") {
                layered(art + "_fg");
                if (options & back)
                    layered(art + "_bg");
                // Hair and bangs are finished here, so the facial hair bits below are never tested
                // against their options.
                continue;
            }
            if (options & base) {
                EXPECT_EQ(numberOf(clip(art + "_base"), "totalFrames"), 2) << art;
            }
            // Tested separately from the base bit, so a style with both bits must have both clips.
            if (options & mouth) {
                EXPECT_EQ(numberOf(clip(art + "_mouth"), "totalFrames"), 23) << art;
            }
        }
        // Art no row names.
        for (const char* name :
            { "worker_hair_joypigtails_fg", "worker_hair_peggysweep_fg", "worker_hair_pixie_bg" })
            layered(name);
    }),
        "");
}

} // namespace

namespace {

// The look-up by tag answers from the tables' index while the list is as
// they made it, and from a walk once it has changed: each way gives the
// first item of the tag.
TEST_F(ClothingCatalogueTest, TheLookUpByTagFindsTheFirstItemOfTheTag)
{
    ASSERT_EQ(inGame([&](Atom clothing) {
        const Atom items = get(clothing, "clothing");
        const auto find
            = [&](const char* sku) { return game::call(m_t, clothing, "getItemFromSKU", { text(sku) }); };
        // emplace leaves an existing entry alone, so a tag that occurs twice keeps its first item,
        // which is the one the look-up must return.
        std::map<std::string, Atom> first;
        for (uint32_t i = 0; i < length(items); ++i)
            first.emplace(textOf(at(items, i), "tag"), at(items, i));
        // The ":R" makes the look-up separate the tag from its colours first: "hat12:R" must find
        // the item tagged "hat12". This is asked of untinted items too.
        for (const auto& [tag, item] : first)
            EXPECT_EQ(game::call(m_t, clothing, "getItemFromSKU", { text((tag + ":R").c_str()) }), item)
                << tag;
        EXPECT_TRUE(atomIsNullOrUndefined(find("tint_nosuch")));
        EXPECT_TRUE(atomIsNullOrUndefined(find("")));
        // An item whose tag is changed in place is no longer found by it.
        const Atom shirt = first.at("tint_tshirt_solid");
        // The list keeps its length and its items here; only a field inside one item changes. An
        // index that noticed nothing but a changed list would still answer with the old tag.
        game::set(m_t, shirt, "tag", text("tint_tshirt_renamed"));
        EXPECT_TRUE(atomIsNullOrUndefined(find("tint_tshirt_solid")));
        EXPECT_EQ(find("tint_tshirt_renamed"), shirt);
        // The old tag is put back because the checks below look for this same shirt under it.
        game::set(m_t, shirt, "tag", text("tint_tshirt_solid"));
        // A list grown by a copy of a tag still answers with the first.
        game::call(m_t, items, "push",
            { game::construct(m_t, "verodIred.data.ClothingItem",
                { text("tint_tshirt_solid"), text(""), text(""), text("shirt") }) });
        // The copy was added at the end, so an answer taken from the last match would be the wrong
        // item.
        EXPECT_EQ(find("tint_tshirt_solid"), shirt);
        game::call(m_t, items, "unshift",
            { game::construct(m_t, "verodIred.data.ClothingItem",
                { text("tint_tshirt_solid"), text(""), text(""), text("shirt") }) });
        // The copy added by unshift now stands first and every older item has moved up by one, so
        // the right answer changes from the shirt to the new item at index 0.
        EXPECT_EQ(find("tint_tshirt_solid"), at(items, 0));
    }),
        "");
}

} // namespace
