// game/catalog/tests/ClothingRulesTest.cpp: the clothing item's answers, the
// tinted SKUs, colour rules and palettes, and the catalogue's look-ups, as
// script calls them in the game's movie played through the host. Items made
// here are pushed onto the catalogue's list when a look-up must find them;
// the save data the look-ups ask is a stand-in object whose answers the test
// chooses.
#include "game/catalog/tests/ClothingFixture.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// Named, since the folder's tests compile as one unit.
namespace clothingrules {
namespace {

using namespace tvmplus;

// Reference to the movie's traced lines, shared by the tests below. Some checks count over the
// whole list with logged(), others note its size first and read just the lines added after, so a
// step that prints early can change a later count.
std::vector<std::string>& g_lines = gametest::tracedLines();

// 2 to the 32nd less 1: getColorFromSKU's answer for a slot that has no code at all, as slot 4 of
// "tint_pants_1:DR-0-W". It is a double because script numbers come back as doubles.
constexpr double kNoColour = 4294967295.0;
// Minus 2 to the 31st: what getAllColorsFromSKU puts in its list for a "0" code. getColorFromSKU
// reads that same code as plain 0, so the two methods' answers can't be compared slot for slot.
constexpr double kUntinted = -2147483648.0;
constexpr double RED = 0xFF3E3E, DARKRED = 0xBB0000, WHITE = 0xFFFFFF, BLUE = 0x0066CC, GREEN = 0x11BC11,
                 BLACK = 0x222222, GRAY = 0xCCCCCC, DARKGRAY = 0x7F7F7F, CREAM = 0xEFEDE7, FUCHSIA = 0xF744E1;

// The constructor's argument positions (from 1) a test sets.
enum Arg {
    // The values index item()'s argument array directly, whose element 0 holds the class.
    // Positions missing from the enum keep the default written in item().
    TAG = 1,
    TYPE = 4,
    GENDER = 6,
    OPTIONS = 7,
    HOLIDAY = 10,
    TINTSKU = 11,
    TINT1 = 12,
    TINT2 = 13,
    TINT3 = 14,
    TINTDECAL = 16,
    LIMIT1 = 17,
    LIMIT2 = 18,
    LIMIT3 = 19,
    MATCH = 22,
    TINTHOLIDAY = 23,
    FORCE = 24,
    MINOR = 25
};

// Builders and readers for the tests. They work on m_t and m_clothing, and inGame() fetches
// m_clothing just before it runs the work, so ask() and listed() belong inside an inGame() lambda.
class ClothingRulesTest : public clothingtests::ClothingMovieTest {
protected:
    Atom at(Atom list, uint32_t i) { return get(list, std::to_string(i)); }
    uint32_t length(Atom list) { return uint32_t(numberOf(get(list, "length"))); }
    // Copies a script list into doubles, so that it can be compared with a vector and later
    // changes to the script list don't reach it. An undefined element becomes NaN, which equals
    // nothing, not even itself.
    std::vector<double> numbers(Atom list)
    {
        std::vector<double> out;
        for (uint32_t i = 0; i < length(list); ++i)
            out.push_back(numberOf(at(list, i)));
        return out;
    }
    // Null or undefined elements come out as the text "(null)" from textOf(), so they stay visible
    // in a comparison instead of raising an error.
    std::vector<std::string> texts(Atom list)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < length(list); ++i)
            out.push_back(textOf(at(list, i)));
        return out;
    }
    Atom list(std::vector<double> values) { return game::numbers(m_t, values)->toAtom(); }
    // A script array of any atoms. Nested with list() it makes the forcing rules, for example
    // rows({ list({ 1, RED, 2, WHITE }) }) for one rule; rows({}) is an empty array, not null.
    Atom rows(std::initializer_list<Atom> values)
    {
        ArrayObject* out = arrayClassOf(m_t)->newArray();
        for (const Atom value : values)
            out->push(value);
        return out->toAtom();
    }
    double constant(const char* name)
    {
        return numberOf(get(game::definition(m_t, "verodIred.data.ClothingItem"), name));
    }

    // A new item: the four required arguments' defaults, the declared
    // defaults for the rest, then the arguments given by position.
    Atom item(std::map<int, Atom> given = {})
    {
        const Atom n = kNullAtom, f = kFalseAtom;
        // One element more than the 25 arguments, since element 0 is kept for the class. The order
        // must match the constructor's: position 4 is "shirt", 8 is true, 22 is -1.
        Atom argv[26] = { n, text("t"), text("T"), text(""), text("shirt"), num(0), text("all"), num(0),
            kTrueAtom, f, num(0), n, f, f, f, n, f, n, n, n, n, n, num(-1), num(0), n, n };
        // Positions must lie within 1 to 25, as they index argv unchecked. Element 0 is filled
        // after this loop, so an entry for position 0 would be overwritten.
        for (const auto& [position, value] : given)
            argv[position] = value;
        const Atom cls = game::definition(m_t, "verodIred.data.ClothingItem");
        argv[0] = cls;
        // The count leaves out element 0, so it is 25 for an array of 26.
        return game::objectOf(cls)->construct(25, argv);
    }
    // An item the look-ups find: pushed onto the catalogue's list.
    Atom listed(std::map<int, Atom> given)
    {
        const Atom made = item(std::move(given));
        game::call(m_t, get(m_clothing, "clothing"), "push", { made });
        return made;
    }
    Atom ask(const char* method, std::initializer_list<Atom> args)
    {
        return game::call(m_t, m_clothing, method, args);
    }
    Atom askItem(Atom of, const char* method, std::initializer_list<Atom> args = {})
    {
        return game::call(m_t, of, method, args);
    }

