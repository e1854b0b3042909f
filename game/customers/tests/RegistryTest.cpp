// game/customers/tests/RegistryTest.cpp: the customer registry the game module
// makes at start-up: the index of every roster class, look-ups by name, the
// attribute getters and colours, the gallery's and menu's lists over a save
// record, and the seeded generator.
#include "game/customers/tests/RegistryFixture.h"

#include <cmath>

namespace {

using namespace tvmplus;

std::vector<std::string>& g_registryLines = gametest::tracedLines();

class RegistryTest : public gametest::RegistryFixture {
protected:
    RegistryTest()
        : gametest::RegistryFixture(GameStart::kOncePerSuite)
    {
    }
};

TEST_F(RegistryTest, EveryRosterClassHasItsIndexAndAnIndexWithoutOneIsTheNullReferenceError)
{
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(askNumber("getCustomerTotal"), 116);
        EXPECT_EQ(lengthOf(game::get(m_t, registry(), "customerDataFiles")), 117u);
        EXPECT_EQ(lengthOf(game::get(m_t, registry(), "customersIncluded")), 116u);
        EXPECT_EQ(askText("getCustomerName", { num(0) }), "Placeholder");
        EXPECT_EQ(askText("getCustomerName", { num(1) }), "Vuro");
        EXPECT_EQ(askText("getCustomerName", { num(8) }), "Alberto");
        EXPECT_EQ(askText("getCustomerName", { num(10) }), "Ivy");
        EXPECT_EQ(askText("getCustomerName", { num(116) }), "Zumpa Bartolo");
        // By name or clip name, from 1 up; the placeholder is never found.
        for (const auto& [name, index] : std::vector<std::pair<const char*, double>> { { "Placeholder", -1 },
                 { "Wylan B", 64 }, { "WylanB", 64 }, { "Big Pauly", 11 }, { "BigPauly", 11 },
                 { "Revodi", 92 }, { "Nobody", -1 } })
            EXPECT_EQ(askNumber("getCustomerIndex", { str(name) }), index) << name;
        EXPECT_EQ(askText("getCustomerClipName", { num(116) }), "ZumpaBartolo");
    }),
        "");
    for (const double index : { -1.0, 117.0, 2.5 }) {
        const std::string error = inMovie([&] { ask("isHuge", { num(index) }); });
        EXPECT_NE(error.find("#1009"), std::string::npos) << index << ": " << error;
    }
}

TEST_F(RegistryTest, AttributesColoursAndPhones)
{
    ASSERT_EQ(inMovie([&] {
        // Vadezi's house colour wins over its thumbnail's.
        EXPECT_EQ(askText("getCustomerColor", { num(2) }), "yellow");
        EXPECT_EQ(askNumber("getCustomerColorValue", { num(2) }), 0xAF5D3B);
        EXPECT_EQ(askNumber("getCustomerColorValue", { num(10) }), 0xD6BB66);
        EXPECT_EQ(askNumber("getCustomerColorValue", { num(0) }), 0xA1CB4B);
        // A label the table lacks gives the first value.
        const Atom placeholder = at(game::get(m_t, registry(), "customerDataFiles"), 0);
        game::set(m_t, placeholder, "thumbColor", str("mauve"));
        EXPECT_EQ(askNumber("getCustomerColorValue", { num(0) }), 0xA1CB4B);
        // Phones: the character codes of the clip name ("Joy" 306) mod 5, + 1.
        EXPECT_EQ(askNumber("getCustomerPhoneFrame", { num(13) }), 2);
        EXPECT_EQ(askNumber("getCustomerPhoneFrame", { num(10) }), 3);
        EXPECT_EQ(askText("getCustomerPhoneAnimation", { num(4) }), "takephoneordershort");
        EXPECT_EQ(askText("getCustomerPhoneAnimation", { num(8) }), "takephoneordertall");
        EXPECT_EQ(askText("getCustomerPhoneAnimation", { num(10) }), "takephoneorder");
        // Both flags: the short phone.
        game::set(m_t, placeholder, "usesShortPhone", kTrueAtom);
        game::set(m_t, placeholder, "usesTallPhone", kTrueAtom);
        EXPECT_EQ(askText("getCustomerPhoneAnimation", { num(0) }), "takephoneordershort");
        // A closer's favourite holiday is 13 though it has twelve; Ivy's is January.
        EXPECT_EQ(askNumber("getCustomerFavoriteHoliday", { num(2) }), 13);
        EXPECT_EQ(askNumber("getCustomerFavoriteHoliday", { num(10) }), 1);
        EXPECT_EQ(askNumber("getCustomerFavoriteHoliday", { num(0) }), 13);
        EXPECT_TRUE(numberOf(ask("isCloser", { num(7) })));
        EXPECT_FALSE(numberOf(ask("isCloser", { num(8) })));
        EXPECT_TRUE(numberOf(ask("isHuge", { num(11) })));
        EXPECT_TRUE(numberOf(ask("getCustomerInPool", { num(10) })));
        EXPECT_TRUE(numberOf(ask("getCustomerInApartment", { num(2) })));
        EXPECT_EQ(askNumber("getCustomerSecretSpecialIndex", { num(5) }), 1);
        EXPECT_EQ(askNumber("getCustomerQuilldeckNumber", { num(10) }), 129);
        EXPECT_EQ(texts(ask("getCustomerStickers", { num(10) })),
            (std::vector<std::string> { "coconuts", "coolada", "chilifeather" }));
        // No badge carries a sticker before the badges are made.
        EXPECT_EQ(askNumber("getCustomerStickerAmount", { num(10) }), 0);
        EXPECT_EQ(askText("getCustomerFirstGame", { num(17) }), "Zumpa's Crumbola");
    }),
        "");
}

