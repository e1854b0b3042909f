// game/customers/tests/CustomerLooksTest.cpp: customer bodies dressed from
// their part art: the outfit by season and the save record's choice, the
// plain parts' frames, the posed parts' variant symbols, absent hair, the
// head alone, and a clip name the registry lacks.
#include "game/customers/tests/RegistryFixture.h"

namespace {

using namespace tvmplus;

constexpr const char* kAllHolders[]
    = { "body", "head", "eyes", "mouth", "neck", "hair", "back_hair", "front_shoe", "back_shoe", "fronthand",
          "backhand", "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" };

class CustomerLooksTest : public gametest::RegistryFixture {
protected:
    CustomerLooksTest()
        : gametest::RegistryFixture(GameStart::kOncePerSuite)
    {
    }
    // A new customer body dressed as the clip name.
    Atom dressed(const char* clip, bool forceHoliday = false, bool headOnly = false)
    {
        const Atom body = game::construct(m_t, "customerMC");
        ask("buildCustomer",
            { str(clip), body, forceHoliday ? kTrueAtom : kFalseAtom, headOnly ? kTrueAtom : kFalseAtom });
        return body;
    }
    Atom holder(Atom body, const char* name) { return game::get(m_t, body, name); }
    Atom part(Atom body, const char* name)
    {
        const Atom h = holder(body, name);
        if (numberOf(game::get(m_t, h, "numChildren")) == 0)
            return kNullAtom;
        return game::call(m_t, h, "getChildAt", { num(0) });
    }
    double frameOf(Atom body, const char* name)
    {
        return numberOf(game::get(m_t, part(body, name), "currentFrame"));
    }
    // Whether the part in the holder is an instance of that symbol.
    bool shows(Atom body, const char* name, const std::string& symbol)
    {
        const Atom p = part(body, name);
        return !atomIsNull(p) && game::get(m_t, p, "constructor") == game::definition(m_t, symbol);
    }
    // Revodi (92): holiday outfit in October with its own eyes, mouth and
    // hands; an alternate outfit with its own hands and shoes.
    void revodiOwnsTheAlternate(double wearing)
    {
        everyoneMet();
        setRecord("customerSecondOutfits", 0, { { 92, 1 }, { 98, 1 } });
        setRecord("customerWearing", 1, { { 92, wearing }, { 98, 2 } });
    }
};

TEST_F(CustomerLooksTest, TheOutfitFollowsTheSeasonAndTheSaveRecordsChoice)
{
    ASSERT_EQ(inMovie([&] {
        setRank(41); // October
        struct Case {
            double wearing;
            double frame;
            const char* eyes;
            const char* hand;
            const char* foot;
        };
        const Case cases[] = {
            // Alternate, holiday allowed: in season the holiday outfit.
            { 2, 3, "customer_Revodi_eyes_holiday", "customer_Revodi_hand_holiday", "customer_Revodi_foot" },
            // Alternate without holiday clothes.
            { 4, 2, "customer_Revodi_eyes", "customer_Revodi_hand_alt", "customer_Revodi_foot_alt" },
            // Regular without holiday clothes.
            { 3, 1, "customer_Revodi_eyes", "customer_Revodi_hand", "customer_Revodi_foot" },
            // Regular: the holiday outfit in season.
            { 1, 3, "customer_Revodi_eyes_holiday", "customer_Revodi_hand_holiday", "customer_Revodi_foot" },
        };
        for (const Case& c : cases) {
            revodiOwnsTheAlternate(c.wearing);
            const Atom body = dressed("Revodi");
            for (const char* plain : { "body", "head", "neck", "front_upperarm", "back_upperarm",
                     "front_forearm", "back_forearm", "hair", "back_hair" })
                EXPECT_EQ(frameOf(body, plain), c.frame) << c.wearing << " " << plain;
            EXPECT_TRUE(shows(body, "eyes", c.eyes)) << c.wearing;
            EXPECT_TRUE(shows(body, "fronthand", c.hand)) << c.wearing;
            EXPECT_TRUE(shows(body, "backhand", std::string(c.hand).replace(16, 4, "hand2"))) << c.wearing;
            EXPECT_TRUE(shows(body, "front_shoe", c.foot)) << c.wearing;
            EXPECT_TRUE(shows(body, "back_shoe", c.foot)) << c.wearing;
            EXPECT_TRUE(shows(body, "body", "customer_Revodi_body"));
        }
        // Out of season the alternate (2) shows frame 2 and only the listed
        // variants: Revodi has no alternate eyes or mouth.
        setRank(1);
        revodiOwnsTheAlternate(2);
        const Atom body = dressed("Revodi");
        EXPECT_EQ(frameOf(body, "body"), 2);
        EXPECT_TRUE(shows(body, "mouth", "customer_Revodi_mouth"));
        EXPECT_TRUE(shows(body, "fronthand", "customer_Revodi_hand_alt"));
        // The caller's front hand, as named.
        const Atom holding = game::construct(m_t, "customerMC");
        ask("buildCustomer", { str("Revodi"), holding, kFalseAtom, kFalseAtom, str("customer_Ivy_hand2") });
        EXPECT_TRUE(shows(holding, "fronthand", "customer_Ivy_hand2"));
        EXPECT_TRUE(shows(holding, "backhand", "customer_Revodi_hand2_alt"));
        // Forced: the holiday outfit whatever the month.
        const Atom forced = dressed("Revodi", true);
        EXPECT_EQ(frameOf(forced, "body"), 3);
        EXPECT_TRUE(shows(forced, "eyes", "customer_Revodi_eyes_holiday"));
    }),
        "");
}

TEST_F(CustomerLooksTest, TaylorsBackForearmMissingHairAndTheHeadAlone)
{
    ASSERT_EQ(inMovie([&] {
        setRank(1);
        everyoneMet();
        setRecord("customerSecondOutfits", 0, { { 98, 1 } });
        setRecord("customerWearing", 1, { { 98, 2 } });
        const Atom taylor = dressed("Taylor");
        EXPECT_EQ(frameOf(taylor, "front_forearm"), 2);
        EXPECT_EQ(frameOf(taylor, "back_forearm"), 1);
        EXPECT_EQ(frameOf(taylor, "back_upperarm"), 2);
        // Big Pauly has no back hair: its holder stays empty, the rest is there.
        const Atom pauly = dressed("BigPauly");
        EXPECT_TRUE(atomIsNull(part(pauly, "back_hair")));
        EXPECT_TRUE(shows(pauly, "hair", "customer_BigPauly_hair"));
        EXPECT_TRUE(shows(pauly, "back_forearm", "customer_BigPauly_forearm"));
        // Every holder but the optional one holds exactly one part.
        for (const char* name : kAllHolders)
            EXPECT_EQ(numberOf(game::get(m_t, holder(pauly, name), "numChildren")),
                std::string(name) == "back_hair" ? 0 : 1)
                << name;
        // The head alone: ten holders hidden, five shown, every part made.
        const Atom head = dressed("Ivy", false, true);
        int hidden = 0;
        for (const char* name : kAllHolders) {
            EXPECT_FALSE(atomIsNull(part(head, name))) << name;
            if (game::get(m_t, holder(head, name), "visible") == kFalseAtom)
                ++hidden;
        }
        EXPECT_EQ(hidden, 10);
        for (const char* shown : { "head", "eyes", "mouth", "hair", "back_hair" })
            EXPECT_EQ(game::get(m_t, holder(head, shown), "visible"), kTrueAtom) << shown;
    }),
        "");
}

TEST_F(CustomerLooksTest, AClipNameTheRegistryLacksDressesTheRegularOutfit)
{
    ASSERT_EQ(inMovie([&] {
        // The guarded getters answer their defaults.
        EXPECT_FALSE(numberOf(ask("getCustomerAlternateOutfitPart", { str("Placeholder"), str("eyes") })));
        EXPECT_FALSE(numberOf(ask("getCustomerHolidayOutfitPart", { str("Nobody"), num(10), str("eyes") })));
        EXPECT_EQ(askNumber("getCustomerHolidayOutfitMonth", { num(-1) }), 0);
        EXPECT_TRUE(atomIsNull(ask("getCustomerHolidayHandExtra", { num(500) })));
        EXPECT_TRUE(atomIsNull(ask("getCustomerAlternateHandExtra", { num(500) })));
        // Hand extras: the holiday one for its month or any month (-1).
        EXPECT_EQ(askText("getCustomerHolidayHandExtra", { num(92) }), "skullpail");
        EXPECT_EQ(askText("getCustomerHolidayHandExtra", { num(92), num(10) }), "skullpail");
        EXPECT_TRUE(atomIsNull(ask("getCustomerHolidayHandExtra", { num(92), num(3) })));
        EXPECT_EQ(askNumber("getCustomerHolidayOutfitMonth", { num(92) }), 10);
        // A plain part with its holiday variant; the variant only in its month.
        const Atom eyes = ask("getCustomerPart", { str("Revodi"), str("eyes"), num(10) });
        EXPECT_EQ(game::get(m_t, eyes, "constructor"), game::definition(m_t, "customer_Revodi_eyes_holiday"));
        const Atom plain = ask("getCustomerPart", { str("Revodi"), str("eyes"), num(3) });
        EXPECT_EQ(game::get(m_t, plain, "constructor"), game::definition(m_t, "customer_Revodi_eyes"));
    }),
        "");
    // The art of a name no definition carries is missing: the look-up error
    // of its first part, after the regular outfit was chosen.
    const std::string error = inMovie([&] {
        everyoneMet();
        dressed("Nobody");
    });
    EXPECT_NE(error.find("ReferenceError"), std::string::npos) << error;
    EXPECT_NE(error.find("customer_Nobody_body"), std::string::npos) << error;
}

} // namespace