    // The save data the look-ups ask, replaced by a plain object whose
    // questions are Object.prototype.hasOwnProperty: it owns the tags set on
    // it, and its isNewYear() (no name given) is false.
    Atom standInSaveData(Atom inventory)
    {
        const Atom data = game::construct(m_t, "Object");
        // Borrowing this one function gives both questions an answer without any script of the
        // test's own. Asked with a tag, it tells whether the test has set a property of that name;
        // asked with no argument it looks for "undefined", which the object lacks.
        const Atom asks = get(get(game::definition(m_t, "Object"), "prototype"), "hasOwnProperty");
        game::set(m_t, data, "alreadyOwnsClothing", asks);
        game::set(m_t, data, "isNewYear", asks);
        game::set(m_t, data, "clothingInventory", inventory);
        // The object goes straight into the module's user data slot, so look-ups made after this
        // call ask it. Tests that need owned items or a later year must call this first and then
        // set properties on the returned object.
        gamelib::GameModuleSlotsAccess<>(game::objectOf(get(m_main->toAtom(), "gameModule")))
            .setUserData(game::objectOf(data));
        return data;
    }

    // Counts lines that contain the text, not occurrences within a line, over everything traced so
    // far and not just the last call.
    int logged(const std::string& text) const
    {
        int count = 0;
        // The comparison is a bool, so each matching line adds 1.
        for (const std::string& line : g_lines)
            count += line.find(text) != std::string::npos;
        return count;
    }
};

TEST_F(ClothingRulesTest, AnItemAnswersForItsOptionsTintAndForcingRules)
{
    // A script error ends the lambda and comes back as text, which fails this comparison and shows
    // the message. An ASSERT inside the lambda returns from the lambda alone, so the checks after
    // this block still run.
    ASSERT_EQ(inGame([&] {
        const Atom plain = item();
        EXPECT_EQ(textOf(get(plain, "gender")), "all");
        EXPECT_EQ(numberOf(get(plain, "price")), 0);
        EXPECT_EQ(get(plain, "inStore"), kTrueAtom);
        EXPECT_EQ(get(plain, "addToDefaultInventory"), kFalseAtom);
        EXPECT_EQ(numberOf(get(plain, "decalMatchColor")), -1);
        for (const char* field : { "limitColor1", "limitColor2", "limitColor3", "limitDecalColor",
                 "decalSwap", "colorForceMatch", "minorColors" })
            EXPECT_TRUE(atomIsNullOrUndefined(get(plain, field))) << field;
        EXPECT_EQ(askItem(plain, "isTinting"), kFalseAtom);
        // A mask of 0 asks for no bits, so even an item without options has it. Callers can't use
        // hasOption(0) to learn whether an item has options.
        EXPECT_EQ(askItem(plain, "hasOption", { num(0) }), kTrueAtom);
        EXPECT_EQ(askItem(plain, "isMinorColor", { num(1) }), kFalseAtom);
        EXPECT_EQ(askItem(plain, "isForcingColor", { num(2) }), kFalseAtom);
        EXPECT_EQ(numberOf(askItem(plain, "getForceColor", { num(2), num(RED), num(BLUE), num(0) })), 0);
        // An empty artwork name still tints.
        EXPECT_EQ(askItem(item({ { TINTSKU, text("") } }), "isTinting"), kTrueAtom);

        // Both constants are sums of several bits: 8250 is 8192 + 32 + 16 + 8 + 2, and 16777240 is
        // 16777216 + 16 + 8. That is why hasOption must compare the whole mask and not settle for
        // one shared bit.
        EXPECT_EQ(constant("JACKET_COLLAR_COVERARMS"), 8250);
        EXPECT_EQ(constant("GLOVE_LONG"), 16777240);
        // A mask needs all its bits; a bit answers for every name it carries.
        const Atom glove = item({ { TYPE, text("jacket") }, { OPTIONS, num(constant("GLOVE_FOREARM")) } });
        EXPECT_EQ(askItem(glove, "hasOption", { num(constant("GLOVE_LONG")) }), kFalseAtom);
        EXPECT_EQ(askItem(glove, "hasOption", { num(constant("OPTIONS_HAS_HAND")) }), kTrueAtom);
        const Atom hair
            = item({ { TYPE, text("hair") }, { OPTIONS, num(constant("OPTIONS_HAS_BACK_HAIR")) } });
        // The same bit has one name for hair and another for jackets, so hasOption says yes to a
        // jacket's question about hair. Code that asks must check the item's type first.
        EXPECT_EQ(askItem(hair, "hasOption", { num(constant("OPTIONS_IS_CLOSED_JACKET")) }), kTrueAtom);

        // The first rule that applies wins.
        const Atom forced
            = item({ { FORCE, rows({ list({ 1, RED, 2, WHITE }), list({ 2, BLUE, 2, BLACK }) }) },
                { MINOR, list({ 2, 3 }) } });
        const auto force = [&](double slot, double c1, double c2, double c3) {
            return numberOf(askItem(forced, "getForceColor", { num(slot), num(c1), num(c2), num(c3) }));
        };
        // Red and blue satisfy both rows, and the first gives white. With green in slot 1 only the
        // second row holds, giving black; with green in both, neither does and the answer is 0.
        // Slot 3 is no row's target, so it also gets 0.
        EXPECT_EQ(force(2, RED, BLUE, GRAY), WHITE);
        EXPECT_EQ(force(2, GREEN, BLUE, GRAY), BLACK);
        EXPECT_EQ(force(2, GREEN, GREEN, GRAY), 0);
        EXPECT_EQ(force(3, RED, BLUE, GRAY), 0);
        EXPECT_EQ(askItem(forced, "isForcingColor", { num(2) }), kTrueAtom);
        EXPECT_EQ(askItem(forced, "isForcingColor", { num(4) }), kFalseAtom);
        EXPECT_EQ(askItem(forced, "isMinorColor", { num(3) }), kTrueAtom);
        EXPECT_EQ(askItem(forced, "isMinorColor", { num(1) }), kFalseAtom);
    }),
        "");
    // A rule that is no list is the null-reference error.
    const std::string error = inGame([&] {
        askItem(item({ { FORCE, rows({ kNullAtom }) } }), "isForcingColor", { num(2) });
    });
    // Only the error's number is looked for, so the wording of the message may differ.
    EXPECT_NE(error.find("1009"), std::string::npos) << error;
}