TEST_F(RegistryTest, JoysOutfitNameOnlyWhileSheWearsTheAlternate)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        const auto name = [&](bool withOutfit) {
            return askText("getCustomerName", { num(13), withOutfit ? kTrueAtom : kFalseAtom });
        };
        EXPECT_EQ(name(true), "Joy");
        // Chosen but not owned: the default, with the error line.
        setRecord("customerWearing", 1, { { 13, 2 } });
        g_registryLines.clear();
        EXPECT_EQ(name(true), "Joy");
        ASSERT_FALSE(g_registryLines.empty());
        EXPECT_NE(g_registryLines.back().find(
                      "13 -- Trying to get Outfit #2, but you don't own it!  Stick to the default."),
            std::string::npos)
            << g_registryLines.back();
        setRecord("customerSecondOutfits", 0, { { 13, 1 }, { 31, 1 } });
        EXPECT_EQ(name(true), "Zivoze");
        EXPECT_EQ(name(false), "Joy");
        setRecord("customerWearing", 1, { { 13, 4 }, { 31, 2 } });
        EXPECT_EQ(name(true), "Zivoze");
        EXPECT_EQ(askText("getCustomerName", { num(31), kTrueAtom }), "Rar Azidive");
        setRecord("customerWearing", 1, { { 13, 3 } });
        EXPECT_EQ(name(true), "Joy");
    }),
        "");
}

// Records of the gallery: available customers sorted by the key, the others
// after them in index order.
TEST_F(RegistryTest, TheGallerysListsSortTheAvailableCustomersAndPutTheOthersLast)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        // Customers 10, 20, 30 and 40 are available; 50 unlocked but never met;
        // the rest locked.
        setRecord("customersUnlocked", 0, { { 10, 1 }, { 20, 1 }, { 30, 1 }, { 40, 1 }, { 50, 1 } });
        setRecord("customerVisits", 0, { { 10, 3 }, { 20, 1 }, { 30, 2 } });
        setRecord("customerFirstVisit", 0, { { 10, 2 }, { 20, 5 }, { 30, 9 }, { 40, 3 } });
        setRecord("customerSeals", 0, { { 20, 1 }, { 40, 2 } });
        setRecord("customerStars", 0, { { 10, 4 }, { 30, 3 } });
        const auto order = [&](const char* key) {
            std::vector<double> out;
            const Atom records = ask("getCustomersForMenu", { str(key) });
            for (uint32_t i = 0; i < lengthOf(records); ++i)
                out.push_back(numberOf(game::get(m_t, at(records, i), "idx")));
            return out;
        };
        const auto head
            = [](std::vector<double> all) { return std::vector<double>(all.begin(), all.begin() + 5); };
        EXPECT_EQ(head(order("xyz")), (std::vector<double> { 10, 20, 30, 40, 1 }));
        EXPECT_EQ(order("xyz").size(), 116u);
        // stars: seal × 5 + stars (4, 5, 3, 10); new: the latest first visit.
        EXPECT_EQ(head(order("stars")), (std::vector<double> { 40, 20, 10, 30, 1 }));
        EXPECT_EQ(head(order("new")), (std::vector<double> { 30, 20, 40, 10, 1 }));
        EXPECT_EQ(
            head(order("abc")), (std::vector<double> { 40, 10, 30, 20, 1 })); // Dorrin, Ivy, Shannon, Tohru
        // The record's fields.
        const Atom first = at(ask("getCustomersForMenu", { str("xyz") }), 0);
        EXPECT_EQ(textOf(game::get(m_t, first, "name")), "Ivy");
        EXPECT_EQ(numberOf(game::get(m_t, first, "day")), 2);
        EXPECT_EQ(numberOf(game::get(m_t, first, "stars")), 4);
        EXPECT_EQ(numberOf(game::get(m_t, first, "stickers")), 0);
        EXPECT_EQ(textOf(game::get(m_t, first, "alt")), "false");
        // Never visited: the largest int as its day.
        const Atom never = at(ask("getCustomersForMenu", { str("xyz") }), 4);
        EXPECT_EQ(numberOf(game::get(m_t, never, "day")), 2147483647);

        EXPECT_EQ(askNumber("getNumCustomersUnlocked"), 3);
        g_registryLines.clear();
        EXPECT_FALSE(numberOf(ask("anyCustomersHaveGiftBox", { kFalseAtom })));
        ASSERT_EQ(g_registryLines.size(), 2u);
        EXPECT_NE(g_registryLines[0].find("(((Checking if any customers have a gift box available)))"),
            std::string::npos);
        EXPECT_NE(g_registryLines[1].find("(((Took "), std::string::npos);
    }),
        "");
}