TEST_F(ClothingRulesTest, TintedSKUsAreReadAndWrittenSlotBySlot)
{
    ASSERT_EQ(inGame([&] {
        // Slots count from 1 here, while the expected vectors count from 0, hence the k - 1 in the
        // loop below.
        const auto slot = [&](const char* sku, double k) {
            return numberOf(ask("getColorFromSKU", { text(sku), num(k) }));
        };
        const auto all = [&](const char* sku) { return numbers(ask("getAllColorsFromSKU", { text(sku) })); };
        EXPECT_EQ(textOf(ask("getBaseSKU", { text("tint_pants_1") })), "tint_pants_1");
        EXPECT_EQ(textOf(ask("getBaseSKU", { text("tint_pants_1:DR-0-W") })), "tint_pants_1");
        struct Case {
            const char* sku;
            std::vector<double> slots, all;
        };
        // The slots column holds four answers, one for each k from 1 to 4, while the all column
        // holds just as many as there are codes. For "DR-0-W" that is three colours in all, with
        // kNoColour as the fourth slot's answer.
        const Case cases[] = {
            { "tint_pants_1", { kNoColour, kNoColour, kNoColour, kNoColour }, {} },
            { "tint_pants_1:DR-0-W", { DARKRED, 0, WHITE, kNoColour }, { DARKRED, kUntinted, WHITE } },
            // A second ":" ends the codes.
            { "tint_pants_1:DR:W", { DARKRED, kNoColour, kNoColour, kNoColour }, { DARKRED } },
            // Pure black has no code: "0" reads as 0 one way and as untinted the other.
            { "x:0", { 0, kNoColour, kNoColour, kNoColour }, { kUntinted } },
            // A colour without a code is its number; letters that are no code read 0.
            { "x:10181820-ZZ", { 10181820, 0, kNoColour, kNoColour }, { 10181820, 0 } },
        };
        for (const Case& c : cases) {
            for (int k = 1; k <= 4; ++k)
                EXPECT_EQ(slot(c.sku, k), c.slots[k - 1]) << c.sku << " " << k;
            EXPECT_EQ(all(c.sku), c.all) << c.sku;
        }
        EXPECT_EQ(textOf(ask("getCodeFromColor", { num(WHITE) })), "W");
        EXPECT_EQ(numberOf(ask("getColorFromCode", { text("BS") })), constant("TINT_BRASS"));

        // The flags come by value, so adding the artwork name here changes a copy and leaves the
        // caller's map alone. It makes the item tinted, without which generateTintCode would write
        // no codes.
        const auto code = [&](std::map<int, Atom> flags, double c1, double c2, double c3, double c4) {
            flags[TINTSKU] = text("tint_x");
            return textOf(ask("generateTintCode", { item(flags), num(c1), num(c2), num(c3), num(c4) }));
        };
        // Slot 2 isn't tinted but is written "0" to keep white in third place, since codes are
        // read by position. The decal after the last tinted slot is dropped. With the decal alone
        // tinted, three zeros must come before its code.
        EXPECT_EQ(code({ { TINT1, kTrueAtom }, { TINT3, kTrueAtom } }, RED, BLUE, WHITE, GREEN), ":R-0-W");
        EXPECT_EQ(code({ { TINTDECAL, kTrueAtom } }, RED, BLUE, WHITE, GREEN), ":0-0-0-G");
        EXPECT_EQ(code({ { TINT1, kTrueAtom } }, RED, BLUE, WHITE, GREEN), ":R");
        EXPECT_EQ(code({}, RED, BLUE, WHITE, GREEN), "");
        // Pure black, a negative colour and NaN are all written "0"; a colour
        // without a code as its number.
        EXPECT_EQ(code({ { TINT1, kTrueAtom }, { TINT2, kTrueAtom } }, 0, -5, 0, 0), ":0-0");
        EXPECT_EQ(code({ { TINT1, kTrueAtom } }, std::nan(""), 0, 0, 0), ":0");
        // 0x9B5CBC is 10181820 in decimal, the same number the "x:10181820-ZZ" case reads back, so
        // a colour without a code survives writing and reading.
        EXPECT_EQ(code({ { TINT1, kTrueAtom } }, 0x9B5CBC, 0, 0, 0), ":10181820");
        // An item that is not tinted has no codes.
        EXPECT_EQ(textOf(ask("generateTintCode",
                      { item({ { TINT1, kTrueAtom } }), num(RED), num(0), num(0), num(0) })),
            "");
    }),
        "");
    // Each method gets its own inGame() call, because the first error would end the lambda and
    // leave the second method untried.
    for (const char* method : { "getBaseSKU", "getAllColorsFromSKU" }) {
        const std::string error = inGame([&] { ask(method, { kNullAtom }); });
        EXPECT_NE(error.find("1009"), std::string::npos) << method << " " << error;
    }
}

TEST_F(ClothingRulesTest, ColoursAreKeptWithinAnItemsRulesAndTintedSKUsChecked)
{
    ASSERT_EQ(inGame([&] {
        // The number is an index from 0 that wraps round the list: 3 modulo 2 is 1, which is blue.
        // fixColorsForLimits counts slots from 1, which explains the slot - 1 in its rule.
        EXPECT_EQ(numberOf(ask("getElementFromColorArray", { list({ RED, BLUE }), num(3) })), BLUE);
        const auto fix = [&](Atom of, double c1, double c2, double c3, double c4) {
            return numbers(ask("fixColorsForLimits", { of, num(c1), num(c2), num(c3), num(c4) }));
        };
        // A colour outside its slot's list takes the list's element (slot - 1) modulo its length.
        const Atom limited = item({ { LIMIT2, list({ GREEN }) }, { LIMIT3, list({}) } });
        // Slot 1 has no list and keeps red. Slot 2 allows green alone, so blue becomes element 1
        // modulo 1, which is 0. Slot 3's list is empty, so there is no element to take and the
        // colour reads as NaN; that is checked with isnan because NaN fails every equality.
        const std::vector<double> fixed = fix(limited, RED, BLUE, WHITE, BLACK);
        EXPECT_EQ(fixed[0], RED);
        EXPECT_EQ(fixed[1], GREEN);
        EXPECT_TRUE(std::isnan(fixed[2]));
        EXPECT_EQ(fixed[3], BLACK);
        const Atom metal = get(m_clothing, "metalPalette");
        // Red is not among the metals, so slots 1, 2 and 3 take elements 0, 1 and 2 of the same
        // list and end up different from one another. The decal has no list and stays red.
        EXPECT_EQ(fix(item({ { LIMIT1, metal }, { LIMIT2, metal }, { LIMIT3, metal } }), RED, RED, RED, RED),
            (std::vector<double> { GRAY, DARKGRAY, CREAM, RED }));
        // The decal takes colour 2 as it was before slot 2 is forced.
        const Atom matched = item({ { MATCH, num(2) }, { FORCE, rows({ list({ 1, RED, 2, WHITE }) }) } });
        // The decal's own black is replaced by blue, the second colour passed in, though slot 2
        // itself ends up white. Forcing slot 2 before the decal is matched would make the decal
        // white too.
        EXPECT_EQ(fix(matched, RED, BLUE, GREEN, BLACK), (std::vector<double> { RED, WHITE, GREEN, BLUE }));

        // The Saucy Tee's sauce forces its other two slots; the Logo Cap's navy its trim.
        const Atom sauce = ask("getItemFromSKU", { text("tint_tshirt_sauce") });
        EXPECT_EQ(
            fix(sauce, 13420885, RED, RED, RED), (std::vector<double> { 13420885, 15065460, 16777128, RED }));
        const Atom logo = ask("getItemFromSKU", { text("tint_logocap") });
        // The rule is read from the item so that its colours needn't be written out again here.
        // The size is asserted before elements 1 to 3 are used.
        const std::vector<double> navyTrim = numbers(at(get(logo, "colorForceMatch"), 19));
        ASSERT_EQ(navyTrim.size(), 4u);
        const std::vector<double> cap = fix(logo, navyTrim[1], RED, RED, RED);
        EXPECT_EQ(cap[0], navyTrim[1]);
        // Element 2 of the rule is the forced slot, counted from 1, so one is taken off to index
        // the result.
        EXPECT_EQ(cap[uint32_t(navyTrim[2]) - 1], navyTrim[3]);
        // Each fault is one line; a valid SKU none.
        const Atom one = item({ { TINTSKU, text("x") }, { TINT1, kTrueAtom } });
        // The three items tint slot 1, slots 1 and 2, and slots 1 and 3. The last has a gap in the
        // middle, which a valid SKU must fill with "0".
        const Atom two = item({ { TINTSKU, text("x") }, { TINT1, kTrueAtom }, { TINT2, kTrueAtom } });
        const Atom three = item({ { TINTSKU, text("x") }, { TINT1, kTrueAtom }, { TINT3, kTrueAtom } });
        struct Check {
            Atom of;
            const char* sku;
            std::vector<std::string> lines;
        };
        // The messages count differently: "could not be found" numbers the codes from 0, so QQ in
        // "x:R-QQ" is color 1, while "when it is blocked" numbers slots from 1, so W in "x:R-W" is
        // color 2. A colour given as its number is read elsewhere but reported here.
        const Check checks[] = {
            { one, "x", { "ERROR - x doesn't have tinting information." } },
            { two, "x:R-QQ", { "ERROR - x:R-QQ color 1 could not be found." } },
            { two, "x:10181820-W", { "ERROR - x:10181820-W color 0 could not be found." } },
            { two, "x:R", { "ERROR - x:R: Not enough colors" } },
            { one, "x:R-W",
                { "ERROR - x:R-W: Too many colors", "ERROR - x:R-W: Has a color 2 when it is blocked." } },
            { three, "x:R-0-W", {} },
            { three, "x:R-B-W", { "ERROR - x:R-B-W: Has a color 2 when it is blocked." } },
        };
        for (const Check& c : checks) {
            // The log already holds lines from earlier rounds, so the size is noted and only the
            // lines after it belong to this check.
            const size_t before = g_lines.size();
            ask("checkValidTinting", { c.of, text(c.sku) });
            std::vector<std::string> lines;
            for (size_t i = before; i < g_lines.size(); ++i)
                lines.push_back(g_lines[i]);
            // The counts must agree before the loop below, which indexes both vectors with one
            // counter.
            ASSERT_EQ(lines.size(), c.lines.size()) << c.sku;
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
        }
    }),
        "");
}