// Stickers count through the badges that carry them; three earned and no
// second outfit is a waiting gift box, which ranks above three stickers.
TEST_F(RegistryTest, StickersEarnedAndTheGiftBoxTheyBring)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        setRecord("customersUnlocked", 0, { { 10, 1 }, { 12, 1 }, { 15, 1 } });
        auto* badges = arrayClassOf(m_t)->newArray();
        for (const char* sku : { "coconuts", "coolada", "chilifeather", "pizza", "holipowder" }) {
            const Atom badge = game::construct(m_t, "Object");
            game::set(m_t, badge, "stickerSKU", str(sku));
            badges->push(badge);
        }
        game::set(m_t, moduleField("challengeManager"), "badges", badges->toAtom());
        game::set(
            m_t, user(), "medalsEarned", game::numbers(m_t, std::vector<double> { 1, 1, 1, 1, 0 })->toAtom());
        // Ivy has all three; Edna (coolada, pizza, anchovy) two; Cherissa's
        // holipowder is not earned.
        EXPECT_EQ(askNumber("getCustomerStickerAmount", { num(10) }), 3);
        EXPECT_EQ(askNumber("getCustomerStickerAmount", { num(12) }), 2);
        EXPECT_EQ(askNumber("getCustomerStickerAmount", { num(15) }), 0);
        const Atom records = ask("getCustomersForMenu", { str("stickers") });
        std::vector<double> order, stickers;
        for (uint32_t i = 0; i < 3; ++i) {
            order.push_back(numberOf(game::get(m_t, at(records, i), "idx")));
            stickers.push_back(numberOf(game::get(m_t, at(records, i), "stickers")));
        }
        EXPECT_EQ(order, (std::vector<double> { 10, 12, 15 }));
        EXPECT_EQ(stickers, (std::vector<double> { 4, 2, 0 }));
        EXPECT_TRUE(numberOf(ask("anyCustomersHaveGiftBox", { kFalseAtom })));
        // Opened: no box; both sticker lessons learnt: not even asked.
        setRecord("customerSecondOutfits", 0, { { 10, 1 } });
        EXPECT_FALSE(numberOf(ask("anyCustomersHaveGiftBox", { kFalseAtom })));
        setRecord("customerSecondOutfits", 0);
        const Atom names = game::get(m_t, user(), "trainingFlagNames");
        std::vector<double> flags(lengthOf(names), 0);
        for (uint32_t i = 0; i < flags.size(); ++i)
            if (textOf(at(names, i)).rfind("stickeropen", 0) == 0)
                flags[i] = 1;
        game::set(m_t, user(), "trainingFlags", game::numbers(m_t, flags)->toAtom());
        EXPECT_TRUE(numberOf(ask("anyCustomersHaveGiftBox", { kFalseAtom })));
        EXPECT_FALSE(numberOf(ask("anyCustomersHaveGiftBox")));
    }),
        "");
}

TEST_F(RegistryTest, TheMenusLineupPutsTheMetFirstNewestUnlockFirst)
{
    ASSERT_EQ(inMovie([&] {
        everyoneMet();
        setRecord("customerVisits", 0, { { 10, 1 }, { 2, 1 } });
        const std::vector<double> lineup = numbers(ask("getCustomerLineupForMenu"));
        ASSERT_EQ(lineup.size(), 116u);
        // The two met ones lead; the rest follow in ascending unlock rank.
        EXPECT_TRUE((lineup[0] == 10 && lineup[1] == 2) || (lineup[0] == 2 && lineup[1] == 10)) << lineup[0];
        std::vector<double> sorted(lineup.begin(), lineup.end());
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(sorted[i], double(i + 1));
        // Nobody met: ascending unlock rank, ties by index; a customer the
        // catalogue does not unlock ranks as its index.
        setRecord("customerVisits", 0);
        const std::vector<double> fresh = numbers(ask("getCustomerLineupForMenu"));
        const auto rankOf = [&](double index) {
            const Atom unlock = game::call(
                m_t, moduleField("gameData"), "getUnlockByTag", { ask("getCustomerName", { num(index) }) });
            return (atomIsNull(unlock) ? index : numberOf(game::get(m_t, unlock, "rank"))) + index / 300;
        };
        for (size_t i = 1; i < fresh.size(); ++i)
            EXPECT_LT(rankOf(fresh[i - 1]), rankOf(fresh[i])) << fresh[i - 1] << " before " << fresh[i];
    }),
        "");
}