TEST_F(ClothingRulesTest, TheTintedPrizesPassTheirCheckSilently)
{
    // Start-up checked each one as it set the prizes.
    EXPECT_EQ(logged("ERROR - "), 0);
    ASSERT_EQ(inGame([&] {
        const Atom gameData = moduleField("gameData");
        // Gathers the SKUs that carry colour codes, known by their ":", from the prize boards and
        // the specials. A special without a prize reads "(null)", has no ":" and is passed over.
        std::vector<std::string> tinted;
        const Atom boards = get(gameData, "minigamePrizes");
        for (uint32_t b = 0; b < length(boards); ++b)
            for (const std::string& sku : texts(at(boards, b)))
                if (sku.find(':') != std::string::npos)
                    tinted.push_back(sku);
        const Atom specials = get(gameData, "specials");
        for (uint32_t i = 0; i < length(specials); ++i)
            if (const std::string sku = textOf(get(at(specials, i), "prizeSKU"));
                sku.find(':') != std::string::npos)
                tinted.push_back(sku);
        // The exact count keeps the loop below from passing on an empty or shortened list. It has
        // to change when tinted prizes are added or removed.
        ASSERT_EQ(tinted.size(), 70u);
        for (const std::string& sku : tinted) {
            const Atom found = ask("getItemFromSKU", { text(sku) });
            // Stops at an unknown SKU, since the next lines call a method and read a field on the
            // item found.
            ASSERT_FALSE(atomIsNull(found)) << sku;
            EXPECT_EQ(askItem(found, "isTinting"), kTrueAtom) << sku;
            EXPECT_EQ(get(found, "inStore"), kTrueAtom) << sku;
            ask("checkValidTinting", { found, text(sku) });
        }
    }),
        "");
    // Counts the whole log, so it covers both the start-up checks and the calls just made.
    EXPECT_EQ(logged("ERROR - "), 0);
}

TEST_F(ClothingRulesTest, PalettesAreNewListsButAMonthsIsTheCatalogues)
{
    ASSERT_EQ(inGame([&] {
        // An unknown tag is no error here: it gets the full main palette, like a slot without a
        // list of its own.
        const Atom first = ask("getMainPalette", { text("tint_nosuch"), num(1) });
        const std::vector<double> main = numbers(first);
        ASSERT_EQ(main.size(), 48u);
        EXPECT_EQ(std::vector<double>(main.begin(), main.begin() + 3),
            (std::vector<double> { RED, DARKRED, 0xCE3F68 }));
        EXPECT_EQ(main.back(), WHITE);
        EXPECT_EQ(main[46], GRAY);
        // Filled once; every answer a list of its own.
        const Atom second = ask("getMainPalette", { text("tint_pants_1:L"), num(4) });
        // Comparing atoms compares the list objects, while numbers() compares what they hold. The
        // two answers must hold the same colours yet be different objects.
        EXPECT_NE(second, first);
        EXPECT_EQ(numbers(second), main);
        EXPECT_EQ(numbers(get(m_clothing, "mainPalette")), main);
        // Taking a colour off the first answer must not shorten the catalogue's own list, which a
        // caller could otherwise damage for everyone after it.
        game::call(m_t, first, "pop");
        EXPECT_EQ(length(get(m_clothing, "mainPalette")), 48u);
        // A chosen slot with a list offers a copy of it.
        const Atom denim = ask("getMainPalette", { text("tint_pants_10:D-GO"), num(1) });
        EXPECT_NE(denim, get(m_clothing, "denimPalette"));
        EXPECT_EQ(numbers(denim), numbers(get(m_clothing, "denimPalette")));

        const Atom months = get(m_clothing, "holidayPalettes");
        // Months 0 to 12 give the very list held in holidayPalettes, not a copy, so whatever a
        // caller does to it changes the catalogue.
        EXPECT_EQ(ask("getHolidayPalette", { num(0) }), at(months, 0));
        EXPECT_EQ(ask("getHolidayPalette", { num(12) }), at(months, 12));
        // Outside that range the answer is an empty list, made anew for each call: it is neither
        // month 0's list nor the one a second call returns.
        for (double month : { 13.0, -1.0 }) {
            const Atom none = ask("getHolidayPalette", { num(month) });
            EXPECT_EQ(length(none), 0u) << month;
            EXPECT_NE(none, at(months, 0)) << month;
            EXPECT_NE(none, ask("getHolidayPalette", { num(month) })) << month;
        }

        const Atom set = game::construct(m_t, "verodIred.data.TintGroupsColorSet", { text("shirt") });
        EXPECT_EQ(textOf(get(set, "type")), "shirt");
        // Keeps a hold on the list itself, because destroy() sets the field to null and the
        // emptied list could not be reached through the set any more.
        const Atom held = get(set, "color1");
        game::call(m_t, held, "push", { num(RED) });
        game::call(m_t, held, "push", { num(BLUE) });
        EXPECT_EQ(length(get(set, "color4")), 0u);
        game::call(m_t, set, "destroy");
        EXPECT_EQ(length(held), 0u);
        for (const char* field : { "type", "color1", "color2", "color3", "color4" })
            EXPECT_TRUE(atomIsNull(get(set, field))) << field;
    }),
        "");
}

TEST_F(ClothingRulesTest, LookUpsBySKUReduceItToItsTag)
{
    ASSERT_EQ(inGame([&] {
        const Atom pants = ask("getItemFromSKU", { text("tint_pants_1") });
        EXPECT_EQ(textOf(get(pants, "tag")), "tint_pants_1");
        // The codes after ":" play no part in the search, so the tinted SKU gives the same item
        // object as the bare tag.
        EXPECT_EQ(ask("getItemFromSKU", { text("tint_pants_1:DR") }), pants);
        EXPECT_TRUE(atomIsNull(ask("getItemFromSKU", { text("tint_nosuch:R") })));
        EXPECT_EQ(ask("clothingIsTinting", { text("tint_pants_1:L") }), kTrueAtom);
        EXPECT_EQ(ask("clothingIsTinting", { text("stubble") }), kFalseAtom);
        EXPECT_EQ(ask("clothingIsTinting", { text("tint_nosuch") }), kFalseAtom);
        // An unknown tag answers false even for a mask of 0, which any item found would meet. So
        // false may mean either no such item or no such option.
        EXPECT_EQ(ask("clothingHasOption", { text("tint_nosuch"), num(0) }), kFalseAtom);
        EXPECT_EQ(
            ask("clothingHasOption", { text("stubble"), num(constant("FACIALHAIR_JUSTBASE")) }), kTrueAtom);
        listed({ { TAG, text("x_suffixed_M") } });
        // The tag on the list ends in "_M". The SKU without that ending is found only when the
        // second argument is true; the full tag is found without it.
        EXPECT_EQ(ask("clothingExists", { text("x_suffixed:R") }), kFalseAtom);
        EXPECT_EQ(ask("clothingExists", { text("x_suffixed:R"), kTrueAtom }), kTrueAtom);
        EXPECT_EQ(ask("clothingExists", { text("x_suffixed_M") }), kTrueAtom);

        // The starter month's bonus waits for the first year to end.
        const Atom saveData = standInSaveData(rows({}));
        listed({ { TAG, text("x_february") }, { HOLIDAY, num(2) } });
        // The item's bonus month is 2, the month asked, and still the answer is false while
        // isNewYear() is false. Month 1's hat is not held back in that way.
        EXPECT_EQ(ask("clothingHasHolidayBonus", { text("x_february"), num(2) }), kFalseAtom);
        EXPECT_EQ(ask("clothingHasHolidayBonus", { text("newyears_hat_1"), num(1) }), kTrueAtom);
        EXPECT_EQ(ask("clothingHasHolidayBonus", { text("newyears_hat_1"), num(2) }), kFalseAtom);
        EXPECT_EQ(ask("clothingHasHolidayBonus", { text("tint_pants_1"), num(0) }), kFalseAtom);
        // A year has gone by: isNewYear() answers a text.
        game::set(
            m_t, saveData, "isNewYear", get(get(game::definition(m_t, "Object"), "prototype"), "toString"));
        // The borrowed toString gives a non-empty text, which counts as true, and the same
        // question about month 2 now gets yes.
        EXPECT_EQ(ask("clothingHasHolidayBonus", { text("x_february"), num(2) }), kTrueAtom);

        // Colours matching months 3 and 9 equally: the lower, or the month asked.
        listed(
            { { TAG, text("x_theme") }, { TINTSKU, text("x") }, { TINT1, kTrueAtom }, { TINT2, kTrueAtom } });
        listed({ { TAG, text("x_minor") }, { TINTSKU, text("x") }, { TINT1, kTrueAtom }, { TINT2, kTrueAtom },
            { MINOR, list({ 2 }) } });
        listed({ { TAG, text("x_hat5") }, { HOLIDAY, num(5) } });
        listed({ { TAG, text("x_hat7") }, { TINTHOLIDAY, num(7) } });
        const auto theme = [&](const char* sku, double month) {
            return numberOf(ask("getClothingMatchingTheme", { text(sku), num(month) }));
        };
        const auto frame = [&](const char* sku, double month) {
            return numberOf(ask("getClothingThemeFrame", { text(sku), num(month) }));
        };
        EXPECT_EQ(theme("x_theme:FU-K", 0), 3); // fuchsia: March; black: September and October
        // Fuchsia scores for March and black for September and October, one match each. Asked for
        // 9, which is among the tied months, it answers 9; asked for 7, which matches neither
        // colour, it falls back to the lowest, 3.
        EXPECT_EQ(theme("x_theme:FU-K", 9), 9);
        EXPECT_EQ(theme("x_theme:FU-K", 7), 3);
        EXPECT_EQ(theme("x_minor:FU-K", 9), 3); // a minor slot never counts
        // These items have a bonus month and no colours that could argue for another, so the month
        // asked makes no difference.
        for (double month : { 0.0, 5.0, 11.0 }) {
            EXPECT_EQ(theme("x_hat5", month), 5) << month;
            EXPECT_EQ(theme("x_hat7", month), 7) << month;
        }
        // An untinted item's own colours (red and green: May and December alike) name its month.
        listed({ { TAG, text("x_own") }, { LIMIT1, list({ RED, GREEN }) } });
        listed({ { TAG, text("x_own10") }, { HOLIDAY, num(10) }, { LIMIT1, list({ RED, GREEN }) } });
        EXPECT_EQ(theme("x_own", 0), 5);
        EXPECT_EQ(theme("x_own", 2), 2);
        EXPECT_EQ(theme("x_own", 3), 5);
        // Here the bonus month, 10, is the fallback instead of the best-matching one. Asked for
        // 12, whose colours include the item's red and green, it answers 12 all the same.
        EXPECT_EQ(theme("x_own10", 3), 10);
        EXPECT_EQ(theme("x_own10", 12), 12);
        EXPECT_EQ(theme("x_theme:GR-GR", 0), 0);
        // A theme of 0 means none, and the frame for none is 13. A real month is its own frame, as
        // 3 shows below.
        EXPECT_EQ(frame("x_theme:GR-GR", 0), 13);
        EXPECT_EQ(frame("x_theme:FU-K", 0), 3);
        EXPECT_EQ(theme("", 3), 0);
        // A null SKU is answered with the frame for no theme, unlike getItemFromSKU, which raises
        // the null-reference error at the end of this test.
        EXPECT_EQ(numberOf(ask("getClothingThemeFrame", { kNullAtom, num(3) })), 13);
        // A tag the catalogue lacks (a save file may hold one): no theme, one line.
        EXPECT_EQ(theme("tint_nosuch:R", 2), 0);
        EXPECT_EQ(frame("tint_nosuch:R", 2), 13);
        // One line from the theme call and one from the frame call above.
        EXPECT_EQ(logged("tint_nosuch:R"), 2);

        // The declared answers of tint groups and bulky versions.
        EXPECT_TRUE(atomIsNull(ask("getTintGroup", { text("tint_pants_1") })));
        EXPECT_EQ(length(ask("getTintVariations", { text("tint_pants_1") })), 0u);
        EXPECT_EQ(numberOf(ask("getTintGroupHolidayBonus", { text("tint_pants_1") })), 0);
        EXPECT_EQ(ask("isTintGroup", { text("tint_pants_1") }), kFalseAtom);
        EXPECT_EQ(ask("clothingHasBulky", { text("tint_pants_1") }), kFalseAtom);
        EXPECT_TRUE(atomIsNull(ask("getFirstTintVariation", { text("tint_pants_1") })));
    }),
        "");
    const std::string error = inGame([&] { ask("getItemFromSKU", { kNullAtom }); });
    EXPECT_NE(error.find("1009"), std::string::npos) << error;
}