TEST_F(RegistryTest, TheSeededGenerator)
{
    ASSERT_EQ(inMovie([&] {
        // A new registry starts from 1020304.
        const Atom fresh = game::construct(
            m_t, "verodIred.data.CustomerData", { game::get(m_t, m_main->toAtom(), "gameModule") });
        EXPECT_NEAR(numberOf(game::call(m_t, fresh, "randomize")), 0.9852758611, 1e-10);
        ask("setRandomSeed", { num(1) });
        EXPECT_EQ(askNumber("randomize"), 282475249.0 / 2147483647.0 + 2.33e-10);
        EXPECT_EQ(numberOf(game::get(m_t, registry(), "randomSeed")), 282475249);
        // Unseeded: the seed stays.
        const double r = askNumber("randomize", { kFalseAtom });
        EXPECT_TRUE(r >= 0 && r < 1);
        EXPECT_EQ(numberOf(game::get(m_t, registry(), "randomSeed")), 282475249);
        // Seed 0 stays 0: every draw is 2.33e-10 and the first element.
        ask("setRandomSeed", { num(0) });
        EXPECT_EQ(askNumber("randomize"), 2.33e-10);
        const Atom list = game::texts(m_t, std::vector<std::string_view> { "a", "b", "c" })->toAtom();
        EXPECT_EQ(askText("getRandom", { list }), "a");
        // The largest seed still stays within the list.
        ask("setRandomSeed", { num(2147483646) });
        for (int i = 0; i < 50; ++i)
            EXPECT_NE(askText("getRandom", { list }), "undefined");
        EXPECT_TRUE(atomIsNull(ask("getRandom", { kNullAtom })));
        EXPECT_TRUE(
            atomIsNull(ask("getRandom", { game::texts(m_t, std::vector<std::string_view> {})->toAtom() })));
    }),
        "");
}

TEST_F(RegistryTest, ToppingNamesAndTheDevelopmentTallies)
{
    ASSERT_EQ(inMovie([&] {
        game::set(m_t, user(), "toppingIndexes",
            game::texts(m_t, std::vector<std::string_view> { "cookie_fudge", "drop_cherry" })->toAtom());
        game::set(m_t, user(), "toppingNames",
            game::texts(m_t, std::vector<std::string_view> { "Fudge Cookie", "Cherry" })->toAtom());
        EXPECT_EQ(askText("getToppingRealName", { str("drop_cherry") }), "Cherry");
        EXPECT_EQ(askText("getToppingRealName", { str("drop_nothing") }), "???");
        ask("addVerifyItems",
            { game::texts(m_t, std::vector<std::string_view> { "a", "b", "a" })->toAtom(), kTrueAtom });
        ask("addVerifyItems",
            { game::texts(m_t, std::vector<std::string_view> { "b" })->toAtom(), kFalseAtom });
        EXPECT_EQ(texts(game::get(m_t, registry(), "verifyTypes")), (std::vector<std::string> { "a", "b" }));
        EXPECT_EQ(numbers(game::get(m_t, registry(), "verifyAmounts")), (std::vector<double> { 2, 2 }));
        EXPECT_EQ(
            numbers(game::get(m_t, registry(), "verifyAmountsClosers")), (std::vector<double> { 2, 1 }));
        // The check of every definition but the placeholder and the critic:
        // the roster's one finding, between the two banners.
        g_registryLines.clear();
        ask("outputTallies");
        EXPECT_EQ(lengthOf(game::get(m_t, registry(), "verifyTypes")), 0u);
        ASSERT_EQ(g_registryLines.size(), 3u);
        EXPECT_NE(g_registryLines[0].find("---- VERIFY ORDERS ----"), std::string::npos);
        EXPECT_NE(
            g_registryLines[1].find("Vazivi - ERROR: TOO MANY TOPPINGS IN THIS ORDER!"), std::string::npos);
        EXPECT_NE(g_registryLines[2].find("---- DONE ----"), std::string::npos);
    }),
        "");
}

} // namespace