TEST_F(ClothingRulesTest, TheListsOfferWhatTheirCallerMayChoose)
{
    ASSERT_EQ(inGame([&] {
        // What the player owns: two pairs of pants, a SKU that names no item, and one that is not
        // pants, so that the pants list further down has something to skip and something to filter
        // out.
        const Atom saveData = standInSaveData(rows({ text("tint_pants_1:DR"), text("tint_nosuch:R"),
            text("tint_buttondown_dollopia:W-W-LW-DL"), text("tint_pants_3:R-DR") }));
        const Atom items = get(m_clothing, "clothing");
        const auto field = [&](uint32_t i, const char* name) { return get(at(items, i), name); };
        const auto tags
            = [&](std::initializer_list<Atom> args) { return texts(ask("getAvailableClothingTags", args)); };
        // The shop in a month: its items first, last found first; other months' items left out.
        game::set(m_t, saveData, "tint_santahat", kTrueAtom); // owned
        // Each month's last item found, and its hat that counts in that month only (none in December).
        const std::map<double, std::pair<std::string, std::string>> months
            = { { 12, { "tint_snowflakehat", "tint_santahat" } },
                  { 1, { "tint_rainbowbucket", "newyears_hat_1" } },
                  { 10, { "tint_witchhat", "halloween_hat_1" } } };
        for (const auto& [month, expected] : months) {
            const auto& [last, hat] = expected;
            // The third argument asks for the shop's stock and the sixth is the month. The loop
            // below works out the same list from the items' fields, and the two must agree in
            // order as well as content.
            const std::vector<std::string> shop
                = tags({ text("any"), text("male"), kTrueAtom, kFalseAtom, kFalseAtom, num(month) });
            std::vector<std::string> own, others;
            for (uint32_t i = 0; i < length(items); ++i) {
                const std::string tag = textOf(field(i, "tag")), gender = textOf(field(i, "gender"));
                // Left out of the expected shop: items not in store, hair, items whose gender is
                // not "all", "swap" or "male", and the hat marked as owned.
                if (field(i, "inStore") != kTrueAtom || textOf(field(i, "type")) == "hair"
                    || !(gender == "all" || gender == "swap" || gender == "male") || tag == "tint_santahat")
                    continue;
                const double bonus = numberOf(field(i, "holidayBonus"));
                // Inserting at the front turns the month's items round, so the last one found
                // leads. The rest keep catalogue order.
                if (bonus == month || numberOf(field(i, "tintHolidayBonus")) == month)
                    own.insert(own.begin(), tag);
                else if (bonus == 0)
                    others.push_back(tag);
            }
            // Must hold before the two lines below, which split the shop's list at own.size() and
            // would run past its end otherwise.
            ASSERT_GE(shop.size(), own.size()) << month;
            EXPECT_EQ(std::vector<std::string>(shop.begin(), shop.begin() + long(own.size())), own) << month;
            EXPECT_EQ(std::vector<std::string>(shop.begin() + long(own.size()), shop.end()), others) << month;
            // The fixed names tie the worked-out list to known items, so a mistake shared by the
            // loop and the catalogue would still show.
            EXPECT_EQ(own.front(), last) << month;
            EXPECT_EQ(std::count(own.begin(), own.end(), hat), hat == "tint_santahat" ? 0 : 1) << month;
            EXPECT_EQ(std::count(shop.begin(), shop.end(), "tint_santahat"), 0) << month;
            EXPECT_EQ(std::count(shop.begin(), shop.end(), "tint_pants_1"), 1) << month;
            EXPECT_EQ(std::count(shop.begin(), shop.end(), "luau_hat_1"), 0) << month;
        }
        // The fashion minigame's simple list leaves out exactly what covers other clothing.
        const std::vector<std::string> full = tags({ text("any"), text("female") });
        // The same question with the last argument true and month -1. The other arguments are
        // spelled out just to reach that last one.
        const std::vector<std::string> simple
            = tags({ text("any"), text("female"), kTrueAtom, kFalseAtom, kFalseAtom, num(-1), kTrueAtom });
        const std::map<std::string, std::vector<const char*>> covering = { { "shirt",
                                                                               { "OPTIONS_IS_DRESS" } },
            { "jacket", { "OPTIONS_HIDE_SHIRTBODY", "OPTIONS_HIDE_PANTS", "OPTIONS_IS_CLOSED_JACKET" } },
            { "acca", { "OPTIONS_IS_NECKLACE", "OPTIONS_IS_OVERALLS" } } };
        std::vector<std::string> uncovered;
        std::map<std::string, int> left;
        for (const std::string& tag : full) {
            const Atom found = ask("getItemFromSKU", { text(tag) });
            const std::string type = textOf(get(found, "type"));
            bool covers = false;
            // The options are looked up by the item's type because one bit means different things
            // on different types. Asking all six of every item would count hair and others as
            // covering.
            if (covering.count(type))
                for (const char* option : covering.at(type))
                    covers = covers || askItem(found, "hasOption", { num(constant(option)) }) == kTrueAtom;
            if (covers)
                ++left[type];
            else
                uncovered.push_back(tag);
        }
        EXPECT_EQ(simple, uncovered);
        // Three types left out means a covering shirt was found as well as a jacket and an acca.
        // The size is read first, since left[...] adds a missing key.
        EXPECT_EQ(left.size(), 3u);
        EXPECT_GT(left["jacket"], 0);
        EXPECT_GT(left["acca"], 0);
        // Head pieces whatever the shop says; creation's choices; the glasses.
        EXPECT_EQ(tags({ text("hair"), text("male"), kTrueAtom }).size(), 68u);
        EXPECT_EQ(tags({ text("shirt"), text("male"), kFalseAtom, kTrueAtom }),
            (std::vector<std::string> { "tint_flatcollar_1", "tint_pointedcollar_1" }));
        const std::vector<std::string> glasses = tags({ text("accd"), text("male"), kFalseAtom, kTrueAtom });
        ASSERT_EQ(glasses.size(), 14u);
        EXPECT_EQ(glasses.front(), "tint_glasses01:GR");
        EXPECT_EQ(glasses.back(), "tint_glasses10:BZ");
        // Asking for this type with the creation flag set gives the same list, in the same order,
        // as the method made for it.
        EXPECT_EQ(glasses, texts(ask("getGlassesForCreation", {})));
        // What the player owns, with its colours; a SKU of no item skipped with one line.
        EXPECT_EQ(tags({ text("pants"), text("male"), kFalseAtom, kFalseAtom }),
            (std::vector<std::string> { "tint_pants_1:DR", "tint_pants_3:R-DR" }));
        EXPECT_EQ(logged("tint_nosuch:R"), 1);

        // A new worker's wardrobe, logged.
        const auto wardrobe
            = [&](std::initializer_list<Atom> args) { return texts(ask("getSKUsForInventory", args)); };
        EXPECT_EQ(wardrobe({ text("zaro"), text("female") }).size(), 11u);
        // The third argument turns on the "Generate Inventory" line checked below, which joins
        // this list with commas; element 4 here is the fifth SKU in that line.
        const std::vector<std::string> zorev = wardrobe({ text("zorev"), text("male"), kTrueAtom });
        ASSERT_EQ(zorev.size(), 8u);
        EXPECT_EQ(zorev[4], "tint_buttondown_vediru:W-W-LM");
        // The fourth argument adds the chosen glasses after the standard clothes. Without it the
        // list has four SKUs.
        EXPECT_EQ(wardrobe({ text("custom"), text("male"), kTrueAtom, text("tint_glasses02:K") }).back(),
            "tint_glasses02:K");
        EXPECT_EQ(wardrobe({ text("custom"), text("male"), kTrueAtom, text("") }).size(), 4u);
        EXPECT_EQ(wardrobe({ text("custom"), text("male") }).size(), 4u);
        EXPECT_EQ(logged("Generate Inventory: tint_buttondown_dollopia:W-W-LW-DL,tint_pants_1:L,"
                         "tint_shoes_wingtips2:LW-BR-W-L,tint_suspenders_bowtie:LW-GR-L,"
                         "tint_buttondown_vediru:W-W-LM,tint_pants_1:DR,tint_shoes1:LW-K-G,"
                         "tint_suspenders_bowtie:LM-GO-DR"),
            1);
        // Every SKU of the lists names an item, with valid colours.
        const size_t before = g_lines.size();
        for (const std::string& sku : wardrobe({ text("zaro"), text("female") })) {
            const Atom found = ask("getItemFromSKU", { text(sku) });
            ASSERT_FALSE(atomIsNull(found)) << sku;
            // Untinted items are passed over because checkValidTinting reports a SKU that has no
            // codes as an error.
            if (askItem(found, "isTinting") == kTrueAtom)
                ask("checkValidTinting", { found, text(sku) });
        }
        for (const std::string& sku : glasses)
            ask("checkValidTinting", { ask("getItemFromSKU", { text(sku) }), text(sku) });
        // Looks only at lines traced since the size was noted, so errors from earlier steps are
        // not blamed on these lists.
        for (size_t i = before; i < g_lines.size(); ++i)
            EXPECT_EQ(g_lines[i].find("ERROR - "), std::string::npos) << g_lines[i];
    }),
        "");
}

} // namespace
} // namespace clothingrules
